/*
 * Lays out the CSV export column dialog on the shared column-tree base and ties it to a
 * CsvColumnChooser held by reference. The field tree lists the chooser's items by row, and
 * base-class helpers wire the type tree and the move, selection and profile buttons. Each click
 * toggles the chooser's record and redraws only that row. OnInitDialog rebuilds everything from
 * the chooser and runs again after a profile load. Only OK copies the separator, quoting and wrap
 * controls back into the chooser's options.
 */
#include "dialogs/CDlgModulCsvExport.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "export/CModulCSV.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace {

enum {
    ID_SEPARATOR = 1118,
    ID_QUOTE = 1119,
    ID_TYPE_LABEL = 1132,
    ID_NO_WRAP = 1156,
};

}  // namespace

CDlgModulCsvExport::CDlgModulCsvExport(wxWindow* parent, CsvColumnChooser& chooser)
    : CColumnTreeDialog(parent, "Auswahl und Position der Daten:"), m_chooser(chooser) {
    SetCheckpoint(8200);
    CreateTrees(wxSize(320, 380), wxSize(200, 120));

    m_separator = new wxChoice(this, ID_SEPARATOR);
    // The order of the four entries gives the separator index kept in the options: 0 semicolon, 1
    // comma, 2 tab, 3 vertical bar.
    for (const char* s : {"; (Strichpunkt)", ", (Komma)", "TAB (Tabulator)", "| (Hochstrich)"}) m_separator->Append(s);
    m_quote = new wxCheckBox(this, ID_QUOTE, "Daten in Hochkomma");
    m_noWrap = new wxCheckBox(this, ID_NO_WRAP, "Text ohne Umbruch");
    m_typeLabel = new wxStaticText(this, ID_TYPE_LABEL, "zu export. Typen:");

    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    AddMoveButtons(right, 12);
    right->Add(new wxStaticText(this, wxID_ANY, "Daten-Trennzeichen:"), 0, wxBOTTOM, 4);
    right->Add(m_separator, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(m_quote, 0, wxBOTTOM, 4);
    right->Add(m_noWrap, 0, wxBOTTOM, 12);
    AddTypeTreeAndButtons(right, m_typeLabel, 12);

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_fieldTree, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 0, wxEXPAND);

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(CreateOkCancelRow("EXPORT"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvExport::OnClickFieldTree, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvExport::OnClickTypeTree, this);
    BindMoveButtons(m_chooser);
    BindSelectionAndProfileButtons(m_chooser);
    // OK is bound here so that the options are taken from the controls before the dialog closes.
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnOK, this, wxID_OK);

    // The trees and controls are filled already in the constructor, so Run only has to call
    // ShowModal.
    OnInitDialog();
    CentreOnParent();
}

bool CDlgModulCsvExport::Run(CsvColumnChooser& chooser) {
    CDlgModulCsvExport dlg(pelmora::wx::WxUiServices::DialogParent(), chooser);
    return dlg.ShowModal() == wxID_OK;
}

void CDlgModulCsvExport::OnInitDialog() {
    SetCheckpoint(8206);
    // ClearTrees comes first because LoadProfile calls this again on the same, already filled
    // window.
    ClearTrees();
    m_chooser.Rebuild();

    SetCheckpoint(8207);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    // Row i of the tree is item i of the chooser, in the chooser's order; m_rows keeps that
    // mapping from index to tree item for ShowRow and the click handler.
    for (int row = 0; row < int(m_chooser.Items().size()); ++row) {
        const CsvColumn& c = m_chooser.ItemColumn(row);
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(c.m_strName));
        m_fieldTree->SetItemState(item, StateOf(c.m_bSelected));
        m_rows.push_back(item);
    }
    if (!m_rows.empty()) m_fieldTree->SelectItem(m_rows.front());

    SetCheckpoint(8208);
    // The types label is shown or hidden according to what FillTypeTree returns.
    m_typeLabel->Show(FillTypeTree(m_chooser));

    SetCheckpoint(8210);
    DoDataExchange(false);
    FitFieldTreeToNames();
}

void CDlgModulCsvExport::DoDataExchange(bool save) {
    if (save) {
        m_chooser.m_options.quote = m_quote->GetValue();
        // With no entry selected (-1), the semicolon, 0, is saved.
        m_chooser.m_options.separator = m_separator->GetSelection() >= 0 ? m_separator->GetSelection() : 0;
        m_chooser.m_options.noWrap = m_noWrap->GetValue();
    } else {
        m_quote->SetValue(m_chooser.m_options.quote);
        int sep = m_chooser.m_options.separator;
        // A stored value outside 0..3, e.g. 7, is shown as the semicolon.
        m_separator->SetSelection(sep >= 0 && sep <= 3 ? sep : 0);
        m_noWrap->SetValue(m_chooser.m_options.noWrap);
    }
}

void CDlgModulCsvExport::ShowRow(int row) {
    const CsvColumn& c = m_chooser.ItemColumn(row);
    m_fieldTree->SetItemText(m_rows[size_t(row)], ToWx(c.m_strName));
    m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(c.m_bSelected));
}

void CDlgModulCsvExport::OnClickFieldTree(wxTreeEvent& event) {
    SetCheckpoint(8211);
    // The clicked item is found by scanning m_rows; its index is the chooser row that is toggled
    // and redrawn.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != event.GetItem()) continue;
        SetCheckpoint(8212);
        m_chooser.ToggleItem(int(i));
        ShowRow(int(i));
    }
}

void CDlgModulCsvExport::OnClickTypeTree(wxTreeEvent& event) {
    SetCheckpoint(8220);
    ToggleType(m_chooser, event.GetItem(), 8221);
}

// The dialog is refilled even when the load fails, so the trees show whatever state the chooser is
// left in; the load's result is passed on.
BOOL CDlgModulCsvExport::LoadProfile(const CString& path) {
    BOOL ok = m_chooser.LoadProfile(path);
    OnInitDialog();
    return ok;
}

// Tree clicks have already changed the records, so OK only adds the options from the three
// controls.
void CDlgModulCsvExport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8217);
    DoDataExchange(true);
    CloseWithOk();
}
