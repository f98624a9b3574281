/*
 * Adapts a wxTreeCtrl to the ITreeCtrl handle interface, where each HTREEITEM is the wx item id's
 * own pointer. Top-level items hang under a hidden root: ParentId substitutes it for a null
 * parent, and GetParentItem and GetCaretItem map it back to null. The multiple selection and the
 * drop highlight live in m_selected and m_dropHighlight and are drawn by UpdateHighlight as item
 * colours. Sibling walks reuse a per-parent cursor saved by GetChildItem. Inserting or deleting
 * clears all cursors, and the delete event drops the handle from the selection and highlight
 * before passing it on to m_fnItemDeleted.
 */
#include "views/WxTreeCtrlAdapter.h"

#include <wx/settings.h>

#include "platform/wx/WxText.h"

namespace {

// Item data that points at its node; wx deletes this object with the item,
// never the node.
class NodeRef : public wxTreeItemData {
public:
    explicit NodeRef(CSet* node) : m_node(node) {}
    CSet* m_node;
};

}  // namespace

WxTreeCtrlAdapter::WxTreeCtrlAdapter(wxTreeCtrl* tree) : m_tree(tree) {
    // The flag is set before the root is looked up, so a root added below is hidden from the
    // start.
    if (!m_tree->HasFlag(wxTR_HIDE_ROOT)) m_tree->SetWindowStyleFlag(m_tree->GetWindowStyleFlag() | wxTR_HIDE_ROOT);
    m_root = m_tree->GetRootItem();
    if (!m_root.IsOk()) m_root = m_tree->AddRoot(wxString());
    // Bound for the adapter's whole life, so each deleted item, including every item of a deleted
    // subtree, leaves the selection set and the drop highlight.
    m_tree->Bind(wxEVT_TREE_DELETE_ITEM, &WxTreeCtrlAdapter::OnItemDeleted, this);
}

WxTreeCtrlAdapter::~WxTreeCtrlAdapter() {
    m_tree->Unbind(wxEVT_TREE_DELETE_ITEM, &WxTreeCtrlAdapter::OnItemDeleted, this);
    if (m_frozen) m_tree->Thaw();
}

void WxTreeCtrlAdapter::OnItemDeleted(wxTreeEvent& event) {
    // Skipped so that other handlers of the control still see the deletion.
    event.Skip();
    // A saved cursor could point at the deleted item, so every cursor is dropped.
    m_cursors.clear();
    HTREEITEM h = ToHandle(event.GetItem());
    if (!h) return;
    m_selected.erase(h);
    if (m_dropHighlight == h) m_dropHighlight = nullptr;
    if (m_fnItemDeleted) m_fnItemDeleted(h);
}

CSet* WxTreeCtrlAdapter::NodeOf(const wxTreeCtrl* tree, const wxTreeItemId& id) {
    if (!id.IsOk()) return nullptr;
    // Data of another type, or none, yields null rather than a wrong node.
    auto* ref = dynamic_cast<NodeRef*>(tree->GetItemData(id));
    return ref ? ref->m_node : nullptr;
}

HTREEITEM WxTreeCtrlAdapter::InsertItem(const CString& text, int image, int selectedImage, HTREEITEM parent,
                                        HTREEITEM after) {
    m_cursors.clear();  // the children's positions change
    wxTreeItemId p = ParentId(parent);
    wxTreeItemId id;
    // TVI_FIRST prepends; TVI_LAST or null appends; any other handle is the sibling to insert
    // after.
    if (after == TVI_FIRST) id = m_tree->PrependItem(p, ToWx(text), image, selectedImage);
    else if (after == TVI_LAST || after == nullptr) id = m_tree->AppendItem(p, ToWx(text), image, selectedImage);
    else id = m_tree->InsertItem(p, ToId(after), ToWx(text), image, selectedImage);
    return ToHandle(id);
}

void WxTreeCtrlAdapter::SetItemData(HTREEITEM item, CSet* node) {
    if (item) m_tree->SetItemData(ToId(item), new NodeRef(node));
}

CSet* WxTreeCtrlAdapter::GetItemData(HTREEITEM item) const { return item ? NodeOf(m_tree, ToId(item)) : nullptr; }

void WxTreeCtrlAdapter::SetItemText(HTREEITEM item, const CString& text) {
    if (!item) return;
    // an unchanged text is not set again: the control measures every new text
    wxString wx = ToWx(text);
    if (m_tree->GetItemText(ToId(item)) != wx) m_tree->SetItemText(ToId(item), wx);
}

HTREEITEM WxTreeCtrlAdapter::GetParentItem(HTREEITEM item) const {
    if (!item) return nullptr;
    wxTreeItemId p = m_tree->GetItemParent(ToId(item));
    // Children of the hidden root report no parent, as the binding expects for top-level items.
    return p == m_root ? nullptr : ToHandle(p);
}

HTREEITEM WxTreeCtrlAdapter::GetPrevSiblingItem(HTREEITEM item) const {
    return item ? ToHandle(m_tree->GetPrevSibling(ToId(item))) : nullptr;
}

HTREEITEM WxTreeCtrlAdapter::GetNextSiblingItem(HTREEITEM item) const {
    if (!item) return nullptr;
    wxTreeItemId parent = m_tree->GetItemParent(ToId(item));
    auto it = m_cursors.find(ToHandle(parent));
    // The fast step applies only when the walk continues from the child last returned. Example:
    // GetChildItem(P) gives A and saves {A, cookie}; GetNextSiblingItem(A) gives B and saves B;
    // asking for A's sibling again misses the cursor and falls back to GetNextSibling.
    if (it != m_cursors.end() && it->second.child == item) {
        HTREEITEM next = ToHandle(m_tree->GetNextChild(parent, it->second.cookie));
        if (next) it->second.child = next;
        else m_cursors.erase(it);
        return next;
    }
    return ToHandle(m_tree->GetNextSibling(ToId(item)));
}

HTREEITEM WxTreeCtrlAdapter::GetChildItem(HTREEITEM item) const {
    wxTreeItemId parent = ParentId(item);
    wxTreeItemIdValue cookie;
    HTREEITEM child = ToHandle(m_tree->GetFirstChild(parent, cookie));
    // A cursor is saved only when a first child exists.
    if (child) m_cursors[ToHandle(parent)] = ChildCursor{child, cookie};
    return child;
}

HTREEITEM WxTreeCtrlAdapter::GetRootItem() const { return GetChildItem(nullptr); }

HTREEITEM WxTreeCtrlAdapter::GetLastChildItem(HTREEITEM item) const {
    return ToHandle(m_tree->GetLastChild(ParentId(item)));
}

void WxTreeCtrlAdapter::DeleteItem(HTREEITEM item) {
    if (!item) return;
    m_cursors.clear();
    m_tree->Delete(ToId(item));
}

void WxTreeCtrlAdapter::Expand(HTREEITEM item) {
    // wx refuses to expand an item without children
    if (item && m_tree->ItemHasChildren(ToId(item))) m_tree->Expand(ToId(item));
}

void WxTreeCtrlAdapter::SetCheck(HTREEITEM item, BOOL checked) {
    // Unchecked shows state image 1, checked shows 2.
    if (item) m_tree->SetItemState(ToId(item), checked ? 2 : 1);
}

void WxTreeCtrlAdapter::SetCheckState(HTREEITEM item, int state) {
    // Check states 0 to 2 become images 1 to 3; any other value is ignored.
    if (item && state >= 0 && state <= 2) m_tree->SetItemState(ToId(item), state + 1);
}

void WxTreeCtrlAdapter::SetRedraw(BOOL redraw) {
    // Only real changes freeze or thaw, so calls stay paired and the destructor thaws at most
    // once.
    if (!redraw && !m_frozen) {
        m_tree->Freeze();
        m_frozen = true;
    } else if (redraw && m_frozen) {
        m_tree->Thaw();
        m_frozen = false;
    }
}

void WxTreeCtrlAdapter::Invalidate() { m_tree->Refresh(); }

BOOL WxTreeCtrlAdapter::IsExpanded(HTREEITEM item) const { return item && m_tree->IsExpanded(ToId(item)); }

BOOL WxTreeCtrlAdapter::GetItemSelected(HTREEITEM item) const { return m_selected.count(item) ? TRUE : FALSE; }

void WxTreeCtrlAdapter::SetItemSelected(HTREEITEM item, BOOL selected) {
    if (!item) return;
    // Returns when nothing changed (already selected, or not selected), so colours are set only on
    // a change.
    if (selected ? !m_selected.insert(item).second : m_selected.erase(item) == 0) return;
    UpdateHighlight(item);
}

HTREEITEM WxTreeCtrlAdapter::GetCaretItem() const {
    wxTreeItemId id = m_tree->GetSelection();
    return id.IsOk() && id != m_root ? ToHandle(id) : nullptr;
}

void WxTreeCtrlAdapter::SetCaretItem(HTREEITEM item) {
    if (item) m_tree->SelectItem(ToId(item));
    else m_tree->Unselect();
}

void WxTreeCtrlAdapter::SetDropHighlightItem(HTREEITEM item) {
    if (item == m_dropHighlight) return;
    HTREEITEM old = m_dropHighlight;
    m_dropHighlight = item;
    // The old item is updated after m_dropHighlight moved, so it keeps highlight colours only if
    // it is still selected.
    if (old) UpdateHighlight(old);
    if (item) UpdateHighlight(item);
}

void WxTreeCtrlAdapter::UpdateHighlight(HTREEITEM item) {
    wxTreeItemId id = ToId(item);
    // wxNullColour returns the item to the control's default colours.
    if (m_selected.count(item) || item == m_dropHighlight) {
        m_tree->SetItemTextColour(id, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        m_tree->SetItemBackgroundColour(id, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    } else {
        m_tree->SetItemTextColour(id, wxNullColour);
        m_tree->SetItemBackgroundColour(id, wxNullColour);
    }
}
