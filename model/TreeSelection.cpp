#include "model/TreeSelection.h"

#include "platform/Checkpoint.h"

// ---- the selection list -----------------------------------------------------------------------

HTREEITEM TreeSelection::GetFirstSelectedItem() const { return m_selection.empty() ? nullptr : m_selection.front(); }

HTREEITEM TreeSelection::GetNextSelectedItem(HTREEITEM hItem) const {
    auto it = m_index.find(hItem);
    if (it == m_index.end()) return nullptr;
    auto next = std::next(it->second);
    return next == m_selection.end() ? nullptr : *next;
}

HTREEITEM TreeSelection::GetLastSelectedItem(int* pnCount) const {
    if (pnCount) *pnCount = int(m_selection.size());
    return m_selection.empty() ? nullptr : m_selection.back();
}

void TreeSelection::Add(ITreeCtrl& tree, HTREEITEM hItem) {
    if (!tree.GetItemSelected(hItem)) tree.SetItemSelected(hItem, TRUE);
    if (!Contains(hItem)) m_index.emplace(hItem, m_selection.insert(m_selection.end(), hItem));
}

void TreeSelection::Remove(HTREEITEM hItem) {
    auto it = m_index.find(hItem);
    if (it == m_index.end()) return;
    m_selection.erase(it->second);
    m_index.erase(it);
}

void TreeSelection::ForgetItem(HTREEITEM hItem) {
    Remove(hItem);
    if (m_hAnchor == hItem) m_hAnchor = nullptr;
    if (m_hClickItem == hItem) m_hClickItem = nullptr;
}

void TreeSelection::ForgetAll() {
    m_selection.clear();
    m_index.clear();
    m_hAnchor = m_hClickItem = nullptr;
}

void TreeSelection::ClearSelection(ITreeCtrl& tree) {
    SetCheckpoint(2918);
    for (HTREEITEM h : m_selection) tree.SetItemSelected(h, FALSE);
    m_selection.clear();
    m_index.clear();
}

int TreeSelection::SelectSubtree(ITreeCtrl& tree, HTREEITEM hItem, BOOL bStopAtExpanded) {
    SetCheckpoint(2920);
    if (!hItem) return 0;
    Add(tree, hItem);
    if (bStopAtExpanded && tree.IsExpanded(hItem)) return 1;
    SetCheckpoint(2921);
    // Below an item that is not expanded nothing is visible, also below an
    // expanded child: a range walk never reaches those items, so they are all
    // taken here.
    for (HTREEITEM h = tree.GetChildItem(hItem); h; h = tree.GetNextSiblingItem(h)) SelectSubtree(tree, h, FALSE);
    return 1;
}

void TreeSelection::DeselectSubtree(ITreeCtrl& tree, HTREEITEM hItem) {
    SetCheckpoint(2922);
    if (!hItem) return;
    tree.SetItemSelected(hItem, FALSE);
    Remove(hItem);
    SetCheckpoint(2923);
    for (HTREEITEM h = tree.GetChildItem(hItem); h; h = tree.GetNextSiblingItem(h)) DeselectSubtree(tree, h);
}

int TreeSelection::SelectRange(ITreeCtrl& tree, HTREEITEM hAnchor, HTREEITEM hItem, BOOL bStopAtExpanded) {
    SetCheckpoint(2924);
    ClearSelection(tree);
    if (!hAnchor || !hItem) return 0;
    // Which of the two is shown higher: walk down from both at once, so the
    // search costs as many steps as lie between them.
    HTREEITEM upper = hAnchor, lower = hItem;
    if (hAnchor != hItem) {
        HTREEITEM a = hAnchor, b = hItem;
        for (;;) {
            if (a && (a = GetNextVisibleItem(tree, a)) == hItem) break;
            if (b && (b = GetNextVisibleItem(tree, b)) == hAnchor) {
                upper = hItem;
                lower = hAnchor;
                break;
            }
            if (!a && !b) break;  // one of them is hidden: start at the anchor
        }
    }
    SetCheckpoint(2925);
    for (HTREEITEM h = upper; h; h = GetNextVisibleItem(tree, h)) {
        SelectSubtree(tree, h, bStopAtExpanded);
        if (h == lower) break;
    }
    return 1;
}

// ---- mouse and keys ---------------------------------------------------------------------------

void TreeSelection::OnButtonDown(ITreeCtrl& tree, HTREEITEM hItem, bool ctrl, bool shift,
                                 const std::function<void()>& defaultHandling) {
    SetCheckpoint(2910);
    m_hClickItem = hItem;
    auto runDefault = [&] {
        if (defaultHandling) defaultHandling();
    };
    if (!hItem) {
        runDefault();
        return;
    }
    // The control's own handling moves the caret, and a control that shows
    // its caret as selected takes that mark from the old caret. The old
    // caret's mark is noted right before and put back right after it: noted
    // any earlier, a range or a toggle made since would be undone, and the
    // item would show selected without being in the selection.
    auto runDefaultKeepingCaretMark = [&](HTREEITEM caret) {
        const BOOL caretSelected = caret ? tree.GetItemSelected(caret) : FALSE;
        runDefault();
        if (caret && caret != hItem) tree.SetItemSelected(caret, caretSelected);
    };
    if (ctrl) {
        SetCheckpoint(2911);
        const bool wasSelected = tree.GetItemSelected(hItem) != FALSE;
        HTREEITEM caret = tree.GetCaretItem();
        if (caret == hItem) tree.SetCaretItem(nullptr);
        runDefaultKeepingCaretMark(caret);
        SetCheckpoint(2912);
        if (wasSelected) DeselectSubtree(tree, hItem);
        else SelectSubtree(tree, hItem, FALSE);
        m_hAnchor = nullptr;
        return;
    }
    if (shift) {
        SetCheckpoint(2913);
        HTREEITEM caret = tree.GetCaretItem();
        if (!m_hAnchor) m_hAnchor = caret;
        if (caret == hItem) tree.SetCaretItem(nullptr);
        SelectRange(tree, m_hAnchor, hItem, TRUE);
        SetCheckpoint(2914);
        runDefaultKeepingCaretMark(caret);
        return;
    }
    SetCheckpoint(2915);
    // pressing on a selected item keeps the whole selection for a drag
    if (!Contains(hItem)) ClearSelection(tree);
    m_hAnchor = nullptr;
    SelectSubtree(tree, hItem, FALSE);
    runDefault();
    SetCheckpoint(2916);
    for (HTREEITEM h : m_selection) tree.SetItemSelected(h, TRUE);
}

void TreeSelection::OnClick(ITreeCtrl& tree, HTREEITEM hItem, bool ctrl, bool shift, bool onButtonOrCheckBox) {
    SetCheckpoint(2907);
    if (!hItem || ctrl || shift || onButtonOrCheckBox) return;
    SetCheckpoint(2908);
    ClearSelection(tree);
    SelectSubtree(tree, m_hClickItem, FALSE);
}

bool TreeSelection::OnKeyDown(ITreeCtrl& tree, int vk, bool shift) {
    if (shift && (vk == VK_UP_KEY || vk == VK_DOWN_KEY)) {
        SetCheckpoint(2917);
        HTREEITEM caret = tree.GetCaretItem();
        HTREEITEM next = nullptr;
        if (caret) next = vk == VK_UP_KEY ? GetPrevVisibleItem(tree, caret) : GetNextVisibleItem(tree, caret);
        // at the first or last visible item nothing changes, the selection neither
        if (!next) return false;
        if (!m_hAnchor) {
            m_hAnchor = caret;
            ClearSelection(tree);
        }
        const bool wasSelected = tree.GetItemSelected(next) != FALSE;
        tree.SetCaretItem(next);
        SelectRange(tree, m_hAnchor, next, TRUE);
        if (!wasSelected) tree.SetItemSelected(caret, TRUE);
        return false;
    }
    if (vk >= VK_SPACE_KEY) {
        m_hAnchor = nullptr;
        ClearSelection(tree);
    }
    return true;
}

void TreeSelection::MoveCaretTo(ITreeCtrl& tree, HTREEITEM hItem) {
    if (!hItem) return;
    m_hAnchor = nullptr;
    ClearSelection(tree);
    tree.SetCaretItem(hItem);
    SelectSubtree(tree, hItem, FALSE);
}

// ---- drop decisions -------------------------------------------------------------------------------

int KeyDropEffect(const DragKeys& keys, TreeRole source) {
    int effect = keys.ctrl || source == TreeRole::Second ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (keys.alt) effect |= DROPEFFECT_SIBLING;
    return effect;
}

int DragOverEffect(const DragOverQuery& q) {
    SetCheckpoint(2952);
    if (q.target == TreeRole::Second) return DROPEFFECT_NONE;
    if (!q.item || !q.targetTree) return DROPEFFECT_NONE;
    SetCheckpoint(2953);
    int effect = KeyDropEffect(q.keys, q.source);
    if (q.keys.shift) effect |= DROPEFFECT_BEFORE;

    // data of another process has no source tree here
    TreeRole source = q.fromOwnProcess ? q.source : TreeRole::None;
    ITreeCtrl* sourceTree = q.fromOwnProcess ? q.sourceTree : nullptr;
    HTREEITEM sourceItem = sourceTree ? sourceTree->GetCaretItem() : nullptr;

    SetCheckpoint(2954);
    // nothing goes into its own subtree
    if (sourceItem && sourceTree == q.targetTree)
        for (HTREEITEM h = q.item; h; h = q.targetTree->GetParentItem(h))
            if (h == sourceItem) return DROPEFFECT_NONE;

    SetCheckpoint(2955);
    if (source == TreeRole::None || !sourceItem) return q.hasArticleData ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    const CSet* sourceNode = sourceTree->GetItemData(sourceItem);
    const CSet* targetNode = q.targetTree->GetItemData(q.item);
    if (!GetDropRule(sourceNode ? sourceNode->m_nType : 0, targetNode ? targetNode->m_nType : 0, q.keys.shift))
        return DROPEFFECT_NONE;
    return effect;
}

EdgeScroll EdgeScrollFor(int left, int top, int right, int bottom, int x, int y) {
    EdgeScroll s;
    if (y <= top + kDragScrollMargin) s.lines = -1;
    else if (y >= bottom - kDragScrollMargin) s.lines = 1;
    if (x <= left + kDragScrollMargin) s.columns = -1;
    else if (x >= right - kDragScrollMargin) s.columns = 1;
    return s;
}

bool HoverExpand::OnItem(HTREEITEM item, int x, int y) {
    if (item == m_hHoverItem) return false;
    m_nHoverTimer = kTimerId;
    m_nHoverX = x;
    m_nHoverY = y;
    m_hHoverItem = item;
    return true;
}

void HoverExpand::OnNoItem() { m_nHoverTimer = 0; }

HTREEITEM HoverExpand::OnTimer(HTREEITEM hitAtPoint) {
    SetCheckpoint(2906);
    m_nHoverTimer = 0;
    return hitAtPoint && hitAtPoint == m_hHoverItem ? hitAtPoint : nullptr;
}

DropPlan PlanDrop(int effect, TreeRole source, bool hasSourceItem) {
    DropPlan plan;
    const bool ownTree = source != TreeRole::None && hasSourceItem;
    if (effect & DROPEFFECT_COPY) {
        plan.copySubtree = ownTree;
        // records of another program are copied by inserting them
        plan.insertRecords = !ownTree;
    }
    if (effect & DROPEFFECT_MOVE) plan.moveSubtree = ownTree;
    return plan;
}
