#include "dialogs/CDlgModulCsvImport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/CDlgModulCsvExport.h"
#include "export/CsvColumnChooser.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace {

enum {
    ID_FIELD_TREE = 1000,
    ID_MOVE_UP = 1002,
    ID_MOVE_DOWN = 1003,
    ID_SEPARATOR = 1118,
    ID_QUOTE = 1119,
    ID_AUTO_ASSIGN = 1120,
    ID_TYPE_TREE = 1124,
    ID_TYPE_LABEL = 1132,
    ID_SELECT_ALL = 1233,
    ID_SELECT_NONE = 1234,
    ID_INVERT = 1235,
    ID_SAVE_PROFILE = 1258,
    ID_LOAD_PROFILE = 1259,
};

// State image 1: an empty box (not read), 2: a ticked box (read).
int StateOf(int selected) { return selected ? 2 : 1; }

}  // namespace

CDlgModulCsvImport::CDlgModulCsvImport(wxWindow* parent, CsvColumnMapper& mapper)
    : wxDialog(parent, wxID_ANY, "Auswahl und Zuordnung der Daten:", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_mapper(mapper) {
    SetCheckpoint(8300);
    m_states = CDlgModulCsvExport::CreateStateImages(this);

    const long treeStyle = wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS | wxBORDER_SUNKEN;
    m_fieldTree = new wxTreeCtrl(this, ID_FIELD_TREE, wxDefaultPosition, wxSize(380, 380), treeStyle);
    m_typeTree = new wxTreeCtrl(this, ID_TYPE_TREE, wxDefaultPosition, wxSize(200, 120), treeStyle);
    m_fieldTree->SetStateImageList(m_states);
    m_typeTree->SetStateImageList(m_states);

    // separator and quoting have no say in reading; they stay hidden but carry
    // a profile's values through to the engine
    m_separator = new wxChoice(this, ID_SEPARATOR);
    for (const char* s : {"; (Strichpunkt)", ", (Komma)", "TAB (Tabulator)", "| (Hochstrich)"}) m_separator->Append(s);
    m_quote = new wxCheckBox(this, ID_QUOTE, "Daten in Hochkomma");
    m_separator->Hide();
    m_quote->Hide();
    m_typeLabel = new wxStaticText(this, ID_TYPE_LABEL, "zu importierende Typen:");

    auto button = [this](int id, const char* text) { return new wxButton(this, id, ToWx(text)); };
    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, ToWx("Position ändern"_ansi)), 0, wxBOTTOM, 4);
    wxBoxSizer* move = new wxBoxSizer(wxHORIZONTAL);
    move->Add(button(ID_MOVE_UP, "hoch"), 0, wxRIGHT, 4);
    move->Add(button(ID_MOVE_DOWN, "runter"));
    right->Add(move, 0, wxBOTTOM, 8);
    right->Add(button(ID_AUTO_ASSIGN, "automatisch zuordnen"), 0, wxEXPAND | wxBOTTOM, 12);
    right->Add(m_separator, 0, wxEXPAND);
    right->Add(m_quote, 0);
    right->Add(m_typeLabel, 0, wxBOTTOM, 4);
    right->Add(m_typeTree, 1, wxEXPAND | wxBOTTOM, 12);
    right->Add(new wxStaticText(this, wxID_ANY, "Selektion:"), 0, wxBOTTOM, 4);
    wxBoxSizer* sel = new wxBoxSizer(wxHORIZONTAL);
    sel->Add(button(ID_SELECT_ALL, "alle"), 0, wxRIGHT, 4);
    sel->Add(button(ID_SELECT_NONE, "keine"), 0, wxRIGHT, 4);
    sel->Add(button(ID_INVERT, "invertieren"));
    right->Add(sel, 0, wxBOTTOM, 12);
    right->Add(new wxStaticText(this, wxID_ANY, "Profil:"), 0, wxBOTTOM, 4);
    wxBoxSizer* prf = new wxBoxSizer(wxHORIZONTAL);
    prf->Add(button(ID_SAVE_PROFILE, "speichern"), 0, wxRIGHT, 4);
    prf->Add(button(ID_LOAD_PROFILE, "laden"));
    right->Add(prf, 0, wxBOTTOM, 12);

    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, ToWx("[Pelmora-Feld] <-- [Überschrift der Datei]"_ansi)), 0, wxBOTTOM,
              4);
    left->Add(m_fieldTree, 1, wxEXPAND);

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 0, wxEXPAND);

    wxButton* ok = new wxButton(this, wxID_OK, "IMPORT");
    ok->SetDefault();
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abbrechen"));

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvImport::OnClickFieldTree, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvImport::OnClickTypeTree, this);
    m_fieldTree->Bind(wxEVT_TREE_BEGIN_DRAG, &CDlgModulCsvImport::OnBeginDrag, this);
    m_fieldTree->Bind(wxEVT_TREE_END_DRAG, &CDlgModulCsvImport::OnEndDrag, this);
    m_fieldTree->Bind(wxEVT_MOTION, &CDlgModulCsvImport::OnDragMotion, this);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnMoveUp, this, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnMoveDown, this, ID_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::AutoAssignColumns, this, ID_AUTO_ASSIGN);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnSelectAll, this, ID_SELECT_ALL);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnSelectNone, this, ID_SELECT_NONE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnInvertSelection, this, ID_INVERT);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::SaveProfile, this, ID_SAVE_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnLoadProfile, this, ID_LOAD_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvImport::OnOK, this, wxID_OK);

    OnInitDialog();
    CentreOnParent();
}

CDlgModulCsvImport::~CDlgModulCsvImport() {
    // the trees do not own a state image list set with SetStateImageList
    m_fieldTree->SetStateImageList(nullptr);
    m_typeTree->SetStateImageList(nullptr);
    delete m_states;
}

void CDlgModulCsvImport::Install() {
    CModulCSV::SetImportDialogRunner([](CsvColumnMapper& mapper) {
        CDlgModulCsvImport dlg(pelmora::wx::WxUiServices::DialogParent(), mapper);
        return dlg.ShowModal() == wxID_OK;
    });
}

void CDlgModulCsvImport::OnInitDialog() {
    SetCheckpoint(8301);
    m_fieldTree->DeleteAllItems();
    m_typeTree->DeleteAllItems();
    m_rows.clear();
    m_groups.clear();
    m_nDragged = -1;

    SetCheckpoint(8305);
    m_mapper.FallBackToIdentity();
    SetCheckpoint(8306);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    for (int line = 0; line < m_mapper.LineCount(); ++line) {
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(m_mapper.LineText(line)));
        m_fieldTree->SetItemState(item, StateOf(m_mapper.LineColumn(line).m_bSelected));
        m_rows.push_back(item);
    }
    if (!m_rows.empty()) m_fieldTree->SelectItem(m_rows.front());

    SetCheckpoint(8307);
    wxTreeItemId typeRoot = m_typeTree->AddRoot(wxString());
    for (int g = 0; g < m_mapper.GroupCount(); ++g) {
        wxTreeItemId item = m_typeTree->AppendItem(typeRoot, ToWx(m_mapper.Group(g).m_strName));
        m_typeTree->SetItemState(item, StateOf(m_mapper.Group(g).m_bSelected));
        m_groups.push_back(item);
    }
    const bool groups = !m_groups.empty();
    m_typeTree->Show(groups);
    m_typeLabel->Show(groups);
    if (groups) m_typeTree->SelectItem(m_groups.front());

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
        m_separator->SetSelection(sep >= 0 && sep <= 3 ? sep : wxNOT_FOUND);
    }
}

int CDlgModulCsvImport::RowOf(const wxTreeItemId& item) const {
    if (!item.IsOk()) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == item) return int(i);
    return -1;
}

int CDlgModulCsvImport::SelectedRow() const {
    wxTreeItemId sel = m_fieldTree->GetSelection();
    // the generic tree keeps its current item after everything was unselected
    if (!sel.IsOk() || !m_fieldTree->IsSelected(sel)) return -1;
    return RowOf(sel);
}

void CDlgModulCsvImport::SelectRow(int row) {
    if (row >= 0 && row < int(m_rows.size())) m_fieldTree->SelectItem(m_rows[size_t(row)]);
    else m_fieldTree->UnselectAll();
}

void CDlgModulCsvImport::ShowRow(int row) {
    if (row < 0 || row >= int(m_rows.size())) return;
    m_fieldTree->SetItemText(m_rows[size_t(row)], ToWx(m_mapper.LineText(row)));
    m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(m_mapper.LineColumn(row).m_bSelected));
}

void CDlgModulCsvImport::OnClickFieldTree(wxTreeEvent& event) {
    SetCheckpoint(8310);
    const int row = RowOf(event.GetItem());
    if (row < 0) return;
    m_mapper.ToggleLine(row);
    SetCheckpoint(8312);
    ShowRow(row);
}

void CDlgModulCsvImport::OnClickTypeTree(wxTreeEvent& event) {
    SetCheckpoint(8329);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g] != event.GetItem()) continue;
        SetCheckpoint(8330);
        m_mapper.ToggleGroup(int(g));
        m_typeTree->SetItemState(m_groups[g], StateOf(m_mapper.Group(int(g)).m_bSelected));
    }
}

void CDlgModulCsvImport::OnSelectAll(wxCommandEvent&) {
    m_mapper.SelectAll();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvImport::OnSelectNone(wxCommandEvent&) {
    m_mapper.SelectNone();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvImport::OnInvertSelection(wxCommandEvent&) {
    m_mapper.InvertSelection();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvImport::OnMoveUp(wxCommandEvent&) {
    const int row = SelectedRow();
    const int to = m_mapper.MoveUp(row);
    if (to == row) return;
    SetCheckpoint(8316);
    ShowRow(row);
    ShowRow(to);
    SelectRow(to);
}

void CDlgModulCsvImport::OnMoveDown(wxCommandEvent&) {
    const int row = SelectedRow();
    const int to = m_mapper.MoveDown(row);
    if (to == row) return;
    SetCheckpoint(8321);
    ShowRow(row);
    ShowRow(to);
    SelectRow(to);
}

void CDlgModulCsvImport::AutoAssignColumns(wxCommandEvent&) {
    m_mapper.AutoAssign();
    SetCheckpoint(8327);
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
    SelectRow(0);
}

void CDlgModulCsvImport::OnBeginDrag(wxTreeEvent& event) {
    m_nDragged = RowOf(event.GetItem());
    if (m_nDragged < 0) return;
    SelectRow(m_nDragged);
    event.Allow();
}

void CDlgModulCsvImport::OnDragMotion(wxMouseEvent& event) {
    if (m_nDragged >= 0) {
        // a line is a place to drop on; anywhere else is not
        int flags = 0;
        const int row = RowOf(m_fieldTree->HitTest(event.GetPosition(), flags));
        const bool onLine = row >= 0 && row != m_nDragged && (flags & wxTREE_HITTEST_ONITEM);
        m_fieldTree->SetCursor(wxCursor(onLine ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
    }
    event.Skip();
}

void CDlgModulCsvImport::OnEndDrag(wxTreeEvent& event) {
    const int dragged = m_nDragged;
    m_nDragged = -1;
    m_fieldTree->SetCursor(wxNullCursor);
    const int target = m_mapper.Drop(dragged, RowOf(event.GetItem()));
    if (target < 0) return;
    SetCheckpoint(8321);
    ShowRow(dragged);
    ShowRow(target);
    SelectRow(target);
}

void CDlgModulCsvImport::SaveProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(true);
    if (!chosen.ok) return;
    DoDataExchange(true);
    m_mapper.SaveProfile(chosen.path);
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

void CDlgModulCsvImport::OnLoadProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(false);
    if (!chosen.ok) return;
    LoadProfile(chosen.path);
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

BOOL CDlgModulCsvImport::LoadProfile(const CString& path) {
    BOOL ok = m_mapper.LoadProfile(path);
    OnInitDialog();
    return ok;
}

void CDlgModulCsvImport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8322);
    DoDataExchange(true);
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}
