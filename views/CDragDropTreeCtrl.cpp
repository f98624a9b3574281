#include "views/CDragDropTreeCtrl.h"

#include <algorithm>

#include <wx/utils.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "document/CQuirvelDoc.h"
#include "platform/Checkpoint.h"

// ---- keys and data objects ---------------------------------------------------------------------

int VirtualKeyOf(int wxKeyCode) {
    switch (wxKeyCode) {
    case WXK_SHIFT: return VK_SHIFT_KEY;
    case WXK_CONTROL: return VK_CONTROL_KEY;
    case WXK_ALT: return 0x12;
    case WXK_PAUSE: return 0x13;
    case WXK_CAPITAL: return 0x14;
    case WXK_UP: return VK_UP_KEY;
    case WXK_DOWN: return VK_DOWN_KEY;
    // Backspace, Tab, Enter and Escape have the same codes; every other wx
    // code lies above the space bar, as the virtual key of the same key does
    default: return wxKeyCode;
    }
}

namespace {

const int kFormats[] = {CF_ARTICLE_RECORDS, CF_SENDER_PROCESS};

wxDataFormat FormatOf(int format) { return wxDataFormat(wxString::FromAscii(TransferFormatName(format))); }

wxDragResult ToDragResult(int effect) {
    if (effect & DROPEFFECT_COPY) return wxDragCopy;
    if (effect & DROPEFFECT_MOVE) return wxDragMove;
    return wxDragNone;
}

DragKeys KeysNow() {
    wxMouseState state = wxGetMouseState();
    DragKeys keys;
    keys.ctrl = state.ControlDown();
    keys.shift = state.ShiftDown();
    keys.alt = state.AltDown();
    return keys;
}

}  // namespace

wxDataObjectComposite* CreateTransferDataObject() {
    auto* data = new wxDataObjectComposite;
    // the records come first: a target that takes one format takes them
    for (int format : kFormats) data->Add(new wxCustomDataObject(FormatOf(format)), format == CF_ARTICLE_RECORDS);
    return data;
}

bool GetTransferBlock(wxDataObjectComposite* data, int format, std::vector<unsigned char>& block) {
    auto* object = data ? dynamic_cast<wxCustomDataObject*>(data->GetObject(FormatOf(format))) : nullptr;
    if (!object || object->GetSize() == 0) return false;
    const auto* bytes = static_cast<const unsigned char*>(object->GetData());
    block.assign(bytes, bytes + object->GetSize());
    return true;
}

bool WxTransferSource::SetBlock(int format, std::vector<unsigned char> block) {
    auto* object = dynamic_cast<wxCustomDataObject*>(m_data->GetObject(FormatOf(format)));
    return object && object->SetData(block.size(), block.data());
}

bool WxTransferData::IsAvailable(int format) const {
    auto* object = dynamic_cast<wxCustomDataObject*>(m_data->GetObject(FormatOf(format)));
    return object && object->GetSize() > 0;
}

bool WxTransferData::GetBlock(int format, std::vector<unsigned char>& block) {
    return GetTransferBlock(m_data, format, block);
}

// ---- the tree ---------------------------------------------------------------------------------------

CDragDropTreeCtrl* CDragDropTreeCtrl::s_pDragSourceTree = nullptr;
wxDataObjectComposite* CDragDropTreeCtrl::s_pActiveDragData = nullptr;

CDragDropTreeCtrl::CDragDropTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : CLazyLabelTreeCtrl(parent, id, pos, size, style), m_hoverTimer(this, int(HoverExpand::kTimerId)) {
    SetCheckpoint(2902);
    m_adapter = std::make_unique<WxTreeCtrlAdapter>(this);
    // a deleted item leaves the selection, and the hover and the anchor forget it
    m_adapter->m_fnItemDeleted = [this](HTREEITEM h) {
        m_selection.ForgetItem(h);
        if (m_hover.m_hHoverItem == h) m_hover.m_hHoverItem = nullptr;
        if (m_pDropTarget->m_hDropItem == h) m_pDropTarget->m_hDropItem = nullptr;
    };
    m_pDropTarget = new CTreeDropTarget(this);
    SetDropTarget(m_pDropTarget);
    Bind(wxEVT_LEFT_DOWN, &CDragDropTreeCtrl::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CDragDropTreeCtrl::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &CDragDropTreeCtrl::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CDragDropTreeCtrl::OnChar, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CDragDropTreeCtrl::OnBeginDrag, this);
    Bind(wxEVT_TIMER, &CDragDropTreeCtrl::OnHoverTimer, this, int(HoverExpand::kTimerId));
}

CDragDropTreeCtrl::~CDragDropTreeCtrl() {
    m_hoverTimer.Stop();
    if (s_pDragSourceTree == this) s_pDragSourceTree = nullptr;
    // the items go with the control; nothing may be told about them any more
    m_adapter->m_fnItemDeleted = nullptr;
    m_selection.ForgetAll();
}

void CDragDropTreeCtrl::SetDocument(CQuirvelDoc* doc) {
    m_pDoc = doc;
    m_pDropTarget->m_pDoc = doc;
    m_pDropTarget->m_pCatalogTree = this;
}

void CDragDropTreeCtrl::RestartHoverTimer() { m_hoverTimer.StartOnce(HoverExpand::kDelayMs); }

void CDragDropTreeCtrl::StopHoverTimer() {
    m_hoverTimer.Stop();
    m_hover.OnNoItem();
}

HTREEITEM CDragDropTreeCtrl::RowItemAt(const wxPoint& pt, bool* onButtonOrCheck, bool* onButton) const {
    int flags = 0;
    wxTreeItemId id = HitTest(pt, flags);
    const int row = wxTREE_HITTEST_ONITEMINDENT | wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                    wxTREE_HITTEST_ONITEMSTATEICON | wxTREE_HITTEST_ONITEMRIGHT;
    if (onButton) *onButton = (flags & wxTREE_HITTEST_ONITEMBUTTON) != 0;
    if (onButtonOrCheck)
        *onButtonOrCheck = (flags & (wxTREE_HITTEST_ONITEMBUTTON | wxTREE_HITTEST_ONITEMSTATEICON)) != 0;
    if (!id.IsOk() || !(flags & row) || (flags & wxTREE_HITTEST_ONITEMBUTTON)) return nullptr;
    return WxTreeCtrlAdapter::ToHandle(id);
}

void CDragDropTreeCtrl::OnLeftDown(wxMouseEvent& event) {
    if (m_bInDefault) {
        event.Skip();  // the control's own handling
        return;
    }
    m_bDragged = false;
    m_bClickDone = false;
    HTREEITEM item = RowItemAt(event.GetPosition());
    if (!item) {
        event.Skip();
        return;
    }
    if (!HasFocus()) SetFocus();
    int flags = 0;
    const wxTreeItemId pressed = HitTest(event.GetPosition(), flags);
    const bool onCheckBox = (flags & wxTREE_HITTEST_ONITEMSTATEICON) != 0;
    m_selection.OnButtonDown(*m_adapter, item, event.ControlDown(), event.ShiftDown(), [&] {
        // the control makes the item current (its release reports a click on the check box)
        m_bInDefault = true;
        wxMouseEvent copy(event);
        GetEventHandler()->ProcessEvent(copy);
        m_bInDefault = false;
    });
    // Showing the item can take a while: an article with references opens a
    // progress window, which disables the main window while it runs, and a
    // release that comes meanwhile never reaches the tree. A button found up
    // by now has been released: the click ends here, as the release ends it,
    // and a press on the check box toggles it as the release would have.
    if (!m_bDragged && !wxGetMouseState().LeftIsDown()) {
        m_bClickDone = true;
        EndClick(event);
        int flagsNow = 0;
        if (onCheckBox && HitTest(event.GetPosition(), flagsNow) == pressed &&
            (flagsNow & wxTREE_HITTEST_ONITEMSTATEICON)) {
            wxTreeEvent click(wxEVT_TREE_STATE_IMAGE_CLICK, this, pressed);
            GetEventHandler()->ProcessEvent(click);
        }
    }
}

void CDragDropTreeCtrl::OnLeftUp(wxMouseEvent& event) {
    SetCheckpoint(2909);
    if (m_bDragged) {
        m_bDragged = false;
        event.Skip();
        return;
    }
    // The press ended the click already: a release that still comes is
    // kept from the control, which would toggle the check box once more.
    if (m_bClickDone) {
        m_bClickDone = false;
        return;
    }
    event.Skip();
    EndClick(event);
}

void CDragDropTreeCtrl::EndClick(const wxMouseEvent& event) {
    bool onButtonOrCheck = false;
    HTREEITEM item = RowItemAt(event.GetPosition(), &onButtonOrCheck);
    if (!item) {
        int flags = 0;
        item = WxTreeCtrlAdapter::ToHandle(HitTest(event.GetPosition(), flags));
        onButtonOrCheck = true;
    }
    m_selection.OnClick(*m_adapter, item, event.ControlDown(), event.ShiftDown(), onButtonOrCheck);
}

void CDragDropTreeCtrl::OnKeyDown(wxKeyEvent& event) {
    if (!m_selection.OnKeyDown(*m_adapter, VirtualKeyOf(event.GetKeyCode()), event.ShiftDown())) return;
    // Tab goes on to the pane beside the tree (the control would keep it)
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown() && m_fnTabOut) {
        m_fnTabOut();
        return;
    }
    event.Skip();
}

// "+", "-" and "*" open and close the item shown, and only that one. The
// control's own handling acts on an item it keeps for itself, which can be an
// item the user no longer sees as current, or the hidden root (an assertion).
void CDragDropTreeCtrl::OnChar(wxKeyEvent& event) {
    enum { kNone, kOpen, kClose, kOpenAll } action = kNone;
    switch (event.GetKeyCode()) {
    case '+':
    case WXK_ADD:
    case WXK_NUMPAD_ADD: action = kOpen; break;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT: action = kClose; break;
    case '*':
    case WXK_MULTIPLY:
    case WXK_NUMPAD_MULTIPLY: action = kOpenAll; break;
    default: event.Skip(); return;
    }
    const HTREEITEM caret = m_adapter->GetCaretItem();
    if (!caret) return;
    const wxTreeItemId item = WxTreeCtrlAdapter::ToId(caret);
    if (!ItemHasChildren(item)) return;
    if (action == kOpenAll && IsExpanded(item)) action = kClose;
    if (action == kOpen) Expand(item);
    else if (action == kClose) Collapse(item);
    else ExpandAllChildren(item);
}

void CDragDropTreeCtrl::OnBeginDrag(wxTreeEvent& event) {
    SetCheckpoint(2903);
    // the event stays vetoed: the drag runs here, not as the control's own
    HTREEITEM first = m_selection.GetFirstSelectedItem();
    if (!first) return;
    m_bDragged = true;
    m_adapter->SetCaretItem(first);
    m_adapter->SetDropHighlightItem(first);

    std::unique_ptr<wxDataObjectComposite> data(CreateTransferDataObject());
    wxDropSource source(this);
    source.SetData(*data);
    {
        CSerializeGaebDatanorm serializer;
        if (m_pDoc) serializer.m_nRecordLimit = m_pDoc->Settings().maxDragDrop;
        WxTransferSource blocks(data.get());
        serializer.CacheTransferData(&blocks, m_selection, m_adapter.get(), first);
        serializer.CacheSenderProcess(&blocks);
    }
    // the record limit's message may have been answered with the button let go:
    // then there is nothing to drag any more (a drag begun now would wait for a
    // release that has already happened)
    if (!wxGetMouseState().LeftIsDown()) {
        m_adapter->SetDropHighlightItem(nullptr);
        return;
    }
    s_pDragSourceTree = this;
    s_pActiveDragData = data.get();
    // the tooltip stays behind: drawn by this program, it would stand over
    // every window the drag passes until the pointer came back here
    EnableTooltips(false);
    SetCheckpoint(2904);
    source.DoDragDrop(wxDrag_AllowMove);
    s_pActiveDragData = nullptr;
    SetCheckpoint(2905);
    EnableTooltips(true);
    m_adapter->SetDropHighlightItem(nullptr);
}

void CDragDropTreeCtrl::OnHoverTimer(wxTimerEvent& event) {
    m_hoverTimer.Stop();
    int flags = 0;
    wxTreeItemId hit = HitTest(wxPoint(m_hover.m_nHoverX, m_hover.m_nHoverY), flags);
    if (HTREEITEM item = m_hover.OnTimer(WxTreeCtrlAdapter::ToHandle(hit))) m_adapter->Expand(item);
}

// ---- the drop target ---------------------------------------------------------------------------------

// What a drop target can see of a drag: a drag of this program's own offers
// its data object as it is; of another program's drag, only the formats it
// offers are known until the drop hands over the one block asked for.
class CTreeDropTarget::DragData : public ITransferData {
public:
    DragData(CTreeDropTarget* target, bool received) : m_target(target), m_received(received) {}

    bool IsAvailable(int format) const override {
        if (wxDataObjectComposite* active = CDragDropTreeCtrl::s_pActiveDragData)
            return WxTransferData(active).IsAvailable(format);
        if (m_received && m_target->m_pReceived->GetReceivedFormat() == FormatOf(format)) return true;
        return Offered(format);
    }

    bool GetBlock(int format, std::vector<unsigned char>& block) override {
        if (wxDataObjectComposite* active = CDragDropTreeCtrl::s_pActiveDragData)
            return GetTransferBlock(active, format, block);
        if (m_received && m_target->m_pReceived->GetReceivedFormat() == FormatOf(format))
            return GetTransferBlock(m_target->m_pReceived, format, block);
        return false;
    }

private:
    bool Offered(int format) const {
#ifdef __WXGTK__
        GdkDragContext* context = m_target->m_dragContext;
        if (!context) return false;
        GdkAtom atom = FormatOf(format).GetFormatId();
        for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
            if (GDK_POINTER_TO_ATOM(t->data) == atom) return true;
        return false;
#else
        return m_target->GetMatchingPair() == FormatOf(format);
#endif
    }

    CTreeDropTarget* m_target;
    bool m_received;
};

CTreeDropTarget::CTreeDropTarget(CDragDropTreeCtrl* tree) : m_pTargetTree(tree) {
    m_pReceived = CreateTransferDataObject();
    SetDataObject(m_pReceived);
    SetDefaultAction(wxDragCopy);
}

TreeRole CTreeDropTarget::RoleOf(const CDragDropTreeCtrl* tree) const {
    return tree && tree == m_pCatalogTree ? TreeRole::Catalog : TreeRole::None;
}

wxDragResult CTreeDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult def) {
    SetCheckpoint(2950);
    m_pSourceTree = CDragDropTreeCtrl::s_pDragSourceTree;
    SetCheckpoint(2951);
    return OnDragOver(x, y, def);
}

wxDragResult CTreeDropTarget::OnDragOver(wxCoord x, wxCoord y, wxDragResult def) {
    DragData data(this, false);
    return ToDragResult(DragOver(x, y, KeysNow(), data));
}

int CTreeDropTarget::DragOver(int x, int y, const DragKeys& keys, ITransferData& data) {
    SetCheckpoint(2952);
    m_pSourceTree = CDragDropTreeCtrl::s_pDragSourceTree;
    CDragDropTreeCtrl* tree = m_pTargetTree;
    m_nLastEffect = DROPEFFECT_NONE;
    int flags = 0;
    HTREEITEM item = WxTreeCtrlAdapter::ToHandle(tree->HitTest(wxPoint(x, y), flags));
    if (!item) {
        tree->StopHoverTimer();
        return DROPEFFECT_NONE;
    }
    SetCheckpoint(2953);
    if (tree->m_hover.OnItem(item, x, y)) tree->RestartHoverTimer();
    tree->GetAdapter()->SetDropHighlightItem(item);

    SetCheckpoint(2954);
    const bool own = m_serializer.IsFromOwnProcess(&data) != FALSE;
    if (!own) m_pSourceTree = nullptr;
    DragOverQuery q;
    q.target = RoleOf(tree);
    q.targetTree = tree->GetAdapter();
    q.item = item;
    q.keys = keys;
    q.source = RoleOf(m_pSourceTree);
    q.sourceTree = m_pSourceTree ? m_pSourceTree->GetAdapter() : nullptr;
    q.fromOwnProcess = own;
    q.hasArticleData = m_serializer.HasArticleData(&data) != FALSE;
    int effect = DragOverEffect(q);

    if (effect != DROPEFFECT_NONE) {
        SetCheckpoint(2956);
        wxSize client = tree->GetClientSize();
        EdgeScroll scroll = EdgeScrollFor(0, 0, client.x, client.y, x, y);
        if (scroll.lines || scroll.columns) {
            SetCheckpoint(2957);
            // the control scrolls in units of a few pixels; a line is an item's height
            wxRect rc;
            int unitX = 1, unitY = 1;
            tree->GetScrollPixelsPerUnit(&unitX, &unitY);
            int lineUnits = 1;
            if (tree->GetBoundingRect(WxTreeCtrlAdapter::ToId(item), rc) && unitY > 0)
                lineUnits = std::max(1, (rc.height + unitY - 1) / unitY);
            int vx = 0, vy = 0;
            tree->GetViewStart(&vx, &vy);
            tree->Scroll(std::max(0, vx + scroll.columns), std::max(0, vy + scroll.lines * lineUnits));
            SetCheckpoint(2958);
        }
    }
    m_nLastEffect = effect;
    return effect;
}

void CTreeDropTarget::OnLeave() {
    SetCheckpoint(2959);
    m_pTargetTree->GetAdapter()->SetDropHighlightItem(nullptr);
}

bool CTreeDropTarget::OnDrop(wxCoord x, wxCoord y) {
    // GTK takes the highlight away (OnLeave) before the drop: the item under
    // the cursor is the target
    int flags = 0;
    m_hDropItem = WxTreeCtrlAdapter::ToHandle(m_pTargetTree->HitTest(wxPoint(x, y), flags));
    return m_nLastEffect != DROPEFFECT_NONE && m_hDropItem;
}

wxDragResult CTreeDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult def) {
    if (!GetData()) return wxDragNone;
    DragData data(this, true);
    return ToDragResult(Drop(x, y, data));
}

int CTreeDropTarget::Drop(int x, int y, ITransferData& data) {
    SetCheckpoint(2960);
    CDragDropTreeCtrl* tree = m_pTargetTree;
    WxTreeCtrlAdapter* target = tree->GetAdapter();
    const bool own = m_serializer.IsFromOwnProcess(&data) != FALSE;
    m_pSourceTree = own ? CDragDropTreeCtrl::s_pDragSourceTree : nullptr;
    HTREEITEM sourceItem = nullptr;
    if (m_pSourceTree) {
        sourceItem = m_pSourceTree->GetAdapter()->GetCaretItem();
        m_pSourceTree->GetAdapter()->SetCaretItem(nullptr);
    }
    SetCheckpoint(2961);
    HTREEITEM targetItem = target->GetDropHighlightItem();
    if (!targetItem) targetItem = m_hDropItem;
    m_hDropItem = nullptr;
    const int effect = m_nLastEffect;
    const bool sibling = (effect & DROPEFFECT_SIBLING) != 0, before = (effect & DROPEFFECT_BEFORE) != 0;
    DropPlan plan = PlanDrop(effect, RoleOf(m_pSourceTree), sourceItem != nullptr);
    int done = DROPEFFECT_NONE;
    if (m_pDoc && targetItem) {
        SetCheckpoint(2962);
        if (plan.copySubtree) {
            CopySubtree(m_pDoc->EditCatalogue(), m_pSourceTree->GetAdapter(), sourceItem, target, targetItem, sibling,
                        before);
            m_pDoc->SyncTreeSelection();
            m_pDoc->SetModifiedFlag(TRUE);
            done = DROPEFFECT_COPY;
        }
        if (plan.insertRecords) {
            std::vector<unsigned char> block;
            if (data.GetBlock(CF_ARTICLE_RECORDS, block) && m_pDoc->InsertDroppedRecords(targetItem, block) > 0)
                done = DROPEFFECT_COPY;
        }
        SetCheckpoint(2963);
        if (plan.moveSubtree) {
            MoveSubtree(m_pDoc->EditCatalogue(), m_pSourceTree->GetAdapter(), sourceItem, target, targetItem, sibling,
                        before);
            m_pSourceTree->GetAdapter()->DeleteItem(sourceItem);
            m_pDoc->SyncTreeSelection();
            m_pDoc->SetModifiedFlag(TRUE);
            done = DROPEFFECT_MOVE;
        }
    }
    SetCheckpoint(2964);
    if (targetItem) target->Expand(targetItem);
    target->SetDropHighlightItem(nullptr);
    tree->StopHoverTimer();
    m_serializer.FreeTransferData(&data);
    m_nLastEffect = DROPEFFECT_NONE;
    return done;
}
