#include "views/CViewBaum.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "base/CTool.h"
#include "dialogs/CDlgSuche.h"
#include "document/CQuirvelDoc.h"
#include "document/HelpMap.h"
#include "document/MenuTables.h"
#include "document/ViewRules.h"
#include "platform/Checkpoint.h"
#include "platform/wx/AppIcons.h"
#include "views/ViewContext.h"

CViewBaum::CViewBaum(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame) : CMyFormView(parent, doc, frame, IDD, 0) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    Bind(wxEVT_SIZE, &CViewBaum::OnSize, this);
    Bind(wxEVT_CONTEXT_MENU, &CViewBaum::OnContextMenu, this);
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [this](wxTreeEvent& e) { OnTreeCheckClick(e.GetItem()); });
    Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) {
        OnTreeSelChanged(e.GetItem());
        e.Skip();
    });
}

CViewBaum::~CViewBaum() {
    if (CQuirvelDoc* doc = GetDoc()) doc->ReleaseCatalogTree(GetAdapter());
    m_searchDialog.reset();
}

// ---- tree ---------------------------------------------------------------------------------------

void CViewBaum::CreateTree() {
    m_pTree = new CDragDropTreeCtrl(this, IDC_TREE, wxPoint(0, 0), wxSize(150, 300),
                                    wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    m_pTree->SetDocument(GetDoc());
    m_pTree->m_fnTabOut = [this] {
        ViewContext* frame = GetFrame();
        if (CMyFormView* view = frame ? frame->GetRightView(frame->GetCurrentViewId()) : nullptr)
            if (view->IsShown()) view->SetFocus();  // its first control: the grid, the group's first field
    };
    int size = CTool::GetDpiScale() > 1.0 ? 24 : 16;
    m_pImages = appicons::CreateTreeImages(size);
    m_pStateImages = appicons::CreateCheckStateImages(this, size);
    m_pTree->AssignImageList(m_pImages);
    m_pTree->AssignStateImageList(m_pStateImages);
    GetSizer()->Add(m_pTree, 1, wxEXPAND);
    Layout();
    // The tree opens the context menu for a click on an item only; below the
    // last item, where a short catalogue leaves most of the pane, it opens too.
    m_pTree->Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) {
        int flags = 0;
        if (m_pTree->HitTest(e.GetPosition(), flags).IsOk()) {
            e.Skip();
            return;
        }
        wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, m_pTree->GetId(), m_pTree->ClientToScreen(e.GetPosition()));
        menu.SetEventObject(m_pTree);
        m_pTree->GetEventHandler()->ProcessEvent(menu);
    });
}

void CViewBaum::OnInitialUpdate() {
    SetCheckpoint(3100);
    CQuirvelDoc* doc = GetDoc();
    if (!doc) return;
    if (m_bFirstInit) {
        SetCheckpoint(3101);
        CreateTree();
        doc->SetCatalogTree(GetAdapter());
        if (doc->Catalogue().NodeCount() == 0) doc->RebuildCatalogTree();
        if (!m_searchDialog) {
            m_searchDialog = std::make_unique<CDlgSuche>(GetFrame());
            // the dialog's buttons run the search on this view, after their own handler
            m_searchDialog->m_fnPost = [this](int message) {
                if (message == WM_START_SEARCH) CallAfter([this] { OnSearchRun(); });
                else if (message == WM_SEARCH_CLOSE) CallAfter([this] { OnSearchClose(); });
            };
        }
        m_bFirstInit = 0;
    }
    SetCheckpoint(3102);
    doc->FillCatalogTree();
    // After a load, a new document or a deletion the node the right pane
    // showed may be gone: the pane shows the view of the node that is current
    // now, the catalogue header when there is none. (The table toggle keeps
    // the pane as the user left it.)
    ViewContext* frame = GetFrame();
    if (frame && !doc->IsTableView()) {
        CSet* current = doc->Catalogue().Current();
        if (int view = viewrules::ViewIdForNodeType(current ? current->m_nType : NODE_ROOT))
            frame->SwitchRightView(view);
    }
    if (frame) {
        frame->FitTreePaneToTexts();
        // the first time: the main window starts its timers
        frame->OnTreeReady();
    }
}

void CViewBaum::SelectNodeItem(HTREEITEM item) {
    if (!m_pTree || !item) return;
    // the item shown is the one marked, as after a click on it
    m_pTree->GetSelectionRules().MoveCaretTo(*m_pTree->GetAdapter(), item);
    m_pTree->EnsureVisible(WxTreeCtrlAdapter::ToId(item));
}

void CViewBaum::OnTreeCheckClick(const wxTreeItemId& item) {
    SetCheckpoint(3106);
    CQuirvelDoc* doc = GetDoc();
    if (!doc || !m_pTree) return;
    CSet* node = WxTreeCtrlAdapter::NodeOf(m_pTree, item);
    if (viewrules::ApplyCheckClick(doc->EditCatalogue(), node, m_bMixedToggle, GetAdapter())) doc->SyncTreeSelection();
}

void CViewBaum::OnTreeSelChanged(const wxTreeItemId& item) {
    SetCheckpoint(3107);
    CQuirvelDoc* doc = GetDoc();
    if (!doc || !m_pTree) return;
    if (item.IsOk()) {
        SetCheckpoint(3108);
        CSet* node = WxTreeCtrlAdapter::NodeOf(m_pTree, item);
        SetCheckpoint(3109);
        doc->EditCatalogue().SetCurrent(node);
        if (node && doc->Catalogue().NodeCount() > 0) {
            SetCheckpoint(3110);
            if (ViewContext* frame = GetFrame()) {
                SetCheckpoint(3111);
                if (int view = viewrules::ViewIdForNodeType(node->m_nType)) frame->SwitchRightView(view);
                doc->LeaveTableView();
            }
        }
    }
    SetCheckpoint(3114);
    doc->UpdateAllViews(nullptr);
}

void CViewBaum::OnContextMenu(wxContextMenuEvent& event) {
    SetCheckpoint(3104);
    ViewContext* frame = GetFrame();
    if (!frame) return;
    wxPoint pos = event.GetPosition();
    if (pos == wxDefaultPosition) pos = ClientToScreen(wxPoint(0, 0));
    // the commands go the frame's way, with this view as the active one
    frame->PopupContextMenu(this, menus::TreeContextMenu().front(), pos);
}

bool CViewBaum::OnCommandHelp(unsigned data) {
    if (ViewContext* frame = GetFrame()) frame->ShowHelp(data ? data : help::kTreeViewData, help::HELP_CONTEXT);
    return true;
}

void CViewBaum::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (ViewContext* frame = GetFrame()) frame->OnTreePaneSized();
}
