#pragma once
// The two tables of BMEcat elements the program shows (article and catalogue
// header) as rows of element name, depth, German caption and kind. The rows
// come from the article table (model/ArticleFields.h) and the header table
// (model/HeaderFields.h), which describe each field once. The detail views build their grids from them and
// the exports take their column captions from them. CBMECatData and
// CBMECatHeader answer questions by element name (exact, case-sensitive byte
// comparison).

#include <array>
#include <cstdint>

#include "model/ArticleFields.h"
#include "model/HeaderFields.h"
#include "platform/CString.h"
#include "platform/Types.h"

struct FieldTableRow {
    int32_t m_nId;         // row number within its block
    uint8_t m_nLevel;      // depth of the element, 1 to 4
    CString m_strName;     // element name, the key of every lookup
    CString m_strCaption;  // German caption (Windows-1252); empty on list ends and "END"
    uint8_t m_nKind;       // FieldKind
};

constexpr int PRODUCT_FIELD_COUNT = kArticleFieldCount;
constexpr int HEADER_FIELD_COUNT = kHeaderFieldCount;

// The two tables' rows in this form (row i is kArticleFields[i], kHeaderFields[i]).
extern const std::array<FieldTableRow, PRODUCT_FIELD_COUNT>& g_productFieldTable;
extern const std::array<FieldTableRow, HEADER_FIELD_COUNT>& g_headerFieldTable;

// Lookups on the article table.
class CBMECatData {
public:
    CBMECatData();  // m_abyLevel = the levels of all rows in row order
    virtual ~CBMECatData() = default;

    // "ROOT": every row outside repeated elements. The name of a repeated
    // element: its start row and its own fields up to its first nested repeated
    // element or its end. Writes the levels of the chosen rows from index 0 of
    // m_abyLevel on and returns how many there are.
    int CollectGroupRows(CString strGroup);
    int FindFieldId(CString strElement);          // id of the first row with the name; 0 if none
    BOOL IsGroupField(CString strElement);        // any row with the name is a group or list start
    CString GetFieldCaption(CString strElement);  // caption of the first row with the name

    uint8_t m_abyLevel[PRODUCT_FIELD_COUNT];
};

// The same lookups on the header table.
class CBMECatHeader {
public:
    CBMECatHeader();
    virtual ~CBMECatHeader() = default;

    int CollectGroupRows(CString strGroup);  // "ROOT": all 69 rows; anything else none
    int FindFieldId(CString strElement);
    BOOL IsGroupField(CString strElement);
    CString GetFieldCaption(CString strElement);

    uint8_t m_abyLevel[HEADER_FIELD_COUNT];
};
