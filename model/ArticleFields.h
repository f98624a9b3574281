#pragma once
// The article table: one row for every element of an article that the program
// reads, keeps, shows, searches or exports, in the order of the article view.
// A row names the element, gives its German caption, its depth and its kind,
// and reaches the member that holds its value. Everything that handles the
// fields of an article walks these rows instead of listing the fields again:
//   - the reader fills the simple leaf elements (reader/Read*.cpp),
//   - the element classes copy, blank and store their fields in row order, so
//     the rows of one class are also that class's layout in the work file,
//   - the article view fills its grid and stores edits (model/DetailGrids.cpp),
//   - the search finds and replaces in the rows that carry a search number,
//   - the article export writes the rows marked for it (export/ArticleExport.cpp).
// A new simple element is a member of its element class and one row here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "model/ProductElements.h"
#include "platform/Ansi.h"
#include "platform/CArchive.h"
#include "platform/CString.h"

enum FieldKind : uint8_t {
    KIND_GROUP = 0,       // contains other elements only
    KIND_LIST_START = 1,  // first row of a repeated element
    KIND_LIST_END = 2,    // closing row of a repeated element (repeats the start's name)
    KIND_TEXT = 3,
    KIND_INTEGER = 4,
    KIND_DECIMAL = 5,
    KIND_DATE = 6,  // a text holding a date, read from JJJJ-MM-TT as TT.MM.JJJJ
};

// The element class whose member a row reaches. The first ones are parts an
// article has once; the others are elements of repeated parts.
enum class FieldHolder : uint8_t {
    None,  // the row holds no value
    Product,
    Details,
    OrderDetails,
    LogisticDetails,
    Udx,
    UdxDiscountGroup,
    UdxLogisticDetails,
    UdxReach,
    FeatureBlock,
    Feature,
    PriceBlock,
    Price,
    Mime,
    PackingUnit,
    Surcharge,
    Reference,
};
inline constexpr int kFieldHolderCount = int(FieldHolder::Reference) + 1;
constexpr bool IsRepeatedHolder(FieldHolder h) { return h >= FieldHolder::FeatureBlock; }

enum class FieldType : uint8_t { None, Text, Integer, Decimal };

enum ArticleFieldFlag : uint16_t {
    FIELD_EDIT = 1,       // an edit in the article view is stored; the search may replace in it
    FIELD_EXPORT = 2,     // a column of the article export
    FIELD_LAST_WINS = 4,  // a repeated element replaces the value (a text otherwise gains a line)
    FIELD_COUNT = 8,      // a group row showing how many elements the repeated element after it has
    FIELD_INDEXED = 16,   // the catalogue looks articles up by it: stores go through CSetCtrl::StoreArticleField
};

// The elements of a repeated part, reached from its list head.
struct ArticleListOps {
    int (*count)(const void* head);
    void* (*at)(void* head, int index);  // null beyond the count
};

// What a row does besides being shown; every member has a default.
struct FieldOptions {
    uint16_t flags = 0;                   // ArticleFieldFlag
    int8_t search = -1;                   // field number in the search (and in "suche.ini"); -1: not searched
    const char* searchCaption = nullptr;  // its caption in the search dialog (Windows-1252)
    const char* xml = nullptr;            // element names read into it, '|' between them; null: the
                                          // row's name; "": none (a reader rule of its own fills it)
    uint8_t since = 0;                    // work-file format that brought it; older files leave it blank
    bool date = false;                    // KIND_DATE instead of KIND_TEXT
    CString (*shown)(const void* holder) = nullptr;  // the views' text when it is not the value itself
};

struct ArticleField {
    const char* name;            // element name: the key of the grid row and of every lookup
    const char* caption;         // German caption (Windows-1252); empty on list ends and "END"
    uint8_t level;               // depth of the element, 1 to 4
    uint8_t kind;                // FieldKind
    FieldHolder holder;          // the class `at` starts from; a list start: the class holding the list head
    FieldType type;              // the member's type; None without one
    void* (*at)(void* holder);   // the member in an object of `holder`; null: the row holds nothing
    const ArticleListOps* list;  // list starts: the list head's elements
    FieldHolder element;         // list starts: the holder of the elements' rows
    uint16_t flags;
    int8_t search;
    const char* searchCaption;
    const char* xml;
    uint8_t since;
    CString (*shown)(const void* holder);

    constexpr bool IsLeaf() const { return kind >= KIND_TEXT && at; }  // a value of its own
    constexpr bool Has(uint16_t flag) const { return (flags & flag) != 0; }
};

// ---- building rows from member pointers ---------------------------------------------------

namespace article_rows {

template <class>
inline constexpr bool kNoHolder = false;

template <class T>
constexpr FieldHolder HolderOf() {
    if constexpr (std::is_same_v<T, C_BME_Product>) return FieldHolder::Product;
    else if constexpr (std::is_same_v<T, C_BME_Product_Details>) return FieldHolder::Details;
    else if constexpr (std::is_same_v<T, C_BME_Product_Order_Details>) return FieldHolder::OrderDetails;
    else if constexpr (std::is_same_v<T, C_BME_Product_Logistic_Details>) return FieldHolder::LogisticDetails;
    else if constexpr (std::is_same_v<T, C_BME_User_Defined_Extensions>) return FieldHolder::Udx;
    else if constexpr (std::is_same_v<T, C_BME_UDX_EDXF_Discount_Group>) return FieldHolder::UdxDiscountGroup;
    else if constexpr (std::is_same_v<T, C_BME_UDX_EDXF_Product_Logistic_Details>)
        return FieldHolder::UdxLogisticDetails;
    else if constexpr (std::is_same_v<T, C_BME_UDX_EDXF_Reach>) return FieldHolder::UdxReach;
    else if constexpr (std::is_same_v<T, C_BME_Product_Features>) return FieldHolder::FeatureBlock;
    else if constexpr (std::is_same_v<T, C_BME_Feature>) return FieldHolder::Feature;
    else if constexpr (std::is_same_v<T, C_BME_Product_Price_Details>) return FieldHolder::PriceBlock;
    else if constexpr (std::is_same_v<T, C_BME_Product_Price>) return FieldHolder::Price;
    else if constexpr (std::is_same_v<T, C_BME_Mime>) return FieldHolder::Mime;
    else if constexpr (std::is_same_v<T, C_BME_UDX_EDXF_Unit>) return FieldHolder::PackingUnit;
    else if constexpr (std::is_same_v<T, C_BME_UDX_EDXF_Surcharge>) return FieldHolder::Surcharge;
    else if constexpr (std::is_same_v<T, C_BME_Product_Reference>) return FieldHolder::Reference;
    else static_assert(kNoHolder<T>, "not an element class of the article");
}

template <class V>
constexpr FieldType TypeOf() {
    if constexpr (std::is_same_v<V, CString>) return FieldType::Text;
    else if constexpr (std::is_same_v<V, int32_t>) return FieldType::Integer;
    else if constexpr (std::is_same_v<V, double>) return FieldType::Decimal;
    else return FieldType::None;
}

template <class M>
struct MemberOf;
template <class C, class V>
struct MemberOf<V C::*> {
    using Class = C;
    using Value = V;
};

template <auto M>
void* MemberAt(void* holder) {
    return &(static_cast<typename MemberOf<decltype(M)>::Class*>(holder)->*M);
}

template <class T>
int ListCount(const void* head) {
    return static_cast<const T*>(head)->m_nCount;
}
template <class T>
void* ListAt(void* head, int index) {
    return static_cast<T*>(head)->GetAt(index);
}
template <class T>
inline constexpr ArticleListOps kListOps{&ListCount<T>, &ListAt<T>};

constexpr ArticleField Row(uint8_t level, const char* name, const char* caption, uint8_t kind, FieldHolder holder,
                           FieldType type, void* (*at)(void*), const ArticleListOps* list, FieldHolder element,
                           const FieldOptions& o) {
    return {name,    caption,  level,           kind,  holder,  type,   at, list, element,
            o.flags, o.search, o.searchCaption, o.xml, o.since, o.shown};
}

// A leaf element: text, integer or decimal after the member's type.
template <auto M>
constexpr ArticleField Field(uint8_t level, const char* name, const char* caption, FieldOptions o = {}) {
    using Mem = MemberOf<decltype(M)>;
    constexpr FieldType type = TypeOf<typename Mem::Value>();
    static_assert(type != FieldType::None, "a field is a CString, an int32_t or a double");
    uint8_t kind = type == FieldType::Integer   ? KIND_INTEGER
                   : type == FieldType::Decimal ? KIND_DECIMAL
                   : o.date                     ? KIND_DATE
                                                : KIND_TEXT;
    return Row(level, name, caption, kind, HolderOf<typename Mem::Class>(), type, &MemberAt<M>, nullptr,
               FieldHolder::None, o);
}

// A group row showing the value of a member (PRODUCT_DETAILS shows the short text).
template <auto M>
constexpr ArticleField Group(uint8_t level, const char* name, const char* caption, FieldOptions o = {}) {
    using Mem = MemberOf<decltype(M)>;
    return Row(level, name, caption, KIND_GROUP, HolderOf<typename Mem::Class>(), TypeOf<typename Mem::Value>(),
               &MemberAt<M>, nullptr, FieldHolder::None, o);
}

// A group row without a value of its own.
constexpr ArticleField Group(uint8_t level, const char* name, const char* caption, FieldOptions o = {}) {
    return Row(level, name, caption, KIND_GROUP, FieldHolder::None, FieldType::None, nullptr, nullptr,
               FieldHolder::None, o);
}

// The start of a repeated element whose list head is the member M.
template <auto M>
constexpr ArticleField List(uint8_t level, const char* name, const char* caption, FieldOptions o = {}) {
    using Mem = MemberOf<decltype(M)>;
    using Element = typename Mem::Value;
    return Row(level, name, caption, KIND_LIST_START, HolderOf<typename Mem::Class>(), FieldType::None, &MemberAt<M>,
               &kListOps<Element>, HolderOf<Element>(), o);
}

constexpr ArticleField ListEnd(uint8_t level, const char* name) {
    return Row(level, name, "", KIND_LIST_END, FieldHolder::None, FieldType::None, nullptr, nullptr, FieldHolder::None,
               {});
}

// A row that stands for nothing of the article ("END").
constexpr ArticleField Plain(uint8_t level, const char* name) {
    return Row(level, name, "", KIND_TEXT, FieldHolder::None, FieldType::None, nullptr, nullptr, FieldHolder::None, {});
}

}  // namespace article_rows

// The views' text of MIME_SOURCE: an HTML entry's source with its character
// references decoded.
CString ShownMimeSource(const void* mime);

// ---- the table ------------------------------------------------------------------------------------

namespace article_rows {

using P = C_BME_Product;
using D = C_BME_Product_Details;
using FB = C_BME_Product_Features;
using F = C_BME_Feature;
using PB = C_BME_Product_Price_Details;
using PR = C_BME_Product_Price;
using M = C_BME_Mime;
using O = C_BME_Product_Order_Details;
using L = C_BME_Product_Logistic_Details;
using U = C_BME_User_Defined_Extensions;
using UG = C_BME_UDX_EDXF_Discount_Group;
using PU = C_BME_UDX_EDXF_Unit;
using UL = C_BME_UDX_EDXF_Product_Logistic_Details;
using UR = C_BME_UDX_EDXF_Reach;
using S = C_BME_UDX_EDXF_Surcharge;
using R = C_BME_Product_Reference;

constexpr uint16_t E = FIELD_EDIT, X = FIELD_EXPORT, LAST = FIELD_LAST_WINS, COUNT = FIELD_COUNT,
                   INDEXED = FIELD_INDEXED;

// clang-format off: a table reads best with one field a row
inline constexpr ArticleField kTable[] = {
    Field<&P::m_strSupplierPid>(1, "SUPPLIER_PID", "Artikelnummer",
                                {.flags = E | X | LAST | INDEXED,
                                 .search = 0,
                                 .searchCaption = "Artikelnummer",
                                 .xml = "SUPPLIER_PID|SUPPLIER_AID"}),
    Group<&D::m_strDescriptionShort>(1, "PRODUCT_DETAILS", "Artikel Details"),
    Field<&D::m_strDescriptionShort>(2, "DESCRIPTION_SHORT", "Kurztext",
                                     {.flags = E | X, .search = 1, .searchCaption = "Kurztext"}),
    Field<&D::m_strDescriptionLong>(2, "DESCRIPTION_LONG", "Langtext",
                                    {.flags = E | X, .search = 2, .searchCaption = "Langtext"}),
    Field<&D::m_strEan>(2, "EAN", "EAN", {.flags = E | X, .search = 3, .searchCaption = "EAN-Nummer"}),
    // GTIN and UPC come from INTERNATIONAL_PID by its type
    Field<&D::m_strGtin>(2, "GTIN", "GTIN - Global Trade Item Number", {.flags = E | X, .xml = "", .since = 6}),
    Field<&D::m_strUpc>(2, "UPC", "UPC - Universal Product Code", {.flags = E | X, .xml = "", .since = 6}),
    Field<&D::m_strSupplierAltPid>(
        2, "SUPPLIER_ALT_PID", "Alternative Artikelnummer",
        {.flags = E | X, .search = 4, .searchCaption = "altern.Artikelnr", .xml = "SUPPLIER_ALT_PID|SUPPLIER_ALT_AID"}),
    Field<&D::m_strBuyerPid>(2, "BUYER_PID", "Artikelnummer des einkaufenden Unternehmens",
                             {.flags = E | X, .xml = "BUYER_PID|BUYER_AID"}),
    Field<&D::m_strManufacturerPid>(2, "MANUFACTURER_PID", "Artikelnummer des Herstellers",
                                    {.flags = E | X,
                                     .search = 5,
                                     .searchCaption = "Artknr.Hersteller",
                                     .xml = "MANUFACTURER_PID|MANUFACTURER_AID"}),
    Field<&D::m_strManufacturerName>(2, "MANUFACTURER_NAME", "Name des Herstellers",
                                     {.flags = E | X, .search = 6, .searchCaption = "Name Hersteller"}),
    Field<&D::m_strManufacturerTypeDescr>(2, "MANUFACTURER_TYPE_DESCR", "Herstellertypbezeichnung",
                                          {.flags = E | X, .search = 7, .searchCaption = "Herstellertyp"}),
    Field<&D::m_strErpGroupBuyer>(2, "ERP_GROUP_BUYER", "ERP-Warengruppe des einkaufenden Unternehmens",
                                  {.flags = E | X}),
    Field<&D::m_strErpGroupSupplier>(2, "ERP_GROUP_SUPPLIER", "ERP-Warengruppe des Lieferanten", {.flags = E | X}),
    Field<&D::m_strSpecialTreatmentClass>(2, "SPECIAL_TREATMENT_CLASS", "Sonderbehandlungsklasse", {.flags = E | X}),
    Field<&D::m_strDeliveryTime>(2, "DELIVERY_TIME", "Planlieferzeit", {.flags = E | X}),
    Field<&D::m_strKeyword>(2, "KEYWORD", "Schlagwort", {.flags = E | X, .search = 8, .searchCaption = "Schlagwort"}),
    Field<&D::m_strRemarks>(2, "REMARKS", "Bemerkung", {.flags = E | X, .search = 9, .searchCaption = "Bemerkung"}),
    Field<&D::m_strSegment>(2, "SEGMENT", "Segment", {.flags = E | X}),
    Field<&D::m_strProductOrder>(2, "PRODUCT_ORDER", "Artikelreihenfolge",
                                 {.flags = E | X, .xml = "PRODUCT_ORDER|ARTICLE_ORDER"}),
    Field<&D::m_strProductStatus>(2, "PRODUCT_STATUS", "Artikelbesonderheit",
                                  {.flags = E | X, .xml = "PRODUCT_STATUS|ARTICLE_STATUS"}),
    Field<&D::m_strInternationalRestrictions>(2, "INTERNATIONAL_RESTRICTIONS",
                                              "Internationale Lieferbeschränkungen"_ansi, {.flags = E | X}),
    Field<&D::m_strProductType>(
        2, "PRODUCT_TYPE", "Produkttyp",
        {.flags = E | X, .search = 10, .searchCaption = "Produkttyp", .xml = "PRODUCT_TYPE|ARTICLE_TYPE"}),
    Field<&D::m_strProductCategory>(
        2, "PRODUCT_CATEGORY", "Produktkategorie",
        {.flags = E | X, .search = 11, .searchCaption = "Prod.Kategorie", .xml = "PRODUCT_CATEGORY|ARTICLE_CATEGORY"}),
#ifdef PELMORA_TEST_FIELD
    // only in the build of the field-table test: a new simple element
    Field<&D::m_strTestField>(2, "TEST_FIELD", "Testfeld",
                              {.flags = E | X, .search = 32, .searchCaption = "Testfeld", .since = 8}),
#endif

    List<&P::m_features>(1, "PRODUCT_FEATURES", "Produktmerkmale"),
    Field<&FB::m_strReferenceFeatureSystemName>(2, "REFERENCE_FEATURE_SYSTEM_NAME", "Klassifikationssystem"),
    Field<&FB::m_strReferenceFeatureGroupId>(2, "REFERENCE_FEATURE_GROUP_ID",
                                             "Identifikator der referenzierten Gruppe"),
    Field<&FB::m_strReferenceFeatureGroupName>(2, "REFERENCE_FEATURE_GROUP_NAME", "Name der referenzierten Gruppe"),
    List<&FB::m_featureList>(2, "FEATURE", "Produktmerkmal"),
    Field<&F::m_strFName>(3, "FNAME", "Merkmalsname", {.search = 12, .searchCaption = "Produkt Merkmalsname"}),
    // several values are joined by the reader
    Field<&F::m_strFValue>(3, "FVALUE", "Merkmalswert",
                           {.search = 13, .searchCaption = "Produkt Merkmalswert", .xml = ""}),
    Field<&F::m_strFUnit>(3, "FUNIT", "Merkmalseinheit", {.search = 14, .searchCaption = "Produkt Merkmalseinheit"}),
    Field<&F::m_strFValueDetails>(3, "FVALUE_DETAILS", "Details zu Merkmalswert",
                                  {.search = 15, .searchCaption = "Produkt Details zu Merkmalswert", .since = 5}),
    ListEnd(2, "FEATURE"),
    ListEnd(1, "PRODUCT_FEATURES"),

    List<&P::m_priceDetails>(1, "PRODUCT_PRICE_DETAIL", "Preisbereich"),
    Field<&PB::m_strValidStartDate>(2, "VALID_START_DATE", "Beginn des Gültigkeitszeitraums"_ansi,
                                    {.flags = E | X | LAST, .date = true}),
    Field<&PB::m_strValidEndDate>(2, "VALID_END_DATE", "Ende des Gültigkeitszeitraums"_ansi,
                                  {.flags = E | X | LAST, .date = true}),
    Field<&PB::m_nDailyPrice>(2, "DAILY_PRICE", "Tagespreis", {.flags = X, .xml = ""}),
    List<&PB::m_priceList>(2, "PRODUCT_PRICE", "Produktpreis"),
    // the type comes from the price's attribute
    Field<&PR::m_strPriceType>(3, "PRICE_TYPE", "Preistyp",
                               {.flags = E | X, .search = 17, .searchCaption = "Preistyp", .xml = ""}),
    Field<&PR::m_dPriceAmount>(3, "PRICE_AMOUNT", "Preisbetrag",
                               {.flags = E | X, .search = 16, .searchCaption = "Preis"}),
    Field<&PR::m_strPriceFormula>(3, "PRICE_FORMULA", "Preisformel",
                                  {.flags = X, .search = 18, .searchCaption = "Preisformel"}),
    Field<&PR::m_strPriceCurrency>(3, "PRICE_CURRENCY", "Preiswährung"_ansi,
                                   {.flags = X, .search = 19, .searchCaption = "Preiswährung"_ansi}),
    Field<&PR::m_dTax>(3, "TAX", "Steuersatz", {.flags = X}),
    Field<&PR::m_dPriceFactor>(3, "PRICE_FACTOR", "Preisfaktor", {.flags = X}),
    Field<&PR::m_dLowerBound>(3, "LOWER_BOUND", "Untere Staffelgrenze", {.flags = X}),
    Field<&PR::m_strTerritory>(3, "TERRITORY", "Territorium", {.flags = X}),
    ListEnd(2, "PRODUCT_PRICE"),
    ListEnd(1, "PRODUCT_PRICE_DETAIL"),

    Group(1, "MIME_INFO", "Dokumente", {.flags = COUNT}),
    List<&P::m_mime>(2, "MIME", "Dokument"),
    Field<&M::m_strMimeType>(
        3, "MIME_TYPE", "Typ",
        {.flags = X | LAST, .search = 20, .searchCaption = "Dokument Typ", .xml = "MIME_TYPE|UDX.EDXF.MIME_CODE"}),
    Field<&M::m_strMimeSource>(3, "MIME_SOURCE", "Quelle",
                               {.flags = X,
                                .search = 21,
                                .searchCaption = "Dokument Quelle",
                                .xml = "MIME_SOURCE|UDX.EDXF.MIME_SOURCE",
                                .shown = &ShownMimeSource}),
    Field<&M::m_strMimeDescr>(3, "MIME_DESCR", "Beschreibung",
                              {.flags = X,
                               .search = 22,
                               .searchCaption = "Dokument Beschreibung",
                               .xml = "MIME_DESCR|UDX.EDXF.MIME_DESIGNATION"}),
    Field<&M::m_strMimeAlt>(3, "MIME_ALT", "Alternativtext", {.flags = X, .xml = "MIME_ALT|UDX.EDXF.MIME_ALT"}),
    Field<&M::m_strMimePurpose>(3, "MIME_PURPOSE", "Zweck",
                                {.flags = X | LAST, .xml = "MIME_PURPOSE|UDX.EDXF.MIME_FILENAME"}),
    Field<&M::m_nMimeOrder>(3, "MIME_ORDER", "Reihenfolge", {.xml = "MIME_ORDER|UDX.EDXF.MIME_ORDER"}),
    ListEnd(2, "MIME"),

    // the order conditions show (and export) the order unit
    Group<&O::m_strOrderUnit>(1, "PRODUCT_ORDER_DETAILS", "Bestellkonditionen", {.flags = X}),
    Field<&O::m_strOrderUnit>(2, "ORDER_UNIT", "Bestelleinheit",
                              {.flags = X, .search = 23, .searchCaption = "Bestelleinheit"}),
    Field<&O::m_strContentUnit>(2, "CONTENT_UNIT", "Inhaltseinheit",
                                {.flags = X, .search = 24, .searchCaption = "Inhaltseinheit"}),
    Field<&O::m_nNoCuPerOu>(2, "NO_CU_PER_OU", "Verpackungsmenge", {.flags = X}),
    Field<&O::m_nPriceQuantity>(2, "PRICE_QUANTITY", "Preisbezugsmenge", {.flags = X}),
    Field<&O::m_dQuantityMin>(2, "QUANTITY_MIN", "Mindestmenge", {.flags = X}),
    Field<&O::m_dQuantityInterval>(2, "QUANTITY_INTERVAL", "Mengenstaffel", {.flags = X}),
    Field<&O::m_dQuantityMax>(2, "QUANTITY_MAX", "Höchstmenge"_ansi, {.flags = X}),

    Group<&L::m_strCustomsTariffNumber>(1, "PRODUCT_LOGISTIC_DETAILS", "Logistikinformationen"),
    // BMEcat 2005 nests the number in CUSTOMS_NUMBER: a reader rule of its own
    Field<&L::m_strCustomsTariffNumber>(2, "CUSTOMS_TARIFF_NUMBER", "Zolltarifnummer",
                                        {.flags = X, .search = 25, .searchCaption = "Zolltarifnummer", .xml = ""}),
    Field<&L::m_strCountryOfOrigin>(2, "COUNTRY_OF_ORIGIN", "Herkunftsland des Produktes",
                                    {.flags = X, .search = 26, .searchCaption = "Herkunftsland des Produktes"}),

    Group<&U::m_strManufacturerAcronym>(1, "ETIM_EXTENSION", "ETIM Erweiterungen"),
    Field<&U::m_strManufacturerAcronym>(2, "MANUFACTURER_ACRONYM", "Kurzbezeichnung des Herstellers",
                                        {.flags = X,
                                         .search = 27,
                                         .searchCaption = "Kurzbezeichnung des Herstellers",
                                         .xml = "UDX.EDXF.MANUFACTURER_ACRONYM"}),
    Field<&U::m_strExpirationDate>(2, "EXPIRATION_DATE", "Auslaufdatum Artikel",
                                   {.flags = X, .xml = "UDX.EDXF.EXPIRATION_DATE", .date = true}),
    Field<&UG::m_strDiscountGroupManufacturer>(2, "DISCOUNT_GROUP_MANUFACTURER", "Rabattgruppe des Herstellers",
                                               {.flags = X,
                                                .search = 28,
                                                .searchCaption = "Rabattgruppe des Herstellers",
                                                .xml = "UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER"}),
    Field<&UG::m_strDiscountGroupSupplier>(2, "DISCOUNT_GROUP_SUPPLIER", "Rabattgruppe des Lieferanten",
                                           {.flags = X,
                                            .search = 29,
                                            .searchCaption = "Rabattgruppe des Lieferanten",
                                            .xml = "UDX.EDXF.DISCOUNT_GROUP_SUPPLIER"}),
    Group(2, "UDX.EDXF.PACKING_UNITS", "Verpackungseinheiten", {.flags = COUNT}),
    List<&U::m_packingUnits>(3, "UDX.EDXF.PACKING_UNIT", "Verpackungseinheit"),
    Field<&PU::m_nQuantityMin>(4, "UDX.EDXF.QUANTITY_MIN", "Mindestmenge", {.flags = X}),
    Field<&PU::m_nQuantityMax>(4, "UDX.EDXF.QUANTITY_MAX", "Höchstmenge"_ansi, {.flags = X}),
    Field<&PU::m_strPackingUnitCode>(4, "UDX.EDXF.PACKING_UNIT_CODE", "Code der Verpackungseinheit", {.flags = X}),
    Field<&PU::m_dVolume>(4, "UDX.EDXF.VOLUME", "Volumen", {.flags = X}),
    Field<&PU::m_dWeight>(4, "UDX.EDXF.WEIGHT", "Bruttogewicht", {.flags = X}),
    Field<&PU::m_dLength>(4, "UDX.EDXF.LENGTH", "Länge"_ansi, {.flags = X}),
    Field<&PU::m_dWidth>(4, "UDX.EDXF.WIDTH", "Breite", {.flags = X}),
    Field<&PU::m_dDepth>(4, "UDX.EDXF.DEPTH", "Tiefe", {.flags = X}),
    Field<&PU::m_strEan>(4, "UDX.EDXF.EAN", "EAN-Code/GTIN", {.flags = X, .xml = "UDX.EDXF.EAN|UDX.EDXF.GTIN"}),
    ListEnd(3, "UDX.EDXF.PACKING_UNIT"),
    Group(2, "UDX.EDXF.PRODUCT_LOGISTIC_DETAILS", "Logistikinformationen"),
    Field<&UL::m_dNetweight>(3, "UDX.EDXF.NETWEIGHT", "Nettogewicht in kg pro Preis- und Bestelleinheit", {.flags = X}),
    Field<&UL::m_dNetlength>(3, "UDX.EDXF.NETLENGTH", "Nettolänge in m pro Preis- und Bestelleinheit"_ansi,
                             {.flags = X, .since = 7}),
    Field<&UL::m_dNetwidth>(3, "UDX.EDXF.NETWIDTH", "Nettobreite in m pro Preis- und Bestelleinheit",
                            {.flags = X, .since = 7}),
    Field<&UL::m_dNetdepth>(3, "UDX.EDXF.NETDEPTH", "Nettotiefe in m pro Preis- und Bestelleinheit",
                            {.flags = X, .since = 7}),
    Field<&UL::m_strPreferenceKey>(3, "UDX.EDXF.PREFERENCE_KEY", "Präferenzschlüssel"_ansi, {.flags = X}),
    Field<&UL::m_strRegionOfOrigin>(3, "UDX.EDXF.REGION_OF_ORIGIN", "Ursprungsregion", {.flags = X}),
    Group<&UR::m_strReachInfo>(2, "UDX.EDXF.REACH.HEADER", "REACH"),
    Field<&UR::m_strReachListdate>(3, "UDX.EDXF.REACH.LISTDATE", "REACH Datum", {.flags = X, .date = true}),
    Field<&UR::m_strReachInfo>(3, "UDX.EDXF.REACH.INFO", "REACH-Info", {.flags = X}),
    Group(2, "UDX.EDXF.SURCHARGE_LIST", "Liste der Zuschlagsdaten", {.flags = COUNT}),
    List<&U::m_surcharges>(3, "UDX.EDXF.SURCHARGE", "Zuschlagsdaten"),
    Field<&S::m_strSurchargeType>(4, "UDX.EDXF.SURCHARGE_TYPE", "Zuschlagsart",
                                  {.flags = X, .search = 30, .searchCaption = "Zuschlagsart"}),
    Field<&S::m_strSurchargeManner>(4, "UDX.EDXF.SURCHARGE_MANNER", "Zuschlagsschalter",
                                    {.flags = X, .search = 31, .searchCaption = "Zuschlagsschalter"}),
    Field<&S::m_dSurchargePercentage>(4, "UDX.EDXF.SURCHARGE_PERCENTAGE", "Zuschlagsfaktor", {.flags = X}),
    Field<&S::m_dSurchargePriceAmount>(4, "UDX.EDXF.SURCHARGE_PRICE_AMOUNT", "Zuschlagsbetrag", {.flags = X}),
    Field<&S::m_dMaterialBasis>(4, "UDX.EDXF.MATERIAL_BASIS", "Materialbasis", {.flags = X}),
    Field<&S::m_dMaterialBasisWeight>(4, "UDX.EDXF.MATERIAL_BASIS_WEIGHT", "Materialgewicht", {.flags = X}),
    Field<&S::m_dMaterialBasisSurchargeThreshold>(4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD", "Sprunggröße"_ansi,
                                                  {.flags = X}),
    Field<&S::m_dMaterialBasisSurchargeShutter>(4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER", "Sprungauslösung"_ansi,
                                                {.flags = X}),
    Field<&S::m_dMaterialBasisSurchargeCredit>(4, "UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT", "Zuschlag/Gutschrift",
                                               {.flags = X}),
    Field<&S::m_dSurchargeCalculation>(4, "UDX.EDXF.SURCHARGE_CALCULATION", "Kalkulationsart", {.flags = X}),
    ListEnd(3, "UDX.EDXF.SURCHARGE"),

    Group(1, "PRODUCT_REFERENCE", "Produktreferenz", {.flags = COUNT}),
    List<&P::m_references>(2, "REFERENCE", "Referenz", {.since = 3}),
    // type and quantity come from the reference's attributes
    Field<&R::m_strReferenceType>(3, "REFERENCE_TYPE", "Verweisart", {.xml = ""}),
    Field<&R::m_nReferenceQuantity>(3, "REFERENCE_QUANTITY", "Anzahl", {.xml = ""}),
    Field<&R::m_strProdIdTo>(3, "REFERENCE_PROD_ID_TO", "Bezugsprodukt", {.xml = "PROD_ID_TO|ART_ID_TO"}),
    Field<&R::m_strReferenceDescr>(3, "REFERENCE_DESCR", "Beschreibung"),
    ListEnd(2, "REFERENCE"),
    Plain(1, "END"),
};
// clang-format on

}  // namespace article_rows

inline constexpr const auto& kArticleFields = article_rows::kTable;
inline constexpr int kArticleFieldCount = int(std::size(article_rows::kTable));

// ---- facts computed once from the table --------------------------------------------------------

namespace article_rows {

constexpr int ListEndOf(int start) {
    int depth = 0;
    for (int i = start; i < kArticleFieldCount; ++i) {
        if (kTable[i].kind == KIND_LIST_START) ++depth;
        else if (kTable[i].kind == KIND_LIST_END && --depth == 0) return i;
    }
    return -1;
}

// Per row: the row after its repeated element (list starts), else the next row.
constexpr auto MakeNextRows() {
    std::array<int16_t, kArticleFieldCount> next{};
    for (int i = 0; i < kArticleFieldCount; ++i)
        next[size_t(i)] = int16_t(kTable[i].kind == KIND_LIST_START ? ListEndOf(i) + 1 : i + 1);
    return next;
}

// Per row: its number in the article view's grid for rows outside repeated
// elements (1, 2, ...) and within its own element for the rows of one (the
// start 1, its fields 2, ...; a nested element starts at 1 again); 0 on list ends.
constexpr auto MakeIds() {
    std::array<int16_t, kArticleFieldCount> ids{};
    int counters[8] = {};
    int depth = 0;
    for (int i = 0; i < kArticleFieldCount; ++i) {
        uint8_t kind = kTable[i].kind;
        if (kind == KIND_LIST_START) {
            ++depth;
            counters[depth] = 0;
            ids[size_t(i)] = int16_t(++counters[depth]);
        } else if (kind == KIND_LIST_END) {
            --depth;
        } else {
            ids[size_t(i)] = int16_t(++counters[depth]);
        }
    }
    return ids;
}

constexpr int CountSearchFields() {
    int n = 0;
    for (const ArticleField& f : kTable) n += f.search >= 0 ? 1 : 0;
    // the numbers are 0 .. n-1, each on one row
    for (int s = 0; s < n; ++s) {
        int rows = 0;
        for (const ArticleField& f : kTable) rows += f.search == s ? 1 : 0;
        if (rows != 1) return -1;
    }
    return n;
}

constexpr bool TableIsWellFormed() {
    // the element holders of the repeated elements the row stands in, and
    // whether a nested repeated element of theirs has closed already
    FieldHolder open[8] = {};
    bool nestedSeen[8] = {};
    int depth = 0;
    for (int i = 0; i < kArticleFieldCount; ++i) {
        const ArticleField& f = kTable[i];
        if (f.kind == KIND_LIST_END) {
            if (--depth < 0) return false;
            if (depth > 0) nestedSeen[depth - 1] = true;
            continue;
        }
        // a row reaches into the part it stands in: outside repeated elements
        // one the article has once, inside one the element itself
        if (f.holder != FieldHolder::None && (depth == 0 ? IsRepeatedHolder(f.holder) : f.holder != open[depth - 1]))
            return false;
        // an element's branch in the article view holds its own fields, then its nested elements
        if (depth > 0 && nestedSeen[depth - 1] && f.kind != KIND_LIST_START) return false;
        if (f.search >= 0 && (!f.searchCaption || !f.IsLeaf())) return false;
        if (f.Has(FIELD_COUNT) && (i + 1 == kArticleFieldCount || kTable[i + 1].kind != KIND_LIST_START)) return false;
        if (f.kind == KIND_LIST_START) {
            int end = ListEndOf(i);
            if (!f.list || end < 0 || depth == 7) return false;
            if (!(std::string_view(kTable[end].name) == std::string_view(f.name))) return false;
            nestedSeen[depth] = false;
            open[depth++] = f.element;
        }
    }
    return depth == 0;
}

// The newest work-file format a row needs.
constexpr int NewestFormat() {
    int v = 0;
    for (const ArticleField& f : kTable) v = f.since > v ? f.since : v;
    return v;
}

}  // namespace article_rows

static_assert(article_rows::TableIsWellFormed(),
              "repeated elements open and close under their names and hold their own rows first");
inline constexpr int kArticleSearchFieldCount = article_rows::CountSearchFields();
static_assert(kArticleSearchFieldCount > 0, "search numbers run from 0 without gaps or doubles");
inline constexpr auto kArticleFieldNext = article_rows::MakeNextRows();
inline constexpr auto kArticleFieldIds = article_rows::MakeIds();
inline constexpr int kArticleNewestFormat = article_rows::NewestFormat();

inline int IndexOf(const ArticleField& f) { return int(&f - kArticleFields); }

// ---- lookups ---------------------------------------------------------------------------------------
// The reader looks up every element it meets: the indexes are hash tables
// built at compile time, so a lookup is a hash of a few characters and one
// comparison, never a walk over the table.

namespace article_rows {

struct NameSlot {
    const char* name = nullptr;
    uint16_t length = 0;
    FieldHolder holder = FieldHolder::None;
    int16_t row = -1;
};
inline constexpr size_t kIndexSize = 1024;  // well above twice the names of the table

// Length, holder and four characters: cheap, and enough to tell the table's
// names apart (a clash costs one probe more).
constexpr size_t NameHash(FieldHolder holder, std::string_view name) {
    const size_t n = name.size();
    if (n == 0) return 0;
    uint32_t h = uint32_t(n) * 0x9E3779B1u + uint32_t(holder) * 0x85EBCA6Bu;
    h ^= uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[n - 1])) << 8 | uint32_t(uint8_t(name[n / 2])) << 16 |
         uint32_t(uint8_t(name[n >= 2 ? n - 2 : 0])) << 24;
    h *= 0x27D4EB2Du;
    return (h ^ (h >> 15)) & (kIndexSize - 1);
}

using NameIndex = std::array<NameSlot, kIndexSize>;

// The first row added under a key keeps it.
constexpr void AddName(NameIndex& index, FieldHolder holder, std::string_view name, int row) {
    for (size_t i = NameHash(holder, name);; i = (i + 1) & (kIndexSize - 1)) {
        NameSlot& s = index[i];
        if (s.row < 0) {
            s = {name.data(), uint16_t(name.size()), holder, int16_t(row)};
            return;
        }
        if (s.holder == holder && std::string_view(s.name, s.length) == name) return;
    }
}

inline int FindName(const NameIndex& index, FieldHolder holder, std::string_view name) {
    if (name.empty()) return -1;
    for (size_t i = NameHash(holder, name);; i = (i + 1) & (kIndexSize - 1)) {
        const NameSlot& s = index[i];
        if (s.row < 0) return -1;
        if (s.holder == holder && s.length == name.size() && std::string_view(s.name, s.length) == name) return s.row;
    }
}

// Every row's name under holder None: the first row of each name.
constexpr NameIndex MakeNameIndex() {
    NameIndex index{};
    for (int i = 0; i < kArticleFieldCount; ++i) AddName(index, FieldHolder::None, kTable[i].name, i);
    return index;
}

// (holder, element name) -> the leaf row that element fills: the names of the
// row's xml option, or its own name.
constexpr NameIndex MakeElementIndex() {
    NameIndex index{};
    for (int i = 0; i < kArticleFieldCount; ++i) {
        const ArticleField& f = kTable[i];
        if (!f.IsLeaf()) continue;
        std::string_view names = f.xml ? f.xml : f.name;
        while (!names.empty()) {
            size_t bar = names.find('|');
            AddName(index, f.holder, names.substr(0, bar), i);
            if (bar == std::string_view::npos) break;
            names.remove_prefix(bar + 1);
        }
    }
    return index;
}

constexpr auto MakeSearchRows() {
    std::array<int16_t, size_t(kArticleSearchFieldCount)> rows{};
    for (int i = 0; i < kArticleFieldCount; ++i)
        if (kTable[i].search >= 0) rows[size_t(kTable[i].search)] = int16_t(i);
    return rows;
}

constexpr auto MakeListStarts() {
    std::array<int16_t, size_t(kFieldHolderCount)> rows{};
    for (int16_t& r : rows) r = -1;
    for (int i = 0; i < kArticleFieldCount; ++i)
        if (kTable[i].kind == KIND_LIST_START) rows[size_t(kTable[i].element)] = int16_t(i);
    return rows;
}

inline constexpr NameIndex kNameIndex = MakeNameIndex();
inline constexpr NameIndex kElementIndex = MakeElementIndex();
inline constexpr auto kSearchRows = MakeSearchRows();
inline constexpr auto kListStarts = MakeListStarts();

}  // namespace article_rows

// The first row with the name (exact, case-sensitive); null for none.
inline const ArticleField* FindArticleField(std::string_view name) {
    int row = article_rows::FindName(article_rows::kNameIndex, FieldHolder::None, name);
    return row >= 0 ? &kArticleFields[row] : nullptr;
}
// The row an element of this name fills in an object of `holder` (the names
// of its xml option); null for none.
inline const ArticleField* FindArticleFieldByElement(FieldHolder holder, std::string_view element) {
    int row = article_rows::FindName(article_rows::kElementIndex, holder, element);
    return row >= 0 ? &kArticleFields[row] : nullptr;
}
// The row with this search number; null for none.
inline const ArticleField* ArticleSearchField(int search) {
    return search >= 0 && search < kArticleSearchFieldCount ? &kArticleFields[article_rows::kSearchRows[size_t(search)]]
                                                            : nullptr;
}
// The row that starts the repeated element whose elements are `element`; null for none.
inline const ArticleField* ArticleListStart(FieldHolder element) {
    int row = article_rows::kListStarts[size_t(element)];
    return row >= 0 ? &kArticleFields[row] : nullptr;
}

// ---- values ----------------------------------------------------------------------------------

// The part of the article a single holder stands for; null for repeated ones.
inline void* ArticlePart(C_BME_Product& p, FieldHolder holder) {
    switch (holder) {
    case FieldHolder::Product: return &p;
    case FieldHolder::Details: return &p.m_details;
    case FieldHolder::OrderDetails: return &p.m_orderDetails;
    case FieldHolder::LogisticDetails: return &p.m_logisticDetails;
    case FieldHolder::Udx: return &p.m_udx;
    case FieldHolder::UdxDiscountGroup: return &p.m_udx.m_discountGroup;
    case FieldHolder::UdxLogisticDetails: return &p.m_udx.m_logisticDetails;
    case FieldHolder::UdxReach: return &p.m_udx.m_reach;
    default: return nullptr;
    }
}
inline const void* ArticlePart(const C_BME_Product& product, FieldHolder holder) {
    return ArticlePart(const_cast<C_BME_Product&>(product), holder);
}
inline const void* FieldAddress(const ArticleField& f, const void* holder) { return f.at(const_cast<void*>(holder)); }

// The value as text: a text as it stands, an integer as "%d" (0 gives the
// empty text), a decimal in the German form with at least two decimals.
CString FieldValueText(const ArticleField& f, const void* holder);
// The same for a member of that type.
CString MemberValueText(FieldType type, const void* member);
// The text the article view shows (and the search looks through).
inline CString FieldShownText(const ArticleField& f, const void* holder) {
    return f.shown ? f.shown(holder) : FieldValueText(f, holder);
}

// The element `index` of the repeated element that starts at row `start`
// within `parent` (the article part or the enclosing element holding its list
// head); null when there is none.
inline int ElementCount(const ArticleField& start, const void* parent) {
    return start.list->count(start.at(const_cast<void*>(parent)));
}
inline void* ElementAt(const ArticleField& start, void* parent, int index) {
    return start.list->at(start.at(parent), index);
}
// The object holding the rows of `holder` in the article: the part for a
// single one; for a repeated one element `index` (within element `outer` of
// the enclosing repeated element when there is one). Null when there is none.
void* ArticleHolder(C_BME_Product& product, FieldHolder holder, int outer, int index);

// Calls f(start, element, index, outer) for every element of the article's
// repeated elements in the order of the rows, depth first: start is the row
// index of the element's list start, outer the index of the enclosing element
// (-1 at the top).
template <class Fn>
void ForEachArticleElement(C_BME_Product& product, Fn&& fn);

// ---- what the element classes do with their rows -------------------------------------------------
// Copying, blanking and storing run for every element the reader appends and
// every article saved: they are unrolled at compile time over the rows of the
// class, so each field costs what a hand-written line would.

namespace article_rows {

// The rows for which pred holds, in table order, as a compile-time array
// (pred: a constant whose call takes a row).
template <auto Pred>
constexpr int CountRows() {
    int n = 0;
    for (const ArticleField& f : kTable) n += Pred(f) ? 1 : 0;
    return n;
}
template <auto Pred>
constexpr auto SelectRows() {
    std::array<int16_t, size_t(CountRows<Pred>())> rows{};
    size_t k = 0;
    for (int i = 0; i < kArticleFieldCount; ++i)
        if (Pred(kTable[i])) rows[k++] = int16_t(i);
    return rows;
}

struct LeafOf {
    FieldHolder holder;
    constexpr bool operator()(const ArticleField& f) const { return f.holder == holder && f.IsLeaf(); }
};

// The rows of the leaf fields of a holder, in table order.
template <FieldHolder H>
inline constexpr auto kHolderRows = SelectRows<LeafOf{H}>();

template <int Row>
auto& FieldOf(void* object) {
    constexpr auto at = kTable[Row].at;
    constexpr FieldType type = kTable[Row].type;
    void* p = at(object);
    if constexpr (type == FieldType::Text) return *static_cast<CString*>(p);
    else if constexpr (type == FieldType::Integer) return *static_cast<int32_t*>(p);
    else return *static_cast<double*>(p);
}

template <int Row, class Fn, class... Objects>
void CallWithField(Fn& fn, Objects*... objects) {
    fn(kTable[Row], FieldOf<Row>(const_cast<void*>(static_cast<const void*>(objects)))...);
}

// Calls fn(row, the field in each object) for every leaf field of T.
template <class T, class Fn, class... Objects>
void ForEachTableField(Fn&& fn, Objects*... objects) {
    constexpr auto& rows = kHolderRows<HolderOf<T>()>;
    [&]<size_t... I>(std::index_sequence<I...>) { (CallWithField<rows[I]>(fn, objects...), ...); }
    (std::make_index_sequence<rows.size()>());
}

template <class V>
void BlankValue(V& v) {
    if constexpr (std::is_same_v<V, CString>) v.Empty();
    else v = 0;
}

}  // namespace article_rows

template <class T>
void CopyTableFields(T& to, const T& from) {
    article_rows::ForEachTableField<T>([](const ArticleField&, auto& d, auto& s) { d = s; }, &to, &from);
}

template <class T>
void BlankTableFields(T& object) {
    article_rows::ForEachTableField<T>([](const ArticleField&, auto& v) { article_rows::BlankValue(v); }, &object);
}

// Stores or loads the fields in row order; a field newer than the format
// loaded is left blank.
template <class T>
void SerializeTableFields(T& object, CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        article_rows::ForEachTableField<T>([&](const ArticleField&, auto& v) { ar << v; }, &object);
        return;
    }
    article_rows::ForEachTableField<T>(
        [&](const ArticleField& f, auto& v) {
            if (nVersion < f.since) article_rows::BlankValue(v);
            else ar >> v;
        },
        &object);
}

// Fewest bytes of one record in a work file: its fields (a text 1, an integer
// 4, a decimal 8) and 4 for the count of each list it holds.
size_t MinHolderBytes(FieldHolder holder, int nVersion);
// The same for an article's single parts with the counts of its lists.
size_t MinArticleBytes(int nVersion);

// ---- walks ---------------------------------------------------------------------------------------

namespace article_rows {
template <class Fn>
void ForEachElementOf(int start, void* parent, int outer, Fn& fn) {
    const ArticleField& s = kTable[start];
    void* head = s.at(parent);
    const int count = s.list->count(head);
    for (int i = 0; i < count; ++i) {
        void* e = s.list->at(head, i);
        if (!e) break;
        fn(start, e, i, outer);
        for (int j = start + 1; kTable[j].kind != KIND_LIST_END; j = kArticleFieldNext[size_t(j)])
            if (kTable[j].kind == KIND_LIST_START) ForEachElementOf(j, e, i, fn);
    }
}
}  // namespace article_rows

template <class Fn>
void ForEachArticleElement(C_BME_Product& product, Fn&& fn) {
    for (int i = 0; i < kArticleFieldCount; i = kArticleFieldNext[size_t(i)])
        if (kArticleFields[i].kind == KIND_LIST_START)
            article_rows::ForEachElementOf(i, ArticlePart(product, kArticleFields[i].holder), -1, fn);
}
