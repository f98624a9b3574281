#pragma once
// The catalogue header (BMEcat HEADER) and the data of one catalogue group.

#include "platform/CArchive.h"
#include "platform/CString.h"

// ADDRESS of the buyer or the supplier.
class C_BME_Address {
public:
    C_BME_Address() = default;
    C_BME_Address(const C_BME_Address&) = default;
    C_BME_Address& operator=(const C_BME_Address&) = default;
    virtual ~C_BME_Address() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strName;            // NAME
    CString m_strName2;           // NAME2
    CString m_strName3;           // NAME3
    CString m_strDepartment;      // DEPARTMENT
    CString m_strContact;         // CONTACT
    CString m_strStreet;          // STREET
    CString m_strZip;             // ZIP
    CString m_strBoxno;           // BOXNO
    CString m_strZipbox;          // ZIPBOX
    CString m_strCity;            // CITY
    CString m_strState;           // STATE
    CString m_strCountry;         // COUNTRY
    CString m_strCountryCoded;    // COUNTRY_CODED
    CString m_strVatId;           // VAT_ID
    CString m_strPhone;           // PHONE
    CString m_strFax;             // FAX
    CString m_strEmail;           // EMAIL
    CString m_strUrl;             // URL
    CString m_strAddressRemarks;  // ADDRESS_REMARKS
};

// CATALOG.
class C_BME_Catalog {
public:
    C_BME_Catalog() = default;
    C_BME_Catalog(const C_BME_Catalog&) = default;
    C_BME_Catalog& operator=(const C_BME_Catalog&) = default;
    virtual ~C_BME_Catalog() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strLanguage;         // LANGUAGE
    CString m_strCatalogId;        // CATALOG_ID
    CString m_strCatalogVersion;   // CATALOG_VERSION
    CString m_strCatalogName;      // CATALOG_NAME
    CString m_strDate;             // DATETIME/DATE
    CString m_strTime;             // DATETIME/TIME
    CString m_strTimezone;         // DATETIME/TIMEZONE
    CString m_strTerritory;        // TERRITORY
    CString m_strCurrency;         // CURRENCY
    CString m_strMimeRoot;         // MIME_ROOT
    CString m_strPriceFlag;        // every PRICE_FLAG with its type, one per line (CR LF)
    double m_dPriceFactor = 0;     // PRICE_FACTOR
    CString m_strValidStartDate;   // VALID_START_DATE
    CString m_strValidEndDate;     // VALID_END_DATE
    CString m_strProductType;      // PRODUCT_TYPE
    CString m_strCountryOfOrigin;  // COUNTRY_OF_ORIGIN
};

// BUYER.
class C_BME_Buyer {
public:
    C_BME_Buyer() = default;
    C_BME_Buyer(const C_BME_Buyer&) = default;
    C_BME_Buyer& operator=(const C_BME_Buyer&) = default;
    virtual ~C_BME_Buyer() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strBuyerId;     // BUYER_ID
    CString m_strBuyerName;   // BUYER_NAME
    C_BME_Address m_address;  // ADDRESS
};

// SUPPLIER.
class C_BME_Supplier {
public:
    C_BME_Supplier() = default;
    C_BME_Supplier(const C_BME_Supplier&) = default;
    C_BME_Supplier& operator=(const C_BME_Supplier&) = default;
    virtual ~C_BME_Supplier() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strSupplierId;    // SUPPLIER_ID
    CString m_strSupplierName;  // SUPPLIER_NAME
    C_BME_Address m_address;    // ADDRESS
};

// The header's UDX.EDXF data.
class C_BME_Header_ETIM {
public:
    C_BME_Header_ETIM() = default;
    C_BME_Header_ETIM(const C_BME_Header_ETIM&) = default;
    C_BME_Header_ETIM& operator=(const C_BME_Header_ETIM&) = default;
    virtual ~C_BME_Header_ETIM() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strVersion;  // UDX.EDXF.VERSION: ETIM data-exchange format version
};

// HEADER.
class C_BME_Header {
public:
    C_BME_Header() = default;
    C_BME_Header(const C_BME_Header&) = default;
    C_BME_Header& operator=(const C_BME_Header&) = default;
    virtual ~C_BME_Header() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strGeneratorInfo;  // GENERATOR_INFO
    C_BME_Catalog m_catalog;     // CATALOG
    C_BME_Buyer m_buyer;         // BUYER
    C_BME_Supplier m_supplier;   // SUPPLIER
    C_BME_Header_ETIM m_etim;    // header UDX.EDXF data
};

// One catalogue group (GROUP_* or CLASSIFICATION_GROUP_* elements). The id of
// the parent group lives in the node (CSet::m_strParentId).
class C_BME_Class_Group {
public:
    C_BME_Class_Group() = default;
    C_BME_Class_Group(const C_BME_Class_Group&) = default;
    C_BME_Class_Group& operator=(const C_BME_Class_Group&) = default;
    virtual ~C_BME_Class_Group() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strGroupId;
    CString m_strGroupName;
    CString m_strGroupDescription;
    CString m_strGroupOrder;
};

// A classification system: the catalogue embeds one; nothing fills, shows or saves it.
class C_BME_Class_System {
public:
    C_BME_Class_System() = default;
    C_BME_Class_System(const C_BME_Class_System&) = default;
    C_BME_Class_System& operator=(const C_BME_Class_System&) = default;
    virtual ~C_BME_Class_System() = default;
    virtual void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strSystemName;
    CString m_strSystemVersion;
};
