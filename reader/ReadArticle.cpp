// Element parsers of the article: PRODUCT (ARTICLE in BMEcat 1.2) and what it
// holds, except the UDX.EDXF block (ReadUdx.cpp).

#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "reader/CBMECatRead.h"
#include "reader/ReadScan.h"

using namespace bmescan;

namespace {

const char* const kIsoDate = "JJJJ-MM-TT";
const char* const kGermanDate = "TT.MM.JJJJ";

// German texts of the known price types; other types are kept as they are.
CString PriceTypeText(const CString& type) {
    if (type == "gros_list") return "Listenpreis inkl Ust."_ansi;
    if (type == "net_customer") return "Kundenpreis"_ansi;
    if (type == "net_customer_exp") return "Preis bei Expresslieferung"_ansi;
    if (type == "net_list") return "Listenpreis ohne Ust."_ansi;
    if (type == "nrp") return "Unverbindliche Preisempfehlung"_ansi;
    if (type == "on_request") return "Preis auf Anfrage"_ansi;
    return type;
}

}  // namespace

int CBMECatRead::ParseProduct(CSetCtrl* pCatalog, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    // a copy of the empty template is a cleared node already
    CSet* node = pCatalog->AppendNodeCopy(nullptr, &m_templateNode);
    if (!node) return 0;
    node->m_nLevel = 1;
    node->m_nType = NODE_ARTICLE;
    if (CurrentEnds(strTag)) return 1;

    C_BME_Product& p = node->m_product;
    NameSlot slot(*this);
    CString& name = slot.name;
    std::string_view attributes;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, &attributes)) return 0;
        if (name == "SUPPLIER_PID" || name == "SUPPLIER_AID") {
            p.m_strSupplierPid = ReadElementText(m_strPiece, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_DETAILS" || name == "ARTICLE_DETAILS") {
            ParseProductDetails(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_FEATURES" || name == "ARTICLE_FEATURES") {
            // filled in place at the end of the list (the same as building a
            // block apart and appending a copy of it)
            ParseProductFeatures(pCatalog, p.m_features.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_ORDER_DETAILS" || name == "ARTICLE_ORDER_DETAILS") {
            ParseProductOrderDetails(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_PRICE_DETAILS" || name == "ARTICLE_PRICE_DETAILS") {
            ParseProductPriceDetails(pCatalog, p.m_priceDetails.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        } else if (name == "MIME_INFO") {
            ParseMimeInfo(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_LOGISTIC_DETAILS") {
            ParseProductLogisticDetails(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "USER_DEFINED_EXTENSIONS") {
            ParseProductUserDefinedExtensions(pCatalog, node, &p.m_udx, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_REFERENCE" || name == "ARTICLE_REFERENCE") {
            C_BME_Product_Reference* ref = p.m_references.AppendBlank();
            CString value;
            if (GetAttribute(attributes, "type", value)) ref->m_strReferenceType = value;
            if (GetAttribute(attributes, "quantity", value)) ref->m_nReferenceQuantity = ParseLeadingInt(value.view());
            ParseProductReference(pCatalog, ref, pMessages, name);
            m_bHandled = 1;
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    C_BME_Product_Details& d = pNode->m_product.m_details;
    struct Field {
        const char* name;
        const char* name12;  // BMEcat 1.2 name, or null
        CString C_BME_Product_Details::*field;
    };
    static const Field kFields[] = {
        {"DESCRIPTION_SHORT", nullptr, &C_BME_Product_Details::m_strDescriptionShort},
        {"DESCRIPTION_LONG", nullptr, &C_BME_Product_Details::m_strDescriptionLong},
        {"EAN", nullptr, &C_BME_Product_Details::m_strEan},
        {"SUPPLIER_ALT_PID", "SUPPLIER_ALT_AID", &C_BME_Product_Details::m_strSupplierAltPid},
        {"BUYER_PID", "BUYER_AID", &C_BME_Product_Details::m_strBuyerPid},
        {"MANUFACTURER_PID", "MANUFACTURER_AID", &C_BME_Product_Details::m_strManufacturerPid},
        {"MANUFACTURER_NAME", nullptr, &C_BME_Product_Details::m_strManufacturerName},
        {"MANUFACTURER_TYPE_DESCR", nullptr, &C_BME_Product_Details::m_strManufacturerTypeDescr},
        {"ERP_GROUP_BUYER", nullptr, &C_BME_Product_Details::m_strErpGroupBuyer},
        {"ERP_GROUP_SUPPLIER", nullptr, &C_BME_Product_Details::m_strErpGroupSupplier},
        {"SPECIAL_TREATMENT_CLASS", nullptr, &C_BME_Product_Details::m_strSpecialTreatmentClass},
        {"DELIVERY_TIME", nullptr, &C_BME_Product_Details::m_strDeliveryTime},
        {"KEYWORD", nullptr, &C_BME_Product_Details::m_strKeyword},
        {"REMARKS", nullptr, &C_BME_Product_Details::m_strRemarks},
        {"SEGMENT", nullptr, &C_BME_Product_Details::m_strSegment},
        {"PRODUCT_ORDER", "ARTICLE_ORDER", &C_BME_Product_Details::m_strProductOrder},
        {"PRODUCT_STATUS", "ARTICLE_STATUS", &C_BME_Product_Details::m_strProductStatus},
        {"INTERNATIONAL_RESTRICTIONS", nullptr, &C_BME_Product_Details::m_strInternationalRestrictions},
        {"PRODUCT_TYPE", "ARTICLE_TYPE", &C_BME_Product_Details::m_strProductType},
        {"PRODUCT_CATEGORY", "ARTICLE_CATEGORY", &C_BME_Product_Details::m_strProductCategory},
    };
    NameSlot slot(*this);
    CString& name = slot.name;
    std::string_view attributes;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, &attributes)) return 0;
        if (name == "INTERNATIONAL_PID") {
            // kept by its type; ids of other types are dropped
            CString text = ReadElementText(m_strPiece, name);
            CString type;
            if (GetAttribute(attributes, "type", type)) {
                if (type == "ean") d.m_strEan = text;
                else if (type == "gtin") d.m_strGtin = text;
                else if (type == "upc") d.m_strUpc = text;
            }
            m_bHandled = 1;
        } else if (!name.IsEmpty()) {
            for (const Field& f : kFields)
                if (name == f.name || (f.name12 && name == f.name12)) {
                    m_bHandled = ReadTextField(d.*(f.field), m_strPiece, name, pCatalog, pMessages, FALSE);
                    break;
                }
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductOrderDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages,
                                          const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    C_BME_Product_Order_Details& o = pNode->m_product.m_orderDetails;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "ORDER_UNIT") {
            m_bHandled = ReadTextField(o.m_strOrderUnit, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "CONTENT_UNIT") {
            m_bHandled = ReadTextField(o.m_strContentUnit, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "NO_CU_PER_OU") {
            m_bHandled = ReadIntField(&o.m_nNoCuPerOu, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "PRICE_QUANTITY") {
            m_bHandled = ReadIntField(&o.m_nPriceQuantity, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "QUANTITY_MIN") {
            m_bHandled = ReadDecimalField(&o.m_dQuantityMin, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "QUANTITY_INTERVAL") {
            m_bHandled = ReadDecimalField(&o.m_dQuantityInterval, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "QUANTITY_MAX") {
            m_bHandled = ReadDecimalField(&o.m_dQuantityMax, m_strPiece, name, pCatalog, pMessages);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductLogisticDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages,
                                             const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    C_BME_Product_Logistic_Details& l = pNode->m_product.m_logisticDetails;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "CUSTOMS_TARIFF_NUMBER") {
            // BMEcat 2005 puts the number into a CUSTOMS_NUMBER child, 1.2 writes it directly
            std::string_view raw;
            ReadRawElementText(m_strPiece, name.view(), raw);
            bool bChild = false;
            std::string_view number = FindChildText(raw, "CUSTOMS_NUMBER", &bChild);
            if (bChild) {
                CString text = DecodeText(number);
                if (!l.m_strCustomsTariffNumber.IsEmpty()) {
                    l.m_strCustomsTariffNumber += "\r\n";
                    l.m_strCustomsTariffNumber += text;
                } else {
                    l.m_strCustomsTariffNumber = std::move(text);
                }
            } else {
                l.m_strCustomsTariffNumber = DecodeText(raw);
            }
            m_bHandled = 1;
        } else if (name == "COUNTRY_OF_ORIGIN") {
            m_bHandled = ReadTextField(l.m_strCountryOfOrigin, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "DELIVERY_TIMES") {
            // only an empty element is taken; its content is not supported
            CString text = ReadElementText(m_strPiece, name);
            if (!text.IsEmpty()) {
                m_strMessage.Format(
                    "\r\nZeile %d: <%s>-Tag ist in %s nicht zulässig oder wird noch nicht unterstützt"_ansi,
                    m_file.m_nLines, "DELIVERY_TIMES", strTag.c_str());
                AppendMessage(pMessages);
            }
            m_bHandled = 1;
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductFeatures(CSetCtrl* pCatalog, C_BME_Product_Features* pFeatures, CString* pMessages,
                                      const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "FEATURE") {
            ParseFeature(pCatalog, pFeatures->m_featureList.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        } else if (name == "REFERENCE_FEATURE_SYSTEM_NAME") {
            m_bHandled = ReadTextField(pFeatures->m_strReferenceFeatureSystemName, m_strPiece, name, pCatalog,
                                       pMessages, FALSE);
        } else if (name == "REFERENCE_FEATURE_GROUP_ID") {
            m_bHandled = ReadTextField(pFeatures->m_strReferenceFeatureGroupId, m_strPiece, name, pCatalog,
                                       pMessages, FALSE);
        } else if (name == "REFERENCE_FEATURE_GROUP_NAME") {
            m_bHandled = ReadTextField(pFeatures->m_strReferenceFeatureGroupName, m_strPiece, name, pCatalog,
                                       pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseFeature(CSetCtrl* pCatalog, C_BME_Feature* pFeature, CString* pMessages,
                              const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "FNAME") {
            m_bHandled = ReadTextField(pFeature->m_strFName, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "FVALUE") {
            // several values read "a - b - c"; empty ones are left out
            CString text;
            m_bHandled = ReadTextField(text, m_strPiece, name, pCatalog, pMessages, FALSE);
            if (pFeature->m_strFValue.IsEmpty()) {
                pFeature->m_strFValue = std::move(text);
            } else if (!text.IsEmpty()) {
                pFeature->m_strFValue += " - ";
                pFeature->m_strFValue += text;
            }
        } else if (name == "FUNIT") {
            m_bHandled = ReadTextField(pFeature->m_strFUnit, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "FVALUE_DETAILS") {
            m_bHandled = ReadTextField(pFeature->m_strFValueDetails, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "FT_IDREF" || name == "VALUE_IDREF" || name == "FORDER" || name == "FDESCR" ||
                   name == "FVALUE_TYPE") {
            m_bHandled = 1;  // silent: the text piece that follows gives no name
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductPriceDetails(CSetCtrl* pCatalog, C_BME_Product_Price_Details* pDetails,
                                          CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    std::string_view attributes;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, &attributes)) return 0;
        if (name == "PRODUCT_PRICE" || name == "ARTICLE_PRICE") {
            C_BME_Product_Price* price = pDetails->m_priceList.AppendBlank();
            CString type;
            if (GetAttribute(attributes, "type", type)) price->m_strPriceType = PriceTypeText(type);
            ParseProductPrice(pCatalog, price, pMessages, name);
            m_bHandled = 1;
        } else if (name == "VALID_START_DATE") {
            pDetails->m_strValidStartDate =
                CTool::ConvertDateMask(ReadElementText(m_strPiece, name), kIsoDate, kGermanDate);
            m_bHandled = 1;
        } else if (name == "VALID_END_DATE") {
            pDetails->m_strValidEndDate =
                CTool::ConvertDateMask(ReadElementText(m_strPiece, name), kIsoDate, kGermanDate);
            m_bHandled = 1;
        } else if (name == "DAILY_PRICE") {
            CString text = ReadElementText(m_strPiece, name);
            text.MakeUpper();
            pDetails->m_nDailyPrice = text == "TRUE" ? 1 : 0;
            m_bHandled = 1;
        } else if (name == "DATETIME") {
            // BMEcat 1.2 form of the validity dates; the date is taken out of
            // the text already read, never from further on in the file
            std::string_view raw;
            ReadRawElementText(m_strPiece, name.view(), raw);
            CString type;
            if (GetAttribute(attributes, "type", type)) {
                bool found = false;
                CString date = CTool::ConvertDateMask(DecodeText(FindChildText(raw, "DATE", &found)), kIsoDate,
                                                      kGermanDate);
                if (type == "valid_start_date") pDetails->m_strValidStartDate = date;
                else if (type == "valid_end_date") pDetails->m_strValidEndDate = date;
            }
            m_bHandled = 1;
        } else if (name == "DATE") {
            m_bHandled = 1;  // passed over
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductPrice(CSetCtrl* pCatalog, C_BME_Product_Price* pPrice, CString* pMessages,
                                   const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "PRICE_AMOUNT") {
            m_bHandled = ReadDecimalField(&pPrice->m_dPriceAmount, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "PRICE_FORMULA") {
            m_bHandled = ReadTextField(pPrice->m_strPriceFormula, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "PRICE_CURRENCY") {
            m_bHandled = ReadTextField(pPrice->m_strPriceCurrency, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "TAX") {
            m_bHandled = ReadDecimalField(&pPrice->m_dTax, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "PRICE_FACTOR") {
            m_bHandled = ReadDecimalField(&pPrice->m_dPriceFactor, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "LOWER_BOUND") {
            m_bHandled = ReadDecimalField(&pPrice->m_dLowerBound, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "TERRITORY") {
            m_bHandled = ReadTextField(pPrice->m_strTerritory, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseMimeInfo(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "MIME" || name == "UDX.EDXF.MIME") {
            ParseMime(pCatalog, pNode->m_product.m_mime.AppendBlank(), pMessages, name);
            m_bHandled = 1;
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseMime(CSetCtrl* pCatalog, C_BME_Mime* pMime, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "MIME_TYPE" || name == "UDX.EDXF.MIME_CODE") {
            pMime->m_strMimeType = ReadElementText(m_strPiece, name);
            m_bHandled = 1;
        } else if (name == "MIME_SOURCE" || name == "UDX.EDXF.MIME_SOURCE") {
            m_bHandled = ReadTextField(pMime->m_strMimeSource, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "MIME_DESCR" || name == "UDX.EDXF.MIME_DESIGNATION") {
            m_bHandled = ReadTextField(pMime->m_strMimeDescr, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "MIME_ALT" || name == "UDX.EDXF.MIME_ALT") {
            m_bHandled = ReadTextField(pMime->m_strMimeAlt, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "MIME_PURPOSE" || name == "UDX.EDXF.MIME_FILENAME") {
            pMime->m_strMimePurpose = ReadElementText(m_strPiece, name);
            m_bHandled = 1;
        } else if (name == "MIME_ORDER" || name == "UDX.EDXF.MIME_ORDER") {
            m_bHandled = ReadIntField(&pMime->m_nMimeOrder, m_strPiece, name, pCatalog, pMessages);
        } else if (name == "UDX.EDXF.MIME_ISSUE_DATE" || name == "UDX.EDXF.MIME_EXPIRY_DATE") {
            m_bHandled = 1;  // silent
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}

int CBMECatRead::ParseProductReference(CSetCtrl* pCatalog, C_BME_Product_Reference* pReference,
                                       CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    const int nStart = m_file.m_nLines;
    if (CurrentEnds(strTag)) return 1;
    NameSlot slot(*this);
    CString& name = slot.name;
    for (;;) {
        if (!NextChild(nStart, strTag, pMessages, name, nullptr)) return 0;
        if (name == "PROD_ID_TO" || name == "ART_ID_TO") {
            m_bHandled = ReadTextField(pReference->m_strProdIdTo, m_strPiece, name, pCatalog, pMessages, FALSE);
        } else if (name == "REFERENCE_DESCR") {
            m_bHandled = ReadTextField(pReference->m_strReferenceDescr, m_strPiece, name, pCatalog, pMessages, FALSE);
        }
        if (FinishChild(name, strTag, pMessages)) return 1;
    }
}
