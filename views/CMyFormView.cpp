#include "views/CMyFormView.h"

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

#include "document/CQuirvelDoc.h"
#include "document/HelpMap.h"
#include "document/ViewRules.h"
#include "platform/Checkpoint.h"
#include "views/CViewBaum.h"
#include "views/ViewContext.h"

CMyFormView::CMyFormView(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame, int templateId, int viewId)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL),
      m_pFrame(frame),
      m_nTemplateId(templateId),
      m_nViewId(viewId) {
    AttachDocument(doc);
    Bind(wxEVT_MOUSEWHEEL, &CMyFormView::OnMouseWheel, this);
}

CMyFormView::~CMyFormView() { SetCheckpoint(3000); }

CQuirvelDoc* CMyFormView::GetDoc() const { return static_cast<CQuirvelDoc*>(GetDocument()); }

void CMyFormView::DoAction(commands::ViewAction action) {
    using A = commands::ViewAction;
    switch (action) {
    case A::Copy:
    case A::Cut:
    case A::Paste:
    case A::Undo:
    case A::Clear: SendEditAction(action); break;
    case A::NextItem: StepItem(true); break;
    case A::PreviousItem: StepItem(false); break;
    case A::TableView: OnTableView(); break;
    case A::OpenSearch: OnSearchReplace(); break;
    case A::SearchNext: OnSearchNext(); break;
    case A::ReplaceNext: OnReplaceNext(); break;
#ifdef PELMORA_TEST_VIEW_COMMAND
    // only in the build of the command-table test: a new view command
    case A::TestViewAction:
        if (CQuirvelDoc* doc = GetDoc()) doc->SetModifiedFlag();
        break;
#endif
    }
}

void CMyFormView::SendEditAction(commands::ViewAction action) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return;
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) {
        switch (action) {
        case commands::ViewAction::Copy: entry->Copy(); break;
        case commands::ViewAction::Cut: entry->Cut(); break;
        case commands::ViewAction::Paste: entry->Paste(); break;
        case commands::ViewAction::Undo: entry->Undo(); break;
        case commands::ViewAction::Clear: entry->RemoveSelection(); break;
        default: break;
        }
        return;
    }
    // other controls (grids) answer the standard edit commands themselves
    int id = wxID_NONE;
    switch (action) {
    case commands::ViewAction::Copy: id = wxID_COPY; break;
    case commands::ViewAction::Cut: id = wxID_CUT; break;
    case commands::ViewAction::Paste: id = wxID_PASTE; break;
    case commands::ViewAction::Undo: id = wxID_UNDO; break;
    case commands::ViewAction::Clear: id = wxID_CLEAR; break;
    default: return;
    }
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(event);
}

void CMyFormView::OnHelpHitTest() {
    if (m_pFrame) m_pFrame->ShowHelp(help::kFormBase + unsigned(m_nTemplateId), help::HELP_CONTEXT);
}

void CMyFormView::StepItem(bool forward) {
    if (wxWindow* focus = wxWindow::FindFocus()) m_pLastFocus = focus;
    CQuirvelDoc* doc = GetDoc();
    if (!doc) return;
    // the step stores a cell edit still open into the article it was typed in
    if (CSet* node = viewrules::StepCurrentNode(doc->EditCatalogue(), forward)) {
        ViewContext* frame = GetFrame();
        if (node->m_hItem && frame && frame->GetTreeView()) frame->GetTreeView()->SelectNodeItem(node->m_hItem);
    }
    doc->UpdateAllViews(nullptr);
    if (wxWindow* last = m_pLastFocus.get()) {
        // A cell editor the step closed hands the focus to its grid, whose
        // cursor stays on the same field: typing replaces that field's text.
        if (!last->IsShown())
            for (wxWindow* w = last->GetParent(); w; w = w->GetParent())
                if (auto* grid = dynamic_cast<wxGrid*>(w)) {
                    last = grid->GetGridWindow();
                    break;
                }
        last->SetFocus();
        // the same field of the next entry, ready to be typed over
        if (auto* entry = dynamic_cast<wxTextEntry*>(last)) {
            entry->SelectAll();
            if (auto* text = dynamic_cast<wxTextCtrl*>(last)) text->ShowPosition(text->GetInsertionPoint());
        }
    }
}

void CMyFormView::OnTableView() {
    ViewContext* frame = GetFrame();
    CQuirvelDoc* doc = GetDoc();
    if (!frame || !doc) return;
    SetCheckpoint(3017);
    CSet* current = doc->Catalogue().Current();
    int view = doc->ToggleTableView();
    frame->SwitchRightView(view);
    if (!doc->IsTableView() && current && current->m_hItem && frame->GetTreeView())
        frame->GetTreeView()->SelectNodeItem(current->m_hItem);
    doc->UpdateAllViews(nullptr);
}

void CMyFormView::OnMouseWheel(wxMouseEvent& event) {
    // Ctrl and Shift with the wheel belong to other uses; the form stays put
    if (event.ControlDown() || event.ShiftDown()) return;
    event.Skip();
}
