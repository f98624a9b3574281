#include "model/TreeBinding.h"

#include <memory>
#include <vector>

#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"

namespace {

// Where a node goes relative to a target: the parent item, the insert position
// among the parent's children and the node's level.
struct Placement {
    HTREEITEM parent = nullptr;
    HTREEITEM after = TVI_LAST;
    int level = 0;
    bool sibling = false;
};

Placement PlaceRelativeTo(ITreeCtrl* pTree, HTREEITEM hTarget, const CSet* pTarget, BOOL bAsSibling, BOOL bBefore) {
    Placement p;
    if (bAsSibling && pTarget && pTarget->GetLevel() > 0) {
        p.sibling = true;
        p.level = pTarget->GetLevel();
        p.parent = pTree->GetParentItem(hTarget);
        if (bBefore) {
            HTREEITEM prev = pTree->GetPrevSiblingItem(hTarget);
            p.after = prev ? prev : TVI_FIRST;
        } else {
            p.after = hTarget;
        }
    } else {
        p.level = pTarget ? pTarget->GetLevel() + 1 : 0;
        p.parent = hTarget;
        p.after = bBefore ? TVI_FIRST : TVI_LAST;
    }
    return p;
}

// The nodes of pNode's subtree below it, in list order. The tree shows the
// nodes below level 18 side by side, so only the list tells a subtree's shape.
std::vector<CSet*> NodesBelow(CSet* pNode) {
    std::vector<CSet*> below;
    for (CSet& node : CSetCtrl::Subtree(pNode)) below.push_back(&node);
    return below;
}

// A level moved by shift (a difference of two levels); wraps instead of
// overflowing on a damaged level.
int32_t Shifted(int32_t level, uint32_t shift) { return int32_t(uint32_t(level) + shift); }

HTREEITEM InsertItemFor(ITreeCtrl* pTree, CSet* pNode, const Placement& place) {
    HTREEITEM h = pTree->InsertItem(CTool::CutForDisplay(pNode->m_strName), GetImageIndex(pNode->m_nType),
                                    GetSelectedImageIndex(pNode->m_nType), place.parent, place.after);
    if (h) {
        pTree->SetItemData(h, pNode);
        pNode->m_hItem = h;
    }
    return h;
}

}  // namespace

HTREEITEM ITreeCtrl::GetLastChildItem(HTREEITEM item) const {
    HTREEITEM last = GetChildItem(item);
    if (!last) return nullptr;
    while (HTREEITEM next = GetNextSiblingItem(last)) last = next;
    return last;
}

HTREEITEM GetNextVisibleItem(const ITreeCtrl& tree, HTREEITEM item) {
    if (!item) return nullptr;
    if (tree.IsExpanded(item))
        if (HTREEITEM child = tree.GetChildItem(item)) return child;
    for (HTREEITEM h = item; h; h = tree.GetParentItem(h))
        if (HTREEITEM next = tree.GetNextSiblingItem(h)) return next;
    return nullptr;
}

HTREEITEM GetPrevVisibleItem(const ITreeCtrl& tree, HTREEITEM item) {
    if (!item) return nullptr;
    HTREEITEM h = tree.GetPrevSiblingItem(item);
    if (!h) return tree.GetParentItem(item);
    // the last item shown inside the sibling above
    while (tree.IsExpanded(h)) {
        HTREEITEM last = tree.GetLastChildItem(h);
        if (!last) break;
        h = last;
    }
    return h;
}

bool ItemPlaceBehind(const ITreeCtrl& tree, const CSet* pPrev, int32_t nLevel, HTREEITEM& parent, HTREEITEM& after) {
    if (!pPrev || !pPrev->m_hItem) return false;
    const int level = ShownLevel(nLevel);
    int at = ShownLevel(pPrev->GetLevel());
    HTREEITEM h = pPrev->m_hItem;
    if (level > at) {
        parent = h;
        after = TVI_FIRST;
        return true;
    }
    // the list is the tree's pre-order: the node follows the subtree of the
    // item shown at its level that pPrev belongs to
    for (; at > level; --at) {
        HTREEITEM up = tree.GetParentItem(h);
        if (!up) break;
        h = up;
    }
    parent = tree.GetParentItem(h);
    after = h;
    return true;
}

int GetImageIndex(int nType) {
    SetCheckpoint(4160);
    return nType > NODE_EXTRA_BASE ? nType - NODE_EXTRA_BASE : nType;
}

int GetSelectedImageIndex(int nType) {
    SetCheckpoint(4161);
    return nType > NODE_EXTRA_BASE ? nType - (NODE_EXTRA_BASE - 4) : nType + 4;
}

int GetDropRule(int nSourceType, int nTargetType, BOOL bBefore) {
    SetCheckpoint(4162);
    return 0;
}

HTREEITEM InsertNodeIntoTree(CSetCtrl& list, ITreeCtrl* pTree, HTREEITEM hTarget, CSet* pNode, BOOL bAsSibling,
                             BOOL bBefore) {
    SetCheckpoint(4132);
    if (!pTree || !pNode) return nullptr;
    CSet* pTarget = hTarget ? pTree->GetItemData(hTarget) : nullptr;
    pNode->SetLevel(0);

    if (pNode->m_nType > NODE_EXTRA_BASE) {
        SetCheckpoint(4133);
        // Extra nodes live outside the list; the list owns at most 50 of them.
        // Without a free place there is no owner, so nothing is inserted.
        if (list.m_nExtraCount >= MAX_EXTRA_NODES) return nullptr;
        auto extra = std::make_unique<CSet>();
        extra->Clear();
        *extra = *pNode;  // the data, not the links
        Placement place;
        place.parent = hTarget;
        HTREEITEM h = InsertItemFor(pTree, extra.get(), place);
        if (!h) return nullptr;
        list.m_apExtra[list.m_nExtraCount++] = extra.release();
        return h;
    }

    SetCheckpoint(4134);
    Placement place = PlaceRelativeTo(pTree, hTarget, pTarget, bAsSibling, bBefore);
    pNode->SetLevel(place.level);

    SetCheckpoint(4135);
    CSet* pAfter;  // the list node the copy goes behind; null: the end of the list
    if (!pTarget) pAfter = nullptr;
    else if (place.sibling && bBefore) pAfter = pTarget->Prev();  // the target is never the head here
    else if (!place.sibling && bBefore) pAfter = pTarget;
    else pAfter = CSetCtrl::LastOfSubtree(pTarget);

    SetCheckpoint(4136);
    CSet* pNew = list.AppendNodeCopy(pAfter, pNode);
    if (!pNew) return nullptr;
    // Shown at the deepest level, the node's item goes beside those of its
    // neighbours in the list rather than under or behind the target's item.
    if (place.level >= kMaxTreeLevel) ItemPlaceBehind(*pTree, pNew->Prev(), place.level, place.parent, place.after);

    SetCheckpoint(4137);
    HTREEITEM h = InsertItemFor(pTree, pNew, place);
    if (!h) {
        // no item: the list must not hold a node the tree does not show
        list.RemoveNode(pNew);
        return nullptr;
    }
    SetCheckpoint(4139);
    return h;
}

BOOL CopySubtree(CSetCtrl& list, ITreeCtrl* pSrcTree, HTREEITEM hSrc, ITreeCtrl* pDstTree, HTREEITEM hTarget,
                 BOOL bAsSibling, BOOL bBefore) {
    SetCheckpoint(4140);
    if (!pSrcTree || !pDstTree || !hSrc) return FALSE;
    CSet* pSource = pSrcTree->GetItemData(hSrc);
    if (!pSource) return FALSE;
    SetCheckpoint(4141);
    // taken before anything is inserted, so that a copy placed inside its own
    // source is not copied again
    const std::vector<CSet*> below = NodesBelow(pSource);
    CSet copy(*pSource);
    if (copy.m_nType > NODE_EXTRA_BASE) copy.m_nType -= NODE_EXTRA_BASE;
    HTREEITEM hNew = InsertNodeIntoTree(list, pDstTree, hTarget, &copy, bAsSibling, bBefore);
    if (!hNew) return TRUE;

    // the nodes below follow in their order, each as deep below the copy as
    // it was below the source
    SetCheckpoint(4142);
    CSet* pPrev = pDstTree->GetItemData(hNew);
    const uint32_t shift = uint32_t(pPrev->GetLevel()) - uint32_t(pSource->GetLevel());
    for (const CSet* p : below) {
        const int32_t level = Shifted(p->GetLevel(), shift);
        Placement at;
        if (!ItemPlaceBehind(*pDstTree, pPrev, level, at.parent, at.after)) break;
        // copied once, straight into the list
        CSet* pNew = list.AppendNodeCopy(pPrev, p);
        if (!pNew) break;
        pNew->SetLevel(level);
        if (!InsertItemFor(pDstTree, pNew, at)) {
            list.RemoveNode(pNew);  // the list must not hold a node the tree does not show
            break;
        }
        pPrev = pNew;
    }
    return TRUE;
}

BOOL MoveSubtree(CSetCtrl& list, ITreeCtrl* pSrcTree, HTREEITEM hSrc, ITreeCtrl* pDstTree, HTREEITEM hTarget,
                 BOOL bAsSibling, BOOL bBefore) {
    SetCheckpoint(4143);
    if (!pSrcTree || !pDstTree || !hSrc || !hTarget) return FALSE;
    CSet* pNode = pSrcTree->GetItemData(hSrc);
    CSet* pTarget = pDstTree->GetItemData(hTarget);
    if (!pNode || !pTarget) return FALSE;

    SetCheckpoint(4144);
    Placement place = PlaceRelativeTo(pDstTree, hTarget, pTarget, bAsSibling, bBefore);
    const std::vector<CSet*> below = NodesBelow(pNode);
    const CSet* const pLast = below.empty() ? pNode : below.back();
    // The node the moved one comes to stand behind (its own subtree left out):
    // the target's predecessor, the target, or the last node of the target's subtree.
    CSet* pPrev = pTarget;
    if (place.sibling && bBefore) {
        pPrev = pTarget->Prev() == pLast ? pNode->Prev() : pTarget->Prev();
    } else if (!bBefore) {
        // the last node of the target's subtree that is not one of the moved ones
        bool moved = false;
        for (CSet& node : CSetCtrl::Subtree(pTarget)) {
            if (&node == pNode) moved = true;
            if (!moved) pPrev = &node;
            if (&node == pLast) moved = false;
        }
    }
    if (place.level >= kMaxTreeLevel) ItemPlaceBehind(*pDstTree, pPrev, place.level, place.parent, place.after);

    SetCheckpoint(4145);
    if (!InsertItemFor(pDstTree, pNode, place)) return TRUE;
    // Below a node shown above the deepest level its nodes' items lie inside
    // its own, which the caller deletes; deeper down they stand beside it.
    const bool itemsInside = ShownLevel(pNode->GetLevel()) < kMaxTreeLevel;
    const uint32_t shift = uint32_t(place.level) - uint32_t(pNode->GetLevel());
    pNode->SetLevel(place.level);

    SetCheckpoint(4146);
    if (pPrev) list.MoveNode(pNode, pPrev, NodeMove::After);
    else list.MoveNode(pNode, pTarget, NodeMove::Before);

    // the nodes below follow, each as deep below the node as it was
    SetCheckpoint(4148);
    std::vector<HTREEITEM> oldItems;
    CSet* pBehind = pNode;
    for (CSet* p : below) {
        const int32_t level = Shifted(p->GetLevel(), shift);
        Placement at;
        if (!ItemPlaceBehind(*pDstTree, pBehind, level, at.parent, at.after)) break;
        const HTREEITEM hOld = p->m_hItem;
        if (!InsertItemFor(pDstTree, p, at)) break;
        if (!itemsInside && hOld) oldItems.push_back(hOld);
        p->SetLevel(level);
        list.MoveNode(p, pBehind, NodeMove::After);
        pBehind = p;
    }
    for (HTREEITEM h : oldItems) pSrcTree->DeleteItem(h);
    SetCheckpoint(4149);
    return TRUE;
}

void SetTreeTexts(CSetCtrl& list, ITreeCtrl* pTree) {
    SetCheckpoint(4163);
    if (!pTree) return;
    for (CSet& node : list.Nodes()) {
        if ((node.m_nType == NODE_GROUP || node.m_nType == NODE_ARTICLE) && node.GetLevel() > 0 && node.m_hItem) {
            SetCheckpoint(4164);
            pTree->SetItemText(node.m_hItem, CTool::CutForDisplay(node.GetNodeText()));
        }
    }
}

BOOL BuildTreeView(CSetCtrl& list, ITreeCtrl* pTree, int nExpandLevel) {
    SetCheckpoint(4154);
    if (!pTree) return TRUE;
    CProgressWnd progress(nullptr, "Baumansicht wird aufgebaut ");
    progress.SetProgressRange(0, 100, 1);
    progress.SetWindowSize(1, 300);

    SetCheckpoint(4155);
    pTree->SetRedraw(FALSE);
    std::vector<HTREEITEM> topLevel;
    for (HTREEITEM h = pTree->GetRootItem(); h; h = pTree->GetNextSiblingItem(h)) topLevel.push_back(h);
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) pTree->DeleteItem(*it);
    // The items are gone: no node may keep the handle of one, or a rebuild
    // that is cancelled halfway leaves handles behind that point nowhere.
    for (CSet& node : list.Nodes()) node.m_hItem = nullptr;
    for (int i = 0; i < list.m_nExtraCount; ++i)
        if (list.m_apExtra[i]) list.m_apExtra[i]->m_hItem = nullptr;
    pTree->Invalidate();

    SetCheckpoint(4156);
    HTREEITEM lastAtLevel[kMaxTreeLevel + 1] = {};
    const int count = list.NodeCount();
    int index = -1;
    for (CSet& node : list.Nodes()) {
        CSet* p = &node;
        if (++index % 10 == 0) {
            progress.SetProgressPos(int(int64_t(index) * 100 / count));
            progress.PumpMessages(TRUE);
            if (progress.m_bCancelled) {
                Ui().AfxMessageBox("Vorgang wurde abgebrochen!\nAnsicht ist nicht vollständig!"_ansi);
                break;
            }
        }
        if (p->m_nType >= NODE_EXTRA_BASE) continue;
        SetCheckpoint(4157);
        // a deeper node is shown at the deepest level; it keeps its own level
        const int level = ShownLevel(p->GetLevel());
        HTREEITEM parent = level > 0 ? lastAtLevel[level - 1] : nullptr;
        // Groups and articles get the text SetTreeTexts gives them right away:
        // setting an item's text again costs a text measurement in the control.
        const bool ownText = (p->m_nType == NODE_GROUP || p->m_nType == NODE_ARTICLE) && level > 0;
        HTREEITEM h = pTree->InsertItem(CTool::CutForDisplay(ownText ? p->GetNodeText() : p->m_strName),
                                        GetImageIndex(p->m_nType), GetSelectedImageIndex(p->m_nType), parent, TVI_LAST);
        if (!h) continue;
        pTree->SetItemData(h, p);
        p->m_hItem = h;
        lastAtLevel[level] = h;
        if (p->GetCheck() != 0) pTree->SetCheck(h, TRUE);
    }

    SetCheckpoint(4158);
    SetTreeTexts(list, pTree);
    for (CSet& node : list.Nodes())
        if (node.m_nType < NODE_EXTRA_BASE && node.GetLevel() <= nExpandLevel && node.m_hItem)
            pTree->Expand(node.m_hItem);

    SetCheckpoint(4159);
    pTree->SetRedraw(TRUE);
    progress.DestroyWindow();
    return TRUE;
}
