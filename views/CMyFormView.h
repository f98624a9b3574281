#pragma once
// The common base of the program's views (the catalogue tree on the left, the
// detail views on the right). It gives all of them the same answers to the
// edit commands (sent to the control that has the focus), PageDown/PageUp
// (step through the catalogue), the table-view toggle, the search commands
// and the mouse wheel. The command table hands these commands to the active
// view (document/CommandTable.h), so these answers apply whichever view is active.

#include <wx/scrolwin.h>
#include <wx/weakref.h>

#include "document/CommandContext.h"
#include "platform/DocView.h"

class ViewContext;
class CDlgSuche;
class CQuirvelDoc;

class CMyFormView : public wxScrolledWindow, public CView {
public:
    // frame: the main window's offers; templateId: the form's number (names its
    // help topic); viewId: the id the frame knows the view by (2, 3, 4 for the
    // detail views, 0 for the tree).
    CMyFormView(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame, int templateId, int viewId);
    ~CMyFormView() override;

    CQuirvelDoc* GetDoc() const;
    int GetViewId() const { return m_nViewId; }
    // What the main window offers its views (null for a view made without one).
    ViewContext* GetFrame() const { return m_pFrame; }
    // The search dialog, which the tree view keeps (null without one).
    CDlgSuche* GetSearchDialog() const;

    // -- what the commands of the active view do (document/CommandTable.h) -------------------
    // The command's action; a view that answers one in its own way overrides
    // this and hands the others on to it.
    virtual void DoAction(commands::ViewAction action);
    // The search run and the dialog's closing (views/SearchCommands.cpp),
    // which the search dialog posts to its owner, the tree view.
    void OnSearchRun();
    void OnSearchClose();
    // F1 with this view active: TRUE when the view showed its help topic.
    virtual bool OnCommandHelp(unsigned data) { return false; }
    // A click into the view in help mode (Shift+F1): shows the topic of its form.
    virtual void OnHelpHitTest();

protected:
    // The edit action on the window that has the keyboard focus; nothing without one.
    static void SendEditAction(commands::ViewAction action);
    void StepItem(bool forward);
    void OnTableView();
    // Search and replace (views/SearchCommands.cpp): F3 opens the search
    // dialog, Shift+F3 and Ctrl+F3 press its search and replace buttons.
    void OnSearchReplace();
    void OnSearchNext();
    void OnReplaceNext();
    void OnMouseWheel(wxMouseEvent& event);

    // The window that had the focus at the last PageDown/PageUp.
    wxWeakRef<wxWindow> m_pLastFocus;

private:
    ViewContext* m_pFrame;
    int m_nTemplateId;
    int m_nViewId;
};
