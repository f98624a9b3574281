#pragma once
// One article (BMEcat PRODUCT / ARTICLE) and its parts. Each class stands for
// one element; repeated elements are self-headed lists (model/ElementList.h):
// walk them with GetAt(i) for i below the head's m_nCount. The fields are
// described in the article table (model/ArticleFields.h), which also copies,
// blanks and stores them: a new field is a member here and a row there.
// Nothing derives from these classes, so they have no virtual functions: a
// table pointer in each part would cost every node of a catalogue memory.

#include "model/ElementList.h"
#include "model/UdxElements.h"
#include "platform/CArchive.h"
#include "platform/CString.h"

class C_BME_Product_Details {
public:
    C_BME_Product_Details() = default;
    C_BME_Product_Details(const C_BME_Product_Details&) = default;
    C_BME_Product_Details& operator=(const C_BME_Product_Details&) = default;
    ~C_BME_Product_Details() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strDescriptionShort;           // DESCRIPTION_SHORT
    CString m_strDescriptionLong;            // DESCRIPTION_LONG
    CString m_strEan;                        // EAN
    CString m_strGtin;                       // GTIN
    CString m_strUpc;                        // UPC
    CString m_strSupplierAltPid;             // SUPPLIER_ALT_PID
    CString m_strBuyerPid;                   // BUYER_PID
    CString m_strManufacturerPid;            // MANUFACTURER_PID
    CString m_strManufacturerName;           // MANUFACTURER_NAME
    CString m_strManufacturerTypeDescr;      // MANUFACTURER_TYPE_DESCR
    CString m_strErpGroupBuyer;              // ERP_GROUP_BUYER
    CString m_strErpGroupSupplier;           // ERP_GROUP_SUPPLIER
    CString m_strSpecialTreatmentClass;      // SPECIAL_TREATMENT_CLASS
    CString m_strDeliveryTime;               // DELIVERY_TIME
    CString m_strKeyword;                    // KEYWORD
    CString m_strRemarks;                    // REMARKS
    CString m_strSegment;                    // SEGMENT
    CString m_strProductOrder;               // PRODUCT_ORDER
    CString m_strProductStatus;              // PRODUCT_STATUS
    CString m_strInternationalRestrictions;  // INTERNATIONAL_RESTRICTIONS
    CString m_strProductType;                // PRODUCT_TYPE
    CString m_strProductCategory;            // PRODUCT_CATEGORY
#ifdef PELMORA_TEST_FIELD
    CString m_strTestField;  // TEST_FIELD: only in the build of the field-table test
#endif
};

// FEATURE (self-headed list).
class C_BME_Feature : public CElementList<C_BME_Feature> {
public:
    C_BME_Feature() = default;
    C_BME_Feature(const C_BME_Feature& o);
    C_BME_Feature& operator=(const C_BME_Feature& o);
    ~C_BME_Feature() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Feature& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strFName;          // FNAME
    CString m_strFValue;         // FVALUE
    CString m_strFUnit;          // FUNIT
    CString m_strFValueDetails;  // FVALUE_DETAILS
};

// PRODUCT_FEATURES block (self-headed list) with its FEATURE entries.
class C_BME_Product_Features : public CElementList<C_BME_Product_Features> {
public:
    C_BME_Product_Features() = default;
    C_BME_Product_Features(const C_BME_Product_Features& o);
    C_BME_Product_Features& operator=(const C_BME_Product_Features& o);
    ~C_BME_Product_Features() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Product_Features& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strReferenceFeatureSystemName;  // REFERENCE_FEATURE_SYSTEM_NAME
    CString m_strReferenceFeatureGroupId;     // REFERENCE_FEATURE_GROUP_ID
    CString m_strReferenceFeatureGroupName;   // REFERENCE_FEATURE_GROUP_NAME
    C_BME_Feature m_featureList;              // list head
};

class C_BME_Product_Order_Details {
public:
    C_BME_Product_Order_Details() = default;
    C_BME_Product_Order_Details(const C_BME_Product_Order_Details&) = default;
    C_BME_Product_Order_Details& operator=(const C_BME_Product_Order_Details&) = default;
    ~C_BME_Product_Order_Details() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strOrderUnit;          // ORDER_UNIT
    CString m_strContentUnit;        // CONTENT_UNIT
    int32_t m_nNoCuPerOu = 0;        // NO_CU_PER_OU
    int32_t m_nPriceQuantity = 0;    // PRICE_QUANTITY
    double m_dQuantityMin = 0;       // QUANTITY_MIN
    double m_dQuantityInterval = 0;  // QUANTITY_INTERVAL
    double m_dQuantityMax = 0;       // QUANTITY_MAX
};

// PRODUCT_PRICE (self-headed list).
class C_BME_Product_Price : public CElementList<C_BME_Product_Price> {
public:
    C_BME_Product_Price() = default;
    C_BME_Product_Price(const C_BME_Product_Price& o);
    C_BME_Product_Price& operator=(const C_BME_Product_Price& o);
    ~C_BME_Product_Price() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Product_Price& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strPriceType;      // PRICE_TYPE
    double m_dPriceAmount = 0;   // PRICE_AMOUNT
    CString m_strPriceFormula;   // PRICE_FORMULA
    CString m_strPriceCurrency;  // PRICE_CURRENCY
    double m_dTax = 0;           // TAX
    double m_dPriceFactor = 0;   // PRICE_FACTOR
    double m_dLowerBound = 0;    // LOWER_BOUND
    CString m_strTerritory;      // TERRITORY
};

// PRODUCT_PRICE_DETAILS block (self-headed list) with its prices.
class C_BME_Product_Price_Details : public CElementList<C_BME_Product_Price_Details> {
public:
    C_BME_Product_Price_Details() = default;
    C_BME_Product_Price_Details(const C_BME_Product_Price_Details& o);
    C_BME_Product_Price_Details& operator=(const C_BME_Product_Price_Details& o);
    ~C_BME_Product_Price_Details() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Product_Price_Details& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strValidStartDate;      // VALID_START_DATE
    CString m_strValidEndDate;        // VALID_END_DATE
    int32_t m_nDailyPrice = 0;        // DAILY_PRICE
    C_BME_Product_Price m_priceList;  // list head
};

// MIME entry of MIME_INFO (self-headed list).
class C_BME_Mime : public CElementList<C_BME_Mime> {
public:
    C_BME_Mime() = default;
    C_BME_Mime(const C_BME_Mime& o);
    C_BME_Mime& operator=(const C_BME_Mime& o);
    ~C_BME_Mime() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Mime& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strMimeType;     // MIME_TYPE
    CString m_strMimeSource;   // MIME_SOURCE
    CString m_strMimeDescr;    // MIME_DESCR
    CString m_strMimeAlt;      // MIME_ALT
    CString m_strMimePurpose;  // MIME_PURPOSE
    int32_t m_nMimeOrder = 0;  // MIME_ORDER
};

class C_BME_Product_Logistic_Details {
public:
    C_BME_Product_Logistic_Details() = default;
    C_BME_Product_Logistic_Details(const C_BME_Product_Logistic_Details&) = default;
    C_BME_Product_Logistic_Details& operator=(const C_BME_Product_Logistic_Details&) = default;
    ~C_BME_Product_Logistic_Details() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strCustomsTariffNumber;  // CUSTOMS_TARIFF_NUMBER
    CString m_strCountryOfOrigin;      // COUNTRY_OF_ORIGIN
};

// PRODUCT_REFERENCE (self-headed list).
class C_BME_Product_Reference : public CElementList<C_BME_Product_Reference> {
public:
    C_BME_Product_Reference() = default;
    C_BME_Product_Reference(const C_BME_Product_Reference& o);
    C_BME_Product_Reference& operator=(const C_BME_Product_Reference& o);
    ~C_BME_Product_Reference() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_Product_Reference& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strReferenceType;        // REFERENCE_TYPE
    int32_t m_nReferenceQuantity = 0;  // REFERENCE_QUANTITY
    CString m_strProdIdTo;             // PROD_ID_TO
    CString m_strReferenceDescr;       // REFERENCE_DESCR
};

class C_BME_Product {
public:
    C_BME_Product() = default;
    C_BME_Product(const C_BME_Product&) = default;
    C_BME_Product& operator=(const C_BME_Product&) = default;
    ~C_BME_Product() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strSupplierPid;                          // SUPPLIER_PID
    C_BME_Product_Details m_details;                   // PRODUCT_DETAILS
    C_BME_Product_Features m_features;                 // list head: PRODUCT_FEATURES blocks
    C_BME_Product_Order_Details m_orderDetails;        // PRODUCT_ORDER_DETAILS
    C_BME_Product_Price_Details m_priceDetails;        // list head: PRODUCT_PRICE_DETAILS blocks
    C_BME_Mime m_mime;                                 // list head: MIME entries of MIME_INFO
    C_BME_Product_Logistic_Details m_logisticDetails;  // PRODUCT_LOGISTIC_DETAILS
    C_BME_User_Defined_Extensions m_udx;               // UDX.EDXF block
    C_BME_Product_Reference m_references;              // list head: PRODUCT_REFERENCE entries
};
