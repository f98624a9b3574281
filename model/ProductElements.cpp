/*
 * Gives each article part its copy, blank and store steps. Parts that occur once (details, order
 * details, logistic details) blank and store only their table fields. Each list class stores the
 * whole list through SerializeList and one entry through SerializeElement. The two blocks that
 * head a nested list, PRODUCT_FEATURES and PRODUCT_PRICE_DETAILS, handle that list's head right
 * after their own fields. C_BME_Product stores its parts in one fixed sequence, which is the
 * layout of an article in the work file.
 */
#include "model/ProductElements.h"

#include "model/ArticleFields.h"

// The fields of every class are copied, blanked and stored by the article
// table's rows; the classes themselves add what the rows do not describe:
// nested lists and the order of their parts in the work file.

// ---- C_BME_Product_Details ---------------------------------------------------

void C_BME_Product_Details::Clear() { BlankTableFields(*this); }

// PRODUCT_DETAILS has no nested list, so its table fields are all it stores.
void C_BME_Product_Details::Serialize(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }

// ---- C_BME_Feature -----------------------------------------------------------

C_BME_Feature::C_BME_Feature(const C_BME_Feature& o) : CElementList(o) {
    // The CElementList base copy runs first, then CopyFields sets this entry's fields from o, and
    // CopyTailFrom is called last.
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Feature& C_BME_Feature::operator=(const C_BME_Feature& o) {
    // Assignment goes through AssignFrom, not member-wise copying, so it pairs with the copy
    // constructor above.
    AssignFrom(o);
    return *this;
}

void C_BME_Feature::CopyFields(const C_BME_Feature& o) { CopyTableFields(*this, o); }
void C_BME_Feature::BlankFields() { BlankTableFields(*this); }
// Serialize handles the whole list headed by this object; SerializeElement handles one FEATURE
// entry.
void C_BME_Feature::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
void C_BME_Feature::SerializeElement(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }
// Takes the per-record minimum for the given format version from the Feature holder; pass the same
// nVersion that Serialize receives.
size_t C_BME_Feature::MinRecordBytes(int nVersion) { return MinHolderBytes(FieldHolder::Feature, nVersion); }

// ---- C_BME_Product_Features --------------------------------------------------

C_BME_Product_Features::C_BME_Product_Features(const C_BME_Product_Features& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Features& C_BME_Product_Features::operator=(const C_BME_Product_Features& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_Product_Features::CopyFields(const C_BME_Product_Features& o) {
    CopyTableFields(*this, o);
    // The nested FEATURE list head is copied together with the block's own fields.
    m_featureList = o.m_featureList;
}

void C_BME_Product_Features::BlankFields() {
    BlankTableFields(*this);
    // A blanked block keeps no FEATURE entries from its earlier contents.
    m_featureList.Reset();
}

void C_BME_Product_Features::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Features::SerializeElement(CArchive& ar, int nVersion) {
    SerializeTableFields(*this, ar, nVersion);
    // The block's own fields come before its FEATURE list, and loading reads them in the same
    // sequence; swapping these two calls would misread every stored block.
    m_featureList.Serialize(ar, nVersion);
}

size_t C_BME_Product_Features::MinRecordBytes(int nVersion) {
    // Uses the FeatureBlock holder, distinct from the Feature holder that single FEATURE entries
    // use.
    return MinHolderBytes(FieldHolder::FeatureBlock, nVersion);
}

// ---- C_BME_Product_Order_Details ---------------------------------------------

void C_BME_Product_Order_Details::Clear() { BlankTableFields(*this); }

void C_BME_Product_Order_Details::Serialize(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }

// ---- C_BME_Product_Price -----------------------------------------------------

C_BME_Product_Price::C_BME_Product_Price(const C_BME_Product_Price& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Price& C_BME_Product_Price::operator=(const C_BME_Product_Price& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_Product_Price::CopyFields(const C_BME_Product_Price& o) { CopyTableFields(*this, o); }
void C_BME_Product_Price::BlankFields() { BlankTableFields(*this); }
void C_BME_Product_Price::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
void C_BME_Product_Price::SerializeElement(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }
// Each PRODUCT_PRICE entry is sized by the Price holder.
size_t C_BME_Product_Price::MinRecordBytes(int nVersion) { return MinHolderBytes(FieldHolder::Price, nVersion); }

// ---- C_BME_Product_Price_Details ---------------------------------------------

C_BME_Product_Price_Details::C_BME_Product_Price_Details(const C_BME_Product_Price_Details& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Price_Details& C_BME_Product_Price_Details::operator=(const C_BME_Product_Price_Details& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_Product_Price_Details::CopyFields(const C_BME_Product_Price_Details& o) {
    CopyTableFields(*this, o);
    // The price list head goes with the block, so a copied PRODUCT_PRICE_DETAILS keeps its prices.
    m_priceList = o.m_priceList;
}

void C_BME_Product_Price_Details::BlankFields() {
    BlankTableFields(*this);
    // A blanked price block holds no prices.
    m_priceList.Reset();
}

void C_BME_Product_Price_Details::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }

void C_BME_Product_Price_Details::SerializeElement(CArchive& ar, int nVersion) {
    SerializeTableFields(*this, ar, nVersion);
    // The block's validity dates and DAILY_PRICE come first, then its PRODUCT_PRICE list.
    m_priceList.Serialize(ar, nVersion);
}

size_t C_BME_Product_Price_Details::MinRecordBytes(int nVersion) {
    return MinHolderBytes(FieldHolder::PriceBlock, nVersion);
}

// ---- C_BME_Mime --------------------------------------------------------------

C_BME_Mime::C_BME_Mime(const C_BME_Mime& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Mime& C_BME_Mime::operator=(const C_BME_Mime& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_Mime::CopyFields(const C_BME_Mime& o) { CopyTableFields(*this, o); }
void C_BME_Mime::BlankFields() { BlankTableFields(*this); }
void C_BME_Mime::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
void C_BME_Mime::SerializeElement(CArchive& ar, int nVersion) { SerializeTableFields(*this, ar, nVersion); }
// Each MIME entry of MIME_INFO is sized by the Mime holder.
size_t C_BME_Mime::MinRecordBytes(int nVersion) { return MinHolderBytes(FieldHolder::Mime, nVersion); }

// ---- C_BME_Product_Logistic_Details ------------------------------------------

void C_BME_Product_Logistic_Details::Clear() { BlankTableFields(*this); }

void C_BME_Product_Logistic_Details::Serialize(CArchive& ar, int nVersion) {
    // Logistic details store only their two table fields.
    SerializeTableFields(*this, ar, nVersion);
}

// ---- C_BME_Product_Reference -------------------------------------------------

C_BME_Product_Reference::C_BME_Product_Reference(const C_BME_Product_Reference& o) : CElementList(o) {
    CopyFields(o);
    CopyTailFrom(o);
}

C_BME_Product_Reference& C_BME_Product_Reference::operator=(const C_BME_Product_Reference& o) {
    AssignFrom(o);
    return *this;
}

void C_BME_Product_Reference::CopyFields(const C_BME_Product_Reference& o) { CopyTableFields(*this, o); }
void C_BME_Product_Reference::BlankFields() { BlankTableFields(*this); }
void C_BME_Product_Reference::Serialize(CArchive& ar, int nVersion) { SerializeList(ar, nVersion); }
void C_BME_Product_Reference::SerializeElement(CArchive& ar, int nVersion) {
    // A reference entry has no nested list, so its table fields are the whole element.
    SerializeTableFields(*this, ar, nVersion);
}
size_t C_BME_Product_Reference::MinRecordBytes(int nVersion) {
    return MinHolderBytes(FieldHolder::Reference, nVersion);
}

// ---- C_BME_Product -----------------------------------------------------------

void C_BME_Product::Clear() {
    // Parts that occur once are emptied with Clear; list heads (features, prices, MIME,
    // references) are emptied with Reset.
    BlankTableFields(*this);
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
    // This sequence of parts is the article layout in the work file; loading walks it the same
    // way, so reordering or inserting calls here breaks reading of existing files.
    SerializeTableFields(*this, ar, nVersion);
    m_details.Serialize(ar, nVersion);
    m_features.Serialize(ar, nVersion);
    m_orderDetails.Serialize(ar, nVersion);
    m_priceDetails.Serialize(ar, nVersion);
    m_mime.Serialize(ar, nVersion);
    m_logisticDetails.Serialize(ar, nVersion);
    // After UDX, references are stored every time but read only from format 3 on. Loading an older
    // file resets them, so the article ends with its UDX block and keeps no references from
    // earlier contents.
    m_udx.Serialize(ar, nVersion);
    // references came with format 3
    if (ar.IsStoring() || nVersion >= 3) m_references.Serialize(ar, nVersion);
    else m_references.Reset();
}
