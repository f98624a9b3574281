/*
 * Stores, loads and resets the catalogue header and a catalogue group. C_BME_Header::Serialize
 * walks the generator info, then the catalog, buyer, supplier and ETIM parts, and each part writes
 * or reads its members in a fixed order. Loading must follow the same order, so the order of
 * members in each Serialize is the archive layout. Clear either assigns a fresh default object or
 * empties each member, and the header's Clear clears every part it holds.
 */
#include "model/HeaderElements.h"

namespace {

// Writes or reads a row of texts in order.
template <size_t N>
void SerializeTexts(CArchive& ar, CString* const (&fields)[N]) {
    // One array drives both directions, so storing and loading cannot drift apart. N comes from
    // the array, so a field added to the list is handled without further code.
    if (ar.IsStoring()) {
        for (CString* f : fields) ar << *f;
    } else {
        for (CString* f : fields) ar >> *f;
    }
}

}  // namespace

// ---- C_BME_Address -----------------------------------------------------------

void C_BME_Address::Clear() { *this = C_BME_Address(); }

void C_BME_Address::Serialize(CArchive& ar, int) {
    // The position of each pointer is its place in the archive, so inserting or moving a name here
    // changes the file layout, and older archives would load into the wrong members.
    CString* const fields[] = {&m_strName,   &m_strName2,   &m_strName3,        &m_strDepartment,    &m_strContact,
                               &m_strStreet, &m_strZip,     &m_strBoxno,        &m_strZipbox,        &m_strCity,
                               &m_strState,  &m_strCountry, &m_strCountryCoded, &m_strVatId,         &m_strPhone,
                               &m_strFax,    &m_strEmail,   &m_strUrl,          &m_strAddressRemarks};
    SerializeTexts(ar, fields);
}

// ---- C_BME_Catalog -----------------------------------------------------------

void C_BME_Catalog::Clear() { *this = C_BME_Catalog(); }

void C_BME_Catalog::Serialize(CArchive& ar, int) {
    // The texts are split into two runs because the double price factor sits between them in the
    // archive: eleven texts, then the factor, then four texts.
    CString* const before[] = {&m_strLanguage, &m_strCatalogId, &m_strCatalogVersion, &m_strCatalogName,
                               &m_strDate,     &m_strTime,      &m_strTimezone,       &m_strTerritory,
                               &m_strCurrency, &m_strMimeRoot,  &m_strPriceFlag};
    CString* const after[] = {&m_strValidStartDate, &m_strValidEndDate, &m_strProductType, &m_strCountryOfOrigin};
    SerializeTexts(ar, before);
    if (ar.IsStoring()) ar << m_dPriceFactor;
    else ar >> m_dPriceFactor;
    SerializeTexts(ar, after);
}

// ---- C_BME_Buyer / C_BME_Supplier --------------------------------------------

void C_BME_Buyer::Clear() {
    m_strBuyerId.Empty();
    m_strBuyerName.Empty();
    m_address.Clear();
}

// The id and name come first, then the address, which gets the same version as this call.
void C_BME_Buyer::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strBuyerId << m_strBuyerName;
    else ar >> m_strBuyerId >> m_strBuyerName;
    m_address.Serialize(ar, nVersion);
}

void C_BME_Supplier::Clear() {
    m_strSupplierId.Empty();
    m_strSupplierName.Empty();
    m_address.Clear();
}

void C_BME_Supplier::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strSupplierId << m_strSupplierName;
    else ar >> m_strSupplierId >> m_strSupplierName;
    m_address.Serialize(ar, nVersion);
}

// ---- C_BME_Header_ETIM -------------------------------------------------------

void C_BME_Header_ETIM::Clear() { m_strVersion.Empty(); }

void C_BME_Header_ETIM::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) ar << m_strVersion;
    else ar >> m_strVersion;
}

// ---- C_BME_Header ------------------------------------------------------------

void C_BME_Header::Clear() {
    m_strGeneratorInfo.Empty();
    m_catalog.Clear();
    m_buyer.Clear();
    m_supplier.Clear();
    m_etim.Clear();
}

// Parts are handled in a fixed order (catalog, buyer, supplier, ETIM); reordering these calls
// would shift every later field when reading.
void C_BME_Header::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strGeneratorInfo;
    else ar >> m_strGeneratorInfo;
    m_catalog.Serialize(ar, nVersion);
    m_buyer.Serialize(ar, nVersion);
    m_supplier.Serialize(ar, nVersion);
    m_etim.Serialize(ar, nVersion);
}

// ---- C_BME_Class_Group -------------------------------------------------------

void C_BME_Class_Group::Clear() { *this = C_BME_Class_Group(); }

void C_BME_Class_Group::Serialize(CArchive& ar, int) {
    CString* const fields[] = {&m_strGroupId, &m_strGroupName, &m_strGroupDescription, &m_strGroupOrder};
    SerializeTexts(ar, fields);
}

// ---- C_BME_Class_System ------------------------------------------------------

void C_BME_Class_System::Clear() {
    m_strSystemName.Empty();
    m_strSystemVersion.Empty();
}

// The name comes before the version in both directions.
void C_BME_Class_System::Serialize(CArchive& ar, int) {
    CString* const fields[] = {&m_strSystemName, &m_strSystemVersion};
    SerializeTexts(ar, fields);
}
