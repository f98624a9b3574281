#pragma once
// The catalogue tree binding: the operations that fill the check-box tree from
// the node list and change list and tree together (rebuild, insert one node,
// copy and move subtrees for drag and drop, item texts).
//
// Each tree item carries its CSet* as item data (not owned: the list owns its
// nodes) and each node keeps its item in CSet::m_hItem. The list stays the
// pre-order of the tree: after every operation here, a rebuild from the list
// shows exactly what the tree shows.
//
// The operations work against ITreeCtrl, a small interface over a tree
// control; the GUI passes the adapter over its wxTreeCtrl
// (views/WxTreeCtrlAdapter.h), tests a tree in memory.

#include <cstdint>

#include "model/catalogue.h"
#include "platform/CString.h"
#include "platform/Types.h"

// Insert positions besides an existing sibling item.
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(intptr_t(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(intptr_t(-0x0FFFE));

// The tree control as the binding uses it. Top-level items have no parent
// (null); a catalogue may have several of them.
class ITreeCtrl {
public:
    virtual ~ITreeCtrl() = default;

    // A new item under parent (null: top level), placed first (TVI_FIRST), last
    // (TVI_LAST) or directly behind the child `after` of parent. Null on failure.
    virtual HTREEITEM InsertItem(const CString& text, int image, int selectedImage, HTREEITEM parent,
                                 HTREEITEM after) = 0;
    virtual void SetItemData(HTREEITEM item, CSet* node) = 0;
    virtual CSet* GetItemData(HTREEITEM item) const = 0;
    virtual void SetItemText(HTREEITEM item, const CString& text) = 0;

    virtual HTREEITEM GetParentItem(HTREEITEM item) const = 0;  // null for a top-level item
    virtual HTREEITEM GetPrevSiblingItem(HTREEITEM item) const = 0;
    virtual HTREEITEM GetNextSiblingItem(HTREEITEM item) const = 0;
    virtual HTREEITEM GetChildItem(HTREEITEM item) const = 0;  // first child
    virtual HTREEITEM GetRootItem() const = 0;                 // first top-level item

    // Deletes the item with everything below it.
    virtual void DeleteItem(HTREEITEM item) = 0;
    virtual void Expand(HTREEITEM item) = 0;
    // The check box: checked or unchecked.
    virtual void SetCheck(HTREEITEM item, BOOL checked) = 0;
    // The three-state mark of a node: 0 unchecked, 1 checked, 2 partly checked.
    virtual void SetCheckState(HTREEITEM item, int state) = 0;

    virtual void SetRedraw(BOOL redraw) = 0;
    virtual void Invalidate() = 0;

    // -- what the drag-and-drop tree adds (model/TreeSelection.h) -----------------
    virtual BOOL IsExpanded(HTREEITEM item) const = 0;
    // The last child (null when none); the default walks the children.
    virtual HTREEITEM GetLastChildItem(HTREEITEM item) const;
    // The item's selected state: the multiple selection of the drag-and-drop
    // tree, shown with the selection highlight. Independent of the caret.
    virtual BOOL GetItemSelected(HTREEITEM item) const = 0;
    virtual void SetItemSelected(HTREEITEM item, BOOL selected) = 0;
    // The caret: the one current item, whose node the detail views show.
    // Making an item the caret is what the control does itself for a click;
    // null takes the caret away.
    virtual HTREEITEM GetCaretItem() const = 0;
    virtual void SetCaretItem(HTREEITEM item) = 0;
    // The item a drag would drop on, highlighted; null for none.
    virtual HTREEITEM GetDropHighlightItem() const = 0;
    virtual void SetDropHighlightItem(HTREEITEM item) = 0;
};

// The item below (above) item among the items that no collapsed parent hides;
// null at the end (the start).
HTREEITEM GetNextVisibleItem(const ITreeCtrl& tree, HTREEITEM item);
HTREEITEM GetPrevVisibleItem(const ITreeCtrl& tree, HTREEITEM item);

// Node type to item image: the type itself, the selected image type + 4; an
// extra node (type above 1000) shows type - 1000 and type - 996.
int GetImageIndex(int nType);
int GetSelectedImageIndex(int nType);

// The rule for dropping one node type onto another: no pair is allowed.
int GetDropRule(int nSourceType, int nTargetType, BOOL bBefore);

// Inserts a copy of pNode into the list and an item for it into the tree,
// relative to hTarget: with bAsSibling (and a target below the root) beside the
// target, behind it or with bBefore in front of it; otherwise as its child,
// last or with bBefore first. Without a target the node becomes a new
// top-level node at the end of the list. pNode's level is overwritten with the
// level it gets. Returns the new item; null for a null tree or node, when the
// item cannot be inserted (the list is left as it was) and for an extra node
// when the 50 extra places are taken.
HTREEITEM InsertNodeIntoTree(CSetCtrl& list, ITreeCtrl* pTree, HTREEITEM hTarget, CSet* pNode, BOOL bAsSibling,
                             BOOL bBefore);

// Copies the node of hSrc in pSrcTree with its subtree in the list to hTarget
// in pDstTree (placed as InsertNodeIntoTree does; the nodes below keep their
// order and their depth below it). An extra node becomes an ordinary node.
// Returns TRUE; FALSE for a source item without a node.
BOOL CopySubtree(CSetCtrl& list, ITreeCtrl* pSrcTree, HTREEITEM hSrc, ITreeCtrl* pDstTree, HTREEITEM hTarget,
                 BOOL bAsSibling, BOOL bBefore);

// Moves the node of hSrc with its subtree in the list to hTarget (placed as
// above): the nodes keep their data and their depth below it and get new
// levels, links and items. The caller deletes the old item hSrc afterwards;
// old items of the subtree shown beside it (below the deepest level) are
// deleted here. The target must not lie in the source's subtree. Returns
// TRUE; FALSE when either item has no node.
BOOL MoveSubtree(CSetCtrl& list, ITreeCtrl* pSrcTree, HTREEITEM hSrc, ITreeCtrl* pDstTree, HTREEITEM hTarget,
                 BOOL bAsSibling, BOOL bBefore);

// Every group and article below the root that has an item shows GetNodeText.
// Item texts are cut for display (CTool::CutForDisplay): the node keeps the
// whole text.
void SetTreeTexts(CSetCtrl& list, ITreeCtrl* pTree);

// Rebuilds the whole tree from the list with a progress window that can be
// cancelled (then the tree keeps what was inserted so far, and every node
// without an item has a null m_hItem). Nodes deeper than kMaxTreeLevel are
// shown at that level and keep their own. Items of levels up to nExpandLevel
// are expanded. Returns TRUE.
BOOL BuildTreeView(CSetCtrl& list, ITreeCtrl* pTree, int nExpandLevel);

// The deepest level the tree shows. A deeper node keeps its level in the
// list (and so in the work file and the exports); the tree shows it at this
// level, in list order beside the other nodes shown there under the same
// item. Copying and moving take a subtree's shape from the list.
constexpr int kMaxTreeLevel = 19;

// The level the tree shows a node of level nLevel at.
constexpr int ShownLevel(int32_t nLevel) { return nLevel < 0 ? 0 : nLevel > kMaxTreeLevel ? kMaxTreeLevel : nLevel; }

// Where a rebuild from the list puts the item of a node of level nLevel that
// stands in the list directly behind pPrev: the first child of pPrev's item
// when the node is shown deeper than pPrev, else directly behind the item
// (pPrev's or one above it) shown at the node's level. False, with nothing
// set, when pPrev is null or has no item.
bool ItemPlaceBehind(const ITreeCtrl& tree, const CSet* pPrev, int32_t nLevel, HTREEITEM& parent, HTREEITEM& after);
