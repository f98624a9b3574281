#pragma once
// What a command reaches when it runs or is asked for its state: the document,
// its manager, the active view and the main window. The main window implements
// it (app/CMainFrame.h); tests give their own. No window here: the commands and
// their rules (document/CommandTable.h) run without a display.
//
// The active view and the main window each take their commands as one action
// value, answered by a switch in the view (views/CMyFormView.cpp) or the main
// window (app/CMainFrame.cpp): a new command of theirs is its id, its row, its
// action value here and its case there.

class CQuirvelDoc;
class CDocManagerEx;
struct CCmdUI;

namespace commands {

// Who answers a command. A command whose answerer is not there (no view is
// active, the tree view is not the active one) is disabled and not run.
enum class By : unsigned char {
    Unstated,  // a row that leaves the field out
    View,      // the active view, whichever it is: the edit, paging, search, table-view and undo commands
    Tree,      // the tree view, only while it is the active view
    Document,  // the document: always there
    Files,     // the document manager: new, open, recent files
    Window,    // the main window: help, about, update check, bars, exit
};

// What the active view is asked to do.
enum class ViewAction : unsigned char {
    // the edit commands, sent on to the window that has the keyboard focus
    Copy,
    Cut,
    Paste,
    Undo,
    Clear,
    // PageDown/PageUp: the next or previous entry of the catalogue
    NextItem,
    PreviousItem,
    // F2: the table view on or off
    TableView,
    // F3 opens the search dialog; Shift+F3 and Ctrl+F3 press its search and replace buttons
    OpenSearch,
    SearchNext,
    ReplaceNext,
#ifdef PELMORA_TEST_VIEW_COMMAND
    TestViewAction,  // only in the build of the command-table test: a new view command
#endif
};

// What the main window is asked to do, or asked for the state of.
enum class WindowAction : unsigned char {
    HelpContents,
    StepByStepGuide,
    // F1: the highlighted menu command's topic, else the active view's, else the main window's
    CommandHelp,
    // Shift+F1: the next click names the window whose topic is shown
    ContextHelp,
    About,
    UpdateCheck,
    Close,
    // shown or hidden; checked while shown
    ToolBar,
    StatusBar,
    // the recent-file list: its state only (enabled while it lists a file); the document manager opens them
    RecentFiles,
};

class CommandContext {
public:
    virtual ~CommandContext() = default;

    // Whether who is there to answer a command now.
    virtual bool Answers(By who) const = 0;

    virtual CQuirvelDoc& Document() = 0;
    // Asked only while Answers(By::Files).
    virtual CDocManagerEx& DocManager() = 0;

    // The active view does action (asked only while Answers(By::View)).
    virtual void DoViewAction(ViewAction action) = 0;
    // The main window does action, or fills in the state of its menu item or
    // button, which starts enabled and unchecked (asked only while Answers(By::Window),
    // the state of RecentFiles always).
    virtual void DoWindowAction(WindowAction action) = 0;
    virtual void WindowActionState(WindowAction action, CCmdUI& ui) = 0;
};

}  // namespace commands
