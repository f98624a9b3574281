#include "views/CMyFormView.h"

#include <wx/grid.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "document/ViewRules.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "views/CViewBaum.h"
#include "views/ViewContext.h"

CMyFormView::CMyFormView(wxWindow* parent, CQuirvelDoc* doc, ViewContext* frame, int templateId, int viewId)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL),
      m_pFrame(frame),
      m_nTemplateId(templateId),
      m_nViewId(viewId) {
    AttachDocument(doc);
    MapCommand(ID_EDIT_COPY, [] {
        SetCheckpoint(3008);
        SendEditAction(EditAction::Copy);
    });
    MapCommand(ID_EDIT_CUT, [] {
        SetCheckpoint(3009);
        SendEditAction(EditAction::Cut);
    });
    MapCommand(ID_EDIT_PASTE, [] {
        SetCheckpoint(3010);
        SendEditAction(EditAction::Paste);
    });
    MapCommand(ID_EDIT_UNDO, [] {
        SetCheckpoint(3011);
        SendEditAction(EditAction::Undo);
    });
    MapCommand(ID_EDIT_CLEAR_FOCUS, [] {
        SetCheckpoint(3015);
        SendEditAction(EditAction::Clear);
    });
    MapCommand(ID_CHECKPOINT_ONLY, [] { SetCheckpoint(3012); });
    MapCommand(ID_F4, [] { SetCheckpoint(3013); });
    MapCommand(ID_NEXT_ITEM, [this] { OnNextItem(); });
    MapCommand(ID_PREVIOUS_ITEM, [this] { OnPreviousItem(); });
    MapCommand(ID_SEARCH_REPLACE, [this] { OnSearchReplace(); });
    MapCommand(ID_TABLE_VIEW, [this] { OnTableView(); });
    MapUpdate(ID_TABLE_VIEW, [this](CCmdUI& ui) { OnUpdateTableView(ui); });
    MapCommand(ID_SEARCH_NEXT, [this] { OnSearchNext(); });
    MapCommand(ID_REPLACE_NEXT, [this] { OnReplaceNext(); });
    MapCommand(ID_UNDO, [this] { OnUndo(); });
    MapUpdate(ID_UNDO, [this](CCmdUI& ui) { OnUpdateUndo(ui); });
    MapCommand(ID_REDO, [this] { OnRedo(); });
    MapUpdate(ID_REDO, [this](CCmdUI& ui) { OnUpdateRedo(ui); });
    // nothing prints or previews: the entries stay disabled
    MapUpdate(ID_FILE_PRINT_PREVIEW, [](CCmdUI& ui) { ui.Enable(false); });

    Bind(wxEVT_MOUSEWHEEL, &CMyFormView::OnMouseWheel, this);
}

CMyFormView::~CMyFormView() { SetCheckpoint(3000); }

CQuirvelDoc* CMyFormView::GetDoc() const { return static_cast<CQuirvelDoc*>(GetDocument()); }

void CMyFormView::SendEditAction(EditAction action) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus) return;
    if (auto* entry = dynamic_cast<wxTextEntry*>(focus)) {
        switch (action) {
        case EditAction::Copy: entry->Copy(); break;
        case EditAction::Cut: entry->Cut(); break;
        case EditAction::Paste: entry->Paste(); break;
        case EditAction::Undo: entry->Undo(); break;
        case EditAction::Clear: entry->RemoveSelection(); break;
        }
        return;
    }
    // other controls (grids) answer the standard edit commands themselves
    int id = wxID_NONE;
    switch (action) {
    case EditAction::Copy: id = wxID_COPY; break;
    case EditAction::Cut: id = wxID_CUT; break;
    case EditAction::Paste: id = wxID_PASTE; break;
    case EditAction::Undo: id = wxID_UNDO; break;
    case EditAction::Clear: id = wxID_CLEAR; break;
    }
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(event);
}

void CMyFormView::OnNextItem() { StepItem(true); }
void CMyFormView::OnPreviousItem() { StepItem(false); }

void CMyFormView::StepItem(bool forward) {
    if (wxWindow* focus = wxWindow::FindFocus()) m_pLastFocus = focus;
    CQuirvelDoc* doc = GetDoc();
    if (!doc) return;
    // the step stores a cell edit still open into the article it was typed in
    if (CSet* node = viewrules::StepCurrentNode(doc->m_setCtrl, forward)) {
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
    CSet* current = doc->m_setCtrl.Current();
    int view = viewrules::ToggleTableView(doc->m_run.tableView, current);
    frame->SwitchRightView(view);
    if (!doc->m_run.tableView && current && current->m_hItem && frame->GetTreeView())
        frame->GetTreeView()->SelectNodeItem(current->m_hItem);
    doc->UpdateAllViews(nullptr);
}

void CMyFormView::OnUpdateTableView(CCmdUI& ui) {
    CQuirvelDoc* doc = GetDoc();
    ui.Enable(true);
    ui.SetCheck(doc && doc->m_run.tableView ? 1 : 0);
}

// No operation records an undo step (the document keeps no undo levels), so
// both commands stay disabled with their plain texts.
void CMyFormView::OnUpdateUndo(CCmdUI& ui) {
    CQuirvelDoc* doc = GetDoc();
    UndoMenuState state = doc ? UndoMenuItem(*doc) : UndoMenuState{false, "&Rückgängig\tStrg+Z"_ansi};
    ui.SetText(state.text);
    ui.Enable(state.enabled);
}

void CMyFormView::OnUndo() {
    CQuirvelDoc* doc = GetDoc();
    if (doc) RunUndoCommand(*doc, [doc] { doc->InitialUpdateAllViews(); });
}

void CMyFormView::OnUpdateRedo(CCmdUI& ui) {
    CQuirvelDoc* doc = GetDoc();
    UndoMenuState state = doc ? RedoMenuItem(*doc) : UndoMenuState{false, "&Wiederherstellen\tStrg+Y"};
    ui.SetText(state.text);
    ui.Enable(state.enabled);
}

void CMyFormView::OnRedo() {
    CQuirvelDoc* doc = GetDoc();
    if (doc) RunRedoCommand(*doc, [doc] { doc->InitialUpdateAllViews(); });
}

void CMyFormView::OnMouseWheel(wxMouseEvent& event) {
    // Ctrl and Shift with the wheel belong to other uses; the form stays put
    if (event.ControlDown() || event.ShiftDown()) return;
    event.Skip();
}
