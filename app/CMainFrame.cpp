#include "app/CMainFrame.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "app/StartupWork.h"
#include "app/UpdateCheck.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "dialogs/CDlgAbout.h"
#include "dialogs/CDlgWelcome.h"
#include "document/Autosave.h"
#include "document/CDocManagerEx.h"
#include "document/CommandTable.h"
#include "document/HelpMap.h"
#include "document/StartupTimers.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/wx/AppIcons.h"
#include "platform/wx/WxFileDropTarget.h"
#include "platform/wx/WxFramePlacement.h"
#include "platform/wx/WxText.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/CViewGruppe.h"
#include "views/CViewKatalog.h"
#include "views/WxProgressBackend.h"

namespace {

const char* const kRecentFile = settings::kRecentFile;
constexpr int kRecentCount = ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1;

// The frame's outer size at a first start (less on a smaller screen), and the
// least one a user can work in: the menus, the bars and both panes in view.
constexpr int kDefaultFrameWidth = 1000, kDefaultFrameHeight = 700;
constexpr int kLeastFrameWidth = 400, kLeastFrameHeight = 300;
// How long the layout step looks out for a window manager that has not yet
// let the frame on the screen (rounds of 50 ms).
constexpr int kLayoutWaitRounds = 600;

// The help window, in the middle of the screen that holds the main window
// (left to the window manager it was seen half below the screen's edge). It is
// placed before it is shown and shown at once: wxGTK would hold the first
// window of a kind back until it knows the window manager's frame, and a
// window moved meanwhile came up as a dot of two pixels at the top left.
class HelpController : public wxHtmlHelpController {
public:
    explicit HelpController(wxWindow* mainWindow) : wxHtmlHelpController(wxHF_DEFAULT_STYLE, mainWindow) {}

protected:
    class Frame : public wxHtmlHelpFrame {
    public:
        explicit Frame(wxHtmlHelpData* data) : wxHtmlHelpFrame(data) {}
        void ShowWhenAsked() { m_deferShow = false; }
    };

    // The pages of the frame's notebook get their size from the toolkit only
    // once the frame is allocated on the screen; shown before that, they stood
    // 20 pixels square, and the contents tree on the first page gave its
    // scroll bars less than no room (a critical warning of the toolkit each
    // time the window opened). Sized to the notebook now, the toolkit's own
    // allocation later only refines them.
    static void LayOutPages(wxWindow* window) {
        window->Layout();
        if (auto* book = dynamic_cast<wxNotebook*>(window)) {
            for (size_t i = 0; i < book->GetPageCount(); ++i) {
                book->GetPage(i)->SetSize(book->GetClientSize());
                book->GetPage(i)->Layout();
            }
            return;
        }
        for (wxWindow* child : window->GetChildren()) LayOutPages(child);
    }

    // as wx makes its help frame, placed and not to be held back
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
        auto* frame = new Frame(data);
        frame->SetController(this);
        frame->SetTitleFormat(m_titleFormat);
        frame->Create(m_parentWindow, wxID_ANY, wxEmptyString, m_FrameStyle, m_Config, m_ConfigRoot);
        frame->SetShouldPreventAppExit(m_shouldPreventAppExit);
        frame->ShowWhenAsked();
        CentreOnScreenOf(frame, m_parentWindow);
        LayOutPages(frame);
        m_helpFrame = frame;
        return frame;
    }
};

wxRect NormalRectOf(const WindowPlacement& wp) {
    return wxRect(wp.normLeft, wp.normTop, wp.normRight - wp.normLeft, wp.normBottom - wp.normTop);
}

int MenuImageSize() { return CTool::GetDpiScale() > 1.0 ? 24 : 16; }
int ToolImageSize() { return CTool::GetDpiScale() > 1.0 ? 32 : 24; }

// Accelerators that stand in a menu text are the menu's own; the table
// adds the others.
bool IsMenuAccelerator(const std::vector<menus::MenuItemDef>& items, const menus::AccelDef& a) {
    for (const auto& m : items) {
        if (!m.sub.empty()) {
            if (IsMenuAccelerator(m.sub, a)) return true;
            continue;
        }
        int mods = 0, key = 0;
        if (m.text && m.id == a.id && menus::ParseMenuAccelerator(m.text, mods, key) && mods == a.modifiers &&
            key == a.key)
            return true;
    }
    return false;
}

wxString CaptionToWx(const CString& caption) { return PathToWx(caption); }

// The accelerator table entry of one key of the menu tables.
wxAcceleratorEntry ToWxAccel(const menus::AccelDef& a) {
    int flags = wxACCEL_NORMAL;
    if (a.modifiers & commands::MOD_CTRL) flags |= wxACCEL_CTRL;
    if (a.modifiers & commands::MOD_ALT) flags |= wxACCEL_ALT;
    if (a.modifiers & commands::MOD_SHIFT) flags |= wxACCEL_SHIFT;
    int key = a.key;
    switch (a.key) {
    case commands::KEY_F1: key = WXK_F1; break;
    case commands::KEY_F2: key = WXK_F2; break;
    case commands::KEY_F3: key = WXK_F3; break;
    case commands::KEY_F4: key = WXK_F4; break;
    case commands::KEY_PAGE_DOWN: key = WXK_PAGEDOWN; break;
    case commands::KEY_PAGE_UP: key = WXK_PAGEUP; break;
    case commands::KEY_INSERT: key = WXK_INSERT; break;
    case commands::KEY_DELETE: key = WXK_DELETE; break;
    case commands::KEY_BACK: key = WXK_BACK; break;
    default: break;
    }
    return wxAcceleratorEntry(flags, key, menus::ToToolkitId(a.id));
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

CMainFrame::CMainFrame(CQuirvelDoc* doc, CDocManagerEx* docManager)
    : wxFrame(nullptr, wxID_ANY, ToWx(doc->GetTitleText()), wxDefaultPosition,
              wxSize(kDefaultFrameWidth, kDefaultFrameHeight)),
      m_pDoc(doc),
      m_pDocManager(docManager),
      m_fileHistory(kRecentCount, ID_FILE_MRU_FILE1) {
    SetCheckpoint(1105);
    m_pDoc->SetCaptionCallback([this](const CString& caption) { SetTitle(CaptionToWx(caption)); });

    m_pDocManager->m_fnAddRecent = [this](const CString& path) { AddRecentFile(path); };
    m_pDocManager->m_fnRecentPath = [this](int index) { return GetRecentFile(index); };
    m_pDocManager->m_fnRemoveRecent = [this](int index) { RemoveRecentFile(index); };

    Bind(wxEVT_MENU, &CMainFrame::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUI, this);
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnClose, this);
    Bind(wxEVT_IDLE, &CMainFrame::OnIdle, this);
    Bind(wxEVT_CHILD_FOCUS, &CMainFrame::OnChildFocus, this);
    Bind(wxEVT_HELP, &CMainFrame::OnHelpEvent, this);
    Bind(wxEVT_CHAR_HOOK, &CMainFrame::OnCharHook, this);
    m_focusAfterDialogs.Register();
    Bind(wxEVT_MENU_HIGHLIGHT, [this](wxMenuEvent& e) {
        m_nTrackingId = e.GetMenuId() > 0 ? e.GetMenuId() : 0;
        e.Skip();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
        m_nTrackingId = 0;
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        RememberNormalRect();
        e.Skip();
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        RememberNormalRect();
        e.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
        if (m_bRealTimers) OnTimerStartup(e.GetId());
    });
}

CMainFrame::~CMainFrame() {
    for (auto& t : m_timers)
        if (t) t->Stop();
    if (m_ini && m_ini->IsOpen() && m_wndSplitter) {
        int width = m_wndSplitter->IsSplit() ? m_wndSplitter->GetSashPosition() : 200;
        settings::SetInt(*m_ini, settings::Id::SplitterPos, width);
        m_ini->WriteFile();
    }
    if (m_pDoc) m_pDoc->SetCaptionCallback(nullptr);
    if (m_pDocManager) {
        m_pDocManager->m_fnAddRecent = nullptr;
        m_pDocManager->m_fnRecentPath = nullptr;
        m_pDocManager->m_fnRemoveRecent = nullptr;
    }
}

wxString CMainFrame::MenuLabel(const char* text) { return ToWx(menus::ToolkitMenuText(text)); }

wxMenu* CMainFrame::BuildMenu(const std::vector<menus::MenuItemDef>& items, wxMenu** recentMenu) {
    auto* menu = new wxMenu;
    for (const menus::MenuItemDef& def : items) {
        if (!def.sub.empty() || (def.id == 0 && def.text)) {
            menu->AppendSubMenu(BuildMenu(def.sub, recentMenu), MenuLabel(def.text));
            continue;
        }
        if (def.id == 0) {
            menu->AppendSeparator();
            continue;
        }
        if (def.id == menus::kRecentFilesPlaceholder) {
            // the frame puts its recent files here
            menu->Append(menus::ToToolkitId(ID_FILE_MRU_FILE1), MenuLabel(def.text));
            if (recentMenu) *recentMenu = menu;
            continue;
        }
        wxString help;
        if (def.prompt) help = ToWx(CString(def.prompt).SpanExcluding("\n"));
        auto* item = new wxMenuItem(menu, menus::ToToolkitId(def.id), MenuLabel(def.text), help,
                                    def.check ? wxITEM_CHECK : wxITEM_NORMAL);
        if (!def.check) {
            for (const menus::ToolDef& t : menus::MainToolBar())
                if (t.id == def.id) item->SetBitmap(appicons::ToolBitmap(t.icon, MenuImageSize()));
        }
        menu->Append(item);
    }
    return menu;
}

bool CMainFrame::OnCreate() {
    SetCheckpoint(1100);
    SetIcons(appicons::ProgramIcons());
    SetDropTarget(new WxFileDropTarget(this, [this](const std::vector<CString>& paths) { OpenDroppedFiles(paths); }));

    // The menu bar and the toolbar are made once the frame stands on the
    // screen with its size: made before, GTK lays them out at a width of a
    // few pixels when the window manager first shows the frame, and
    // complains on the terminal.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown() && !m_pToolBar) CallAfter([this] { AddBarsOnScreen(); });
        e.Skip();
    });

    const auto& panes = menus::StatusPanes();
    wxStatusBar* bar = CreateStatusBar(int(panes.size()));
    if (!bar) return false;
    std::vector<int> widths;
    for (const menus::PaneDef& p : panes) {
        if (!p.text) {
            widths.push_back(-1);
            continue;
        }
        widths.push_back(bar->GetTextExtent(ToWx(p.text)).GetWidth() + 16);
    }
    SetStatusWidths(int(widths.size()), widths.data());
    m_paneWidths = widths;
    m_paneTexts.assign(panes.size(), wxString());
    SetStatusBarPane(0);
    SetCheckpoint(1101);

    std::vector<wxAcceleratorEntry> accels;
    for (const menus::AccelDef& a : menus::Accelerators())
        if (!IsMenuAccelerator(menus::MainMenu(), a)) accels.push_back(ToWxAccel(a));
    SetAcceleratorTable(wxAcceleratorTable(int(accels.size()), accels.data()));

    LoadRecentFiles();
    RefreshRecentMenu();
    return true;
}

void CMainFrame::AddBarsOnScreen() {
    if (IsBeingDeleted()) return;
    // the menu may be there already: trimmed by the start-up
    if (!GetMenuBar()) {
        InstallMenu(true);
        RefreshRecentMenu();
        UpdateMenuStates();
    }
    if (!m_pToolBar) CreateMainToolBar();
}

void CMainFrame::CreateMainToolBar() {
    if (m_pToolBar) return;
    const int s = ToolImageSize();
    m_pToolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    if (!m_pToolBar) return;
    m_pToolBar->SetToolBitmapSize(wxSize(s, s));
    for (const menus::ToolDef& t : menus::MainToolBar()) {
        if (t.id == 0) {
            m_pToolBar->AddSeparator();
            continue;
        }
        wxString tip = ToWx(menus::ToolTipText(t.id));
        m_pToolBar->AddTool(menus::ToToolkitId(t.id), tip, appicons::ToolBitmap(t.icon, s), tip);
    }
    m_pToolBar->Realize();
}

void CMainFrame::InstallMenu(bool keepService) {
    m_bKeepService = keepService;
    std::vector<menus::MenuItemDef> items = menus::TrimmedMainMenu(keepService);
    auto* bar = new wxMenuBar;
    m_pRecentMenu = nullptr;
    for (const menus::MenuItemDef& popup : items)
        bar->Append(BuildMenu(popup.sub, &m_pRecentMenu), MenuLabel(popup.text));
    wxMenuBar* old = GetMenuBar();
    SetMenuBar(bar);
    delete old;
}

void CMainFrame::TrimMenu(bool keepService) {
    InstallMenu(keepService);
    RefreshRecentMenu();
    m_bMenuTrimmed = true;
    UpdateMenuStates();
}

void CMainFrame::UpdateMenuStates() {
    // The texts that commands set (the autosave entry with its interval) stand
    // in the menus before they open: GTK sizes a menu when it opens, and a text
    // changed then would be cut.
    if (wxMenuBar* bar = GetMenuBar()) bar->UpdateMenus();
}

bool CMainFrame::OnCreateClient() {
    SetCheckpoint(1102);
    m_ini = CIniEx::SharedUserFile(docrules::kMainSettingsFile);
    int splitterPos = 200;
    int value = 0;
    if (m_ini->IsOpen() && settings::GetInt(*m_ini, settings::Id::SplitterPos, value)) {
        splitterPos = value;
        m_bTreePaneChosen = true;
    }

    m_wndSplitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    m_wndSplitter->SetMinimumPaneSize(20);
    // a width the user dragged is kept as it is (the splitter tells a drag
    // by its changing events; it tells a width it gave up itself as changed too)
    m_wndSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& e) {
        m_bSashDragged = true;
        m_nSqueezedSash = 0;
        e.Skip();
    });
    m_wndSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& e) {
        if (m_bSashDragged) m_bTreePaneChosen = true;
        else m_nClampedSash = e.GetSashPosition();
        m_bSashDragged = false;
        e.Skip();
    });
    // A frame squeezed for a moment below the tree pane's width (the toolkit
    // lays a frame out at its least size while a window manager takes it on)
    // made the splitter give the width up for good, and the narrower width
    // was stored at the end: the pane gets its width back once there is room.
    m_wndSplitter->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        if (!m_wndSplitter->IsSplit()) return;
        const int width = m_wndSplitter->GetClientSize().x, sash = m_wndSplitter->GetSashPosition();
        // the splitter moves a sash this near its right edge to make room
        if (!m_nSqueezedSash && sash >= width - 5) m_nSqueezedSash = sash;
        else if (m_nSqueezedSash && width > m_nSqueezedSash + 40) {
            const int back = m_nSqueezedSash;
            m_nSqueezedSash = 0;
            // unless the width was set anew meanwhile
            CallAfter([this, back] {
                if (m_wndSplitter && m_wndSplitter->IsSplit() && m_wndSplitter->GetClientSize().x > back + 40 &&
                    m_wndSplitter->GetSashPosition() == m_nClampedSash)
                    m_wndSplitter->SetSashPosition(back);
            });
        }
    });
    m_pTreeView = new CViewBaum(m_wndSplitter, m_pDoc, this);
    SetCheckpoint(1103);
    for (int id : {VIEW_CATALOG, VIEW_GROUP, VIEW_ARTICLE}) {
        CMyFormView* view = CreateDetailView(id, m_wndSplitter);
        if (id != VIEW_CATALOG) view->Hide();
        m_detailViews[id] = view;
    }
    m_wndSplitter->SplitVertically(m_pTreeView, m_detailViews[VIEW_CATALOG], splitterPos);
    m_nCurrentView = VIEW_CATALOG;
    m_pActiveView = m_pTreeView;
    return true;
}

void CMainFrame::FitTreePaneToTexts() {
    wxTreeCtrl* tree = m_pTreeView ? m_pTreeView->GetTreeCtrl() : nullptr;
    if (m_bTreePaneChosen || !m_wndSplitter || !m_wndSplitter->IsSplit() || !tree) return;
    // the right edge of the texts the tree shows (the first thousand are
    // enough: a deeper look would walk the whole catalogue)
    tree->InvalidateBestSize();
    tree->GetBestSize();  // lays the items out
    int right = 0, seen = 0;
    std::vector<wxTreeItemId> open{tree->GetRootItem()};
    while (!open.empty() && seen < 1000) {
        wxTreeItemId parent = open.back();
        open.pop_back();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk() && seen < 1000;
             item = tree->GetNextChild(parent, cookie), ++seen) {
            wxRect rect;
            if (tree->GetBoundingRect(item, rect, true)) {
                int x = 0, y = 0;
                tree->CalcUnscrolledPosition(rect.GetRight(), 0, &x, &y);
                right = std::max(right, x);
            }
            if (tree->IsExpanded(item)) open.push_back(item);
        }
    }
    // with room for the scroll bar; at most two fifths of the window, so that
    // the detail view keeps its room
    int want = right + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree) + 12;
    want = std::min(want, GetClientSize().GetWidth() * 2 / 5);
    if (want > m_wndSplitter->GetSashPosition()) m_wndSplitter->SetSashPosition(want);
}

CMyFormView* CMainFrame::CreateDetailView(int viewId, wxWindow* parent) {
    switch (viewId) {
    case VIEW_CATALOG: return new CViewKatalog(parent, m_pDoc, this);
    case VIEW_GROUP: return new CViewGruppe(parent, m_pDoc, this);
    case VIEW_ARTICLE: return new CViewArtikel(parent, m_pDoc, this);
    default: return nullptr;
    }
}

// ---- views ----------------------------------------------------------------------------------------

CMyFormView* CMainFrame::GetRightView(int viewId) const {
    auto it = m_detailViews.find(viewId);
    return it == m_detailViews.end() ? nullptr : it->second;
}

void CMainFrame::SwitchRightView(int viewId) {
    SetCheckpoint(1106);
    CMyFormView* next = GetRightView(viewId);
    if (viewId == m_nCurrentView || !next || !m_wndSplitter) return;
    CMyFormView* old = GetRightView(m_nCurrentView);
    if (m_pActiveView == old) m_pActiveView = next;
    SetCheckpoint(1107);
    if (old && m_wndSplitter->GetWindow2() == old) m_wndSplitter->ReplaceWindow(old, next);
    next->Show();
    if (old) old->Hide();
    m_nCurrentView = viewId;
}

CMyFormView* CMainFrame::ViewOfWindow(wxWindow* window) const {
    for (wxWindow* w = window; w && w != this; w = w->GetParent())
        if (auto* view = dynamic_cast<CMyFormView*>(w)) return view;
    return nullptr;
}

void CMainFrame::PopupContextMenu(CMyFormView* view, const menus::MenuItemDef& popup, const wxPoint& screenPos) {
    wxMenu menu;
    menu.AppendSubMenu(BuildMenu(popup.sub, nullptr), MenuLabel(popup.text));
    SetActiveView(view);
    PopupMenu(&menu, ScreenToClient(screenPos));
}

void CMainFrame::OnChildFocus(wxChildFocusEvent& event) {
    if (CMyFormView* view = ViewOfWindow(event.GetWindow())) m_pActiveView = view;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && wxGetTopLevelParent(focus) == this) m_lastFocus = focus;
    event.Skip();
}

void CMainFrame::GiveFocusBack() {
    if (IsBeingDeleted() || !IsShown() || !IsEnabled()) return;
    // a control that has the focus keeps it, here or in another window
    wxWindow* now = wxWindow::FindFocus();
    if (now && !now->IsBeingDeleted() && now->IsShownOnScreen()) return;
    wxWindow* target = m_lastFocus.get();
    // a cell editor that has closed meanwhile: its grid
    if (target && !target->IsShownOnScreen())
        for (wxWindow* w = target->GetParent(); w && w != this; w = w->GetParent())
            if (auto* grid = dynamic_cast<wxGrid*>(w)) {
                target = grid->GetGridWindow();
                break;
            }
    if (!target || target->IsBeingDeleted() || !target->IsShownOnScreen() || !target->IsEnabled()) target = m_pActiveView;
    if (target && target->IsShownOnScreen()) target->SetFocus();
}

// ---- commands -------------------------------------------------------------------------------------

BOOL CMainFrame::ExecuteCommand(int id) { return commands::Run(*this, id); }

wxAcceleratorTable CMainFrame::GetCommandKeys() const {
    std::vector<wxAcceleratorEntry> accels;
    for (const menus::AccelDef& a : menus::Accelerators()) accels.push_back(ToWxAccel(a));
    return wxAcceleratorTable(int(accels.size()), accels.data());
}

bool CMainFrame::IsProgressShown() const { return pelmora::wx::ProgressWindowShown(); }

CCmdUI CMainFrame::QueryCommand(int id) { return commands::StateOf(*this, id); }

bool CMainFrame::Answers(commands::By who) const {
    switch (who) {
    case commands::By::View: return m_pActiveView != nullptr;
    case commands::By::Tree: return m_pActiveView && m_pActiveView == m_pTreeView;
    case commands::By::Document: return m_pDoc != nullptr;
    case commands::By::Files: return m_pDocManager != nullptr;
    case commands::By::Window: return true;
    case commands::By::Unstated: break;
    }
    return false;
}

void CMainFrame::DoViewAction(commands::ViewAction action) { m_pActiveView->DoAction(action); }

void CMainFrame::DoWindowAction(commands::WindowAction action) {
    using A = commands::WindowAction;
    switch (action) {
    case A::HelpContents: ShowHelp(0, help::HELP_FINDER); break;
    case A::StepByStepGuide: ShowHelp(help::kStepByStepData, help::HELP_FINDER); break;
    case A::CommandHelp: OnCommandHelp(); break;
    case A::ContextHelp: m_helpMode.Start(); break;
    case A::About: OnAppAbout(); break;
    // the update check with its notices; the offer finds its owner itself (the main window)
    case A::UpdateCheck: OnCheckForUpdates(m_pDoc->SettingsFile(), FALSE, nullptr); break;
    case A::Close: Close(); break;
    case A::ToolBar:
    case A::StatusBar:
        if (wxWindow* bar = action == A::ToolBar ? static_cast<wxWindow*>(m_pToolBar) : GetStatusBar()) {
            bar->Show(!bar->IsShown());
            SendSizeEvent();
        }
        break;
    case A::RecentFiles: break;  // the document manager opens them
    }
}

void CMainFrame::WindowActionState(commands::WindowAction action, CCmdUI& ui) {
    using A = commands::WindowAction;
    switch (action) {
    case A::ToolBar: ui.SetCheck(m_pToolBar && m_pToolBar->IsShown() ? 1 : 0); break;
    case A::StatusBar: ui.SetCheck(GetStatusBar() && GetStatusBar()->IsShown() ? 1 : 0); break;
    case A::RecentFiles: ui.Enable(GetRecentFileCount() > 0); break;
    default: break;
    }
}

void CMainFrame::OnMenu(wxCommandEvent& event) {
    const int id = menus::FromToolkitId(event.GetId());
    if (m_helpMode.IsOn()) {
        // in help mode a command shows its page instead of running
        m_helpMode.End();
        ShowHelp(help::kCommandBase + unsigned(id), help::HELP_CONTEXT);
        return;
    }
    if (!ExecuteCommand(id)) {
        event.Skip();
        return;
    }
    // the command may have changed a menu text
    if (!IsBeingDeleted()) UpdateMenuStates();
}

void CMainFrame::OnUpdateUI(wxUpdateUIEvent& event) {
    // only menu items and toolbar buttons are commands; other windows ask too
    wxObject* source = event.GetEventObject();
    const int wxId = event.GetId();
    const int id = menus::FromToolkitId(wxId);
    auto* menu = dynamic_cast<wxMenu*>(source);
    bool tool = dynamic_cast<wxToolBar*>(source) && menus::ToolImageIndex(id) >= 0;
    if (!menu && !tool) {
        event.Skip();
        return;
    }
    wxMenuItem* menuItem = menu ? menu->FindItem(wxId) : nullptr;
    // An item that opens a submenu is no command: its id is one the toolkit
    // made up, and the commands inside decide their own states.
    if (menu && (!menuItem || menuItem->IsSubMenu())) {
        event.Skip();
        return;
    }
    CCmdUI ui = QueryCommand(id);
    event.Enable(ui.m_bEnabled);
    if (menu) {
        if (ui.m_nCheck >= 0 && menuItem->IsCheckable()) event.Check(ui.m_nCheck == 1);
        if (ui.m_bTextSet) event.SetText(ToWx(menus::ToolkitMenuText(ui.m_strText)));
    }
}

void CMainFrame::UpdateStatusPanes() {
    wxStatusBar* bar = GetStatusBar();
    if (!bar) return;
    // Not while the window has not been given its size yet (an unattended run
    // can end before that): GTK reports the panes' negative rectangles. The
    // next idle event after the sizing sets the texts.
    if (bar->GetClientSize().GetHeight() < bar->GetCharHeight()) return;
    const auto& panes = menus::StatusPanes();
    for (size_t i = 1; i < panes.size() && i < m_paneTexts.size(); ++i) {
        wxString text;
        switch (panes[i].id) {
        case ID_INDICATOR_CAPS:
        case ID_INDICATOR_NUM:
        case ID_INDICATOR_SCRL: {
            wxKeyCode key = panes[i].id == ID_INDICATOR_CAPS  ? WXK_CAPITAL
                            : panes[i].id == ID_INDICATOR_NUM ? WXK_NUMLOCK
                                                              : WXK_SCROLL;
            // the lock states are known only on an X11 display
            bool on = wxGetDisplayInfo().type == wxDisplayX11 && wxGetKeyState(key);
            if (on) text = panes[i].text;
            break;
        }
        default: {
            CCmdUI ui = QueryCommand(panes[i].id);
            if (ui.m_bTextSet) text = ToWx(ui.m_strText);
            break;
        }
        }
        if (text != m_paneTexts[i]) {
            m_paneTexts[i] = text;
            // a pane grows with its text ("20000 von 20000 selektiert"), never shrinks
            int need = bar->GetTextExtent(text).GetWidth() + 16;
            if (i < m_paneWidths.size() && m_paneWidths[i] > 0 && need > m_paneWidths[i]) {
                m_paneWidths[i] = need;
                SetStatusWidths(int(m_paneWidths.size()), m_paneWidths.data());
            }
            bar->SetStatusText(text, int(i));
        }
    }
}

void CMainFrame::OnIdle(wxIdleEvent& event) {
    UpdateStatusPanes();
    event.Skip();
}

void CMainFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto() && !m_pDoc->SaveModified()) {
        event.Veto();
        return;
    }
    if (m_pTreeView) StorePlacement();
    Destroy();
}

void CMainFrame::OnAppAbout() {
    SetCheckpoint(2014);
    CDlgAbout dlg(this);
    dlg.m_strText = m_pDoc->GetTitleText();
    dlg.DoModal();
}

// ---- help -----------------------------------------------------------------------------------------

void CMainFrame::OnCommandHelp() {
    if (unsigned data = help::TrackedCommandHelpData(m_nTrackingId)) {
        ShowHelp(data, help::HELP_CONTEXT);
        return;
    }
    if (m_pActiveView) {
        // a view without a topic of its own leaves the contents
        if (!m_pActiveView->OnCommandHelp(0)) ExecuteCommand(ID_DEFAULT_HELP);
        return;
    }
    ShowHelp(help::kMainFrameData, help::HELP_CONTEXT);
}

void CMainFrame::OnCharHook(wxKeyEvent& event) {
    // A function key of the command table runs its command before the control
    // with the focus sees the key: a grid takes F2 to open its cell editor,
    // and the key is to do what the menu says for it wherever the focus is.
    const int code = event.GetKeyCode();
    if (code < WXK_F1 || code > WXK_F4) {
        event.Skip();
        return;
    }
    const int mods = event.GetModifiers();
    for (const menus::AccelDef& a : menus::Accelerators()) {
        const wxAcceleratorEntry entry = ToWxAccel(a);
        if (entry.GetKeyCode() != code || entry.GetFlags() != mods) continue;
        // a disabled command takes the key as its greyed menu entry would
        if (QueryCommand(a.id).m_bEnabled) {
            wxCommandEvent command(wxEVT_MENU, menus::ToToolkitId(a.id));
            command.SetEventObject(this);
            ProcessWindowEvent(command);
        }
        return;
    }
    event.Skip();
}

void CMainFrame::OnHelpEvent(wxHelpEvent& event) { ShowHelpOfWindow(dynamic_cast<wxWindow*>(event.GetEventObject())); }

void CMainFrame::ShowHelpOfWindow(wxWindow* window) {
    if (CMyFormView* view = ViewOfWindow(window)) {
        view->OnHelpHitTest();
        return;
    }
    ShowHelp(help::kMainFrameData, help::HELP_CONTEXT);
}

void CMainFrame::ShowHelp(unsigned data, unsigned command) {
    CString topic = help::TopicFor(data, command);
    if (m_fnHelpShown) {
        m_fnHelpShown(topic);
        return;
    }
    if (!m_pHelp) m_pHelp = std::make_unique<HelpController>(this);
    if (!m_bHelpBookLoaded) {
        CString book = paths::Join(paths::Join(paths::DataFolder(), "help"), help::kBookFile);
        m_bHelpBookLoaded = m_pHelp->AddBook(wxFileName(PathToWx(book)), false);
        if (!m_bHelpBookLoaded) return;
    }
    const bool open = m_pHelp->GetFrame() && m_pHelp->GetFrame()->IsShown();
    if (topic.IsEmpty()) m_pHelp->DisplayContents();
    else m_pHelp->Display(ToWx(topic));
    // a new help window opens in the middle of the screen (HelpController);
    // one already open is only kept wholly on the screen of the main window
    if (wxFrame* help = m_pHelp->GetFrame(); help && open) KeepOnScreenOf(help, this);
}

// ---- files ----------------------------------------------------------------------------------------

void CMainFrame::OpenDroppedFiles(const std::vector<CString>& paths) {
    for (const CString& path : paths) m_pDocManager->OpenDocumentFile(path);
    Raise();
}

void CMainFrame::LoadRecentFiles() {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(kRecentFile);
    if (!ini->IsOpen()) return;
    // stored newest first; the history takes the oldest first
    for (int i = kRecentCount; i >= 1; --i) {
        CString path;
        if (settings::GetText(*ini, settings::Id::RecentFile, path, i)) m_fileHistory.AddFileToHistory(PathToWx(path));
    }
}

void CMainFrame::SaveRecentFiles() {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(kRecentFile);
    if (!ini->IsOpen()) return;
    for (int i = 0; i < kRecentCount; ++i) {
        CString path = i < int(m_fileHistory.GetCount()) ? PathFromWx(m_fileHistory.GetHistoryFile(i)) : CString();
        settings::SetText(*ini, settings::Id::RecentFile, path, i + 1);
    }
    ini->WriteFile();
}

void CMainFrame::AddRecentFile(const CString& path) {
    m_fileHistory.AddFileToHistory(PathToWx(path));
    SaveRecentFiles();
    RefreshRecentMenu();
}

CString CMainFrame::GetRecentFile(int index) const {
    if (index < 0 || index >= int(m_fileHistory.GetCount())) return CString();
    return PathFromWx(m_fileHistory.GetHistoryFile(size_t(index)));
}

void CMainFrame::RemoveRecentFile(int index) {
    if (index < 0 || index >= int(m_fileHistory.GetCount())) return;
    m_fileHistory.RemoveFileFromHistory(size_t(index));
    SaveRecentFiles();
    RefreshRecentMenu();
}

int CMainFrame::GetRecentFileCount() const { return int(m_fileHistory.GetCount()); }

void CMainFrame::RefreshRecentMenu() {
    wxMenu* menu = m_pRecentMenu;
    if (!menu) return;
    // the entries stand where the first one stands
    int pos = -1;
    for (size_t i = 0; i < menu->GetMenuItemCount(); ++i) {
        int id = menus::FromToolkitId(menu->FindItemByPosition(i)->GetId());
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) {
            pos = int(i);
            break;
        }
    }
    if (pos < 0) return;
    for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
        if (menu->FindItem(menus::ToToolkitId(id))) menu->Destroy(menus::ToToolkitId(id));
    int count = GetRecentFileCount();
    if (count == 0) {
        const menus::MenuItemDef* placeholder = nullptr;
        for (const auto& popup : menus::MainMenu())
            for (const auto& item : popup.sub)
                if (item.id == menus::kRecentFilesPlaceholder) placeholder = &item;
        menu->Insert(size_t(pos), menus::ToToolkitId(ID_FILE_MRU_FILE1),
                     MenuLabel(placeholder ? placeholder->text : ""));
        return;
    }
    for (int i = 0; i < count; ++i) {
        wxString label = wxString::Format("&%d ", i + 1) + m_fileHistory.GetHistoryFile(size_t(i));
        menu->Insert(size_t(pos + i), menus::ToToolkitId(ID_FILE_MRU_FILE1 + i), label);
    }
}

// ---- placement ------------------------------------------------------------------------------------

void CMainFrame::RememberNormalRect() {
    if (!IsMaximized() && !IsIconized() && IsShown()) m_rcNormal = OuterFrameRect(this);
}

WindowPlacement CMainFrame::GetPlacement() const {
    // the frame as it stands; a maximised or minimised window keeps the place it
    // had before (the size events lag behind the window manager's last move)
    bool normal = !IsMaximized() && !IsIconized() && IsShown();
    return PlacementOf(normal || m_rcNormal.IsEmpty() ? OuterFrameRect(this) : m_rcNormal);
}

WindowPlacement CMainFrame::PlacementOf(const wxRect& rc) const {
    WindowPlacement wp;
    wp.length = kWindowPlacementLength;
    wp.flags = 0;
    wp.showCmd = IsMaximized() ? SW_SHOWMAXIMIZED : IsIconized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    wp.minPosX = wp.minPosY = wp.maxPosX = wp.maxPosY = -1;
    wp.normLeft = rc.GetLeft();
    wp.normTop = rc.GetTop();
    wp.normRight = rc.GetLeft() + rc.GetWidth();
    wp.normBottom = rc.GetTop() + rc.GetHeight();
    return wp;
}

bool CMainFrame::IsWorkablePlacement(const WindowPlacement& wp) {
    wxRect rc = NormalRectOf(wp);
    return wp.length == kWindowPlacementLength && rc.width >= kLeastFrameWidth && rc.height >= kLeastFrameHeight &&
           wxDisplay::GetFromPoint(rc.GetTopLeft()) != wxNOT_FOUND;
}

bool CMainFrame::ApplyPlacement(const WindowPlacement& wp) {
    if (!IsWorkablePlacement(wp)) {
        PlaceAtDefault();
        return false;
    }
    wxRect rc = NormalRectOf(wp);
    SetOuterFrameRect(this, rc);
    m_rcNormal = m_rcPlaced = rc;
    if (wp.showCmd == SW_SHOWMAXIMIZED) Maximize(true);
    return true;
}

void CMainFrame::PlaceAtDefault() {
    // by fixed measures, never by the size the toolkit reports meanwhile: until
    // a window manager has taken the frame on, that is a pixel or two
    wxRect area = ScreenAreaOf(this);
    wxRect rc(0, 0, std::min(kDefaultFrameWidth, area.width), std::min(kDefaultFrameHeight, area.height));
    rc.x = area.x + (area.width - rc.width) / 2;
    rc.y = area.y + (area.height - rc.height) / 2;
    SetOuterFrameRect(this, rc);
    m_rcNormal = m_rcPlaced = rc;
}

// ---- timers ---------------------------------------------------------------------------------------

void CMainFrame::OnTreeReady() {
    if (m_bTimersStarted) return;
    m_bTimersStarted = true;
    SetCheckpoint(3103);
    StartTimer(TIMER_LAYOUT, 50);
    // an unattended run must not wait for the welcome dialog; it comes at
    // the first start with a user
    if (m_pDoc->Settings().firstStart && !m_pDoc->IsUnattended()) {
        StartTimer(TIMER_WELCOME, 100);
        m_pDoc->Settings().firstStart = 0;
    }
    StartTimer(TIMER_BATCH, 150);
    StartTimer(TIMER_STARTUP_CHECKS, 500);
    StartTimer(TIMER_AUTOSAVE, 300000);
}

void CMainFrame::OnTreePaneSized() {
    if (m_bLayoutRestored) StorePlacement();
}

void CMainFrame::StorePlacement() {
    if (!m_pDoc) return;
    // a frame the user could not work in (one the toolkit has not sized yet,
    // or squeezed to a strip) is not kept: the next start would bring it back
    WindowPlacement wp = GetPlacement();
    if (IsWorkablePlacement(wp)) m_pDoc->SetWindowPlacement(wp);
}

void CMainFrame::StartTimer(int id, int ms) {
    if (id < 1 || id > 6) return;
    if (!m_timers[id]) m_timers[id] = std::make_unique<wxTimer>(this, id);
    m_timers[id]->StartOnce(ms);
}

void CMainFrame::StopTimer(int id) {
    if (id >= 1 && id <= 6 && m_timers[id]) m_timers[id]->Stop();
}

bool CMainFrame::IsTimerRunning(int id) const {
    return id >= 1 && id <= 6 && m_timers[id] && m_timers[id]->IsRunning();
}

void CMainFrame::OnTimerStartup(int id) {
    SetCheckpoint(3155);
    StopTimer(id);
    // a long operation pumps messages; its catalogue must not change under it
    if (BusyGuard::IsBusy()) {
        StartTimer(id, startup::kBusyRetryMs);
        return;
    }
    CQuirvelDoc* doc = m_pDoc;
    if (!doc) return;
    switch (id) {
    case TIMER_LAYOUT: OnTimerLayout(); break;
    case TIMER_WELCOME: OnTimerWelcome(); break;
    case TIMER_BATCH:
        SetCheckpoint(3157);
        if (doc->RunJobs()) StartTimer(TIMER_QUIT, 3000);
        break;
    case TIMER_QUIT:
        SetCheckpoint(3158);
        // "/auto": the program ends without asking to save
        doc->SetModifiedFlag(FALSE);
        Close();
        break;
    case TIMER_STARTUP_CHECKS: {
        startup::StartupViewHooks hooks{m_startupChecks};
        hooks.stopAutosaveTimer = [this] { StopTimer(TIMER_AUTOSAVE); };
        hooks.rebuildTree = [this] {
            if (m_pTreeView) m_pTreeView->OnInitialUpdate();
        };
        hooks.parent = this;
        startup::RunStartupChecksTimer(*doc, hooks);
        break;
    }
    case TIMER_AUTOSAVE:
        startup::RunAutosaveTimer(*doc);
        StartTimer(TIMER_AUTOSAVE, autosave::IntervalMs(doc->Settings().autosaveInterval));
        break;
    default: break;
    }
}

void CMainFrame::OnTimerLayout() {
    SetCheckpoint(3156);
    // the title and the menu as the settings trim it: at the first round, and
    // once more when a frame placed before the window manager took it on
    // comes on the screen; not at every round of the wait in between
    bool trim = !m_bLayoutRestored;
    if (!m_bLayoutRestored) {
        // The stored placement; at a very first start (or when the stored one
        // is no frame to work in) the default size in the middle of the
        // screen, not wherever the window manager finds room, and kept as
        // placed (the toolkit reports the new rectangle only some time later).
        if (!ApplyPlacement(m_pDoc->GetWindowPlacement())) m_pDoc->SetWindowPlacement(PlacementOf(m_rcPlaced));
        m_bPlacedOffScreen = !IsOnScreen(this);
    } else if (m_bPlacedOffScreen && IsOnScreen(this)) {
        // Placed before a slow window manager had taken the frame on, the size
        // of its title bar and borders was a guess: the same rectangle once
        // more, now that they are known, so that the frame's size does not
        // depend on the manager's speed.
        m_bPlacedOffScreen = false;
        if (!IsMaximized()) SetOuterFrameRect(this, m_rcPlaced);
        trim = true;
    }
    if (m_bPlacedOffScreen && m_nLayoutWaits < kLayoutWaitRounds) {
        ++m_nLayoutWaits;
        StartTimer(TIMER_LAYOUT, 50);
    }
    if (trim) {
        m_pDoc->SetTitle(m_pDoc->GetPathName());
        TrimMenu(m_pDoc->Settings().service == kServiceAccessCode);
    }
    m_bLayoutRestored = 1;
}

void CMainFrame::OnTimerWelcome() {
    SetCheckpoint(3159);
    // The welcome comes once the main window stands on the screen. Shown
    // before a slow window manager has taken the main window on, the manager
    // put the window over it, and the welcome waited unseen behind a window
    // it had disabled: the program could not be used or closed.
    if (!IsOnScreen(this) && m_nWelcomeWaits < kLayoutWaitRounds) {
        ++m_nWelcomeWaits;
        StartTimer(TIMER_WELCOME, 50);
        return;
    }
    CDlgWelcome dlg(nullptr);
    if (dlg.ShowModal() == wxID_OK) ExecuteCommand(ID_HELP_STEP_BY_STEP);
}
