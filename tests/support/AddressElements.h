#pragma once
// The elements of a BMEcat address with the member of C_BME_Address each one
// fills, written out here as the reference the reader's and the header view's
// tests check the header table against.

#include <utility>

#include "model/HeaderElements.h"

namespace testref {

inline const std::pair<CString C_BME_Address::*, const char*> kAddressElements[] = {
    {&C_BME_Address::m_strName, "NAME"},
    {&C_BME_Address::m_strName2, "NAME2"},
    {&C_BME_Address::m_strName3, "NAME3"},
    {&C_BME_Address::m_strDepartment, "DEPARTMENT"},
    {&C_BME_Address::m_strContact, "CONTACT"},
    {&C_BME_Address::m_strStreet, "STREET"},
    {&C_BME_Address::m_strZip, "ZIP"},
    {&C_BME_Address::m_strBoxno, "BOXNO"},
    {&C_BME_Address::m_strZipbox, "ZIPBOX"},
    {&C_BME_Address::m_strCity, "CITY"},
    {&C_BME_Address::m_strState, "STATE"},
    {&C_BME_Address::m_strCountry, "COUNTRY"},
    {&C_BME_Address::m_strCountryCoded, "COUNTRY_CODED"},
    {&C_BME_Address::m_strVatId, "VAT_ID"},
    {&C_BME_Address::m_strPhone, "PHONE"},
    {&C_BME_Address::m_strFax, "FAX"},
    {&C_BME_Address::m_strEmail, "EMAIL"},
    {&C_BME_Address::m_strUrl, "URL"},
    {&C_BME_Address::m_strAddressRemarks, "ADDRESS_REMARKS"},
};

}  // namespace testref
