#include "model/ProductElements.h"

// ---- C_BME_Product_Details ---------------------------------------------------

void C_BME_Product_Details::Clear() { *this = C_BME_Product_Details(); }

void C_BME_Product_Details::Serialize(CArchive& ar, int nVersion) {
    // GTIN and UPC (4th and 5th) came with format 6
    const bool hasIds = ar.IsStoring() || nVersion >= 6;
    CString* const fields[] = {
        &m_strDescriptionShort, &m_strDescriptionLong, &m_strEan, &m_strGtin, &m_strUpc,
        &m_strSupplierAltPid, &m_strBuyerPid, &m_strManufacturerPid, &m_strManufacturerName,
        &m_strManufacturerTypeDescr, &m_strErpGroupBuyer, &m_strErpGroupSupplier,
        &m_strSpecialTreatmentClass, &m_strDeliveryTime, &m_strKeyword, &m_strRemarks,
        &m_strSegment, &m_strProductOrder, &m_strProductStatus, &m_strInternationalRestrictions,
        &m_strProductType, &m_strProductCategory,
    };
    for (CString* f : fields) {
        if (!hasIds && (f == &m_strGtin || f == &m_strUpc)) {
            f->Empty();
            continue;
        }
        if (ar.IsStoring()) ar << *f;
        else ar >> *f;
    }
}

// ---- C_BME_Feature -----------------------------------------------------------

C_BME_Feature::C_BME_Feature(const C_BME_Feature& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Feature& C_BME_Feature::operator=(const C_BME_Feature& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Feature::CopyFields(const C_BME_Feature& o) {
    m_strFName = o.m_strFName;
    m_strFValue = o.m_strFValue;
    m_strFUnit = o.m_strFUnit;
    m_strFValueDetails = o.m_strFValueDetails;
}

void C_BME_Feature::BlankFields() {
    m_strFName.Empty();
    m_strFValue.Empty();
    m_strFUnit.Empty();
    m_strFValueDetails.Empty();
}

void C_BME_Feature::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Feature::SerializeElement(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        ar << m_strFName << m_strFValue << m_strFUnit << m_strFValueDetails;
    } else {
        ar >> m_strFName >> m_strFValue >> m_strFUnit;
        if (nVersion >= 5) ar >> m_strFValueDetails;
        else m_strFValueDetails.Empty();
    }
}

size_t C_BME_Feature::MinRecordBytes(int nVersion) { return nVersion >= 5 ? 4 : 3; }

// ---- C_BME_Product_Features --------------------------------------------------

C_BME_Product_Features::C_BME_Product_Features(const C_BME_Product_Features& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Features& C_BME_Product_Features::operator=(const C_BME_Product_Features& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Product_Features::CopyFields(const C_BME_Product_Features& o) {
    m_strReferenceFeatureSystemName = o.m_strReferenceFeatureSystemName;
    m_strReferenceFeatureGroupId = o.m_strReferenceFeatureGroupId;
    m_strReferenceFeatureGroupName = o.m_strReferenceFeatureGroupName;
    m_featureList = o.m_featureList;
}

void C_BME_Product_Features::BlankFields() {
    m_strReferenceFeatureSystemName.Empty();
    m_strReferenceFeatureGroupId.Empty();
    m_strReferenceFeatureGroupName.Empty();
    m_featureList.Reset();
}

void C_BME_Product_Features::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Features::SerializeElement(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        ar << m_strReferenceFeatureSystemName << m_strReferenceFeatureGroupId << m_strReferenceFeatureGroupName;
    } else {
        ar >> m_strReferenceFeatureSystemName >> m_strReferenceFeatureGroupId >> m_strReferenceFeatureGroupName;
    }
    m_featureList.Serialize(ar, nVersion);
}

size_t C_BME_Product_Features::MinRecordBytes(int) { return 3 + 4; }

// ---- C_BME_Product_Order_Details ---------------------------------------------

void C_BME_Product_Order_Details::Clear() { *this = C_BME_Product_Order_Details(); }

void C_BME_Product_Order_Details::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) {
        ar << m_strOrderUnit << m_strContentUnit << m_nNoCuPerOu << m_nPriceQuantity << m_dQuantityMin
           << m_dQuantityInterval << m_dQuantityMax;
    } else {
        ar >> m_strOrderUnit >> m_strContentUnit >> m_nNoCuPerOu >> m_nPriceQuantity >> m_dQuantityMin >>
            m_dQuantityInterval >> m_dQuantityMax;
    }
}

// ---- C_BME_Product_Price -----------------------------------------------------

C_BME_Product_Price::C_BME_Product_Price(const C_BME_Product_Price& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Price& C_BME_Product_Price::operator=(const C_BME_Product_Price& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Product_Price::CopyFields(const C_BME_Product_Price& o) {
    m_strPriceType = o.m_strPriceType;
    m_dPriceAmount = o.m_dPriceAmount;
    m_strPriceFormula = o.m_strPriceFormula;
    m_strPriceCurrency = o.m_strPriceCurrency;
    m_dTax = o.m_dTax;
    m_dPriceFactor = o.m_dPriceFactor;
    m_dLowerBound = o.m_dLowerBound;
    m_strTerritory = o.m_strTerritory;
}

void C_BME_Product_Price::BlankFields() {
    m_strPriceType.Empty();
    m_dPriceAmount = 0;
    m_strPriceFormula.Empty();
    m_strPriceCurrency.Empty();
    m_dTax = 0;
    m_dPriceFactor = 0;
    m_dLowerBound = 0;
    m_strTerritory.Empty();
}

void C_BME_Product_Price::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Price::SerializeElement(CArchive& ar, int) {
    if (ar.IsStoring()) {
        ar << m_strPriceType << m_dPriceAmount << m_strPriceFormula << m_strPriceCurrency << m_dTax << m_dPriceFactor
           << m_dLowerBound << m_strTerritory;
    } else {
        ar >> m_strPriceType >> m_dPriceAmount >> m_strPriceFormula >> m_strPriceCurrency >> m_dTax >>
            m_dPriceFactor >> m_dLowerBound >> m_strTerritory;
    }
}

size_t C_BME_Product_Price::MinRecordBytes(int) { return 4 + 4 * 8; }

// ---- C_BME_Product_Price_Details ---------------------------------------------

C_BME_Product_Price_Details::C_BME_Product_Price_Details(const C_BME_Product_Price_Details& o)
    : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Price_Details& C_BME_Product_Price_Details::operator=(const C_BME_Product_Price_Details& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Product_Price_Details::CopyFields(const C_BME_Product_Price_Details& o) {
    m_strValidStartDate = o.m_strValidStartDate;
    m_strValidEndDate = o.m_strValidEndDate;
    m_nDailyPrice = o.m_nDailyPrice;
    m_priceList = o.m_priceList;
}

void C_BME_Product_Price_Details::BlankFields() {
    m_strValidStartDate.Empty();
    m_strValidEndDate.Empty();
    m_nDailyPrice = 0;
    m_priceList.Reset();
}

void C_BME_Product_Price_Details::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Price_Details::SerializeElement(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strValidStartDate << m_strValidEndDate << m_nDailyPrice;
    else ar >> m_strValidStartDate >> m_strValidEndDate >> m_nDailyPrice;
    m_priceList.Serialize(ar, nVersion);
}

size_t C_BME_Product_Price_Details::MinRecordBytes(int) { return 2 + 4 + 4; }

// ---- C_BME_Mime --------------------------------------------------------------

C_BME_Mime::C_BME_Mime(const C_BME_Mime& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Mime& C_BME_Mime::operator=(const C_BME_Mime& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Mime::CopyFields(const C_BME_Mime& o) {
    m_strMimeType = o.m_strMimeType;
    m_strMimeSource = o.m_strMimeSource;
    m_strMimeDescr = o.m_strMimeDescr;
    m_strMimeAlt = o.m_strMimeAlt;
    m_strMimePurpose = o.m_strMimePurpose;
    m_nMimeOrder = o.m_nMimeOrder;
}

void C_BME_Mime::BlankFields() {
    m_strMimeType.Empty();
    m_strMimeSource.Empty();
    m_strMimeDescr.Empty();
    m_strMimeAlt.Empty();
    m_strMimePurpose.Empty();
    m_nMimeOrder = 0;
}

void C_BME_Mime::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Mime::SerializeElement(CArchive& ar, int) {
    if (ar.IsStoring()) {
        ar << m_strMimeType << m_strMimeSource << m_strMimeDescr << m_strMimeAlt << m_strMimePurpose << m_nMimeOrder;
    } else {
        ar >> m_strMimeType >> m_strMimeSource >> m_strMimeDescr >> m_strMimeAlt >> m_strMimePurpose >> m_nMimeOrder;
    }
}

size_t C_BME_Mime::MinRecordBytes(int) { return 5 + 4; }

// ---- C_BME_Product_Logistic_Details ------------------------------------------

void C_BME_Product_Logistic_Details::Clear() {
    m_strCustomsTariffNumber.Empty();
    m_strCountryOfOrigin.Empty();
}

void C_BME_Product_Logistic_Details::Serialize(CArchive& ar, int) {
    if (ar.IsStoring()) ar << m_strCustomsTariffNumber << m_strCountryOfOrigin;
    else ar >> m_strCustomsTariffNumber >> m_strCountryOfOrigin;
}

// ---- C_BME_Product_Reference -------------------------------------------------

C_BME_Product_Reference::C_BME_Product_Reference(const C_BME_Product_Reference& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Reference& C_BME_Product_Reference::operator=(const C_BME_Product_Reference& o) {
    if (this != &o) {
        RemoveAll();
        CopyFields(o);
        CopyTailFrom(o);
    }
    return *this;
}

void C_BME_Product_Reference::CopyFields(const C_BME_Product_Reference& o) {
    m_strReferenceType = o.m_strReferenceType;
    m_nReferenceQuantity = o.m_nReferenceQuantity;
    m_strProdIdTo = o.m_strProdIdTo;
    m_strReferenceDescr = o.m_strReferenceDescr;
}

void C_BME_Product_Reference::BlankFields() {
    m_strReferenceType.Empty();
    m_nReferenceQuantity = 0;
    m_strProdIdTo.Empty();
    m_strReferenceDescr.Empty();
}

void C_BME_Product_Reference::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Reference::SerializeElement(CArchive& ar, int) {
    if (ar.IsStoring()) ar << m_strReferenceType << m_nReferenceQuantity << m_strProdIdTo << m_strReferenceDescr;
    else ar >> m_strReferenceType >> m_nReferenceQuantity >> m_strProdIdTo >> m_strReferenceDescr;
}

size_t C_BME_Product_Reference::MinRecordBytes(int) { return 1 + 4 + 1 + 1; }

// ---- C_BME_Product -----------------------------------------------------------

void C_BME_Product::Clear() {
    m_strSupplierPid.Empty();
    m_details.Clear();
    m_orderDetails.Clear();
    m_logisticDetails.Clear();
    m_udx.Clear();
    m_features.Reset();
    m_priceDetails.Reset();
    m_mime.Reset();
    m_references.Reset();
}

void C_BME_Product::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) ar << m_strSupplierPid;
    else ar >> m_strSupplierPid;
    m_details.Serialize(ar, nVersion);
    m_features.Serialize(ar, nVersion);
    m_orderDetails.Serialize(ar, nVersion);
    m_priceDetails.Serialize(ar, nVersion);
    m_mime.Serialize(ar, nVersion);
    m_logisticDetails.Serialize(ar, nVersion);
    m_udx.Serialize(ar, nVersion);
    // references came with format 3
    if (ar.IsStoring() || nVersion >= 3) m_references.Serialize(ar, nVersion);
    else m_references.Reset();
}
