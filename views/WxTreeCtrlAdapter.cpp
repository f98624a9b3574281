#include "views/WxTreeCtrlAdapter.h"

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
    if (!m_tree->HasFlag(wxTR_HIDE_ROOT)) m_tree->SetWindowStyleFlag(m_tree->GetWindowStyleFlag() | wxTR_HIDE_ROOT);
    m_root = m_tree->GetRootItem();
    if (!m_root.IsOk()) m_root = m_tree->AddRoot(wxString());
}

WxTreeCtrlAdapter::~WxTreeCtrlAdapter() {
    if (m_frozen) m_tree->Thaw();
}

CSet* WxTreeCtrlAdapter::NodeOf(const wxTreeCtrl* tree, const wxTreeItemId& id) {
    if (!id.IsOk()) return nullptr;
    auto* ref = dynamic_cast<NodeRef*>(tree->GetItemData(id));
    return ref ? ref->m_node : nullptr;
}

HTREEITEM WxTreeCtrlAdapter::InsertItem(const CString& text, int image, int selectedImage, HTREEITEM parent,
                                        HTREEITEM after) {
    wxTreeItemId p = ParentId(parent);
    wxTreeItemId id;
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
    return p == m_root ? nullptr : ToHandle(p);
}

HTREEITEM WxTreeCtrlAdapter::GetPrevSiblingItem(HTREEITEM item) const {
    return item ? ToHandle(m_tree->GetPrevSibling(ToId(item))) : nullptr;
}

HTREEITEM WxTreeCtrlAdapter::GetNextSiblingItem(HTREEITEM item) const {
    return item ? ToHandle(m_tree->GetNextSibling(ToId(item))) : nullptr;
}

HTREEITEM WxTreeCtrlAdapter::GetChildItem(HTREEITEM item) const {
    wxTreeItemIdValue cookie;
    return ToHandle(m_tree->GetFirstChild(ParentId(item), cookie));
}

HTREEITEM WxTreeCtrlAdapter::GetRootItem() const {
    wxTreeItemIdValue cookie;
    return ToHandle(m_tree->GetFirstChild(m_root, cookie));
}

void WxTreeCtrlAdapter::DeleteItem(HTREEITEM item) {
    if (item) m_tree->Delete(ToId(item));
}

void WxTreeCtrlAdapter::Expand(HTREEITEM item) {
    // wx refuses to expand an item without children
    if (item && m_tree->ItemHasChildren(ToId(item))) m_tree->Expand(ToId(item));
}

void WxTreeCtrlAdapter::SetCheck(HTREEITEM item, BOOL checked) {
    if (item) m_tree->SetItemState(ToId(item), checked ? 2 : 1);
}

void WxTreeCtrlAdapter::SetCheckState(HTREEITEM item, int state) {
    if (item && state >= 0 && state <= 2) m_tree->SetItemState(ToId(item), state + 1);
}

void WxTreeCtrlAdapter::SetRedraw(BOOL redraw) {
    if (!redraw && !m_frozen) {
        m_tree->Freeze();
        m_frozen = true;
    } else if (redraw && m_frozen) {
        m_tree->Thaw();
        m_frozen = false;
    }
}

void WxTreeCtrlAdapter::Invalidate() { m_tree->Refresh(); }
