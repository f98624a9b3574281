#pragma once
// The multiple selection of the catalogue tree and the decisions of its drag
// and drop, as plain rules over the tree interface (model/TreeBinding.h); the
// window classes only turn mouse, key, timer and drag events into these calls.
//
// The selection is separate from the check marks of the catalogue: it is the
// items' selected state plus the list of selected items in the order they
// were added, which a drag walks. Selecting an item always takes its subtree
// with it. The caret (the current item of the detail views) is the control's
// own; the rules move it where a click or a key does.

#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

#include "model/TreeBinding.h"
#include "platform/Types.h"

// Virtual-key codes the key rules know (the values of the Windows keyboard).
enum : int {
    VK_TAB_KEY = 0x09,
    VK_RETURN_KEY = 0x0D,
    VK_SHIFT_KEY = 0x10,
    VK_CONTROL_KEY = 0x11,
    VK_SPACE_KEY = 0x20,
    VK_UP_KEY = 0x26,
    VK_DOWN_KEY = 0x28,
};

class TreeSelection {
public:
    HTREEITEM GetFirstSelectedItem() const;
    // The item after hItem in the selection; null at the end or when hItem is not selected.
    HTREEITEM GetNextSelectedItem(HTREEITEM hItem) const;
    // The last selected item (null when none) and, when pnCount is given, their number.
    HTREEITEM GetLastSelectedItem(int* pnCount) const;
    bool Contains(HTREEITEM hItem) const { return m_index.count(hItem) != 0; }

    // Every selected item loses its selected state; the selection is empty.
    void ClearSelection(ITreeCtrl& tree);
    // The item and its subtree get the selected state and join the selection
    // (an item shown selected already only joins it). With bStopAtExpanded the
    // children of the item, when it is expanded, are left alone: they are
    // visible, and a range walk reaches them itself. Returns 0 for a null
    // item, else 1.
    int SelectSubtree(ITreeCtrl& tree, HTREEITEM hItem, BOOL bStopAtExpanded);
    // The item and its subtree lose the selected state and leave the selection.
    void DeselectSubtree(ITreeCtrl& tree, HTREEITEM hItem);
    // Clears the selection, then selects every visible item from the upper to
    // the lower of the two (each with SelectSubtree). 0 when one is null, else 1.
    int SelectRange(ITreeCtrl& tree, HTREEITEM hAnchor, HTREEITEM hItem, BOOL bStopAtExpanded);

    // The left button went down on an item's row (not on its expand button).
    // defaultHandling: what the control does itself (it makes the item the caret).
    void OnButtonDown(ITreeCtrl& tree, HTREEITEM hItem, bool ctrl, bool shift,
                      const std::function<void()>& defaultHandling);
    // The button came up without a drag. A plain click on an item's row that is
    // neither its expand button nor its check box leaves exactly the item the
    // button went down on and its subtree selected.
    void OnClick(ITreeCtrl& tree, HTREEITEM hItem, bool ctrl, bool shift, bool onButtonOrCheckBox);
    // A key went down (virtual-key code). Returns whether the control's own key
    // handling runs: not for Shift+Up and Shift+Down, which move the caret and
    // extend the selection from the anchor; any other key from the space bar
    // up ends the selection first.
    bool OnKeyDown(ITreeCtrl& tree, int vk, bool shift);
    // The program moves the caret to an item (the next article on PageDown, a
    // search hit): the item and its subtree become the selection, as a click
    // on it makes them; the marks of earlier clicks and ranges go.
    void MoveCaretTo(ITreeCtrl& tree, HTREEITEM hItem);

    // Items that went away (deleted with their subtree, or the whole tree).
    void ForgetItem(HTREEITEM hItem);
    void ForgetAll();

    HTREEITEM m_hAnchor = nullptr;     // anchor of Shift selections
    HTREEITEM m_hClickItem = nullptr;  // item of the last button down

private:
    void Add(ITreeCtrl& tree, HTREEITEM hItem);
    void Remove(HTREEITEM hItem);

    std::list<HTREEITEM> m_selection;  // in the order the items were added
    std::unordered_map<HTREEITEM, std::list<HTREEITEM>::iterator> m_index;
};

// ---- drop decisions -----------------------------------------------------------------------------

// Drop effects: copy or move, as a sibling of the target (Alt held) and in
// front of it (Shift held).
enum : int {
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_SIBLING = 16,
    DROPEFFECT_BEFORE = 32,
};

// Which tree a drag began in or is over: the document's catalogue tree, its
// second tree (it never gets a window), or none of the document's (data from
// another program, or from another tree).
enum class TreeRole { None, Catalog, Second };

struct DragKeys {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The effect of the keys: copy with Ctrl or from the second tree, else move;
// Alt adds the sibling bit.
int KeyDropEffect(const DragKeys& keys, TreeRole source);

struct DragOverQuery {
    TreeRole target = TreeRole::Catalog;  // the tree under the cursor
    ITreeCtrl* targetTree = nullptr;
    HTREEITEM item = nullptr;  // the item under the cursor
    DragKeys keys;
    TreeRole source = TreeRole::None;  // the tree the last drag of this program began in
    ITreeCtrl* sourceTree = nullptr;
    bool fromOwnProcess = false;  // the data names this process as its sender
    bool hasArticleData = false;  // the data holds article records
};

// The effect a drop at that place would have (0: refused). A drag of this
// program's own that reaches its own item or a descendant of it is refused;
// between the document's trees the node-type rule decides (GetDropRule, which
// refuses every pair); data of another program is taken as a copy only when
// it holds article records.
int DragOverEffect(const DragOverQuery& query);

// Scrolling near the edges of an accepted drag: a point at most 10 pixels
// inside the top edge scrolls one line up, near the bottom one line down, near
// the left and right edges one column. Coordinates of one system; right and
// bottom are the edges themselves.
struct EdgeScroll {
    int lines = 0;    // -1 up, 1 down
    int columns = 0;  // -1 left, 1 right
};
EdgeScroll EdgeScrollFor(int left, int top, int right, int bottom, int x, int y);
constexpr int kDragScrollMargin = 10;

// The hover timer that expands the item under a drag after a second.
class HoverExpand {
public:
    static constexpr UINT kTimerId = 2;
    static constexpr int kDelayMs = 1000;

    // The cursor is over item at (x, y): true when the timer is to be
    // (re)started, because the item differs from the one it runs for.
    bool OnItem(HTREEITEM item, int x, int y);
    // The cursor is over no item: the timer stops.
    void OnNoItem();
    // The timer fired; hitAtPoint is the item at the stored point now. Returns
    // the item to expand (null when the cursor's item has changed meanwhile).
    HTREEITEM OnTimer(HTREEITEM hitAtPoint);

    UINT m_nHoverTimer = 0;  // the running timer's id, 0 when none
    int m_nHoverX = 0, m_nHoverY = 0;
    HTREEITEM m_hHoverItem = nullptr;
};

// What a drop does: copy or move the source subtree between the document's
// trees (never: the node-type rule refuses), or insert the article records of
// another program at the target.
struct DropPlan {
    bool copySubtree = false;
    bool moveSubtree = false;
    bool insertRecords = false;
};
DropPlan PlanDrop(int effect, TreeRole source, bool hasSourceItem);
