#include "model/UdxElements.h"

// ---- C_BME_UDX_EDXF_Discount_Group -------------------------------------------

void C_BME_UDX_EDXF_Discount_Group::Clear() {
    m_strDiscountGroupManufacturer.Empty();
    m_strDiscountGroupSupplier.Empty();
}

void C_BME_UDX_EDXF_Discount_Group::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) ar << m_strDiscountGroupManufacturer << m_strDiscountGroupSupplier;
    else ar >> m_strDiscountGroupManufacturer >> m_strDiscountGroupSupplier;
}

// ---- C_BME_UDX_EDXF_Product_Logistic_Details ---------------------------------

void C_BME_UDX_EDXF_Product_Logistic_Details::Clear() {
    m_dNetweight = m_dNetlength = m_dNetwidth = m_dNetdepth = 0;
    m_strPreferenceKey.Empty();
    m_strRegionOfOrigin.Empty();
}

void C_BME_UDX_EDXF_Product_Logistic_Details::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        ar << m_dNetweight << m_dNetlength << m_dNetwidth << m_dNetdepth << m_strPreferenceKey << m_strRegionOfOrigin;
        return;
    }
    ar >> m_dNetweight;
    // net length, width and depth came with format 7
    if (nVersion >= 7) ar >> m_dNetlength >> m_dNetwidth >> m_dNetdepth;
    else m_dNetlength = m_dNetwidth = m_dNetdepth = 0;
    ar >> m_strPreferenceKey >> m_strRegionOfOrigin;
}

// ---- C_BME_UDX_EDXF_Reach ----------------------------------------------------

void C_BME_UDX_EDXF_Reach::Clear() {
    m_strReachListdate.Empty();
    m_strReachInfo.Empty();
}

void C_BME_UDX_EDXF_Reach::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) ar << m_strReachListdate << m_strReachInfo;
    else ar >> m_strReachListdate >> m_strReachInfo;
}

// ---- C_BME_UDX_EDXF_Unit -----------------------------------------------------

C_BME_UDX_EDXF_Unit::C_BME_UDX_EDXF_Unit(const C_BME_UDX_EDXF_Unit& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_UDX_EDXF_Unit& C_BME_UDX_EDXF_Unit::operator=(const C_BME_UDX_EDXF_Unit& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_UDX_EDXF_Unit::CopyFields(const C_BME_UDX_EDXF_Unit& o) {
    m_nQuantityMin = o.m_nQuantityMin;
    m_nQuantityMax = o.m_nQuantityMax;
    m_strPackingUnitCode = o.m_strPackingUnitCode;
    m_dVolume = o.m_dVolume;
    m_dWeight = o.m_dWeight;
    m_dLength = o.m_dLength;
    m_dWidth = o.m_dWidth;
    m_dDepth = o.m_dDepth;
    m_strEan = o.m_strEan;
}

void C_BME_UDX_EDXF_Unit::BlankFields() {
    m_nQuantityMin = m_nQuantityMax = 0;
    m_strPackingUnitCode.Empty();
    m_dVolume = m_dWeight = m_dLength = m_dWidth = m_dDepth = 0;
    m_strEan.Empty();
}

void C_BME_UDX_EDXF_Unit::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_UDX_EDXF_Unit::SerializeElement(CArchive& ar, int) {
    if (ar.IsStoring()) {
        ar << m_nQuantityMin << m_nQuantityMax << m_strPackingUnitCode << m_dVolume << m_dWeight << m_dLength
           << m_dWidth << m_dDepth << m_strEan;
    } else {
        ar >> m_nQuantityMin >> m_nQuantityMax >> m_strPackingUnitCode >> m_dVolume >> m_dWeight >> m_dLength >>
            m_dWidth >> m_dDepth >> m_strEan;
    }
}

size_t C_BME_UDX_EDXF_Unit::MinRecordBytes(int) { return 4 + 4 + 1 + 5 * 8 + 1; }

// ---- C_BME_UDX_EDXF_Surcharge ------------------------------------------------

C_BME_UDX_EDXF_Surcharge::C_BME_UDX_EDXF_Surcharge(const C_BME_UDX_EDXF_Surcharge& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_UDX_EDXF_Surcharge& C_BME_UDX_EDXF_Surcharge::operator=(const C_BME_UDX_EDXF_Surcharge& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_UDX_EDXF_Surcharge::CopyFields(const C_BME_UDX_EDXF_Surcharge& o) {
    m_strSurchargeType = o.m_strSurchargeType;
    m_strSurchargeManner = o.m_strSurchargeManner;
    m_dSurchargePercentage = o.m_dSurchargePercentage;
    m_dSurchargePriceAmount = o.m_dSurchargePriceAmount;
    m_dMaterialBasis = o.m_dMaterialBasis;
    m_dMaterialBasisWeight = o.m_dMaterialBasisWeight;
    m_dMaterialBasisSurchargeThreshold = o.m_dMaterialBasisSurchargeThreshold;
    m_dMaterialBasisSurchargeShutter = o.m_dMaterialBasisSurchargeShutter;
    m_dMaterialBasisSurchargeCredit = o.m_dMaterialBasisSurchargeCredit;
    m_dSurchargeCalculation = o.m_dSurchargeCalculation;
}

void C_BME_UDX_EDXF_Surcharge::BlankFields() {
    m_strSurchargeType.Empty();
    m_strSurchargeManner.Empty();
    m_dSurchargePercentage = m_dSurchargePriceAmount = m_dMaterialBasis = m_dMaterialBasisWeight = 0;
    m_dMaterialBasisSurchargeThreshold = m_dMaterialBasisSurchargeShutter = 0;
    m_dMaterialBasisSurchargeCredit = m_dSurchargeCalculation = 0;
}

void C_BME_UDX_EDXF_Surcharge::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_UDX_EDXF_Surcharge::SerializeElement(CArchive& ar, int) {
    if (ar.IsStoring()) {
        ar << m_strSurchargeType << m_strSurchargeManner << m_dSurchargePercentage << m_dSurchargePriceAmount
           << m_dMaterialBasis << m_dMaterialBasisWeight << m_dMaterialBasisSurchargeThreshold
           << m_dMaterialBasisSurchargeShutter << m_dMaterialBasisSurchargeCredit << m_dSurchargeCalculation;
    } else {
        ar >> m_strSurchargeType >> m_strSurchargeManner >> m_dSurchargePercentage >> m_dSurchargePriceAmount >>
            m_dMaterialBasis >> m_dMaterialBasisWeight >> m_dMaterialBasisSurchargeThreshold >>
            m_dMaterialBasisSurchargeShutter >> m_dMaterialBasisSurchargeCredit >> m_dSurchargeCalculation;
    }
}

size_t C_BME_UDX_EDXF_Surcharge::MinRecordBytes(int) { return 2 + 8 * 8; }

// ---- C_BME_User_Defined_Extensions -------------------------------------------

void C_BME_User_Defined_Extensions::Clear() {
    m_strManufacturerAcronym.Empty();
    m_strExpirationDate.Empty();
    m_discountGroup.Clear();
    m_logisticDetails.Clear();
    m_reach.Clear();
    m_packingUnits.Reset();
    m_surcharges.Reset();
}

void C_BME_User_Defined_Extensions::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strManufacturerAcronym << m_strExpirationDate;
    else ar >> m_strManufacturerAcronym >> m_strExpirationDate;
    // Formats below 4 stored the discount groups as the block's own fields; the
    // bytes are the same, so the discount-group object reads them for every format.
    m_discountGroup.Serialize(ar, nVersion);
    m_packingUnits.Serialize(ar, nVersion);
    m_logisticDetails.Serialize(ar, nVersion);
    m_reach.Serialize(ar, nVersion);
    m_surcharges.Serialize(ar, nVersion);
}
