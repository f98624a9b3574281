/*
 * Turns the article and header field tables into FieldTableRow arrays and answers the name lookups
 * of CBMECatData and CBMECatHeader. Both arrays are built inside function-local statics on their
 * first call, and the two global references are bound to those statics. Each lookup method finds a
 * row by element name and reads its id, kind or caption. CollectGroupRows writes the levels of a
 * chosen run of rows into m_abyLevel from index 0 and returns how many it wrote; only that many
 * entries belong to the chosen group.
 */
#include "model/FieldTables.h"

#include <cstring>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

namespace {

// Built on first use, whatever the order in which static objects start.
const std::array<FieldTableRow, PRODUCT_FIELD_COUNT>& ProductRows() {
    // The lambda runs once, on the first call; C++ guarantees a single initialisation even when
    // first calls overlap.
    static const auto rows = [] {
        std::array<FieldTableRow, PRODUCT_FIELD_COUNT> out;
        for (int i = 0; i < PRODUCT_FIELD_COUNT; ++i) {
            const ArticleField& f = kArticleFields[i];
            // Article rows take their id from kArticleFieldIds, while header rows below are
            // numbered by position from 1.
            out[size_t(i)] = {kArticleFieldIds[size_t(i)], f.level, f.name, f.caption, f.kind};
        }
        return out;
    }();
    return rows;
}

// The header table's rows, numbered from 1 in table order.
const std::array<FieldTableRow, HEADER_FIELD_COUNT>& HeaderRows() {
    static const auto rows = [] {
        std::array<FieldTableRow, HEADER_FIELD_COUNT> out;
        for (int i = 0; i < HEADER_FIELD_COUNT; ++i) {
            const HeaderField& f = kHeaderFields[i];
            out[size_t(i)] = {i + 1, f.level, f.name, f.caption, f.kind};
        }
        return out;
    }();
    return rows;
}

}  // namespace

const std::array<FieldTableRow, PRODUCT_FIELD_COUNT>& g_productFieldTable = ProductRows();

const std::array<FieldTableRow, HEADER_FIELD_COUNT>& g_headerFieldTable = HeaderRows();

// ---- CBMECatData ----------------------------------------------------------------

CBMECatData::CBMECatData() {
    for (int i = 0; i < PRODUCT_FIELD_COUNT; ++i) m_abyLevel[i] = kArticleFields[i].level;
}

int CBMECatData::CollectGroupRows(CString strGroup) {
    int n = 0;
    if (strGroup == "ROOT") {
        // Steps by kArticleFieldNext rather than i + 1 and leaves out list-start rows, so n counts
        // only the rows taken and may stay below PRODUCT_FIELD_COUNT.
        for (int i = 0; i < PRODUCT_FIELD_COUNT; i = kArticleFieldNext[size_t(i)])
            if (kArticleFields[i].kind != KIND_LIST_START) m_abyLevel[n++] = kArticleFields[i].level;
        return n;
    }
    // The rows of one repeated element: its start row and its own fields, up
    // to its first nested repeated element or its end row.
    const ArticleField* start = FindArticleField(strGroup.view());
    if (!start || start->kind != KIND_LIST_START) return 0;
    m_abyLevel[n++] = start->level;
    // The loop has no bound of its own and ends only at the next list-start or list-end row after
    // the named start: a start row followed by three fields and an end row gives n = 4.
    for (int i = IndexOf(*start) + 1;; ++i) {
        const ArticleField& f = kArticleFields[i];
        if (f.kind == KIND_LIST_START || f.kind == KIND_LIST_END) break;
        m_abyLevel[n++] = f.level;
    }
    return n;
}

int CBMECatData::FindFieldId(CString strElement) {
    const ArticleField* f = FindArticleField(strElement.view());
    return f ? kArticleFieldIds[size_t(IndexOf(*f))] : 0;
}

BOOL CBMECatData::IsGroupField(CString strElement) {
    // a name on several rows is a repeated element's: its start comes first
    const ArticleField* f = FindArticleField(strElement.view());
    return f && (f->kind == KIND_GROUP || f->kind == KIND_LIST_START);
}

CString CBMECatData::GetFieldCaption(CString strElement) {
    const ArticleField* f = FindArticleField(strElement.view());
    return f ? CString(f->caption) : CString();
}

// ---- CBMECatHeader --------------------------------------------------------------

CBMECatHeader::CBMECatHeader() {
    for (int i = 0; i < HEADER_FIELD_COUNT; ++i) m_abyLevel[i] = kHeaderFields[i].level;
}

int CBMECatHeader::CollectGroupRows(CString strGroup) {
    if (strGroup != "ROOT") return 0;
    int n = 0;
    for (const HeaderField& f : kHeaderFields) m_abyLevel[n++] = f.level;
    return n;
}

int CBMECatHeader::FindFieldId(CString strElement) {
    const HeaderField* f = FindHeaderField(strElement.view());
    // The position in kHeaderFields plus one, the same id HeaderRows assigns; because ids start at
    // 1, a 0 result can only mean the name was not found.
    return f ? int(f - kHeaderFields) + 1 : 0;
}

BOOL CBMECatHeader::IsGroupField(CString strElement) {
    const HeaderField* f = FindHeaderField(strElement.view());
    return f && f->kind == KIND_GROUP;
}

CString CBMECatHeader::GetFieldCaption(CString strElement) {
    const HeaderField* f = FindHeaderField(strElement.view());
    return f ? CString(f->caption) : CString();
}
