// Element parsers of an article's UDX.EDXF extension block (the ETIM
// data-exchange extensions under USER_DEFINED_EXTENSIONS).

#include "platform/Checkpoint.h"
#include "reader/CBMECatRead.h"

// Hands each child of the block to its own parser, one branch per child name. A child not named in
// any branch is offered first to the UDX field table, and only if that does not take it to the
// discount-group table. So a name known to both tables is stored on pUdx, not on the discount
// group.
int CBMECatRead::ParseProductUserDefinedExtensions(CSetCtrl* pCatalog, CSet* pNode, C_BME_User_Defined_Extensions* pUdx,
                                                   CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    // One scratch string serves all three dropped tags, and each read overwrites the value before
    // it.
    CString dropped;  // values read and not kept
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "UDX.EDXF.DISCOUNT_GROUP") {
            ParseUdxDiscountGroup(pCatalog, &pUdx->m_discountGroup, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.PACKING_UNITS") {
            ParseUdxPackingUnits(pCatalog, pUdx, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.PRODUCT_LOGISTIC_DETAILS") {
            ParseUdxProductLogisticDetails(pCatalog, &pUdx->m_logisticDetails, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.REACH") {
            ParseUdxReach(pCatalog, &pUdx->m_reach, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.SURCHARGE_LIST") {
            ParseUdxSurchargeList(pCatalog, pUdx, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.MIME_INFO") {
            // UDX MIME entries join the article's MIME list in file order
            ParseMimeInfo(pCatalog, pNode, pMessages, name);
            m_bHandled = 1;
        } else if (name == "UDX.EDXF.BRAND_NAME" || name == "UDX.EDXF.PRODUCT_SERIES" ||
                   name == "UDX.EDXF.PRODUCT_VARIATION") {
            // read and dropped, without a message
            m_bHandled = ReadTextField(dropped, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (!ReadArticleField(name, FieldHolder::Udx, pUdx, pCatalog, pMessages)) {
            // the discount groups may also stand directly in the block
            ReadArticleField(name, FieldHolder::UdxDiscountGroup, &pUdx->m_discountGroup, pCatalog, pMessages);
        }
    });
}

// The same UdxDiscountGroup field table also serves discount-group fields written directly in the
// extension block.
int CBMECatRead::ParseUdxDiscountGroup(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Discount_Group* pGroup, CString* pMessages,
                                       const CString& strTag) {
    return ParseArticleFields(FieldHolder::UdxDiscountGroup, pGroup, pCatalog, pMessages, strTag);
}

int CBMECatRead::ParseUdxPackingUnits(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                                      const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "UDX.EDXF.PACKING_UNIT") {
            // The blank unit is appended before it is parsed, so it stays in m_packingUnits
            // whatever ParseUdxPackingUnit returns. Units keep file order.
            ParseUdxPackingUnit(pCatalog, pUdx->m_packingUnits.AppendBlank(&pCatalog->TextArena()), pMessages, name);
            m_bHandled = 1;
        }
    });
}

// Fills one unit that ParseUdxPackingUnits has already appended, through the PackingUnit field
// table.
int CBMECatRead::ParseUdxPackingUnit(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Unit* pUnit, CString* pMessages,
                                     const CString& strTag) {
    return ParseArticleFields(FieldHolder::PackingUnit, pUnit, pCatalog, pMessages, strTag);
}

// Fills the single logistic-details member of the extension block through its field table.
int CBMECatRead::ParseUdxProductLogisticDetails(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Product_Logistic_Details* pDetails,
                                                CString* pMessages, const CString& strTag) {
    return ParseArticleFields(FieldHolder::UdxLogisticDetails, pDetails, pCatalog, pMessages, strTag);
}

// Fills the single REACH member of the extension block through its field table.
int CBMECatRead::ParseUdxReach(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Reach* pReach, CString* pMessages,
                               const CString& strTag) {
    return ParseArticleFields(FieldHolder::UdxReach, pReach, pCatalog, pMessages, strTag);
}

// Works like ParseUdxPackingUnits: every other child is left unhandled, and each SURCHARGE adds
// one entry.
int CBMECatRead::ParseUdxSurchargeList(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                                       const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "UDX.EDXF.SURCHARGE") {
            // The blank surcharge is appended to m_surcharges before it is read, so the list grows
            // by one per SURCHARGE element even if reading it fails.
            ParseUdxSurcharge(pCatalog, pUdx->m_surcharges.AppendBlank(&pCatalog->TextArena()), pMessages, name);
            m_bHandled = 1;
        }
    });
}

// Fills one surcharge that ParseUdxSurchargeList has already appended, through the Surcharge field
// table.
int CBMECatRead::ParseUdxSurcharge(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Surcharge* pSurcharge, CString* pMessages,
                                   const CString& strTag) {
    return ParseArticleFields(FieldHolder::Surcharge, pSurcharge, pCatalog, pMessages, strTag);
}
