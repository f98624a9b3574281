#pragma once
// The field/value grid of the detail views, without a window: rows of cells
// with text, colour, text format, state, a data value and a cell kind. The
// views fill it; the wx adapter (views/WxGridAdapter.h) shows it and
// turns the user's clicks and edits back into calls on it and on the view.
//
// Row 0 and column 0 are the fixed header row and column (titles, row
// numbers); they are never edited. Each row also carries what the tree column
// (model/TreeColumn.h) needs: its outline level and whether its branch is
// expanded or hidden.

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/Types.h"

using COLORREF = uint32_t;  // 0x00BBGGRR
using LPARAM = intptr_t;

constexpr COLORREF CLR_DEFAULT = 0xFF000000;
constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(r & 0xFF) | COLORREF(g & 0xFF) << 8 | COLORREF(b & 0xFF) << 16;
}

// Text formats of a cell (the DrawText flags the grid honours).
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;

// Cell states.
constexpr UINT GVIS_FOCUSED = 0x0001;
constexpr UINT GVIS_SELECTED = 0x0002;
constexpr UINT GVIS_READONLY = 0x0040;

// Cell kinds.
enum GridCellType : uint8_t {
    GVCELL_TEXT = 0,
    GVCELL_PICTURE = 1,  // shows the picture named by m_strFileName (views/CGridCellPicture.h)
};

class CGridCell {
public:
    CString m_strText;
    COLORREF m_crFgClr = CLR_DEFAULT;
    UINT m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    UINT m_nState = 0;
    LPARAM m_lParam = 0;
    uint8_t m_nType = GVCELL_TEXT;
    // Picture cells: the file name or link they show, kept by value so that
    // the cell never points into an article that a refill or an edit replaced,
    // and the folder in which a name without a usable path is looked for.
    CString m_strFileName;
    CString m_strDataFolder;

    bool IsPicture() const { return m_nType == GVCELL_PICTURE; }
    CString GetDataFolder() const { return m_strDataFolder; }
    void SetDataFolder(const CString& folder) { m_strDataFolder = folder; }
};

// A rectangle of cells; empty (all -1) when nothing is shown.
struct CCellRange {
    int m_nMinRow = -1, m_nMinCol = -1, m_nMaxRow = -1, m_nMaxCol = -1;
    bool IsValid() const {
        return m_nMinRow >= 0 && m_nMinCol >= 0 && m_nMaxRow >= m_nMinRow && m_nMaxCol >= m_nMinCol;
    }
    int GetMaxRow() const { return m_nMaxRow; }
};

// Compare function of a sort column: two cells and the caller's value; below,
// at or above zero as the first sorts before, with or after the second.
using PFNLVCOMPARE = int (*)(const CGridCell* a, const CGridCell* b, LPARAM lParam);

// The numeric comparison the detail views give column 0: each text read as the
// integer at its start (CGridCtrl::ParseLeadingInt).
int pfnCellNumericCompare(const CGridCell* a, const CGridCell* b, LPARAM lParam);
// The comparison of a column without its own: the texts byte by byte.
int pfnCellTextCompare(const CGridCell* a, const CGridCell* b, LPARAM lParam);

// What the grid needs from the window that shows it. Without one (tests) the
// grid shows nothing: nothing is visible and nothing scrolls.
class IGridDisplay {
public:
    virtual ~IGridDisplay() = default;
    // Rows, contents or row heights changed: show them.
    virtual void GridChanged() = 0;
    virtual void EnsureVisible(int nRow, int nCol) = 0;
    // The last non-fixed row shown whole, -1 when none.
    virtual int GetLastUnobstructedRow() = 0;
};

class CGridCtrl {
public:
    static constexpr int kDefaultRowHeight = -1;  // the display's normal height
    static constexpr int kMaxCompareColumns = 100;

    struct Row {
        std::vector<CGridCell> cells;
        int height = kDefaultRowHeight;
        uint8_t level = 1;        // outline level in the tree column
        bool expanded = false;    // the row's branch shows its children
        bool hidden = false;      // an enclosing branch is collapsed (CTreeColumn)
        uint32_t lineMask = 0;    // bit k: the outline line of level k runs past this row
        bool lastSibling = true;  // no later row at this level under the same parent
        bool hasChildren = false;
    };

    CGridCtrl() = default;
    CGridCtrl(const CGridCtrl&) = delete;
    CGridCtrl& operator=(const CGridCtrl&) = delete;

    void SetDisplay(IGridDisplay* display) { m_pDisplay = display; }

    // -- size -------------------------------------------------------------------------------
    BOOL SetColumnCount(int nCols);
    BOOL SetRowCount(int nRows);
    BOOL SetFixedColumnCount(int nFixed);
    BOOL SetFixedRowCount(int nFixed);
    int GetRowCount() const { return int(m_rows.size()); }
    int GetColumnCount() const { return m_nCols; }
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    // nCount empty rows in front of nRow (nRow == GetRowCount() appends); FALSE outside.
    BOOL InsertRows(int nRow, int nCount);
    BOOL DeleteRows(int nRow, int nCount);

    bool IsValid(int nRow, int nCol) const;
    bool IsFixed(int nRow, int nCol) const { return nRow < m_nFixedRows || nCol < m_nFixedCols; }

    // -- cells ------------------------------------------------------------------------------
    // Every setter returns FALSE (and changes nothing) outside the grid.
    BOOL SetItemText(int nRow, int nCol, const CString& text);
    CString GetItemText(int nRow, int nCol) const;  // empty outside the grid
    BOOL GetItemText(int nRow, int nCol, CString& text) const;
    BOOL SetItemFgColour(int nRow, int nCol, COLORREF cr);
    BOOL SetItemFormat(int nRow, int nCol, UINT nFormat);
    BOOL SetItemState(int nRow, int nCol, UINT nState);
    UINT GetItemState(int nRow, int nCol) const;
    BOOL SetItemData(int nRow, int nCol, LPARAM lParam);
    LPARAM GetItemData(int nRow, int nCol) const;
    // Replaces the cell by an empty one of that kind.
    BOOL SetCellType(int nRow, int nCol, GridCellType type);
    CGridCell* GetCell(int nRow, int nCol);
    const CGridCell* GetCell(int nRow, int nCol) const;
    // The cell may be edited by the user: the grid is editable, the cell is not
    // fixed and not read-only.
    bool IsCellEditable(int nRow, int nCol) const;

    // -- rows and columns ---------------------------------------------------------------------
    BOOL SetColumnWidth(int nCol, int nWidth);
    int GetColumnWidth(int nCol) const;
    BOOL SetRowHeight(int nRow, int nHeight);
    // The row's height as set (kDefaultRowHeight for the normal one); 0 for a hidden row.
    int GetRowHeight(int nRow) const;
    Row* GetRow(int nRow);
    const Row* GetRow(int nRow) const;

    // -- switches ---------------------------------------------------------------------------
    void SetEditable(BOOL b) { m_bEditable = b; }
    BOOL IsEditable() const { return m_bEditable; }
    void EnableDragAndDrop(BOOL b) { m_bDragAndDrop = b; }
    void EnableSelection(BOOL b) { m_bSelection = b; }
    void SetHeaderSort(BOOL b) { m_bHeaderSort = b; }
    BOOL GetHeaderSort() const { return m_bHeaderSort; }

    // -- selection and focus ----------------------------------------------------------------
    void ResetSelectedRange();
    void SetFocusCell(int nRow, int nCol);
    int GetFocusRow() const { return m_nFocusRow; }
    int GetFocusCol() const { return m_nFocusCol; }
    // Selects one cell (the search shows its hits this way).
    void SetSelectedCell(int nRow, int nCol);

    // -- display ------------------------------------------------------------------------------
    void Refresh();
    BOOL EnsureVisible(int nRow, int nCol);
    // Fixed columns excluded; rows from the first non-fixed one to the last one
    // shown whole. Empty without a display.
    CCellRange GetUnobstructedNonFixedCellRange() const;

    // -- sorting ------------------------------------------------------------------------------
    BOOL SetCompareFunction(PFNLVCOMPARE pfn, int nColumn);
    PFNLVCOMPARE GetCompareFunction(int nColumn) const;
    // Sorts the non-fixed rows by the column (its compare function, else the
    // texts byte by byte); equal rows keep their order. Clears selection and
    // focus and remembers column and direction.
    BOOL SortItems(int nColumn, BOOL bAscending, LPARAM lParam = 0);
    BOOL GetSortAscending() const { return m_bSortAscending; }
    // A click on the title of a column, when sorting on header click is on:
    // ascending for a new column, the other direction for the column sorted last.
    BOOL OnHeaderClick(int nColumn);

    // The integer at the start of a text: optional blanks, an optional sign,
    // decimal digits; 0 without digits; clamped to the int range.
    static int ParseLeadingInt(const CString& text);

private:
    void ResizeRow(Row& row) const { row.cells.resize(size_t(m_nCols)); }

    std::vector<Row> m_rows;
    std::vector<int> m_colWidths;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    BOOL m_bEditable = FALSE;
    BOOL m_bDragAndDrop = FALSE;
    BOOL m_bSelection = TRUE;
    BOOL m_bHeaderSort = FALSE;
    int m_nFocusRow = -1;
    int m_nFocusCol = -1;
    int m_nSortColumn = -1;
    BOOL m_bSortAscending = TRUE;
    PFNLVCOMPARE m_compareFunctions[kMaxCompareColumns] = {};
    IGridDisplay* m_pDisplay = nullptr;
};
