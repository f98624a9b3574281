/*
 * Implements the table's out-of-line helpers: a row's value as text, the object holding a holder's
 * rows inside an article, and lower bounds on a work-file record's size. The bounds come from a
 * table built at compile time for every format up to the newest. A list read therefore only
 * indexes that table, and newer formats are clamped to the newest one.
 */
#include "model/ArticleFields.h"

#include "base/CTool.h"

CString ShownMimeSource(const void* mime) {
    const C_BME_Mime& m = *static_cast<const C_BME_Mime*>(mime);
    // Only a type containing "text/html" is decoded; text/plain and other types show the source
    // unchanged.
    bool html = m.m_strMimeType.Find("text/") >= 0 && m.m_strMimeType.Find("text/html") >= 0;
    return html ? CTool::DecodeCharRefs(m.m_strMimeSource) : m.m_strMimeSource;
}

// ---- values ----------------------------------------------------------------------------------------

void* ArticleHolder(C_BME_Product& product, FieldHolder holder, int first, int second) {
    if (!IsRepeatedHolder(holder)) return ArticlePart(product, holder);
    const ArticleField* start = ArticleListStart(holder);
    if (!start) return nullptr;
    // A list whose start row lies in a single part (e.g. MIME) is indexed by `first` directly. A
    // nested one (FEATURE) first finds enclosing element `first`, then takes element `second` in
    // it.
    if (!IsRepeatedHolder(start->holder)) return ElementAt(*start, ArticlePart(product, start->holder), first);
    void* parent = ArticleHolder(product, start->holder, first, 0);
    return parent ? ElementAt(*start, parent, second) : nullptr;
}

CString MemberValueText(FieldType type, const void* member) {
    switch (type) {
    case FieldType::Text: return *static_cast<const CString*>(member);
    case FieldType::Integer: return CTool::IntToText(*static_cast<const int32_t*>(member));
    case FieldType::Decimal: return CTool::FormatDecimal(*static_cast<const double*>(member), false);
    default: return CString();
    }
}

CString FieldValueText(const ArticleField& f, const void* holder) {
    return f.at ? MemberValueText(f.type, FieldAddress(f, holder)) : CString();
}

// ---- the element classes' fields -----------------------------------------------------------------------

namespace {

constexpr size_t CountMinHolderBytes(FieldHolder holder, int nVersion) {
    size_t n = 0;
    for (const ArticleField& f : kArticleFields) {
        if (f.holder != holder || nVersion < f.since) continue;
        // A list start counts toward the holder of its list head, costing its 4-byte count; two
        // texts and a decimal add 1+1+8 = 10.
        if (f.kind == KIND_LIST_START) n += 4;
        else if (f.IsLeaf()) n += f.type == FieldType::Text ? 1 : f.type == FieldType::Integer ? 4 : 8;
    }
    return n;
}

// Every list read asks for its record's lower bound: a table per format
// version, worked out at compile time.
struct MinBytesTable {
    size_t holder[kArticleNewestFormat + 1][kFieldHolderCount] = {};
    size_t article[kArticleNewestFormat + 1] = {};
};

constexpr MinBytesTable MakeMinBytesTable() {
    MinBytesTable t;
    for (int v = 0; v <= kArticleNewestFormat; ++v) {
        for (int h = 0; h < kFieldHolderCount; ++h) {
            t.holder[v][h] = CountMinHolderBytes(FieldHolder(h), v);
            // Repeated holders stay out of the article sum, because their records are bounded per
            // element by the list reads.
            if (!IsRepeatedHolder(FieldHolder(h))) t.article[v] += t.holder[v][h];
        }
    }
    return t;
}

constexpr MinBytesTable kMinBytes = MakeMinBytesTable();

// Formats newer than every field read every field.
int TableVersion(int nVersion) { return nVersion > kArticleNewestFormat ? kArticleNewestFormat : nVersion; }

}  // namespace

size_t MinHolderBytes(FieldHolder holder, int nVersion) {
    // A negative version has no table row; counting skips every row, since no row's since is below
    // zero, so this gives 0.
    if (nVersion < 0) return CountMinHolderBytes(holder, nVersion);
    return kMinBytes.holder[TableVersion(nVersion)][int(holder)];
}

size_t MinArticleBytes(int nVersion) {
    if (nVersion < 0) return 0;  // no field is that old
    return kMinBytes.article[TableVersion(nVersion)];
}
