/*
 * Gives the UDX.EDXF extension block and its parts their clear, copy and stream code. The block's
 * own two strings and its three single-record parts (discount group, logistic details, REACH) go
 * straight to the table helpers. Packing units and surcharges are CElementList heads: their
 * Serialize passes the whole list to SerializeList, while SerializeElement covers the fields of
 * one entry. The block's Serialize reads or writes its own fields, then its five parts, in one
 * fixed order used for both directions.
 */
#include "model/UdxElements.h"

#include "model/ArticleFields.h"

// The fields are copied, blanked and stored by the article table's rows
// (model/ArticleFields.h).

// ---- C_BME_UDX_EDXF_Discount_Group -------------------------------------------

void C_BME_UDX_EDXF_Discount_Group::Clear() { BlankTableFields(*this); }

void C_BME_UDX_EDXF_Discount_Group::Serialize(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }

// ---- C_BME_UDX_EDXF_Product_Logistic_Details ---------------------------------

void C_BME_UDX_EDXF_Product_Logistic_Details::Clear() { BlankTableFields(*this); }

void C_BME_UDX_EDXF_Product_Logistic_Details::Serialize(CArchive& ar, int nVersion) {
    SerializeTableFields(*this, ar, nVersion);
}

// ---- C_BME_UDX_EDXF_Reach ----------------------------------------------------

void C_BME_UDX_EDXF_Reach::Clear() { BlankTableFields(*this); }

void C_BME_UDX_EDXF_Reach::Serialize(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }

// ---- C_BME_UDX_EDXF_Unit -----------------------------------------------------

C_BME_UDX_EDXF_Unit::C_BME_UDX_EDXF_Unit(const C_BME_UDX_EDXF_Unit& o) : CElementList(o) {
    // The list base is copied first, in the initializer; CopyFields then takes this entry's table
    // fields, and CopyTailFrom runs last on the same source.
    CopyFields(o);
    CopyTailFrom(o);
}

// Assignment goes entirely through AssignFrom of the list base; the result is this object, so
// assignments can be chained.
C_BME_UDX_EDXF_Unit& C_BME_UDX_EDXF_Unit::operator=(const C_BME_UDX_EDXF_Unit& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_UDX_EDXF_Unit::CopyFields(const C_BME_UDX_EDXF_Unit& o) { CopyTableFields(*this, o); }
void C_BME_UDX_EDXF_Unit::BlankFields() { BlankTableFields(*this); }
void C_BME_UDX_EDXF_Unit::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
// Handles the fields of a single entry only, while Serialize above hands the whole list to
// SerializeList of the list base.
void C_BME_UDX_EDXF_Unit::SerializeElement(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }
// Static, so it needs no entry: it returns what MinHolderBytes gives for the packing-unit holder
// in format nVersion.
size_t C_BME_UDX_EDXF_Unit::MinRecordBytes(int nVersion) { return MinHolderBytes(FieldHolder::PackingUnit, nVersion); }

// ---- C_BME_UDX_EDXF_Surcharge ------------------------------------------------

C_BME_UDX_EDXF_Surcharge::C_BME_UDX_EDXF_Surcharge(const C_BME_UDX_EDXF_Surcharge& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_UDX_EDXF_Surcharge& C_BME_UDX_EDXF_Surcharge::operator=(const C_BME_UDX_EDXF_Surcharge& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_UDX_EDXF_Surcharge::CopyFields(const C_BME_UDX_EDXF_Surcharge& o) { CopyTableFields(*this, o); }
void C_BME_UDX_EDXF_Surcharge::BlankFields() { BlankTableFields(*this); }
void C_BME_UDX_EDXF_Surcharge::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
void C_BME_UDX_EDXF_Surcharge::SerializeElement(CArchive& ar, int nVersion) {
    SerializeTableFields(*this, ar, nVersion);
}
// Same pattern as the packing units, but asks MinHolderBytes about the surcharge holder.
size_t C_BME_UDX_EDXF_Surcharge::MinRecordBytes(int nVersion) {
    return MinHolderBytes(FieldHolder::Surcharge, nVersion);
}

// ---- C_BME_User_Defined_Extensions -------------------------------------------

void C_BME_User_Defined_Extensions::Clear() {
    // The block's own two strings are blanked first; the three single-record parts are cleared
    // field by field, while the two list heads go through Reset of the list base.
    BlankTableFields(*this);
    m_discountGroup.Clear();
    m_logisticDetails.Clear();
    m_reach.Clear();
    m_packingUnits.Reset();
    m_surcharges.Reset();
}

void C_BME_User_Defined_Extensions::Serialize(CArchive& ar, int nVersion) {
    // The calls from here on set the byte layout of the block: each part starts exactly where the
    // one before it stopped, so moving any call would misplace every part after it.
    SerializeTableFields(*this, ar, nVersion);
    // Formats below 4 stored the discount groups as the block's own fields; the
    // bytes are the same, so the discount-group object reads them for every format.
    m_discountGroup.Serialize(ar, nVersion);
    // In the stream the packing units come between the discount group and the logistic details,
    // although Clear handles them after REACH.
    m_packingUnits.Serialize(ar, nVersion);
    m_logisticDetails.Serialize(ar, nVersion);
    m_reach.Serialize(ar, nVersion);
    m_surcharges.Serialize(ar, nVersion);
}
