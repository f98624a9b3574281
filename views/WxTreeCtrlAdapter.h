#pragma once
// The catalogue tree binding (model/TreeBinding.h) over a wxTreeCtrl.
//
// The control gets a hidden root (wxTR_HIDE_ROOT, created here when missing):
// the catalogue's top-level items are its children, and the binding sees them
// as items without a parent. Item data is a small wxTreeItemData that points at
// the node without owning it (the list owns its nodes; deleting an item leaves
// the node alone).
//
// Check marks are state images: SetCheck shows state image 2 (checked) or 1
// (unchecked), SetCheckState shows the node's check state + 1 (1 unchecked,
// 2 checked, 3 partly checked). The control does not advance them by itself;
// the owner sets a state image list whose entries 1 to 3 hold those pictures.
//
// The caret is the control's (single) selection. The selected state of the
// drag-and-drop tree's multiple selection and the drop highlight are kept
// here and drawn with the colours of the selection highlight as the item's
// text and background colours: wx's own multiple selection cannot mark an
// item without making it current, expanding its parents and scrolling to it.
//
// Walking children with GetNextSiblingItem is linear: the adapter remembers
// where it is among each parent's children (wx's own sibling step searches
// the parent's child list every time).

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <wx/treectrl.h>

#include "model/TreeBinding.h"

class WxTreeCtrlAdapter : public ITreeCtrl {
public:
    explicit WxTreeCtrlAdapter(wxTreeCtrl* tree);
    ~WxTreeCtrlAdapter() override;

    wxTreeCtrl* GetTree() const { return m_tree; }
    wxTreeItemId HiddenRoot() const { return m_root; }

    // Handles and wx item ids are the same pointer.
    static HTREEITEM ToHandle(const wxTreeItemId& id) { return id.IsOk() ? id.GetID() : nullptr; }
    static wxTreeItemId ToId(HTREEITEM h) { return wxTreeItemId(h); }
    // The node of an item (null for none, for the hidden root and for items
    // inserted by others).
    static CSet* NodeOf(const wxTreeCtrl* tree, const wxTreeItemId& id);

    HTREEITEM InsertItem(const CString& text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) override;
    void SetItemData(HTREEITEM item, CSet* node) override;
    CSet* GetItemData(HTREEITEM item) const override;
    void SetItemText(HTREEITEM item, const CString& text) override;
    HTREEITEM GetParentItem(HTREEITEM item) const override;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const override;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const override;
    HTREEITEM GetChildItem(HTREEITEM item) const override;
    HTREEITEM GetRootItem() const override;
    void DeleteItem(HTREEITEM item) override;
    void Expand(HTREEITEM item) override;
    void SetCheck(HTREEITEM item, BOOL checked) override;
    void SetCheckState(HTREEITEM item, int state) override;
    void SetRedraw(BOOL redraw) override;
    void Invalidate() override;
    BOOL IsExpanded(HTREEITEM item) const override;
    HTREEITEM GetLastChildItem(HTREEITEM item) const override;
    BOOL GetItemSelected(HTREEITEM item) const override;
    void SetItemSelected(HTREEITEM item, BOOL selected) override;
    HTREEITEM GetCaretItem() const override;
    void SetCaretItem(HTREEITEM item) override;
    HTREEITEM GetDropHighlightItem() const override { return m_dropHighlight; }
    void SetDropHighlightItem(HTREEITEM item) override;

    // Called for every item the control deletes (also inside a deleted subtree).
    std::function<void(HTREEITEM)> m_fnItemDeleted;

private:
    wxTreeItemId ParentId(HTREEITEM parent) const { return parent ? ToId(parent) : m_root; }
    void OnItemDeleted(wxTreeEvent& event);
    void UpdateHighlight(HTREEITEM item);

    wxTreeCtrl* m_tree;
    wxTreeItemId m_root;
    bool m_frozen = false;
    std::unordered_set<HTREEITEM> m_selected;
    HTREEITEM m_dropHighlight = nullptr;
    // per parent: the child a walk returned last and wx's cursor behind it
    struct ChildCursor {
        HTREEITEM child;
        wxTreeItemIdValue cookie;
    };
    mutable std::unordered_map<HTREEITEM, ChildCursor> m_cursors;
};
