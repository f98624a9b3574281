#include "dialogs/CDlgModulMdbExport.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/AppIcons.h"
#include "base/CTool.h"
#include "export/CsvColumnChooser.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace {

enum {
    ID_FIELD_TREE = 1000,
    ID_TYPE_TREE = 1124,
    ID_TYPE = 1139,
    ID_INIT = 1140,
    ID_TABLE = 1141,
    ID_NEW_NAME = 1142,
    ID_DROP = 1144,
    ID_SELECT_ALL = 1233,
    ID_SELECT_NONE = 1234,
    ID_INVERT = 1235,
    ID_UPDATE = 1236,
    ID_SAVE_PROFILE = 1258,
    ID_LOAD_PROFILE = 1259,
};

// State image 1: an empty box (not selected), 2: a ticked box (selected).
int StateOf(bool selected) { return selected ? 2 : 1; }

}  // namespace

CDlgModulMdbExport::CDlgModulMdbExport(wxWindow* parent, MdbExportChooser& chooser)
    : wxDialog(parent, wxID_ANY, "Ausgabe: Auswahl der Datenbank", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_chooser(chooser) {
    const int size = CTool::GetDpiScale() > 1 ? 24 : 16;
    m_states = appicons::CreateCheckStateImages(this, size);

    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, ToWx(text)); };
    auto button = [this](int id, const char* text) { return new wxButton(this, id, ToWx(text)); };

    m_type = new wxChoice(this, ID_TYPE);
    m_init = new wxTextCtrl(this, ID_INIT, wxString(), wxDefaultPosition, wxSize(560, -1));
    m_table = new wxTextCtrl(this, ID_TABLE, wxString(), wxDefaultPosition, wxSize(220, -1));
    wxFlexGridSizer* top = new wxFlexGridSizer(2, 6, 8);
    top->AddGrowableCol(1);
    top->Add(label("Datenbanktyp:"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_type, 0);
    top->Add(label("(Init.:)"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_init, 1, wxEXPAND);
    top->Add(label("Tabellenname:"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_table, 0);

    const long treeStyle = wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS | wxBORDER_SUNKEN;
    m_fieldTree = new wxTreeCtrl(this, ID_FIELD_TREE, wxDefaultPosition, wxSize(340, 300), treeStyle);
    m_typeTree = new wxTreeCtrl(this, ID_TYPE_TREE, wxDefaultPosition, wxSize(200, 100), treeStyle);
    m_fieldTree->SetStateImageList(m_states);
    m_typeTree->SetStateImageList(m_states);
    wxBoxSizer* left = new wxBoxSizer(wxVERTICAL);
    left->Add(m_fieldTree, 1, wxEXPAND | wxBOTTOM, 4);
    left->Add(label("[Name im Programm] --> [Spaltenname in Datenbank]"));

    m_newName = new wxTextCtrl(this, ID_NEW_NAME, wxString(), wxDefaultPosition, wxSize(220, -1));
    m_drop = new wxCheckBox(this, ID_DROP, ToWx("Bestehende Tabelle vorher löschen"_ansi));
    m_update = new wxCheckBox(this, ID_UPDATE, ToWx("Tabelle ändern"_ansi));
    wxStaticText* typeLabel = label("zu export. Typen:");
    // the label of the group tree stays hidden; the tree shows only when there are groups
    typeLabel->Hide();

    wxBoxSizer* right = new wxBoxSizer(wxVERTICAL);
    right->Add(label("Neuer Spaltenname:"), 0, wxBOTTOM, 4);
    right->Add(m_newName, 0, wxEXPAND | wxBOTTOM, 12);
    right->Add(m_drop, 0, wxBOTTOM, 4);
    right->Add(m_update, 0, wxBOTTOM, 12);
    right->Add(typeLabel, 0, wxBOTTOM, 4);
    right->Add(m_typeTree, 1, wxEXPAND | wxBOTTOM, 12);
    right->Add(label("Selektion:"), 0, wxBOTTOM, 4);
    wxBoxSizer* sel = new wxBoxSizer(wxHORIZONTAL);
    sel->Add(button(ID_SELECT_ALL, "alle"), 0, wxRIGHT, 4);
    sel->Add(button(ID_SELECT_NONE, "keine"), 0, wxRIGHT, 4);
    sel->Add(button(ID_INVERT, "invertieren"));
    right->Add(sel, 0, wxBOTTOM, 12);
    right->Add(label("Profil:"), 0, wxBOTTOM, 4);
    wxBoxSizer* prf = new wxBoxSizer(wxHORIZONTAL);
    prf->Add(button(ID_SAVE_PROFILE, "speichern"), 0, wxRIGHT, 4);
    prf->Add(button(ID_LOAD_PROFILE, "laden"));
    right->Add(prf);

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxRIGHT, 12);
    body->Add(right, 0, wxEXPAND);

    wxButton* ok = new wxButton(this, wxID_OK, "EXPORT");
    ok->SetDefault();
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abbrechen"));

    wxBoxSizer* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxEXPAND | wxALL, 10);
    all->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);

    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulMdbExport::OnClickFieldTree, this);
    m_fieldTree->Bind(wxEVT_TREE_SEL_CHANGED, &CDlgModulMdbExport::OnSelectField, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulMdbExport::OnClickTypeTree, this);
    Bind(wxEVT_CHOICE, &CDlgModulMdbExport::OnTypeChanged, this, ID_TYPE);
    Bind(wxEVT_TEXT, &CDlgModulMdbExport::OnInitChanged, this, ID_INIT);
    Bind(wxEVT_TEXT, &CDlgModulMdbExport::OnNewNameChanged, this, ID_NEW_NAME);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnSelectAll, this, ID_SELECT_ALL);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnSelectNone, this, ID_SELECT_NONE);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnInvertSelection, this, ID_INVERT);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::SaveProfile, this, ID_SAVE_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnLoadProfile, this, ID_LOAD_PROFILE);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnOK, this, wxID_OK);

    OnInitDialog();
    CentreOnParent();
}

CDlgModulMdbExport::~CDlgModulMdbExport() {
    // the trees do not own a state image list set with SetStateImageList
    m_fieldTree->SetStateImageList(nullptr);
    m_typeTree->SetStateImageList(nullptr);
    delete m_states;
}

void CDlgModulMdbExport::Install() {
    CModulMDB::SetDialogRunner([](MdbExportChooser& chooser) {
        CDlgModulMdbExport dlg(pelmora::wx::WxUiServices::DialogParent(), chooser);
        return dlg.ShowModal() == wxID_OK;
    });
}

void CDlgModulMdbExport::OnInitDialog() {
    SetCheckpoint(8608);
    m_bFilling = true;
    m_type->Clear();
    for (const CString& name : m_chooser.TypeNames()) m_type->Append(ToWx(name));

    m_fieldTree->DeleteAllItems();
    m_typeTree->DeleteAllItems();
    m_rows.clear();
    m_groups.clear();
    SetCheckpoint(8609);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    for (int row = 0; row < m_chooser.ItemCount(); ++row) {
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(m_chooser.ItemText(row)));
        m_fieldTree->SetItemState(item, StateOf(m_chooser.ItemChecked(row)));
        m_rows.push_back(item);
    }
    if (m_chooser.SelectedItem() >= 0) m_fieldTree->SelectItem(m_rows[size_t(m_chooser.SelectedItem())]);

    wxTreeItemId typeRoot = m_typeTree->AddRoot(wxString());
    for (int g = 0; g < m_chooser.GroupCount(); ++g) {
        wxTreeItemId item = m_typeTree->AppendItem(typeRoot, ToWx(m_chooser.Group(g).m_strName));
        m_typeTree->SetItemState(item, StateOf(m_chooser.Group(g).m_bSelected != 0));
        m_groups.push_back(item);
    }
    m_typeTree->Show(!m_groups.empty());
    if (!m_groups.empty()) m_typeTree->SelectItem(m_groups.front());

    SetCheckpoint(8610);
    DoDataExchange(false);
    m_bFilling = false;
    Layout();
}

void CDlgModulMdbExport::DoDataExchange(bool save) {
    if (save) {
        int type = m_type->GetSelection();
        m_chooser.m_nType = type >= 0 ? type : 0;
        m_chooser.m_strInit = FromWx(m_init->GetValue());
        m_chooser.m_strTable = FromWx(m_table->GetValue());
        m_chooser.m_strNewName = FromWx(m_newName->GetValue());
        m_chooser.m_bDropTable = m_drop->GetValue() ? 1 : 0;
        m_chooser.m_bUpdate = m_update->GetValue() ? 1 : 0;
    } else {
        bool filling = m_bFilling;
        m_bFilling = true;
        m_type->SetSelection(m_chooser.m_nType);
        m_init->ChangeValue(ToWx(m_chooser.m_strInit));
        m_table->ChangeValue(ToWx(m_chooser.m_strTable));
        m_newName->ChangeValue(ToWx(m_chooser.m_strNewName));
        m_drop->SetValue(m_chooser.m_bDropTable != 0);
        m_update->SetValue(m_chooser.m_bUpdate != 0);
        m_bFilling = filling;
    }
}

void CDlgModulMdbExport::ShowRow(int row) {
    m_fieldTree->SetItemText(m_rows[size_t(row)], ToWx(m_chooser.ItemText(row)));
    m_fieldTree->SetItemState(m_rows[size_t(row)], StateOf(m_chooser.ItemChecked(row)));
}

void CDlgModulMdbExport::ShowAllRows() {
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CDlgModulMdbExport::OnClickFieldTree(wxTreeEvent& event) {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != event.GetItem()) continue;
        m_chooser.ToggleItem(int(i));
        ShowRow(int(i));
        m_chooser.SelectItem(int(i));
        m_fieldTree->SelectItem(m_rows[i]);
        DoDataExchange(false);
    }
}

void CDlgModulMdbExport::OnSelectField(wxTreeEvent& event) {
    if (m_bFilling) return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != event.GetItem()) continue;
        m_chooser.SelectItem(int(i));
        m_newName->ChangeValue(ToWx(m_chooser.m_strNewName));
    }
}

void CDlgModulMdbExport::OnClickTypeTree(wxTreeEvent& event) {
    for (size_t g = 0; g < m_groups.size(); ++g) {
        if (m_groups[g] != event.GetItem()) continue;
        m_chooser.ToggleGroup(int(g));
        m_typeTree->SetItemState(m_groups[g], StateOf(m_chooser.Group(int(g)).m_bSelected != 0));
    }
}

void CDlgModulMdbExport::OnTypeChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
    m_chooser.ChangeType(m_chooser.m_nType);
    DoDataExchange(false);
}

void CDlgModulMdbExport::OnInitChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
}

void CDlgModulMdbExport::OnNewNameChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
    m_chooser.RenameSelected(m_chooser.m_strNewName);
    if (m_chooser.SelectedItem() >= 0) ShowRow(m_chooser.SelectedItem());
}

void CDlgModulMdbExport::OnSelectAll(wxCommandEvent&) {
    m_chooser.SelectAll();
    ShowAllRows();
}

void CDlgModulMdbExport::OnSelectNone(wxCommandEvent&) {
    m_chooser.SelectNone();
    ShowAllRows();
}

void CDlgModulMdbExport::OnInvertSelection(wxCommandEvent&) {
    m_chooser.InvertSelection();
    ShowAllRows();
}

void CDlgModulMdbExport::SaveProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(true);
    if (!chosen.ok) return;
    DoDataExchange(true);
    m_chooser.SaveProfile(chosen.path);
    // remembered also when the profile could not be written
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

void CDlgModulMdbExport::OnLoadProfile(wxCommandEvent&) {
    FileDialogResult chosen = CsvColumnChooser::ChooseProfileFile(false);
    if (!chosen.ok) return;
    LoadProfile(chosen.path);
    CsvColumnChooser::RememberProfileFolder(chosen.path);
}

BOOL CDlgModulMdbExport::LoadProfile(const CString& path) {
    if (!m_chooser.LoadProfile(path)) return FALSE;
    OnInitDialog();
    return TRUE;
}

void CDlgModulMdbExport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8613);
    DoDataExchange(true);
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
