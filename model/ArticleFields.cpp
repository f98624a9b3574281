#include "model/ArticleFields.h"

#include "base/CTool.h"

CString ShownMimeSource(const void* mime) {
    const C_BME_Mime& m = *static_cast<const C_BME_Mime*>(mime);
    bool html = m.m_strMimeType.Find("text/") >= 0 && m.m_strMimeType.Find("text/html") >= 0;
    return html ? CTool::DecodeCharRefs(m.m_strMimeSource) : m.m_strMimeSource;
}

// ---- values ----------------------------------------------------------------------------------------

void* ArticleHolder(C_BME_Product& product, FieldHolder holder, int first, int second) {
    if (!IsRepeatedHolder(holder)) return ArticlePart(product, holder);
    const ArticleField* start = ArticleListStart(holder);
    if (!start) return nullptr;
    if (!IsRepeatedHolder(start->holder)) return ElementAt(*start, ArticlePart(product, start->holder), first);
    void* parent = ArticleHolder(product, start->holder, first, 0);
    return parent ? ElementAt(*start, parent, second) : nullptr;
}

CString FieldValueText(const ArticleField& f, const void* holder) {
    if (!f.at) return CString();
    const void* p = FieldAddress(f, holder);
    switch (f.type) {
    case FieldType::Text: return *static_cast<const CString*>(p);
    case FieldType::Integer: return CTool::IntToText(*static_cast<const int32_t*>(p));
    case FieldType::Decimal: return CTool::FormatDecimal(*static_cast<const double*>(p), false);
    default: return CString();
    }
}

// ---- the element classes' fields -----------------------------------------------------------------------

size_t MinHolderBytes(FieldHolder holder, int nVersion) {
    size_t n = 0;
    for (const ArticleField& f : kArticleFields) {
        if (f.holder != holder || nVersion < f.since) continue;
        if (f.kind == KIND_LIST_START) n += 4;
        else if (f.IsLeaf()) n += f.type == FieldType::Text ? 1 : f.type == FieldType::Integer ? 4 : 8;
    }
    return n;
}

size_t MinArticleBytes(int nVersion) {
    size_t n = 0;
    for (int h = 0; h < kFieldHolderCount; ++h)
        if (!IsRepeatedHolder(FieldHolder(h))) n += MinHolderBytes(FieldHolder(h), nVersion);
    return n;
}
