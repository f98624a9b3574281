#pragma once
// The main window: menu, toolbar and status bar built from the tables of
// document/MenuTables.h, a splitter with the catalogue tree on the left and one of
// the detail views on the right, dropped files, help, the recent-file list.
//
// Every command (menu, toolbar, accelerator, context menu) arrives here as a
// wx menu event and runs as its row of the command table says
// (document/CommandTable.h), with the frame as its command context: the frame
// hands it the document, the document manager, the active view or itself; the
// menu and toolbar states are asked the same way. The right pane shows the view of an id (SwitchRightView); views are
// made by CreateDetailView and get the frame as their ViewContext. The frame
// owns the timers of the program run (layout, welcome, command-line jobs,
// quit, start-up checks, automatic backup); they run the document's rules.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/accel.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/splitter.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/HelpMode.h"
#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "document/CommandContext.h"
#include "document/MenuTables.h"
#include "platform/DocView.h"
#include "views/ViewContext.h"

class CDocManagerEx;
class CMyFormView;
class CViewBaum;
class wxHtmlHelpController;
class wxMenu;
class wxToolBar;

class CMainFrame : public wxFrame, public ViewContext, public commands::CommandContext {
public:
    enum TimerId {
        TIMER_WELCOME = 1,
        TIMER_BATCH = 2,
        TIMER_QUIT = 3,
        TIMER_LAYOUT = 4,
        TIMER_STARTUP_CHECKS = 5,
        TIMER_AUTOSAVE = 6,
    };

    // docManager: the commands of new, open and the recent files.
    CMainFrame(CQuirvelDoc* doc, CDocManagerEx* docManager);
    ~CMainFrame() override;

    // -- building -----------------------------------------------------------------------------
    // Toolbar, status bar, menu, drop target; FALSE when a bar could not be made.
    bool OnCreate();
    // The menu bar and the toolbar, made when the frame is first shown.
    void AddBarsOnScreen();
    void CreateMainToolBar();
    // The splitter with the tree view and the detail views.
    bool OnCreateClient();
    // A detail view for the right pane; the views of the catalogue header,
    // group and article are made here.
    CMyFormView* CreateDetailView(int viewId, wxWindow* parent);

    static wxString MenuLabel(const char* text);
    // A wx menu of a table's entries (recent files are filled in by the frame).
    static wxMenu* BuildMenu(const std::vector<menus::MenuItemDef>& items, wxMenu** recentMenu = nullptr);

    // -- views --------------------------------------------------------------------------------
    // Shows the view with the id in the right pane; nothing for the id shown
    // already and for an id no view carries (VIEW_TABLE).
    void SwitchRightView(int viewId) override;
    int GetCurrentViewId() const override { return m_nCurrentView; }
    CViewBaum* GetTreeView() const override { return m_pTreeView; }
    CMyFormView* GetRightView(int viewId) const override;
    CMyFormView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CMyFormView* view) override { m_pActiveView = view; }
    void PopupContextMenu(CMyFormView* view, const menus::MenuItemDef& popup, const wxPoint& screenPos) override;
    wxSplitterWindow* GetSplitter() const { return m_wndSplitter; }

    // -- commands -----------------------------------------------------------------------------
    // Runs a command as its row says; FALSE when nobody is there to answer it.
    BOOL ExecuteCommand(int id) override;
    wxAcceleratorTable GetCommandKeys() const override;
    bool IsProgressShown() const override;
    // The state of a command's menu item or button.
    CCmdUI QueryCommand(int id);

    // -- what the commands reach (commands::CommandContext) -----------------------------------
    bool Answers(commands::By who) const override;
    CQuirvelDoc& Document() override { return *m_pDoc; }
    CDocManagerEx& DocManager() override { return *m_pDocManager; }
    void SendEditAction(commands::EditAction action) override;
    void StepItem(bool forward) override;
    void ToggleTableView() override;
    void OpenSearch() override;
    void SearchNext() override;
    void ReplaceNext() override;
    void ShowCommandHelp() override { OnCommandHelp(); }
    void StartContextHelp() override;
    void ShowAbout() override { OnAppAbout(); }
    void CheckForUpdates() override;
    void CloseWindow() override { Close(); }
    bool IsBarShown(commands::Bar bar) const override;
    void ToggleBar(commands::Bar bar) override;
    int RecentFileCount() const override { return GetRecentFileCount(); }
    // Refreshes the status panes (selection count, key states).
    void UpdateStatusPanes();
    // The control of this window that last had the keyboard focus gets it
    // again, unless another control has it (a dialog's end leaves it nowhere).
    void GiveFocusBack();

    // -- help ---------------------------------------------------------------------------------
    void OnHelpStepByStep();
    // F1: the highlighted menu command's topic, else the active view's, else the main window's.
    void OnCommandHelp();
    void ShowHelp(unsigned data, unsigned command) override;
    // Tests and unattended runs look at the topic instead of a help window.
    std::function<void(const CString& topic)> m_fnHelpShown;

    // -- files --------------------------------------------------------------------------------
    // Dropped files are opened one after the other.
    void OpenDroppedFiles(const std::vector<CString>& paths);
    void AddRecentFile(const CString& path);
    CString GetRecentFile(int index) const;
    void RemoveRecentFile(int index);
    int GetRecentFileCount() const;

    // -- placement and menu ------------------------------------------------------------------
    WindowPlacement GetPlacement() const;
    // Applies a stored placement; one that is no frame to work in (too small,
    // or on no screen) gives the default size in the middle of the screen (FALSE).
    bool ApplyPlacement(const WindowPlacement& placement);
    // A placement of at least the least size a user can work in, on a screen.
    static bool IsWorkablePlacement(const WindowPlacement& placement);
    // The menu without the print entries and, unless keepService, the service commands.
    void TrimMenu(bool keepService);
    // Every menu item's state and text as the commands give them now.
    void UpdateMenuStates();
    // Widens the tree pane to the texts the tree shows, until the user has
    // chosen a width (stored from an earlier run, or dragged now).
    void FitTreePaneToTexts() override;

    // -- timers -------------------------------------------------------------------------------
    // The tree view's first initial update starts the timers (once).
    void OnTreeReady() override;
    // Once the placement is restored, every size of the tree pane stores it.
    void OnTreePaneSized() override;
    // A timer's work (tests call it by hand).
    void OnTimerStartup(int id);
    bool IsTimerRunning(int id) const;
    // Tests drive the timers by hand: the timers are armed as usual, but
    // their firing is ignored, since on a slow machine it would run jobs and
    // checks at random points while a test pumps events.
    static bool s_bRealTimers;
    int m_bLayoutRestored = 0;
    int m_nLayoutWaits = 0;  // layout timer rounds spent waiting for the frame to reach the screen
    int m_nWelcomeWaits = 0;  // welcome timer rounds spent waiting for the same

    std::shared_ptr<CIniEx> m_ini;  // the main settings file, shared with the document

private:
    void OnMenu(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnHelpEvent(wxHelpEvent& event);
    void OnCharHook(wxKeyEvent& event);
    // The help of a window of this one: its view's topic, else the main window's.
    void ShowHelpOfWindow(wxWindow* window);
    void OnAppAbout();
    void InstallMenu(bool keepService);
    void RefreshRecentMenu();
    void LoadRecentFiles();
    void SaveRecentFiles();
    void RememberNormalRect();
    CMyFormView* ViewOfWindow(wxWindow* window) const;
    void StartTimer(int id, int ms);
    void StopTimer(int id);
    void StorePlacement();
    void PlaceAtDefault();
    WindowPlacement PlacementOf(const wxRect& normalRect) const;
    void OnTimerLayout();
    void OnTimerWelcome();

    CQuirvelDoc* m_pDoc;
    CDocManagerEx* m_pDocManager;
    wxSplitterWindow* m_wndSplitter = nullptr;
    int m_nCurrentView = VIEW_CATALOG;
    CViewBaum* m_pTreeView = nullptr;
    std::map<int, CMyFormView*> m_detailViews;
    CMyFormView* m_pActiveView = nullptr;
    wxToolBar* m_pToolBar = nullptr;
    std::unique_ptr<wxHtmlHelpController> m_pHelp;
    bool m_bHelpBookLoaded = false;
    wxFileHistory m_fileHistory;
    wxMenu* m_pRecentMenu = nullptr;
    int m_nTrackingId = 0;
    wxRect m_rcNormal;
    wxRect m_rcPlaced;                // where the layout step put the frame
    bool m_bPlacedOffScreen = false;  // before the frame was on the screen
    std::vector<wxString> m_paneTexts;
    std::vector<int> m_paneWidths;
    bool m_bTreePaneChosen = false;
    bool m_bSashDragged = false;  // the user drags the sash
    int m_nSqueezedSash = 0;      // the tree pane's width while the frame is too narrow for it
    int m_nClampedSash = -1;      // where the splitter last put the sash by itself
    bool m_bMenuTrimmed = false;
    bool m_bKeepService = false;
    std::unique_ptr<wxTimer> m_timers[7];
    bool m_bTimersStarted = false;

    // GTK takes the focus from the controls of a window while a modal dialog
    // disables it and gives it back to none: after the dialog no key but the
    // menus' own would reach a control. So when the last modal dialog has
    // gone, the control that had the focus gets it back.
    class FocusAfterDialogs : public wxModalDialogHook {
    public:
        explicit FocusAfterDialogs(CMainFrame* frame) : m_frame(frame) {}

    protected:
        int Enter(wxDialog*) override {
            ++m_open;
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {
            if (m_open > 0 && --m_open == 0) m_frame->GiveFocusBack();
        }

    private:
        CMainFrame* m_frame;
        int m_open = 0;
    };
    wxWeakRef<wxWindow> m_lastFocus;  // the control of this window that had the focus last
    FocusAfterDialogs m_focusAfterDialogs{this};
    HelpMode m_helpMode{this, [this](wxWindow* clicked) { ShowHelpOfWindow(clicked); }};
};
