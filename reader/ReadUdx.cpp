// Element parsers of an article's UDX.EDXF extension block (the ETIM
// data-exchange extensions under USER_DEFINED_EXTENSIONS).

#include "platform/Checkpoint.h"
#include "reader/CBMECatRead.h"

int CBMECatRead::ParseProductUserDefinedExtensions(CSetCtrl* pCatalog, CSet* pNode,
                                                   C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                                                   const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    CString dropped;  // values read and not kept
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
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
        } else if (name == "UDX.EDXF.MANUFACTURER_ACRONYM") {
            m_bHandled = ReadTextField(pUdx->m_strManufacturerAcronym, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.EXPIRATION_DATE") {
            m_bHandled = ReadTextField(pUdx->m_strExpirationDate, m_strPiece, name, pCatalog, pMessages, TRUE);
        } else if (name == "UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER") {
            m_bHandled = ReadTextField(pUdx->m_discountGroup.m_strDiscountGroupManufacturer, m_strPiece, name,
                                       pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.DISCOUNT_GROUP_SUPPLIER") {
            m_bHandled = ReadTextField(pUdx->m_discountGroup.m_strDiscountGroupSupplier, m_strPiece, name,
                                       pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.BRAND_NAME" || name == "UDX.EDXF.PRODUCT_SERIES" ||
                   name == "UDX.EDXF.PRODUCT_VARIATION") {
            // read and dropped, without a message
            m_bHandled = ReadTextField(dropped, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxDiscountGroup(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Discount_Group* pGroup,
                                       CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER") {
            m_bHandled =
                ReadTextField(pGroup->m_strDiscountGroupManufacturer, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.DISCOUNT_GROUP_SUPPLIER") {
            m_bHandled =
                ReadTextField(pGroup->m_strDiscountGroupSupplier, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxPackingUnits(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx, CString* pMessages,
                                      const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.PACKING_UNIT") {
            ParseUdxPackingUnit(pCatalog, pUdx->m_packingUnits.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxPackingUnit(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Unit* pUnit, CString* pMessages,
                                     const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.QUANTITY_MIN") {
            m_bHandled = ReadIntField(&pUnit->m_nQuantityMin, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.QUANTITY_MAX") {
            m_bHandled = ReadIntField(&pUnit->m_nQuantityMax, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.PACKING_UNIT_CODE") {
            m_bHandled = ReadTextField(pUnit->m_strPackingUnitCode, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.VOLUME") {
            m_bHandled = ReadDecimalField(&pUnit->m_dVolume, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.WEIGHT") {
            m_bHandled = ReadDecimalField(&pUnit->m_dWeight, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.LENGTH") {
            m_bHandled = ReadDecimalField(&pUnit->m_dLength, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.WIDTH") {
            m_bHandled = ReadDecimalField(&pUnit->m_dWidth, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.DEPTH") {
            m_bHandled = ReadDecimalField(&pUnit->m_dDepth, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.EAN" || name == "UDX.EDXF.GTIN") {
            // one number field for both
            m_bHandled = ReadTextField(pUnit->m_strEan, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxProductLogisticDetails(CSetCtrl* pCatalog,
                                                C_BME_UDX_EDXF_Product_Logistic_Details* pDetails,
                                                CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.NETWEIGHT") {
            m_bHandled = ReadDecimalField(&pDetails->m_dNetweight, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.NETLENGTH") {
            m_bHandled = ReadDecimalField(&pDetails->m_dNetlength, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.NETWIDTH") {
            m_bHandled = ReadDecimalField(&pDetails->m_dNetwidth, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.NETDEPTH") {
            m_bHandled = ReadDecimalField(&pDetails->m_dNetdepth, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.PREFERENCE_KEY") {
            m_bHandled = ReadTextField(pDetails->m_strPreferenceKey, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.REGION_OF_ORIGIN") {
            m_bHandled = ReadTextField(pDetails->m_strRegionOfOrigin, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxReach(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Reach* pReach, CString* pMessages,
                               const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.REACH.LISTDATE") {
            m_bHandled = ReadTextField(pReach->m_strReachListdate, m_strPiece, name, pCatalog, pMessages, TRUE);
        } else if (name == "UDX.EDXF.REACH.INFO") {
            m_bHandled = ReadTextField(pReach->m_strReachInfo, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxSurchargeList(CSetCtrl* pCatalog, C_BME_User_Defined_Extensions* pUdx,
                                       CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.SURCHARGE") {
            ParseUdxSurcharge(pCatalog, pUdx->m_surcharges.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseUdxSurcharge(CSetCtrl* pCatalog, C_BME_UDX_EDXF_Surcharge* pSurcharge, CString* pMessages,
                                   const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    struct Number {
        const char* name;
        double C_BME_UDX_EDXF_Surcharge::*field;
    };
    static const Number kNumbers[] = {
        {"UDX.EDXF.SURCHARGE_PERCENTAGE", &C_BME_UDX_EDXF_Surcharge::m_dSurchargePercentage},
        {"UDX.EDXF.SURCHARGE_PRICE_AMOUNT", &C_BME_UDX_EDXF_Surcharge::m_dSurchargePriceAmount},
        {"UDX.EDXF.MATERIAL_BASIS", &C_BME_UDX_EDXF_Surcharge::m_dMaterialBasis},
        {"UDX.EDXF.MATERIAL_BASIS_WEIGHT", &C_BME_UDX_EDXF_Surcharge::m_dMaterialBasisWeight},
        {"UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD", &C_BME_UDX_EDXF_Surcharge::m_dMaterialBasisSurchargeThreshold},
        {"UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER", &C_BME_UDX_EDXF_Surcharge::m_dMaterialBasisSurchargeShutter},
        {"UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT", &C_BME_UDX_EDXF_Surcharge::m_dMaterialBasisSurchargeCredit},
        {"UDX.EDXF.SURCHARGE_CALCULATION", &C_BME_UDX_EDXF_Surcharge::m_dSurchargeCalculation},
    };
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "UDX.EDXF.SURCHARGE_TYPE") {
            m_bHandled = ReadTextField(pSurcharge->m_strSurchargeType, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "UDX.EDXF.SURCHARGE_MANNER") {
            m_bHandled = ReadTextField(pSurcharge->m_strSurchargeManner, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (!name.IsEmpty()) {
            for (const Number& n : kNumbers)
                if (name == n.name) {
                    m_bHandled = ReadDecimalField(&(pSurcharge->*(n.field)), m_strPiece, name, pCatalog, pMessages);
                    break;
                }
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}
