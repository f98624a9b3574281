#pragma once
// What a command reaches when it runs or is asked for its state: the document,
// its manager, the active view and the main window. The main window implements
// it (app/CMainFrame.h); tests give their own. No window here: the commands and
// their rules (document/CommandTable.h) run without a display.

class CQuirvelDoc;
class CDocManagerEx;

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

// An edit command sent to the window that has the keyboard focus.
enum class EditAction { Copy, Cut, Paste, Undo, Clear };

enum class Bar { Tool, Status };

class CommandContext {
public:
    virtual ~CommandContext() = default;

    // Whether who is there to answer a command now.
    virtual bool Answers(By who) const = 0;

    virtual CQuirvelDoc& Document() = 0;
    // Asked only while Answers(By::Files).
    virtual CDocManagerEx& DocManager() = 0;

    // -- the active view's answers (asked only while Answers(By::View)) ------------------------
    virtual void SendEditAction(EditAction action) = 0;
    // PageDown/PageUp: the next or previous entry of the catalogue.
    virtual void StepItem(bool forward) = 0;
    virtual void ToggleTableView() = 0;
    // F3 opens the search dialog; Shift+F3 and Ctrl+F3 press its search and replace buttons.
    virtual void OpenSearch() = 0;
    virtual void SearchNext() = 0;
    virtual void ReplaceNext() = 0;

    // -- the main window's answers (asked only while Answers(By::Window)) ---------------------
    virtual void ShowHelp(unsigned data, unsigned command) = 0;
    // F1: the highlighted menu command's topic, else the active view's, else the main window's.
    virtual void ShowCommandHelp() = 0;
    // Shift+F1: the next click names the window whose topic is shown.
    virtual void StartContextHelp() = 0;
    virtual void ShowAbout() = 0;
    virtual void CheckForUpdates() = 0;
    virtual void CloseWindow() = 0;
    virtual bool IsBarShown(Bar bar) const = 0;
    virtual void ToggleBar(Bar bar) = 0;
    virtual int RecentFileCount() const = 0;
};

}  // namespace commands
