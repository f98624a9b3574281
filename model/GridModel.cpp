/*
 * Keeps a grid's contents in memory: rows of cells with text, colour, format, state bits and item
 * data, plus column widths, fixed row and column counts, a focus cell and a compare function per
 * column. Every cell accessor goes through GetCell, which checks bounds, so out-of-range
 * coordinates yield FALSE, null, 0 or empty text. Inserting, deleting and shrinking rows keeps the
 * focus row in step, and sorting moves whole non-fixed rows. An attached m_pDisplay is only asked
 * to redraw or scroll; the model works without one.
 */
#include "model/GridModel.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Skips leading whitespace, reads an optional sign and then digits up to the first non-digit, and
// saturates at the int range. "  -12abc" gives -12, "abc" gives 0 and "99999999999" gives INT_MAX.
int CGridCtrl::ParseLeadingInt(const CString& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    bool any = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        any = true;
        // Digits stop accumulating once v is above INT_MAX + 1, which keeps the long long from
        // overflowing. Allowing INT_MAX + 1 itself lets "-2147483648" come out as INT_MIN.
        if (v <= (long long)INT_MAX + 1) v = v * 10 + (*p - '0');
    }
    if (!any) return 0;
    if (negative) v = -v;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// A null cell compares like empty text, which parses as 0. "12" sorts after "3" here, although it
// sorts before it in the text comparison.
int pfnCellNumericCompare(const CGridCell* a, const CGridCell* b, LPARAM) {
    int x = CGridCtrl::ParseLeadingInt(a ? a->m_strText : CString());
    int y = CGridCtrl::ParseLeadingInt(b ? b->m_strText : CString());
    return x < y ? -1 : (x == y ? 0 : 1);
}

int pfnCellTextCompare(const CGridCell* a, const CGridCell* b, LPARAM) {
    std::string_view x = a ? a->m_strText.view() : std::string_view();
    std::string_view y = b ? b->m_strText.view() : std::string_view();
    // byte by byte, bytes unsigned (memcmp), a prefix first
    int c = x.compare(y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- size --------------------------------------------------------------------------------

BOOL CGridCtrl::SetColumnCount(int nCols) {
    if (nCols < 0) return FALSE;
    m_nCols = nCols;
    // Columns added here start 80 wide. The fixed-column count is cut back below so that it never
    // exceeds the column count.
    m_colWidths.resize(size_t(nCols), 80);
    for (Row& r : m_rows) ResizeRow(r);
    if (m_nFixedCols > nCols) m_nFixedCols = nCols;
    return TRUE;
}

BOOL CGridCtrl::SetRowCount(int nRows) {
    if (nRows < 0) return FALSE;
    size_t old = m_rows.size();
    m_rows.resize(size_t(nRows));
    // Only the rows added by the resize go through ResizeRow.
    for (size_t i = old; i < m_rows.size(); ++i) ResizeRow(m_rows[i]);
    if (m_nFixedRows > nRows) m_nFixedRows = nRows;
    // When the focus row is gone, both the focus row and the focus column are cleared.
    if (m_nFocusRow >= nRows) m_nFocusRow = m_nFocusCol = -1;
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixed) {
    if (nFixed < 0) return FALSE;
    // Asking for more fixed columns than exist grows the grid: 2 fixed columns on a 1-column grid
    // give 2 columns.
    if (nFixed > m_nCols) SetColumnCount(nFixed);
    m_nFixedCols = nFixed;
    return TRUE;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixed) {
    if (nFixed < 0) return FALSE;
    if (nFixed > GetRowCount()) SetRowCount(nFixed);
    m_nFixedRows = nFixed;
    return TRUE;
}

BOOL CGridCtrl::InsertRows(int nRow, int nCount) {
    // nRow may equal the row count, which appends the rows at the end.
    if (nRow < 0 || nRow > GetRowCount() || nCount < 0) return FALSE;
    Row blank;
    ResizeRow(blank);
    m_rows.insert(m_rows.begin() + nRow, size_t(nCount), blank);
    // The focus follows its row: with focus on row 5, inserting 2 rows at row 3 moves the focus to
    // row 7.
    if (m_nFocusRow >= nRow) m_nFocusRow += nCount;
    return TRUE;
}

BOOL CGridCtrl::DeleteRows(int nRow, int nCount) {
    if (nRow < 0 || nCount < 0 || nRow + nCount > GetRowCount()) return FALSE;
    m_rows.erase(m_rows.begin() + nRow, m_rows.begin() + nRow + nCount);
    // A focus below the deleted range moves up by nCount, and a focus inside it is cleared.
    // Deleting 2 rows at row 3 turns a focus on row 6 into 4 and clears a focus on row 4.
    if (m_nFocusRow >= nRow + nCount) m_nFocusRow -= nCount;
    else if (m_nFocusRow >= nRow) m_nFocusRow = m_nFocusCol = -1;
    return TRUE;
}

bool CGridCtrl::IsValid(int nRow, int nCol) const {
    return nRow >= 0 && nRow < GetRowCount() && nCol >= 0 && nCol < m_nCols;
}

// ---- cells -------------------------------------------------------------------------------

CGridCell* CGridCtrl::GetCell(int nRow, int nCol) {
    return IsValid(nRow, nCol) ? &m_rows[size_t(nRow)].cells[size_t(nCol)] : nullptr;
}

const CGridCell* CGridCtrl::GetCell(int nRow, int nCol) const {
    return IsValid(nRow, nCol) ? &m_rows[size_t(nRow)].cells[size_t(nCol)] : nullptr;
}

BOOL CGridCtrl::SetItemText(int nRow, int nCol, const CString& text) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    c->m_strText = text;
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const {
    const CGridCell* c = GetCell(nRow, nCol);
    return c ? c->m_strText : CString();
}

BOOL CGridCtrl::GetItemText(int nRow, int nCol, CString& text) const {
    const CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    text = c->m_strText;
    return TRUE;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF cr) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    c->m_crFgClr = cr;
    return TRUE;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT nFormat) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    c->m_nFormat = nFormat;
    return TRUE;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT nState) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    c->m_nState = nState;
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const {
    const CGridCell* c = GetCell(nRow, nCol);
    return c ? c->m_nState : 0;
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM lParam) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    c->m_lParam = lParam;
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const {
    const CGridCell* c = GetCell(nRow, nCol);
    return c ? c->m_lParam : 0;
}

BOOL CGridCtrl::SetCellType(int nRow, int nCol, GridCellType type) {
    CGridCell* c = GetCell(nRow, nCol);
    if (!c) return FALSE;
    *c = CGridCell();
    c->m_nType = type;
    return TRUE;
}

bool CGridCtrl::IsCellEditable(int nRow, int nCol) const {
    const CGridCell* c = GetCell(nRow, nCol);
    // A cell is editable only when the grid is editable, the cell is outside the fixed rows and
    // columns, and the cell lacks GVIS_READONLY.
    return c && m_bEditable && !IsFixed(nRow, nCol) && !(c->m_nState & GVIS_READONLY);
}

// ---- rows and columns ----------------------------------------------------------------------

BOOL CGridCtrl::SetColumnWidth(int nCol, int nWidth) {
    if (nCol < 0 || nCol >= m_nCols || nWidth < 0) return FALSE;
    m_colWidths[size_t(nCol)] = nWidth;
    return TRUE;
}

int CGridCtrl::GetColumnWidth(int nCol) const { return (nCol >= 0 && nCol < m_nCols) ? m_colWidths[size_t(nCol)] : 0; }

BOOL CGridCtrl::SetRowHeight(int nRow, int nHeight) {
    Row* r = GetRow(nRow);
    if (!r) return FALSE;
    r->height = nHeight;
    return TRUE;
}

int CGridCtrl::GetRowHeight(int nRow) const {
    const Row* r = GetRow(nRow);
    if (!r) return 0;
    // A hidden row reports height 0 but keeps its stored height for when it is shown again.
    return r->hidden ? 0 : r->height;
}

CGridCtrl::Row* CGridCtrl::GetRow(int nRow) {
    return (nRow >= 0 && nRow < GetRowCount()) ? &m_rows[size_t(nRow)] : nullptr;
}

const CGridCtrl::Row* CGridCtrl::GetRow(int nRow) const {
    return (nRow >= 0 && nRow < GetRowCount()) ? &m_rows[size_t(nRow)] : nullptr;
}

// ---- selection -----------------------------------------------------------------------------

void CGridCtrl::ResetSelectedRange() {
    // Clears only the state bits; m_nFocusRow and m_nFocusCol are left as they were.
    for (Row& r : m_rows)
        for (CGridCell& c : r.cells) c.m_nState &= ~(GVIS_SELECTED | GVIS_FOCUSED);
}

void CGridCtrl::SetFocusCell(int nRow, int nCol) {
    if (!IsValid(nRow, nCol)) {
        m_nFocusRow = m_nFocusCol = -1;
        return;
    }
    m_nFocusRow = nRow;
    m_nFocusCol = nCol;
}

void CGridCtrl::SetSelectedCell(int nRow, int nCol) {
    ResetSelectedRange();
    // Leaves at most one cell selected. Invalid coordinates select nothing and clear the focus.
    if (CGridCell* c = GetCell(nRow, nCol)) c->m_nState |= GVIS_SELECTED | GVIS_FOCUSED;
    SetFocusCell(nRow, nCol);
}

// ---- display -------------------------------------------------------------------------------

void CGridCtrl::Refresh() {
    if (m_pDisplay) m_pDisplay->GridChanged();
}

BOOL CGridCtrl::EnsureVisible(int nRow, int nCol) {
    if (!IsValid(nRow, nCol)) return FALSE;
    if (m_pDisplay) m_pDisplay->EnsureVisible(nRow, nCol);
    return TRUE;
}

CCellRange CGridCtrl::GetUnobstructedNonFixedCellRange() const {
    CCellRange range;
    // The default range is returned when there is no display or when the last unobstructed row is
    // not a non-fixed row of this grid.
    if (!m_pDisplay) return range;
    int last = m_pDisplay->GetLastUnobstructedRow();
    if (last < m_nFixedRows || last >= GetRowCount()) return range;
    range.m_nMinRow = m_nFixedRows;
    range.m_nMaxRow = last;
    range.m_nMinCol = m_nFixedCols;
    range.m_nMaxCol = m_nCols - 1;
    return range;
}

// ---- sorting ---------------------------------------------------------------------------------

BOOL CGridCtrl::SetCompareFunction(PFNLVCOMPARE pfn, int nColumn) {
    // Functions are stored per column index up to kMaxCompareColumns, whatever the current column
    // count.
    if (nColumn < 0 || nColumn >= kMaxCompareColumns) return FALSE;
    m_compareFunctions[nColumn] = pfn;
    return TRUE;
}

PFNLVCOMPARE CGridCtrl::GetCompareFunction(int nColumn) const {
    return (nColumn >= 0 && nColumn < kMaxCompareColumns) ? m_compareFunctions[nColumn] : nullptr;
}

BOOL CGridCtrl::SortItems(int nColumn, BOOL bAscending, LPARAM lParam) {
    if (nColumn < 0 || nColumn >= m_nCols) return FALSE;
    m_nSortColumn = nColumn;
    m_bSortAscending = bAscending;
    ResetSelectedRange();
    // Selection and focus are dropped because the sort changes which row each index points to.
    SetFocusCell(-1, -1);
    PFNLVCOMPARE cmp = GetCompareFunction(nColumn);
    // A column without its own compare function sorts as text.
    if (!cmp) cmp = pfnCellTextCompare;
    size_t col = size_t(nColumn);
    // A stable sort over the non-fixed rows only, so rows with equal keys keep their order. Whole
    // rows move, so every cell's state and item data stay with its row.
    std::stable_sort(m_rows.begin() + m_nFixedRows, m_rows.end(), [&](const Row& a, const Row& b) {
        int c = cmp(&a.cells[col], &b.cells[col], lParam);
        return bAscending ? c < 0 : c > 0;
    });
    return TRUE;
}

BOOL CGridCtrl::OnHeaderClick(int nColumn) {
    if (!m_bHeaderSort) return FALSE;
    // Clicking the column already sorted flips its direction, and any other column starts
    // ascending. If column 0 is sorted ascending, a click on 0 sorts it descending and a click on
    // 2 sorts column 2 ascending.
    BOOL ascending = (nColumn == m_nSortColumn) ? !m_bSortAscending : TRUE;
    BOOL ok = SortItems(nColumn, ascending);
    if (ok) Refresh();
    return ok;
}
