/*
 * Declares the parts of an article's extension block. C_BME_User_Defined_Extensions owns two
 * strings, three single-record parts with defaulted copy, and two self-headed lists built on
 * CElementList. Because the block and its single-record parts copy member by member, copying a
 * block also copies both list heads through their own copy constructors, which run CElementList's
 * copy, then CopyFields, then CopyTailFrom. Every class pairs Serialize with a way to blank
 * itself: Clear for the single-record parts, and BlankFields plus Reset from the base for the
 * lists.
 */
#pragma once
// The article's UDX.EDXF extension block (the ETIM data-exchange extensions).
// Field names follow the element names without their UDX.EDXF. prefix.

#include "model/ElementList.h"
#include "platform/CArchive.h"
#include "platform/CString.h"

// Two strings with memberwise copy; Clear blanks them through BlankTableFields, and the block
// reads and writes them right after its own fields.
class C_BME_UDX_EDXF_Discount_Group {
public:
    C_BME_UDX_EDXF_Discount_Group() = default;
    C_BME_UDX_EDXF_Discount_Group(const C_BME_UDX_EDXF_Discount_Group&) = default;
    C_BME_UDX_EDXF_Discount_Group& operator=(const C_BME_UDX_EDXF_Discount_Group&) = default;
    ~C_BME_UDX_EDXF_Discount_Group() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strDiscountGroupManufacturer;  // UDX.EDXF.DISCOUNT_GROUP_MANUFACTURER
    CString m_strDiscountGroupSupplier;      // UDX.EDXF.DISCOUNT_GROUP_SUPPLIER
};

// Four doubles and two strings; a new object starts with the sizes and weight at 0 and empty
// strings, while Clear blanks them through BlankTableFields.
class C_BME_UDX_EDXF_Product_Logistic_Details {
public:
    C_BME_UDX_EDXF_Product_Logistic_Details() = default;
    C_BME_UDX_EDXF_Product_Logistic_Details(const C_BME_UDX_EDXF_Product_Logistic_Details&) = default;
    C_BME_UDX_EDXF_Product_Logistic_Details& operator=(const C_BME_UDX_EDXF_Product_Logistic_Details&) = default;
    ~C_BME_UDX_EDXF_Product_Logistic_Details() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    double m_dNetweight = 0;      // UDX.EDXF.NETWEIGHT
    double m_dNetlength = 0;      // UDX.EDXF.NETLENGTH
    double m_dNetwidth = 0;       // UDX.EDXF.NETWIDTH
    double m_dNetdepth = 0;       // UDX.EDXF.NETDEPTH
    CString m_strPreferenceKey;   // UDX.EDXF.PREFERENCE_KEY
    CString m_strRegionOfOrigin;  // UDX.EDXF.REGION_OF_ORIGIN
};

// Two strings with memberwise copy; the listdate is kept as text and is not parsed here.
class C_BME_UDX_EDXF_Reach {
public:
    C_BME_UDX_EDXF_Reach() = default;
    C_BME_UDX_EDXF_Reach(const C_BME_UDX_EDXF_Reach&) = default;
    C_BME_UDX_EDXF_Reach& operator=(const C_BME_UDX_EDXF_Reach&) = default;
    ~C_BME_UDX_EDXF_Reach() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strReachListdate;  // UDX.EDXF.REACH.LISTDATE
    CString m_strReachInfo;      // UDX.EDXF.REACH.INFO
};

// UDX.EDXF.PACKING_UNIT entries of UDX.EDXF.PACKING_UNITS (self-headed list).
class C_BME_UDX_EDXF_Unit : public CElementList<C_BME_UDX_EDXF_Unit> {
public:
    C_BME_UDX_EDXF_Unit() = default;
    // Not defaulted: it copies the list base first, then CopyFields, then CopyTailFrom, in that
    // order.
    C_BME_UDX_EDXF_Unit(const C_BME_UDX_EDXF_Unit& o);
    // Goes through AssignFrom of the list base, not through memberwise assignment.
    C_BME_UDX_EDXF_Unit& operator=(const C_BME_UDX_EDXF_Unit& o);
    ~C_BME_UDX_EDXF_Unit() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    // Copies only this entry's table fields from o; the list base's copy and CopyTailFrom do the
    // rest.
    void CopyFields(const C_BME_UDX_EDXF_Unit& o);
    // Blanks this entry's table fields; the block's Clear resets the whole list through Reset
    // instead.
    void BlankFields();
    // One entry's fields, in the layout of format nVersion.
    void SerializeElement(CArchive& ar, int nVersion);
    // Static: it gives the smallest record size of format nVersion without needing an entry.
    static size_t MinRecordBytes(int nVersion);

    // Fixed 32-bit width, so the quantities do not depend on the size of int.
    int32_t m_nQuantityMin = 0;    // UDX.EDXF.QUANTITY_MIN
    int32_t m_nQuantityMax = 0;    // UDX.EDXF.QUANTITY_MAX
    CString m_strPackingUnitCode;  // UDX.EDXF.PACKING_UNIT_CODE
    double m_dVolume = 0;          // UDX.EDXF.VOLUME
    double m_dWeight = 0;          // UDX.EDXF.WEIGHT
    double m_dLength = 0;          // UDX.EDXF.LENGTH
    double m_dWidth = 0;           // UDX.EDXF.WIDTH
    double m_dDepth = 0;           // UDX.EDXF.DEPTH
    CString m_strEan;              // UDX.EDXF.EAN (also UDX.EDXF.GTIN)
};

// UDX.EDXF.SURCHARGE entries of UDX.EDXF.SURCHARGE_LIST (self-headed list).
class C_BME_UDX_EDXF_Surcharge : public CElementList<C_BME_UDX_EDXF_Surcharge> {
public:
    C_BME_UDX_EDXF_Surcharge() = default;
    // Same copy path as the packing units: list base, then CopyFields, then CopyTailFrom.
    C_BME_UDX_EDXF_Surcharge(const C_BME_UDX_EDXF_Surcharge& o);
    C_BME_UDX_EDXF_Surcharge& operator=(const C_BME_UDX_EDXF_Surcharge& o);
    ~C_BME_UDX_EDXF_Surcharge() = default;
    void Serialize(CArchive& ar, int nVersion);  // the whole list

    void CopyFields(const C_BME_UDX_EDXF_Surcharge& o);
    void BlankFields();
    void SerializeElement(CArchive& ar, int nVersion);
    static size_t MinRecordBytes(int nVersion);

    CString m_strSurchargeType;                     // UDX.EDXF.SURCHARGE_TYPE
    CString m_strSurchargeManner;                   // UDX.EDXF.SURCHARGE_MANNER
    // All numeric surcharge fields are doubles that start at 0.
    double m_dSurchargePercentage = 0;              // UDX.EDXF.SURCHARGE_PERCENTAGE
    double m_dSurchargePriceAmount = 0;             // UDX.EDXF.SURCHARGE_PRICE_AMOUNT
    double m_dMaterialBasis = 0;                    // UDX.EDXF.MATERIAL_BASIS
    double m_dMaterialBasisWeight = 0;              // UDX.EDXF.MATERIAL_BASIS_WEIGHT
    double m_dMaterialBasisSurchargeThreshold = 0;  // UDX.EDXF.MATERIAL_BASIS_SURCHARGE_THRESHOLD
    double m_dMaterialBasisSurchargeShutter = 0;    // UDX.EDXF.MATERIAL_BASIS_SURCHARGE_SHUTTER
    double m_dMaterialBasisSurchargeCredit = 0;     // UDX.EDXF.MATERIAL_BASIS_SURCHARGE_CREDIT
    double m_dSurchargeCalculation = 0;             // UDX.EDXF.SURCHARGE_CALCULATION
};

// The whole extension block. Its defaulted copy copies each member, and the two list heads through
// their own copy constructors.
class C_BME_User_Defined_Extensions {
public:
    C_BME_User_Defined_Extensions() = default;
    C_BME_User_Defined_Extensions(const C_BME_User_Defined_Extensions&) = default;
    C_BME_User_Defined_Extensions& operator=(const C_BME_User_Defined_Extensions&) = default;
    ~C_BME_User_Defined_Extensions() = default;
    void Serialize(CArchive& ar, int nVersion);
    void Clear();

    CString m_strManufacturerAcronym;  // UDX.EDXF.MANUFACTURER_ACRONYM
    CString m_strExpirationDate;       // UDX.EDXF.EXPIRATION_DATE
    // The parts are declared in the order Serialize streams them.
    C_BME_UDX_EDXF_Discount_Group m_discountGroup;
    C_BME_UDX_EDXF_Unit m_packingUnits;  // list head
    C_BME_UDX_EDXF_Product_Logistic_Details m_logisticDetails;
    C_BME_UDX_EDXF_Reach m_reach;
    C_BME_UDX_EDXF_Surcharge m_surcharges;  // list head
};
