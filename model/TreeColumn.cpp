/*
 * Keeps the outline state of a grid's non-fixed rows (level, expanded, hidden, children, outline
 * lines) in CGridCtrl::Row. Setup, insert, delete and level changes write levels and expansion
 * flags. TreeRefreshRows then derives the hidden, hasChildren, lastSibling and lineMask fields
 * from them in three passes over the rows. SetLevels and TreeExpandBranch do not refresh, so their
 * callers must call TreeRefreshRows afterwards.
 */
#include "model/TreeColumn.h"

#include <algorithm>
#include <vector>

BOOL CTreeColumn::TreeSetup(CGridCtrl* pGrid, int nColumn, int nTotalRows, int nFixedRows, const uint8_t* pLevels,
                            BOOL bShowLines, BOOL bUseImages) {
    if (!pGrid || nColumn < 0 || nColumn >= pGrid->GetColumnCount() || nFixedRows < 0 || nTotalRows < nFixedRows)
        return FALSE;
    m_pGrid = pGrid;
    m_nColumn = nColumn;
    m_bShowLines = bShowLines;
    m_bUseImages = bUseImages;
    pGrid->SetRowCount(nTotalRows);
    pGrid->SetFixedRowCount(nFixedRows);
    for (int r = nFixedRows; r < nTotalRows; ++r) {
        CGridCtrl::Row* row = pGrid->GetRow(r);
        row->level = pLevels ? pLevels[r - nFixedRows] : 1;
        // Level 0 is not a valid level, because the refresh only looks for ancestors at levels 1
        // and up; it is stored as 1.
        if (row->level == 0) row->level = 1;
        row->expanded = false;
    }
    TreeRefreshRows();
    return TRUE;
}

void CTreeColumn::SetLevels(const uint8_t* pLevels, int nCount) {
    if (!m_pGrid || !pLevels) return;
    int fixed = m_pGrid->GetFixedRowCount();
    for (int i = 0; i < nCount; ++i)
        if (CGridCtrl::Row* row = m_pGrid->GetRow(fixed + i)) row->level = pLevels[i] ? pLevels[i] : 1;
}

void CTreeColumn::TreeDisplayOutline(uint8_t nLevel) {
    if (!m_pGrid) return;
    for (int r = m_pGrid->GetFixedRowCount(); r < m_pGrid->GetRowCount(); ++r) {
        CGridCtrl::Row* row = m_pGrid->GetRow(r);
        // For nLevel 2, level-1 rows are expanded, so level-2 rows are shown, and level-2 rows are
        // collapsed, so level-3 rows stay hidden.
        row->expanded = row->level < nLevel;
    }
    TreeRefreshRows();
}

int CTreeColumn::InsertTreeBranch(const uint8_t* pLevels, int nCount, int nRow, BOOL bRedraw) {
    if (!m_pGrid || nCount <= 0 || nRow < m_pGrid->GetFixedRowCount() || nRow > m_pGrid->GetRowCount()) return 0;
    if (!m_pGrid->InsertRows(nRow, nCount)) return 0;
    for (int i = 0; i < nCount; ++i) {
        CGridCtrl::Row* row = m_pGrid->GetRow(nRow + i);
        row->level = pLevels && pLevels[i] ? pLevels[i] : 1;
        row->expanded = false;
    }
    if (bRedraw) {
        TreeRefreshRows();
        m_pGrid->Refresh();
    }
    return nCount;
}

int CTreeColumn::DeleteTreeBranch(int nRow, BOOL bRedraw) {
    if (!m_pGrid || nRow < m_pGrid->GetFixedRowCount() || nRow >= m_pGrid->GetRowCount()) return 0;
    uint8_t level = m_pGrid->GetRow(nRow)->level;
    int end = nRow + 1;
    while (end < m_pGrid->GetRowCount() && m_pGrid->GetRow(end)->level > level) ++end;
    m_pGrid->DeleteRows(nRow, end - nRow);
    if (bRedraw) {
        TreeRefreshRows();
        m_pGrid->Refresh();
    }
    return end - nRow;
}

BOOL CTreeColumn::TreeCellHasPlusMinus(int nRow, BOOL* pbPlus, BOOL* pbMinus) const {
    if (pbPlus) *pbPlus = FALSE;
    if (pbMinus) *pbMinus = FALSE;
    if (!m_pGrid || nRow < m_pGrid->GetFixedRowCount()) return FALSE;
    const CGridCtrl::Row* row = m_pGrid->GetRow(nRow);
    const CGridCtrl::Row* next = m_pGrid->GetRow(nRow + 1);
    // A row has children only when the row directly after it is deeper; otherwise both flags stay
    // FALSE.
    if (!row || !next || next->level <= row->level) return FALSE;
    if (pbPlus) *pbPlus = !row->expanded;
    if (pbMinus) *pbMinus = row->expanded;
    return TRUE;
}

bool CTreeColumn::IsBranchExpanded(int nRow) const {
    BOOL minus = FALSE;
    return TreeCellHasPlusMinus(nRow, nullptr, &minus) && minus;
}

void CTreeColumn::TreeExpandBranch(int nRow) {
    if (!m_pGrid || nRow < m_pGrid->GetFixedRowCount()) return;
    if (CGridCtrl::Row* row = m_pGrid->GetRow(nRow)) row->expanded = true;
}

BOOL CTreeColumn::TreeToggle(int nRow) {
    if (!TreeCellHasPlusMinus(nRow)) return FALSE;
    // TreeCellHasPlusMinus returned TRUE, so m_pGrid and the row are known to exist here.
    CGridCtrl::Row* row = m_pGrid->GetRow(nRow);
    row->expanded = !row->expanded;
    TreeRefreshRows();
    m_pGrid->Refresh();
    return TRUE;
}

int CTreeColumn::GetLevel(int nRow) const {
    const CGridCtrl::Row* row = m_pGrid ? m_pGrid->GetRow(nRow) : nullptr;
    return row ? row->level : 0;
}

void CTreeColumn::TreeRefreshRows() {
    if (!m_pGrid) return;
    const int first = m_pGrid->GetFixedRowCount();
    const int count = m_pGrid->GetRowCount();
    if (first >= count) return;

    // Visibility and children, in one pass over the rows.
    std::vector<bool> hasAncestor(256, false);  // hasAncestor[l]: there is a current ancestor row of level l
    std::vector<bool> openAt(256, false);       // that ancestor is shown and expanded
    int maxLevel = 0;
    for (int r = first; r < count; ++r) {
        CGridCtrl::Row* row = m_pGrid->GetRow(r);
        const CGridCtrl::Row* next = m_pGrid->GetRow(r + 1);
        row->hasChildren = next && next->level > row->level;
        // shown when every ancestor is shown and expanded: the nearest row above
        // with a smaller level decides, and it carries its own ancestors' answer
        bool shown = true;
        // The nearest level below this row's level that has a current ancestor decides, so a gap
        // such as 1 then 3 finds the level-1 row. Its openAt value already includes its own
        // visibility. Example: levels 1 (expanded), 2 (collapsed), 3 gives openAt[2] false, so the
        // level-3 row is hidden.
        for (int l = row->level - 1; l >= 1; --l) {
            if (hasAncestor[size_t(l)]) {
                shown = openAt[size_t(l)];
                break;
            }
        }
        row->hidden = !shown;
        hasAncestor[row->level] = true;
        openAt[row->level] = shown && row->expanded;
        maxLevel = std::max(maxLevel, int(row->level));
        // Rows deeper than this one can no longer be ancestors of the rows that follow.
        for (int l = row->level + 1; l <= maxLevel; ++l) hasAncestor[size_t(l)] = false, openAt[size_t(l)] = false;
    }

    // Outline lines: a row's vertical line at level k continues when its
    // ancestor of level k (or the row itself) has a later sibling.
    std::vector<bool> more(256, false);
    std::vector<bool> nextSibling(size_t(count), false);
    // The walk runs backwards. more[l] records that a later row of level l exists with no
    // shallower row in between, which makes that row a later sibling. Meeting a row resets every
    // deeper level.
    for (int r = count - 1; r >= first; --r) {
        uint8_t l = m_pGrid->GetRow(r)->level;
        nextSibling[size_t(r)] = more[l];
        more[l] = true;
        for (int k = l + 1; k <= maxLevel; ++k) more[size_t(k)] = false;
    }
    std::vector<bool> ancestorMore(256, false);
    for (int r = first; r < count; ++r) {
        CGridCtrl::Row* row = m_pGrid->GetRow(r);
        uint32_t mask = 0;
        // Bit k means the ancestor at level k has a later sibling, so its vertical line passes
        // this row. Levels of 32 and above get no bit in the 32-bit mask.
        for (int k = 1; k < row->level && k < 32; ++k)
            if (ancestorMore[size_t(k)]) mask |= 1u << k;
        row->lineMask = mask;
        row->lastSibling = !nextSibling[size_t(r)];
        ancestorMore[row->level] = nextSibling[size_t(r)];
    }
}
