#include "dialogs/CDlgModulCsvExport.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"

namespace {

enum {
    ID_FIELD_TREE = 1000,
    ID_MOVE_UP = 1002,
    ID_MOVE_DOWN = 1003,
    ID_SEPARATOR = 1118,
    ID_QUOTE = 1119,
    ID_TYPE_TREE = 1124,
    ID_TYPE_LABEL = 1132,
    ID_NO_WRAP = 1156,
    ID_SELECT_ALL = 1233,
    ID_SELECT_NONE = 1234,
    ID_INVERT = 1235,
    ID_SAVE_PROFILE = 1258,
    ID_LOAD_PROFILE = 1259,
};

// State image 1: an empty box (not selected), 2: a ticked box (selected).
int StateOf(int selected) { return selected ? 2 : 1; }

wxBitmap CheckBoxImage(wxWindow* win, int size, bool checked) {
    wxBitmap bmp(size, size, 32);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(win, dc, wxRect(1, 1, size - 2, size - 2),
                                         checked ? int(wxCONTROL_CHECKED) : 0);
    dc.SelectObject(wxNullBitmap);
    bmp.SetMask(new wxMask(bmp, *wxWHITE));
    return bmp;
}

wxWindow* DialogParent() {
    wxWindow* active = wxGetActiveWindow();
    if (active) active = wxGetTopLevelParent(active);
    if (active && active->IsShown()) return active;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

}  // namespace

CDlgModulCsvExport::CDlgModulCsvExport(wxWindow* parent, CsvColumnChooser& chooser)
    : wxDialog(parent, wxID_ANY, "Auswahl und Position der Daten:", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_chooser(chooser) {
    SetCheckpoint(8200);
    m_states = CreateStateImages(this);

    const long treeStyle = wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS | wxBORDER_SUNKEN;
    m_fieldTree = new wxTreeCtrl(this, ID_FIELD_TREE, wxDefaultPosition, wxSize(320, 380), treeStyle);
    m_typeTree = new wxTreeCtrl(this, ID_TYPE_TREE, wxDefaultPosition, wxSize(200, 120), treeStyle);
    m_fieldTree->SetStateImageList(m_states);
    m_typeTree->SetStateImageList(m_states);

    m_separator = new wxChoice(this, ID_SEPARATOR);
    for (const char* s : {"; (Strichpunkt)", ", (Komma)", "TAB (Tabulator)", "| (Hochstrich)"}) m_separator->Append(s);
    m_quote = new wxCheckBox(this, ID_QUOTE, "Daten in Hochkomma");
    m_noWrap = new wxCheckBox(this, ID_NO_WRAP, "Text ohne Umbruch");
    m_typeLabel = new wxStaticText(this, ID_TYPE_LABEL, "zu export. Typen:");

    auto button = [this](int id, const char* text) { return new wxButton(this, id, ToWx(text)); };
    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, ToWx("Position ändern"_ansi)), 0, wxBOTTOM, 4);
    wxBoxSizer* move = new wxBoxSizer(wxHORIZONTAL);
    move->Add(button(ID_MOVE_UP, "hoch"), 0, wxRIGHT, 4);
    move->Add(button(ID_MOVE_DOWN, "runter"));
    right->Add(move, 0, wxBOTTOM, 12);
    right->Add(new wxStaticText(this, wxID_ANY, "Daten-Trennzeichen:"), 0, wxBOTTOM, 4);
    right->Add(m_separator, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(m_quote, 0, wxBOTTOM, 4);
    right->Add(m_noWrap, 0, wxBOTTOM, 12);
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

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(m_fieldTree, 1, wxEXPAND | wxRIGHT, 10);
    body->Add(right, 0, wxEXPAND);

    wxButton* ok = new wxButton(this, wxID_OK, "EXPORT");
    ok->SetDefault();
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abbrechen"));

    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);

    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvExport::OnClickFieldTree, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulCsvExport::OnClickTypeTree, this);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnMoveUp, this, ID_MOVE_UP);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnMoveDown, this, ID_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnSelectAll, this, ID_SELECT_ALL);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnSelectNone, this, ID_SELECT_NONE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnInvertSelection, this, ID_INVERT);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::SaveProfile, this, ID_SAVE_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnLoadProfile, this, ID_LOAD_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulCsvExport::OnOK, this, wxID_OK);

    OnInitDialog();
    CentreOnParent();
}

CDlgModulCsvExport::~CDlgModulCsvExport() {
    // the trees do not own a state image list set with SetStateImageList
    m_fieldTree->SetStateImageList(nullptr);
    m_typeTree->SetStateImageList(nullptr);
    delete m_states;
}

wxImageList* CDlgModulCsvExport::CreateStateImages(wxWindow* win) {
    const int size = CTool::GetDpiScale() > 1 ? 24 : 16;
    wxImageList* states = new wxImageList(size, size, true, 4);
    wxBitmap empty = CheckBoxImage(win, size, false), ticked = CheckBoxImage(win, size, true);
    states->Add(empty);
    states->Add(empty);
    states->Add(ticked);
    states->Add(empty);
    return states;
}

void CDlgModulCsvExport::Install() {
    CModulCSV::SetDialogRunner([](CsvColumnChooser& chooser) {
        CDlgModulCsvExport dlg(DialogParent(), chooser);
        return dlg.ShowModal() == wxID_OK;
    });
}

void CDlgModulCsvExport::OnInitDialog() {
    SetCheckpoint(8206);
    m_fieldTree->DeleteAllItems();
    m_typeTree->DeleteAllItems();
    m_rows.clear();
    m_groups.clear();
    m_chooser.Rebuild();

    SetCheckpoint(8207);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    for (int row = 0; row < int(m_chooser.Items().size()); ++row) {
        const CsvColumn& c = m_chooser.ItemColumn(row);
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(c.m_strName));
        m_fieldTree->SetItemState(item, StateOf(c.m_bSelected));
        m_rows.push_back(item);
    }
    if (!m_rows.empty()) m_fieldTree->SelectItem(m_rows.front());

    SetCheckpoint(8208);
    wxTreeItemId typeRoot = m_typeTree->AddRoot(wxString());
    for (int g = 0; g < m_chooser.GroupCount(); ++g) {
        wxTreeItemId item = m_typeTree->AppendItem(typeRoot, ToWx(m_chooser.Group(g).m_strName));
        m_typeTree->SetItemState(item, StateOf(m_chooser.Group(g).m_bSelected));
        m_groups.push_back(item);
    }
    const bool groups = !m_groups.empty();
    m_typeTree->Show(groups);
    m_typeLabel->Show(groups);
    if (groups) m_typeTree->SelectItem(m_groups.front());

    SetCheckpoint(8210);
    DoDataExchange(false);
    Layout();
}

void CDlgModulCsvExport::DoDataExchange(bool save) {
    if (save) {
        m_chooser.m_options.quote = m_quote->GetValue();
        m_chooser.m_options.separator = m_separator->GetSelection() >= 0 ? m_separator->GetSelection() : 0;
        m_chooser.m_options.noWrap = m_noWrap->GetValue();
    } else {
        m_quote->SetValue(m_chooser.m_options.quote);
        int sep = m_chooser.m_options.separator;
        m_separator->SetSelection(sep >= 0 && sep <= 3 ? sep : 0);
        m_noWrap->SetValue(m_chooser.m_options.noWrap);
    }
}

int CDlgModulCsvExport::SelectedRow() const {
    wxTreeItemId sel = m_fieldTree->GetSelection();
    // the generic tree keeps its current item after everything was unselected
    if (!sel.IsOk() || !m_fieldTree->IsSelected(sel)) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == sel) return int(i);
    return -1;
}

void CDlgModulCsvExport::SelectRow(int row) {
    if (row >= 0 && row < int(m_rows.size())) m_fieldTree->SelectItem(m_rows[size_t(row)]);
    else m_fieldTree->UnselectAll();
}

void CDlgModulCsvExport::ShowRow(int row) {
    const CsvColumn& c = m_chooser.ItemColumn(row);
    m_fieldTree->SetItemText(m_rows[size_t(row)], ToWx(c.m_strName));
    m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(c.m_bSelected));
}

void CDlgModulCsvExport::OnClickFieldTree(wxTreeEvent& event) {
    SetCheckpoint(8211);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != event.GetItem()) continue;
        SetCheckpoint(8212);
        m_chooser.ToggleItem(int(i));
        ShowRow(int(i));
    }
}

void CDlgModulCsvExport::OnClickTypeTree(wxTreeEvent& event) {
    SetCheckpoint(8220);
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g] != event.GetItem()) continue;
        SetCheckpoint(8221);
        m_chooser.ToggleGroup(int(g));
        m_typeTree->SetItemState(m_groups[g], StateOf(m_chooser.Group(int(g)).m_bSelected));
    }
}

void CDlgModulCsvExport::OnSelectAll(wxCommandEvent&) {
    m_chooser.SelectAll();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvExport::OnSelectNone(wxCommandEvent&) {
    m_chooser.SelectNone();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvExport::OnInvertSelection(wxCommandEvent&) {
    m_chooser.InvertSelection();
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulCsvExport::OnMoveUp(wxCommandEvent&) {
    int row = SelectedRow();
    int to = m_chooser.MoveUp(row);
    if (to == row) return;
    ShowRow(row);
    ShowRow(to);
    SelectRow(to);
}

void CDlgModulCsvExport::OnMoveDown(wxCommandEvent&) {
    int row = SelectedRow();
    int to = m_chooser.MoveDown(row);
    if (to == row) return;
    ShowRow(row);
    ShowRow(to);
    SelectRow(to);
}

void CDlgModulCsvExport::SaveProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(true);
    if (!chosen.ok) return;
    DoDataExchange(true);
    m_chooser.SaveProfile(chosen.path);
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

void CDlgModulCsvExport::OnLoadProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(false);
    if (!chosen.ok) return;
    LoadProfile(chosen.path);
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

BOOL CDlgModulCsvExport::LoadProfile(const CString& path) {
    BOOL ok = m_chooser.LoadProfile(path);
    OnInitDialog();
    return ok;
}

void CDlgModulCsvExport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8217);
    DoDataExchange(true);
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}
