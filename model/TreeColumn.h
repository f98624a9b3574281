#pragma once
// The outline in one column of a CGridCtrl: every non-fixed row has a level
// (1 at the top); a row's children are the rows that follow it with a greater
// level. A row with children shows a plus (collapsed) or minus (expanded) box;
// a row is shown when every branch above it is expanded.
//
// The detail views insert and delete branches while they fill; the display
// draws levels, boxes and lines from the row data this keeps up to date
// (CGridCtrl::Row) and calls TreeToggle when the user clicks a box.

#include <cstdint>

#include "model/GridModel.h"

class CTreeColumn {
public:
    // Blue, as COLORREF
    static constexpr COLORREF kLineColour = 0xFF0000;

    // Makes the grid nTotalRows high (the fixed rows included) and gives the
    // rows after the fixed ones the levels pLevels[0 ..]. The rows start
    // collapsed, so only level-1 rows are shown until TreeDisplayOutline.
    BOOL TreeSetup(CGridCtrl* pGrid, int nColumn, int nTotalRows, int nFixedRows, const uint8_t* pLevels,
                   BOOL bShowLines, BOOL bUseImages);

    // Shows every row down to nLevel: rows above that level are expanded, the
    // others collapsed. 255 shows everything.
    void TreeDisplayOutline(uint8_t nLevel);

    // nCount rows with the given levels in front of nRow (nRow == row count
    // appends). The new rows are collapsed. Returns the number inserted, 0 when
    // nRow is not a non-fixed position.
    int InsertTreeBranch(const uint8_t* pLevels, int nCount, int nRow, BOOL bRedraw);

    // Removes the row and the rows after it that are deeper than it. Returns
    // the number removed.
    int DeleteTreeBranch(int nRow, BOOL bRedraw);

    // TRUE when the row has children; *pbPlus when they are hidden, *pbMinus
    // when they are shown (the branch is expanded).
    BOOL TreeCellHasPlusMinus(int nRow, BOOL* pbPlus = nullptr, BOOL* pbMinus = nullptr) const;
    // The row's branch is expanded (its children are shown when it is shown itself).
    bool IsBranchExpanded(int nRow) const;

    void TreeExpandBranch(int nRow);
    // Expands a collapsed branch and collapses an expanded one; FALSE for a row
    // without children.
    BOOL TreeToggle(int nRow);

    // Recomputes which rows are hidden (shown with height 0), which have
    // children and the outline lines after levels or expansion changed.
    void TreeRefreshRows();

    // Gives the rows the levels again (a sort moves rows away from the tree
    // structure they were set up with); TreeRefreshRows afterwards.
    void SetLevels(const uint8_t* pLevels, int nCount);

    CGridCtrl* GetGrid() const { return m_pGrid; }
    int GetColumn() const { return m_nColumn; }
    BOOL GetShowLines() const { return m_bShowLines; }
    BOOL GetUseImages() const { return m_bUseImages; }
    int GetLevel(int nRow) const;

private:
    CGridCtrl* m_pGrid = nullptr;
    int m_nColumn = -1;
    BOOL m_bShowLines = FALSE;
    BOOL m_bUseImages = FALSE;
};
