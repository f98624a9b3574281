#pragma once
// The header table: one row for every element of the catalogue header that the
// header view shows, in the order of the view, as the article table
// (model/ArticleFields.h) has one for every field of an article. A row names
// the element, gives its German caption, its depth and its kind, and reaches
// the member that holds its value. The header view fills its grid by walking
// these rows; the header's field table (model/FieldTables.h) is made from them,
// and the reader takes the elements of an address from the buyer's address rows.
// Row 0 stands for the BMECAT version attribute; the supplier's address rows
// carry a leading underscore so that every name is unique.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <type_traits>

#include "model/ArticleFields.h"
#include "model/CSet.h"
#include "model/HeaderElements.h"
#include "platform/Ansi.h"
#include "platform/CString.h"

// The part of the catalogue whose member a row reaches.
enum class HeaderHolder : uint8_t {
    None,       // the row holds no value
    Catalogue,  // the catalogue itself: the version attribute of BMECAT
    Header,
    Catalog,  // CATALOG
    Buyer,
    BuyerAddress,
    Supplier,
    SupplierAddress,
    Etim,
};

struct HeaderField {
    const char* name;           // element name: the key of the grid row and of every lookup
    const char* caption;        // German caption (Windows-1252)
    uint8_t level;              // depth of the element, 1 to 4
    uint8_t kind;               // FieldKind: KIND_GROUP, KIND_TEXT or KIND_DECIMAL
    HeaderHolder holder;        // the part `at` starts from
    FieldType type;             // the member's type; None without one
    void* (*at)(void* holder);  // the member in that part; null: the row holds nothing
};

// ---- building rows from member pointers ---------------------------------------------------

namespace header_rows {

template <class>
inline constexpr bool kNoHolder = false;

template <class T>
constexpr HeaderHolder HolderOf() {
    if constexpr (std::is_same_v<T, CSetCtrl>) return HeaderHolder::Catalogue;
    else if constexpr (std::is_same_v<T, C_BME_Header>) return HeaderHolder::Header;
    else if constexpr (std::is_same_v<T, C_BME_Catalog>) return HeaderHolder::Catalog;
    else if constexpr (std::is_same_v<T, C_BME_Buyer>) return HeaderHolder::Buyer;
    else if constexpr (std::is_same_v<T, C_BME_Supplier>) return HeaderHolder::Supplier;
    else if constexpr (std::is_same_v<T, C_BME_Header_ETIM>) return HeaderHolder::Etim;
    else static_assert(kNoHolder<T>, "not a part of the header; an address names whose it is");
}

template <auto M>
using ClassOf = typename article_rows::MemberOf<decltype(M)>::Class;

template <auto M>
constexpr HeaderField Row(HeaderHolder holder, uint8_t level, const char* name, const char* caption, bool group) {
    constexpr FieldType type = article_rows::TypeOf<typename article_rows::MemberOf<decltype(M)>::Value>();
    static_assert(type == FieldType::Text || type == FieldType::Decimal, "a header field is a CString or a double");
    uint8_t kind = group ? KIND_GROUP : type == FieldType::Decimal ? KIND_DECIMAL : KIND_TEXT;
    return {name, caption, level, kind, holder, type, &article_rows::MemberAt<M>};
}

// A leaf element.
template <auto M>
constexpr HeaderField Field(uint8_t level, const char* name, const char* caption) {
    return Row<M>(HolderOf<ClassOf<M>>(), level, name, caption, false);
}
// A leaf element of the buyer's or the supplier's address.
template <auto M>
constexpr HeaderField Field(HeaderHolder address, uint8_t level, const char* name, const char* caption) {
    static_assert(std::is_same_v<ClassOf<M>, C_BME_Address>);
    return Row<M>(address, level, name, caption, false);
}
// A group row showing the value of a member (CATALOG shows the catalogue's name).
template <auto M>
constexpr HeaderField Group(uint8_t level, const char* name, const char* caption) {
    return Row<M>(HolderOf<ClassOf<M>>(), level, name, caption, true);
}
template <auto M>
constexpr HeaderField Group(HeaderHolder address, uint8_t level, const char* name, const char* caption) {
    static_assert(std::is_same_v<ClassOf<M>, C_BME_Address>);
    return Row<M>(address, level, name, caption, true);
}
// A group row without a value of its own.
constexpr HeaderField Group(uint8_t level, const char* name, const char* caption) {
    return {name, caption, level, KIND_GROUP, HeaderHolder::None, FieldType::None, nullptr};
}

using Cat = CSetCtrl;
using H = C_BME_Header;
using C = C_BME_Catalog;
using B = C_BME_Buyer;
using S = C_BME_Supplier;
using A = C_BME_Address;
using E = C_BME_Header_ETIM;
inline constexpr HeaderHolder BA = HeaderHolder::BuyerAddress, SA = HeaderHolder::SupplierAddress;

// clang-format off: a table reads best with one field a row
inline constexpr HeaderField kTable[] = {
    Field<&Cat::m_strVersion>(1, "BMECAT version", "BmeCat Version"),
    Group(1, "HEADER", "Kopfdaten"),
    Field<&H::m_strGeneratorInfo>(2, "GENERATOR_INFO", "Erstellerinformation"),
    Group<&C::m_strCatalogName>(2, "CATALOG", "Katalog"),
    Field<&C::m_strLanguage>(3, "LANGUAGE", "Sprache"),
    Field<&C::m_strCatalogId>(3, "CATALOG_ID", "Katalognummer"),
    Field<&C::m_strCatalogVersion>(3, "CATALOG_VERSION", "Katalog Version"),
    Field<&C::m_strCatalogName>(3, "CATALOG_NAME", "Katalogname"),
    Group<&C::m_strDate>(3, "DATETIME", "Erstelldatum"),
    Field<&C::m_strDate>(4, "DATE", "Datum"),
    Field<&C::m_strTime>(4, "TIME", "Uhrzeit"),
    Field<&C::m_strTimezone>(4, "TIMEZONE", "Zeitzone"),
    Field<&C::m_strTerritory>(3, "TERRITORY", "Land"),
    Field<&C::m_strCurrency>(3, "CURRENCY", "Währung"_ansi),
    Field<&C::m_strMimeRoot>(3, "MIME_ROOT", "Dokument-Basisverzeichnis"),
    Field<&C::m_strPriceFlag>(3, "PRICE_FLAG", "Preiskennzeichen"),
    Field<&C::m_dPriceFactor>(3, "PRICE_FACTOR", "Preisfaktor"),
    Field<&C::m_strValidStartDate>(3, "VALID_START_DATE", "Beginn des Gültigkeitszeitraums"_ansi),
    Field<&C::m_strValidEndDate>(3, "VALID_END_DATE", "Ende des Gültigkeitszeitraums"_ansi),
    Field<&C::m_strProductType>(3, "PRODUCT_TYPE", "Produkttyp"),
    Field<&C::m_strCountryOfOrigin>(3, "COUNTRY_OF_ORIGIN", "Herkunftsland"),
    Group<&B::m_strBuyerName>(2, "BUYER", "Einkäufer"_ansi),
    Field<&B::m_strBuyerId>(3, "BUYER_ID", "ID"),
    Field<&B::m_strBuyerName>(3, "BUYER_NAME", "Name"),
    Group<&A::m_strName>(BA, 3, "ADDRESS", "Adresse"),
    Field<&A::m_strName>(BA, 4, "NAME", "Name"),
    Field<&A::m_strName2>(BA, 4, "NAME2", "Name 2"),
    Field<&A::m_strName3>(BA, 4, "NAME3", "Name 3"),
    Field<&A::m_strDepartment>(BA, 4, "DEPARTMENT", "Abteilung"),
    Field<&A::m_strContact>(BA, 4, "CONTACT", "Ansprechpartner"),
    Field<&A::m_strStreet>(BA, 4, "STREET", "Strasse"),
    Field<&A::m_strZip>(BA, 4, "ZIP", "Postleitzahl"),
    Field<&A::m_strBoxno>(BA, 4, "BOXNO", "Postfachnummer"),
    Field<&A::m_strZipbox>(BA, 4, "ZIPBOX", "Postleitzahl Postfach"),
    Field<&A::m_strCity>(BA, 4, "CITY", "Ort"),
    Field<&A::m_strState>(BA, 4, "STATE", "Bundeland"),
    Field<&A::m_strCountry>(BA, 4, "COUNTRY", "Land"),
    Field<&A::m_strCountryCoded>(BA, 4, "COUNTRY_CODED", "Ländercode"_ansi),
    Field<&A::m_strVatId>(BA, 4, "VAT_ID", "Umsatzsteuer-ID"),
    Field<&A::m_strPhone>(BA, 4, "PHONE", "Telefon"),
    Field<&A::m_strFax>(BA, 4, "FAX", "Faxnummer"),
    Field<&A::m_strEmail>(BA, 4, "EMAIL", "E-Mail"),
    Field<&A::m_strUrl>(BA, 4, "URL", "Internet Adresse"),
    Field<&A::m_strAddressRemarks>(BA, 4, "ADDRESS_REMARKS", "Bemerkungen"),
    Group<&S::m_strSupplierName>(2, "SUPPLIER", "Lieferant"),
    Field<&S::m_strSupplierId>(3, "SUPPLIER_ID", "ID"),
    Field<&S::m_strSupplierName>(3, "SUPPLIER_NAME", "Name"),
    Group<&A::m_strName>(SA, 3, "_ADDRESS", "Adresse"),
    Field<&A::m_strName>(SA, 4, "_NAME", "Name"),
    Field<&A::m_strName2>(SA, 4, "_NAME2", "Name 2"),
    Field<&A::m_strName3>(SA, 4, "_NAME3", "Name 3"),
    Field<&A::m_strDepartment>(SA, 4, "_DEPARTMENT", "Abteilung"),
    Field<&A::m_strContact>(SA, 4, "_CONTACT", "Ansprechpartner"),
    Field<&A::m_strStreet>(SA, 4, "_STREET", "Strasse"),
    Field<&A::m_strZip>(SA, 4, "_ZIP", "Postleitzahl"),
    Field<&A::m_strBoxno>(SA, 4, "_BOXNO", "Postfachnummer"),
    Field<&A::m_strZipbox>(SA, 4, "_ZIPBOX", "Postleitzahl Postfach"),
    Field<&A::m_strCity>(SA, 4, "_CITY", "Ort"),
    Field<&A::m_strState>(SA, 4, "_STATE", "Bundeland"),
    Field<&A::m_strCountry>(SA, 4, "_COUNTRY", "Land"),
    Field<&A::m_strCountryCoded>(SA, 4, "_COUNTRY_CODED", "Ländercode"_ansi),
    Field<&A::m_strVatId>(SA, 4, "_VAT_ID", "Umsatzsteuer-ID"),
    Field<&A::m_strPhone>(SA, 4, "_PHONE", "Telefon"),
    Field<&A::m_strFax>(SA, 4, "_FAX", "Faxnummer"),
    Field<&A::m_strEmail>(SA, 4, "_EMAIL", "E-Mail"),
    Field<&A::m_strUrl>(SA, 4, "_URL", "Internet Adresse"),
    Field<&A::m_strAddressRemarks>(SA, 4, "_ADDRESS_REMARKS", "Bemerkungen"),
    Group<&E::m_strVersion>(2, "ETIM", "ETIM Angaben"),
    Field<&E::m_strVersion>(3, "VERSION", "Version ETIM-Datenaustauschformat"),
};
// clang-format on

// Every name is the key of one row.
constexpr bool NamesAreUnique() {
    for (size_t i = 0; i < std::size(kTable); ++i)
        for (size_t j = i + 1; j < std::size(kTable); ++j)
            if (std::string_view(kTable[i].name) == std::string_view(kTable[j].name)) return false;
    return true;
}

}  // namespace header_rows

static_assert(header_rows::NamesAreUnique(), "every header row has a name of its own");
inline constexpr const auto& kHeaderFields = header_rows::kTable;
inline constexpr int kHeaderFieldCount = int(std::size(header_rows::kTable));

// The row with the name (exact, case-sensitive); null for none. The header
// view looks up a few dozen names, so a walk over the rows serves.
const HeaderField* FindHeaderField(std::string_view name);

// The part of the catalogue a holder stands for; null for None.
void* HeaderPart(CSetCtrl& catalog, HeaderHolder holder);

// The value as text: a text as it stands, a decimal in the German form with
// at least two decimals, as the article table gives its values.
CString HeaderValueText(const HeaderField& f, const CSetCtrl& catalog);
