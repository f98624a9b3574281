// Element parsers of the article: PRODUCT (ARTICLE in BMEcat 1.2) and what it
// holds, except the UDX.EDXF block (ReadUdx.cpp).

#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "reader/CBMECatRead.h"
#include "reader/ReadScan.h"

using namespace bmescan;

namespace {

// Masks for CTool::ConvertDateMask: dates come in as year-month-day and are stored as
// day.month.year.
const char* const kIsoDate = "JJJJ-MM-TT";
const char* const kGermanDate = "TT.MM.JJJJ";

// German texts of the known price types; other types are kept as they are.
CString PriceTypeText(const CString& type) {
    // The comparisons are exact, so a type in different letter case stays untranslated and is
    // stored as read.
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
    // a new node is a cleared one, made in the catalogue's arena
    CSet* node = pCatalog->AppendNodeCopy(nullptr, nullptr);
    // When no node can be made, 0 is returned before any child element is read.
    if (!node) return 0;
    // Articles are level-1 nodes of type NODE_ARTICLE, the type that
    // EtimDictionary::TranslateEtimFeatures looks for.
    node->SetLevel(1);
    node->m_nType = NODE_ARTICLE;

    C_BME_Product& p = node->m_product;
    std::string_view attributes;
    // ParseChildren calls the lambda with each child's name and, as the type lookups below rely
    // on, leaves that child's attribute text in attributes. A branch sets m_bHandled to mark the
    // child as taken; names not listed go to ReadArticleField with the product as holder.
    return ParseChildren(strTag, pMessages, &attributes, [&](const CString& name) {
        // Each section accepts both its PRODUCT_* name and its ARTICLE_* name from BMEcat 1.2.
        if (name == "PRODUCT_DETAILS" || name == "ARTICLE_DETAILS") {
            ParseProductDetails(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_FEATURES" || name == "ARTICLE_FEATURES") {
            // filled in place at the end of the list (the same as building a
            // block apart and appending a copy of it)
            ParseProductFeatures(pCatalog, p.m_features.AppendBlank(&pCatalog->TextArena()), pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_ORDER_DETAILS" || name == "ARTICLE_ORDER_DETAILS") {
            ParseProductOrderDetails(pCatalog, node, pMessages, name);
            m_bHandled = 1;
        } else if (name == "PRODUCT_PRICE_DETAILS" || name == "ARTICLE_PRICE_DETAILS") {
            // Each price details element appends a new block, so repeated elements stay separate
            // blocks.
            ParseProductPriceDetails(pCatalog, p.m_priceDetails.AppendBlank(&pCatalog->TextArena()), pMessages, name);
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
            // The reference is appended before its attributes are read. A missing type leaves the
            // type empty, and a missing quantity leaves the blank's own quantity.
            C_BME_Product_Reference* ref = p.m_references.AppendBlank(&pCatalog->TextArena());
            CString value;
            if (GetAttribute(attributes, "type", value))
                ref->m_strReferenceType.AssignIn(pCatalog->TextArena(), value.view());
            // Only the leading integer of the quantity is used, as ParseLeadingInt reads it.
            if (GetAttribute(attributes, "quantity", value)) ref->m_nReferenceQuantity = ParseLeadingInt(value.view());
            ParseProductReference(pCatalog, ref, pMessages, name);
            m_bHandled = 1;
        } else {
            ReadArticleField(name, FieldHolder::Product, &p, pCatalog, pMessages);
        }
    });
}

int CBMECatRead::ParseProductDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    C_BME_Product_Details& d = pNode->m_product.m_details;
    std::string_view attributes;
    return ParseChildren(strTag, pMessages, &attributes, [&](const CString& name) {
        if (name == "INTERNATIONAL_PID") {
            // kept by its type; ids of other types are dropped
            std::string_view text = ReadElementTextView(m_strPiece, name);
            CString type;
            if (GetAttribute(attributes, "type", type)) {
                CTextArena& arena = pCatalog->TextArena();
                if (type == "ean") d.m_strEan.AssignIn(arena, text);
                else if (type == "gtin") d.m_strGtin.AssignIn(arena, text);
                else if (type == "upc") d.m_strUpc.AssignIn(arena, text);
            }
            m_bHandled = 1;
        } else {
            ReadArticleField(name, FieldHolder::Details, &d, pCatalog, pMessages);
        }
    });
}

int CBMECatRead::ParseProductOrderDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag) {
    C_BME_Product_Order_Details& o = pNode->m_product.m_orderDetails;
    // Order details, prices and references have no special children: every child goes through the
    // field table of its holder.
    return ParseArticleFields(FieldHolder::OrderDetails, &o, pCatalog, pMessages, strTag);
}

int CBMECatRead::ParseProductLogisticDetails(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages,
                                             const CString& strTag) {
    SetCheckpoint(5519);
    C_BME_Product_Logistic_Details& l = pNode->m_product.m_logisticDetails;
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "CUSTOMS_TARIFF_NUMBER") {
            // BMEcat 2005 puts the number into a CUSTOMS_NUMBER child, 1.2 writes it directly
            std::string_view raw;
            // raw is the element's undecoded content, so the child can be searched for before
            // decoding.
            ReadRawElementText(m_strPiece, name.view(), raw);
            bool bChild = false;
            std::string_view number = FindChildText(raw, "CUSTOMS_NUMBER", &bChild);
            // Repeated elements with a child are joined by CR LF: "8536" then "8544" give
            // "8536\r\n8544". The direct 1.2 form instead replaces any earlier value.
            if (bChild) {
                CString text = DecodeText(number);
                if (!l.m_strCustomsTariffNumber.IsEmpty()) {
                    l.m_strCustomsTariffNumber += "\r\n";
                    l.m_strCustomsTariffNumber += text;
                } else {
                    l.m_strCustomsTariffNumber = std::move(text);
                }
            } else {
                l.m_strCustomsTariffNumber.AssignIn(pCatalog->TextArena(), DecodeTextView(raw));
            }
            m_bHandled = 1;
        } else if (name == "DELIVERY_TIMES") {
            // only an empty element is taken; its content is not supported
            CString text = ReadElementText(m_strPiece, name);
            // An empty DELIVERY_TIMES passes silently. One with content adds a message naming the
            // current line and the parent tag, and its content is dropped.
            if (!text.IsEmpty()) {
                m_strMessage.Format(
                    "\r\nZeile %d: <%s>-Tag ist in %s nicht zulässig oder wird noch nicht unterstützt"_ansi,
                    m_file.m_nLines, "DELIVERY_TIMES", strTag.c_str());
                AppendMessage(pMessages);
            }
            m_bHandled = 1;
        } else {
            ReadArticleField(name, FieldHolder::LogisticDetails, &l, pCatalog, pMessages);
        }
    });
}

int CBMECatRead::ParseProductFeatures(CSetCtrl* pCatalog, C_BME_Product_Features* pFeatures, CString* pMessages,
                                      const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "FEATURE") {
            ParseFeature(pCatalog, pFeatures->m_featureList.AppendBlank(&pCatalog->TextArena()), pMessages, name);
            m_bHandled = 1;
        } else {
            ReadArticleField(name, FieldHolder::FeatureBlock, pFeatures, pCatalog, pMessages);
        }
    });
}

int CBMECatRead::ParseFeature(CSetCtrl* pCatalog, C_BME_Feature* pFeature, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        if (name == "FVALUE") {
            // several values read "a - b - c"; empty ones are left out
            std::string_view text = ReadElementTextView(m_strPiece, name);
            // The first FVALUE is assigned even when empty, and an empty field takes the next
            // value as its start: "", "rot", "", "blau" give "rot - blau".
            if (pFeature->m_strFValue.IsEmpty()) {
                pFeature->m_strFValue.AssignIn(pCatalog->TextArena(), text);
            } else if (!text.empty()) {
                pFeature->m_strFValue += " - ";
                pFeature->m_strFValue += text;
            }
            m_bHandled = 1;
        } else if (ReadArticleField(name, FieldHolder::Feature, pFeature, pCatalog, pMessages)) {
        } else if (name == "FT_IDREF" || name == "VALUE_IDREF" || name == "FORDER" || name == "FDESCR" ||
                   name == "FVALUE_TYPE") {
            // These names are only silenced when ReadArticleField has not taken them, and their
            // text is not kept.
            m_bHandled = 1;  // silent: the text piece that follows gives no name
        }
    });
}

int CBMECatRead::ParseProductPriceDetails(CSetCtrl* pCatalog, C_BME_Product_Price_Details* pDetails, CString* pMessages,
                                          const CString& strTag) {
    SetCheckpoint(5519);
    std::string_view attributes;
    return ParseChildren(strTag, pMessages, &attributes, [&](const CString& name) {
        if (name == "PRODUCT_PRICE" || name == "ARTICLE_PRICE") {
            C_BME_Product_Price* price = pDetails->m_priceList.AppendBlank(&pCatalog->TextArena());
            CString type;
            if (GetAttribute(attributes, "type", type))
                price->m_strPriceType.AssignIn(pCatalog->TextArena(), PriceTypeText(type).view());
            ParseProductPrice(pCatalog, price, pMessages, name);
            m_bHandled = 1;
        } else if (name == "DAILY_PRICE") {
            CString text = ReadElementText(m_strPiece, name);
            text.MakeUpper();
            // "true" in any letter case gives 1; every other text, including an empty one, gives
            // 0.
            pDetails->m_nDailyPrice = text == "TRUE" ? 1 : 0;
            m_bHandled = 1;
        } else if (name == "DATETIME") {
            // BMEcat 1.2 form of the validity dates; the date is taken out of
            // the text already read, never from further on in the file
            std::string_view raw;
            ReadRawElementText(m_strPiece, name.view(), raw);
            CString type;
            // Only the two validity types are kept. A DATETIME without a type, or with another
            // type, is marked handled and dropped.
            if (GetAttribute(attributes, "type", type)) {
                bool found = false;
                CString date =
                    CTool::ConvertDateMask(DecodeText(FindChildText(raw, "DATE", &found)), kIsoDate, kGermanDate);
                if (type == "valid_start_date") pDetails->m_strValidStartDate = date;
                else if (type == "valid_end_date") pDetails->m_strValidEndDate = date;
            }
            m_bHandled = 1;
        } else if (name == "DATE") {
            // A DATE child met here on its own is marked handled and nothing is stored; dates are
            // only taken from inside DATETIME.
            m_bHandled = 1;  // passed over
        } else {
            ReadArticleField(name, FieldHolder::PriceBlock, pDetails, pCatalog, pMessages);
        }
    });
}

int CBMECatRead::ParseProductPrice(CSetCtrl* pCatalog, C_BME_Product_Price* pPrice, CString* pMessages,
                                   const CString& strTag) {
    return ParseArticleFields(FieldHolder::Price, pPrice, pCatalog, pMessages, strTag);
}

int CBMECatRead::ParseMimeInfo(CSetCtrl* pCatalog, CSet* pNode, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        // MIME and UDX.EDXF.MIME entries go into the same list; other children are not marked
        // handled here.
        if (name == "MIME" || name == "UDX.EDXF.MIME") {
            ParseMime(pCatalog, pNode->m_product.m_mime.AppendBlank(&pCatalog->TextArena()), pMessages, name);
            m_bHandled = 1;
        }
    });
}

int CBMECatRead::ParseMime(CSetCtrl* pCatalog, C_BME_Mime* pMime, CString* pMessages, const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr, [&](const CString& name) {
        // The field table is tried first; the two EDXF date names are only silenced when it has
        // not taken them.
        if (ReadArticleField(name, FieldHolder::Mime, pMime, pCatalog, pMessages)) return;
        if (name == "UDX.EDXF.MIME_ISSUE_DATE" || name == "UDX.EDXF.MIME_EXPIRY_DATE") m_bHandled = 1;  // silent
    });
}

int CBMECatRead::ParseProductReference(CSetCtrl* pCatalog, C_BME_Product_Reference* pReference, CString* pMessages,
                                       const CString& strTag) {
    return ParseArticleFields(FieldHolder::Reference, pReference, pCatalog, pMessages, strTag);
}
