/*
 * Lays out the CSV import column dialog on the column-tree base and ties it to a CsvColumnMapper
 * held by reference; each tree line is one mapper line, a program field paired with a file
 * heading. Clicks, the move buttons, drag and drop and automatic assignment change the mapping in
 * the mapper, and the affected rows are then redrawn. OnInitDialog rebuilds everything and runs
 * again after a profile load. OK writes the hidden separator and quote controls back into the
 * options before closing.
 */
#include "dialogs/CDlgModulCsvImport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "export/CModulCSVImport.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace {

enum {
    ID_SEPARATOR = 1118,
    ID_QUOTE = 1119,
    ID_AUTO_ASSIGN = 1120,
    ID_TYPE_LABEL = 1132,
};

}  // namespace

CDlgModulCsvImport::CDlgModulCsvImport(wxWindow* parent, CsvColumnMapper& mapper)
    : CColumnTreeDialog(parent, "Auswahl und Zuordnung der Daten:"), m_mapper(mapper) {
    SetCheckpoint(8300);
    CreateTrees(wxSize(380, 380), wxSize(200, 120));

    // separator and quoting have no say in reading; they stay hidden but carry
    // a profile's values through to the engine
    m_separator = new wxChoice(this, ID_SEPARATOR);
    for (const char* s : {"; (Strichpunkt)", ", (Komma)", "TAB (Tabulator)", "| (Hochstrich)"}) m_separator->Append(s);
    m_quote = new wxCheckBox(this, ID_QUOTE, "Daten in Hochkomma");
    m_separator->Hide();
    m_quote->Hide();
    m_typeLabel = new wxStaticText(this, ID_TYPE_LABEL, "zu importierende Typen:");

    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    AddMoveButtons(right, 8);
    right->Add(new wxButton(this, ID_AUTO_ASSIGN, "automatisch zuordnen"), 0, wxEXPAND | wxBOTTOM, 12);
    right->Add(m_separator, 0, wxEXPAND);
    right->Add(m_quote, 0);
    AddTypeTreeAndButtons(right, m_typeLabel, 12);

    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, ToWx("[Pelmora-Feld] <-- [Überschrift der Datei]"_ansi)), 0, wxBOTTOM,
              4);
    left->Add(m_fieldTree, 1, wxEXPAND);

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 0, wxEXPAND);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateOkCancelRow("IMPORT"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvImport::OnClickFieldTree, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvImport::OnClickTypeTree, this);
    m_fieldTree->Bind(wxEVT_TREE_BEGIN_DRAG, &CDlgModulCsvImport::OnBeginDrag, this);
    m_fieldTree->Bind(wxEVT_TREE_END_DRAG, &CDlgModulCsvImport::OnEndDrag, this);
    m_fieldTree->Bind(wxEVT_MOTION, &CDlgModulCsvImport::OnDragMotion, this);
    // The two checkpoint numbers are given explicitly here; the export dialog calls the same
    // helper without them.
    BindMoveButtons(m_mapper, 8316, 8321);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::AutoAssignColumns, this, ID_AUTO_ASSIGN);
    BindSelectionAndProfileButtons(m_mapper);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnOK, this, wxID_OK);

    OnInitDialog();
    CentreOnParent();
}

bool CDlgModulCsvImport::Run(CsvColumnMapper& mapper) {
    CDlgModulCsvImport dlg(pelmora::wx::WxUiServices::DialogParent(), mapper);
    return dlg.ShowModal() == wxID_OK;
}

void CDlgModulCsvImport::OnInitDialog() {
    SetCheckpoint(8301);
    ClearTrees();
    // Any unfinished drag is forgotten, so no stale row index reaches the motion or end handlers
    // after a refill.
    m_nDragged = -1;

    SetCheckpoint(8305);
    m_mapper.FallBackToIdentity();
    SetCheckpoint(8306);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    // Row i is mapper line i; m_rows keeps the tree item of each row so that RowOf can map a
    // clicked or dragged item back to its row.
    for (int line = 0; line < m_mapper.LineCount(); ++line) {
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(m_mapper.LineText(line)));
        m_fieldTree->SetItemState(item, StateOf(m_mapper.LineColumn(line).m_bSelected));
        m_rows.push_back(item);
    }
    if (!m_rows.empty()) m_fieldTree->SelectItem(m_rows.front());

    SetCheckpoint(8307);
    m_typeLabel->Show(FillTypeTree(m_mapper));

    SetCheckpoint(8309);
    DoDataExchange(false);
    Layout();
}

void CDlgModulCsvImport::DoDataExchange(bool save) {
    if (save) {
        m_mapper.m_options.quote = m_quote->GetValue();
        m_mapper.m_options.separator = m_separator->GetSelection();  // -1: the file has none of the four
    } else {
        m_quote->SetValue(m_mapper.m_options.quote);
        const int sep = m_mapper.m_options.separator;
        // A stored separator outside 0..3 leaves the list without a selection, and OK then saves
        // it back as -1, unchanged.
        m_separator->SetSelection(sep >= 0 && sep <= 3 ? sep : wxNOT_FOUND);
    }
}

void CDlgModulCsvImport::ShowRow(int row) {
    // Rows outside the list, e.g. -1 from an item that is not a line, are ignored.
    if (row < 0 || row >= int(m_rows.size())) return;
    m_fieldTree->SetItemText(m_rows[size_t(row)], ToWx(m_mapper.LineText(row)));
    m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(m_mapper.LineColumn(row).m_bSelected));
}

void CDlgModulCsvImport::OnClickFieldTree(wxTreeEvent& event) {
    SetCheckpoint(8310);
    // An item that is not a line, such as the root, gives a negative row and the click does
    // nothing.
    const int row = RowOf(event.GetItem());
    if (row < 0) return;
    m_mapper.ToggleLine(row);
    SetCheckpoint(8312);
    ShowRow(row);
}

void CDlgModulCsvImport::OnClickTypeTree(wxTreeEvent& event) {
    SetCheckpoint(8329);
    ToggleType(m_mapper, event.GetItem(), 8330);
}

void CDlgModulCsvImport::AutoAssignColumns(wxCommandEvent&) {
    m_mapper.AutoAssign();
    SetCheckpoint(8327);
    // Automatic assignment may change any line, so every row is redrawn and the first one
    // selected.
    ShowAllRows();
    SelectRow(0);
}

void CDlgModulCsvImport::OnBeginDrag(wxTreeEvent& event) {
    // The dragged row is remembered for the motion and end handlers; a drag that does not start on
    // a line is never allowed.
    m_nDragged = RowOf(event.GetItem());
    if (m_nDragged < 0) return;
    SelectRow(m_nDragged);
    event.Allow();
}

void CDlgModulCsvImport::OnDragMotion(wxMouseEvent& event) {
    if (m_nDragged >= 0) {
        // a line is a place to drop on; anywhere else is not
        int flags = 0;
        // Example: dragging row 2 over the label of row 5 shows the hand, while row 2 itself or
        // empty space shows the no-entry cursor.
        const int row = RowOf(m_fieldTree->HitTest(event.GetPosition(), flags));
        const bool onLine = row >= 0 && row != m_nDragged && (flags & wxTREE_HITTEST_ONITEM);
        m_fieldTree->SetCursor(wxCursor(onLine ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
    }
    // Skipping lets the tree still handle the motion itself.
    event.Skip();
}

void CDlgModulCsvImport::OnEndDrag(wxTreeEvent& event) {
    // The drag state is copied and reset before anything else, so every path below leaves no drag
    // pending and the cursor restored.
    const int dragged = m_nDragged;
    m_nDragged = -1;
    m_fieldTree->SetCursor(wxNullCursor);
    // A negative result from Drop makes the handler return without redrawing; otherwise the
    // dragged and target rows are redrawn.
    const int target = m_mapper.Drop(dragged, RowOf(event.GetItem()));
    if (target < 0) return;
    SetCheckpoint(8321);
    ShowMoved(dragged, target);
}

// The dialog is refilled even when the load fails, and the load's result is passed on.
BOOL CDlgModulCsvImport::LoadProfile(const CString& path) {
    BOOL ok = m_mapper.LoadProfile(path);
    OnInitDialog();
    return ok;
}

// Line changes are already in the mapper; OK only adds the separator and quote options.
void CDlgModulCsvImport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8322);
    DoDataExchange(true);
    CloseWithOk();
}
