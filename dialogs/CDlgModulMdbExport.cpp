/*
 * Ties the database export dialog's controls to an MdbExportChooser. The constructor lays out the
 * controls, binds their events and fills them through OnInitDialog, which takes the type names,
 * the field rows and the settings from the chooser. Each edit or click first writes all controls
 * back with DoDataExchange(true), then calls the chooser, then redraws the affected row or
 * controls from it. While controls are being filled, m_bFilling is set so that the events this
 * raises change nothing. The connection string is shown one entry per line with the database
 * file's real path, and is turned back into the stored single line on saving.
 */
#include "dialogs/CDlgModulMdbExport.h"

#include <algorithm>

#include <wx/arrstr.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "platform/wx/WxUiServices.h"

namespace {

// Ids that route choice and text events to their handlers. The drop and update boxes have no
// handler here; their values are read only when DoDataExchange saves.
enum {
    ID_TYPE = 1139,
    ID_INIT = 1140,
    ID_TABLE = 1141,
    ID_NEW_NAME = 1142,
    ID_DROP = 1144,
    ID_UPDATE = 1236,
};

}  // namespace

// One entry a line, so that every entry stands in view, and the database file
// by its own name where the string (Windows-1252) has a '?' for a character;
// taken back, both go again.
wxString CDlgModulMdbExport::ShownInit(const CString& init) const {
    // Example: "a=1;b=2;" becomes "a=1;\nb=2;\n", and removing the last break gives "a=1;\nb=2;".
    wxString shown = ToWx(init);
    shown.Replace(";", ";\n");
    if (shown.EndsWith("\n")) shown.RemoveLast();
    // Replaces only the shown file name as it follows an '='. TakenInit undoes exactly this, so a
    // string that is not edited returns unchanged.
    if (m_chooser.HasFile()) shown.Replace("=" + ToWx(m_chooser.ShownFile()), "=" + PathToWx(m_chooser.File()));
    return shown;
}

CString CDlgModulMdbExport::TakenInit(wxString shown) const {
    // a connection string is one line: a pasted line break is no part of it
    shown.Replace("\r", "");
    shown.Replace("\n", "");
    // The mirror of ShownInit: after the breaks are gone, "a=1;\nb=2;" is "a=1;b=2;" again, and
    // the real path goes back to the shown name.
    if (m_chooser.HasFile()) shown.Replace("=" + PathToWx(m_chooser.File()), "=" + ToWx(m_chooser.ShownFile()));
    return FromWx(shown);
}

CDlgModulMdbExport::CDlgModulMdbExport(wxWindow* parent, MdbExportChooser& chooser)
    : CColumnTreeDialog(parent, "Ausgabe: Auswahl der Datenbank"), m_chooser(chooser) {
    // Every label is a child of the dialog, so the dialog destroys it with itself.
    auto label = [this](const char* text) { return new wxStaticText(this, wxID_ANY, ToWx(text)); };

    m_type = new wxChoice(this, ID_TYPE);
    // the connection string shown whole, one entry a line (it may hold
    // entries that run on connecting: the user must see every one)
    m_init =
        new wxTextCtrl(this, ID_INIT, wxString(), wxDefaultPosition, wxSize(560, -1), wxTE_MULTILINE | wxTE_CHARWRAP);
    // Key presses go through OnInitKey first, so that Return can confirm the dialog.
    m_init->Bind(wxEVT_KEY_DOWN, &CDlgModulMdbExport::OnInitKey, this);
    m_table = new wxTextCtrl(this, ID_TABLE, wxString(), wxDefaultPosition, wxSize(220, -1));
    // Two columns: labels, then controls. Only the control column grows, so the connection
    // string's edit widens with the dialog.
    wxFlexGridSizer* top = new wxFlexGridSizer(2, 6, 8);
    top->AddGrowableCol(1);
    top->Add(label("Datenbanktyp:"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_type, 0);
    top->Add(label("(Init.:)"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_init, 1, wxEXPAND);
    top->Add(label("Tabellenname:"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_table, 0);

    // Creates m_fieldTree and m_typeTree, so it must come before the sizers below that add them.
    CreateTrees(wxSize(340, 300), wxSize(200, 100));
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
    AddTypeTreeAndButtons(right, typeLabel, 0);

    wxBoxSizer* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(left, 1, wxEXPAND | wxRIGHT, 12);
    body->Add(right, 0, wxEXPAND);

    wxBoxSizer* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxEXPAND | wxALL, 10);
    all->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(CreateOkCancelRow("EXPORT"), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);

    // Clicking a check box toggles the row; changing the selection only loads the row's new name
    // into its edit.
    m_fieldTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulMdbExport::OnClickFieldTree, this);
    m_fieldTree->Bind(wxEVT_TREE_SEL_CHANGED, &CDlgModulMdbExport::OnSelectField, this);
    m_typeTree->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CDlgModulMdbExport::OnClickTypeTree, this);
    Bind(wxEVT_CHOICE, &CDlgModulMdbExport::OnTypeChanged, this, ID_TYPE);
    Bind(wxEVT_TEXT, &CDlgModulMdbExport::OnInitChanged, this, ID_INIT);
    Bind(wxEVT_TEXT, &CDlgModulMdbExport::OnNewNameChanged, this, ID_NEW_NAME);
    BindSelectionAndProfileButtons(m_chooser);
    Bind(wxEVT_BUTTON, &CDlgModulMdbExport::OnOK, this, wxID_OK);

    // Runs after all bindings. OnInitDialog sets m_bFilling itself, so the events raised while
    // filling are ignored.
    OnInitDialog();
    CentreOnParent();
}

bool CDlgModulMdbExport::Run(MdbExportChooser& chooser) {
    CDlgModulMdbExport dlg(pelmora::wx::WxUiServices::DialogParent(), chooser);
    return dlg.ShowModal() == wxID_OK;
}

void CDlgModulMdbExport::OnInitDialog() {
    SetCheckpoint(8608);
    // Set until the end: SelectItem below raises a selection event, and OnSelectField must ignore
    // it.
    m_bFilling = true;
    m_type->Clear();
    for (const CString& name : m_chooser.TypeNames()) m_type->Append(ToWx(name));

    ClearTrees();
    SetCheckpoint(8609);
    wxTreeItemId root = m_fieldTree->AddRoot(wxString());
    // m_rows gets one tree id per chooser row, in row order, so an index into m_rows is the
    // chooser's row number.
    for (int row = 0; row < m_chooser.ItemCount(); ++row) {
        wxTreeItemId item = m_fieldTree->AppendItem(root, ToWx(m_chooser.ItemText(row)));
        m_fieldTree->SetItemState(item, StateOf(m_chooser.ItemChecked(row)));
        m_rows.push_back(item);
    }
    // A negative SelectedItem means no row is selected, and the tree keeps no selection.
    if (m_chooser.SelectedItem() >= 0) m_fieldTree->SelectItem(m_rows[size_t(m_chooser.SelectedItem())]);

    FillTypeTree(m_chooser);

    SetCheckpoint(8610);
    DoDataExchange(false);
    m_bFilling = false;
    FitFieldTreeToNames();
}

void CDlgModulMdbExport::DoDataExchange(bool save) {
    if (save) {
        int type = m_type->GetSelection();
        // With no entry chosen (-1), the first type (0) is stored.
        m_chooser.m_nType = type >= 0 ? type : 0;
        m_chooser.m_strInit = TakenInit(m_init->GetValue());
        m_chooser.m_strTable = FromWx(m_table->GetValue());
        m_chooser.m_strNewName = FromWx(m_newName->GetValue());
        m_chooser.m_bDropTable = m_drop->GetValue() ? 1 : 0;
        m_chooser.m_bUpdate = m_update->GetValue() ? 1 : 0;
    } else {
        // Restores the caller's flag afterwards, so a call from OnInitDialog keeps m_bFilling true
        // until OnInitDialog clears it.
        bool filling = m_bFilling;
        m_bFilling = true;
        m_type->SetSelection(m_chooser.m_nType);
        // ChangeValue raises no text event, so showing the settings never writes them back or
        // renames a row.
        m_init->ChangeValue(ShownInit(m_chooser.m_strInit));
        // The edit's height depends on the text just set, so it is fitted after the value changes.
        FitInitToText();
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

// Finds the clicked row by a linear search of m_rows. Selecting the row in the tree raises
// OnSelectField for the same row. DoDataExchange(false) then shows the settings as they stand
// after the row is selected.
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

// Only the new-name edit depends on the selected row. ChangeValue keeps OnNewNameChanged from
// renaming the row with its own name.
void CDlgModulMdbExport::OnSelectField(wxTreeEvent& event) {
    if (m_bFilling) return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] != event.GetItem()) continue;
        m_chooser.SelectItem(int(i));
        m_newName->ChangeValue(ToWx(m_chooser.m_strNewName));
    }
}

void CDlgModulMdbExport::OnClickTypeTree(wxTreeEvent& event) { ToggleType(m_chooser, event.GetItem(), 0); }

// Saves every control first, so ChangeType gets the edits made so far. The settings are shown
// again afterwards because the type change may alter them.
void CDlgModulMdbExport::OnTypeChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
    m_chooser.ChangeType(m_chooser.m_nType);
    DoDataExchange(false);
}

// Each keystroke stores the whole connection string and refits the edit's height.
void CDlgModulMdbExport::OnInitChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
    FitInitToText();
}

void CDlgModulMdbExport::OnInitKey(wxKeyEvent& event) {
    // Return confirms the dialog, as in a one-line edit, instead of breaking the line
    if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(this);
        // Goes through the dialog's own handlers, as a click on OK would, and so reaches OnOK.
        ProcessWindowEvent(ok);
        return;
    }
    event.Skip();
}

void CDlgModulMdbExport::FitInitToText() {
    int width = m_init->GetClientSize().x;
    // Before the dialog is first shown, the client width can be 0; the width the edit was created
    // with is used instead.
    if (width <= 0) width = 560;
    const int usable = std::max(80, width - 16);  // the text's margins inside the edit
    int lines = 0;
    // '\0' as the escape character, so that a backslash does not join two lines.
    for (const wxString& line : wxSplit(m_init->GetValue(), '\n', '\0')) {
        int textWidth = 0, textHeight = 0;
        m_init->GetTextExtent(line, &textWidth, &textHeight);
        lines += textWidth / usable + 1;
    }
    lines = std::clamp(lines, 1, kInitLines);
    // half a line more: the edit spaces its lines a little wider than the font's height
    const int lineHeight = m_init->GetCharHeight();
    // Example: with a character height of 16 and 3 lines, the text area asked for is 3*16+8 = 56
    // pixels high, plus the edit's borders.
    const int height = m_init->GetSizeFromTextSize(usable, lines * lineHeight + lineHeight / 2).y;
    // An unchanged height skips the relayout, which would otherwise run on every keystroke.
    if (height == m_init->GetMinSize().y) return;
    m_init->SetMinSize(wxSize(m_init->GetMinSize().x, height));
    // grown by its client size: a window grown by its outer size before it
    // is first shown lands in the corner of the screen under some window managers
    wxSize client = GetClientSize();
    wxSize needed = GetSizer() ? GetSizer()->CalcMin() : client;
    // The dialog only grows here; when the edit shrinks, the dialog keeps its height.
    if (needed.y > client.y) SetClientSize(client.x, needed.y);
    Layout();
}

// Renames the chooser's selected row and redraws that row's line. With no row selected, no line is
// redrawn.
void CDlgModulMdbExport::OnNewNameChanged(wxCommandEvent&) {
    if (m_bFilling) return;
    DoDataExchange(true);
    m_chooser.RenameSelected(m_chooser.m_strNewName);
    if (m_chooser.SelectedItem() >= 0) ShowRow(m_chooser.SelectedItem());
}

BOOL CDlgModulMdbExport::LoadProfile(const CString& path) {
    // On failure, nothing in the dialog is changed. On success, everything is refilled, because
    // the profile may change the rows, the type and every setting.
    if (!m_chooser.LoadProfile(path)) return FALSE;
    OnInitDialog();
    return TRUE;
}

void CDlgModulMdbExport::OnOK(wxCommandEvent&) {
    SetCheckpoint(8613);
    DoDataExchange(true);
    // The dialog stays open when the chooser rejects the input, with the focus on the table name.
    if (!m_chooser.AcceptInput()) {
        m_table->SetFocus();
        return;
    }
    CloseWithOk();
}
