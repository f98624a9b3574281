/*
 * Builds and drives the window of the modeless search dialog, whose options and histories live in
 * CDlgSuche itself and outlive the window. CreateModeless makes the window once, lays out the
 * controls, binds each button to a handler and passes the main window's shortcut keys on as
 * commands. DestroyWindow clears every control pointer before destroying the window. UpdateData
 * copies values between the controls and the members. The run buttons save options and histories,
 * set the mode and post WM_START_SEARCH through m_fnPost; closing posts WM_SEARCH_CLOSE, so the
 * searching itself is done by whoever receives these messages. The field tree's check images
 * mirror m_abSearchField: image 1 is unchecked, image 2 checked.
 */
#include "dialogs/CDlgSuche.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "base/CTool.h"
#include "dialogs/FrameContext.h"
#include "document/MenuTables.h"
#include "platform/Ansi.h"
#include "platform/wx/AppIcons.h"
#include "platform/wx/WxText.h"

namespace {

// The item of a field in the field tree carries its index.
class FieldData : public wxTreeItemData {
public:
    explicit FieldData(int index) : m_nIndex(index) {}
    int m_nIndex;
};

// Returns -1 for an invalid id or an item without FieldData, such as the hidden root, so callers
// skip such items.
int FieldOf(wxTreeCtrl* tree, const wxTreeItemId& item) {
    auto* data = item.IsOk() ? dynamic_cast<FieldData*>(tree->GetItemData(item)) : nullptr;
    return data ? data->m_nIndex : -1;
}

// Replaces the whole list. The callers then run UpdateData(false) to put the current texts back
// into the edit fields.
void FillCombo(wxComboBox* combo, const std::vector<CString>& items) {
    combo->Clear();
    for (const CString& s : items) combo->Append(ToWx(s));
}

std::vector<CString> ComboItems(wxComboBox* combo) {
    std::vector<CString> items;
    for (unsigned i = 0; i < combo->GetCount(); ++i) items.push_back(FromWx(combo->GetString(i)));
    return items;
}

}  // namespace

// The field captions are read once; the tree shows them each time the window is built.
CDlgSuche::CDlgSuche(FrameContext* frame) : m_pFrame(frame) {
    for (int i = 0; i < kSearchFieldCount; ++i) m_astrFieldNames[i] = SearchFieldCaption(i);
}

// Destroys the window if one is open.
CDlgSuche::~CDlgSuche() { DestroyWindow(); }

BOOL CDlgSuche::CreateModeless() {
    // A second call shows no new window and leaves the open one as it is.
    if (m_pWnd) return TRUE;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* dlg = new wxDialog(parent, IDD, "Suchen und Ersetzen", wxDefaultPosition, wxDefaultSize,
                             wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // A weak reference: it becomes null if the window is destroyed with its parent, and every
    // handler's m_pWnd check then sees the window gone.
    m_pWnd = dlg;

    m_comboSearch = new wxComboBox(dlg, IDC_SEARCH_TEXT, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_comboReplace = new wxComboBox(dlg, IDC_REPLACE_TEXT, wxString(), wxDefaultPosition, wxSize(320, -1));
    m_checkCase = new wxCheckBox(dlg, IDC_MATCH_CASE, ToWx("Groß-/Kleinschreibung unterscheiden"_ansi));
    m_checkWords = new wxCheckBox(dlg, IDC_WHOLE_WORD, ToWx("Nur ganze Wörter suchen"_ansi));
    // The list order is the index stored in m_nAction; the count of 4 must match the array.
    wxString actions[] = {"keine Aktion", "Artikel selektieren", "Artikel deselektieren", "Selektion invertieren"};
    m_choiceAction = new wxChoice(dlg, IDC_ACTION, wxDefaultPosition, wxDefaultSize, 4, actions);
    // The list order is the index stored in m_nScope; the count of 3 must match the array.
    wxString scopes[] = {"alle Artikel", "nur selektierte Artikel", "nur deselektierte Artikel"};
    m_choiceScope = new wxChoice(dlg, IDC_SCOPE, wxDefaultPosition, wxDefaultSize, 3, scopes);
    m_treeFields = new wxTreeCtrl(dlg, IDC_FIELDS, wxDefaultPosition, wxSize(300, 260),
                                  wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxTR_SINGLE | wxBORDER_SUNKEN);
    // Larger check images when the display is scaled above 1.0.
    int size = CTool::GetDpiScale() > 1.0 ? 24 : 16;
    m_treeFields->AssignStateImageList(appicons::CreateCheckStateImages(m_treeFields, size));
    m_treeFields->SetIndent(0);  // a flat list of fields: no room for branches

    auto* texts = new wxFlexGridSizer(2, 6, 8);
    texts->AddGrowableCol(1);
    texts->Add(new wxStaticText(dlg, wxID_ANY, "Suchen nach:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_comboSearch, 1, wxEXPAND);
    texts->Add(new wxStaticText(dlg, wxID_ANY, "Ersetzen durch:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_comboReplace, 1, wxEXPAND);
    texts->Add(new wxStaticText(dlg, wxID_ANY, "Gefundene Artikel:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_choiceAction, 0);
    texts->Add(new wxStaticText(dlg, wxID_ANY, "Suchen in:"), 0, wxALIGN_CENTER_VERTICAL);
    texts->Add(m_choiceScope, 0);

    auto* fieldButtons = new wxBoxSizer(wxHORIZONTAL);
    fieldButtons->Add(new wxButton(dlg, IDC_ALL_FIELDS, "alle"), 0, wxRIGHT, 6);
    fieldButtons->Add(new wxButton(dlg, IDC_NO_FIELDS, "keine"), 0);
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(new wxStaticText(dlg, wxID_ANY, "Durchsuchte Felder:"), 0, wxBOTTOM, 4);
    fields->Add(m_treeFields, 1, wxEXPAND | wxBOTTOM, 6);
    fields->Add(fieldButtons, 0);

    auto* runButtons = new wxBoxSizer(wxVERTICAL);
    auto* search = new wxButton(dlg, IDC_SEARCH, "&Suchen (Shift+F3)");
    // As the default button, it is what Return presses, so Return searches for the next hit.
    search->SetDefault();
    runButtons->Add(search, 0, wxEXPAND | wxBOTTOM, 6);
    runButtons->Add(new wxButton(dlg, IDC_SEARCH_ALL, "Alle suchen"), 0, wxEXPAND | wxBOTTOM, 6);
    runButtons->Add(new wxButton(dlg, IDC_REPLACE, "&Ersetzen (Strg+F3)"), 0, wxEXPAND | wxBOTTOM, 6);
    runButtons->Add(new wxButton(dlg, IDC_REPLACE_ALL, "Alle ersetzen"), 0, wxEXPAND | wxBOTTOM, 18);
    runButtons->Add(new wxButton(dlg, IDC_STOP, "Suche abbrechen"), 0, wxEXPAND | wxBOTTOM, 18);
    // closes the dialog as Escape and the close box do
    runButtons->Add(new wxButton(dlg, wxID_CANCEL, ToWx("Schließen"_ansi)), 0, wxEXPAND);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    lower->Add(fields, 1, wxEXPAND | wxRIGHT, 12);
    lower->Add(runButtons, 0, wxALIGN_TOP);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(texts, 0, wxEXPAND | wxALL, 10);
    outer->Add(m_checkCase, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    outer->Add(m_checkWords, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    outer->Add(lower, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dlg->SetSizerAndFit(outer);
    // Escape raises the wxID_CANCEL button event, and with it OnCancel.
    dlg->SetEscapeId(wxID_CANCEL);

    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); }, IDC_SEARCH);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearchAll(); }, IDC_SEARCH_ALL);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplace(); }, IDC_REPLACE);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReplaceAll(); }, IDC_REPLACE_ALL);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAllFields(); }, IDC_ALL_FIELDS);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeselectAllFields(); }, IDC_NO_FIELDS);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnStopSearch(); }, IDC_STOP);
    dlg->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // The close event is neither skipped nor used to destroy the window. Closing is left to
    // whoever receives WM_SEARCH_CLOSE.
    dlg->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    m_treeFields->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [this](wxTreeEvent& e) { OnClickFieldTree(e.GetItem()); });

    // the main window's accelerators work while the dialog has the focus
    if (m_pFrame) dlg->SetAcceleratorTable(m_pFrame->GetCommandKeys());
    // Shortcut keys arrive as menu events with toolkit ids; the ids are translated back to the
    // program's command numbers.
    dlg->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
        // the dialog stays usable under the progress window of a view fill;
        // a command must not change the catalogue in the middle of it
        if (!m_pFrame || m_pFrame->IsProgressShown()) return;
        m_pFrame->ExecuteCommand(menus::FromToolkitId(e.GetId()));
    });

    // Fills the controls before showing them, then gives the focus to the search text.
    OnInitDialog();
    dlg->CentreOnParent();
    dlg->Show();
    m_comboSearch->SetFocus();
    return TRUE;
}

void CDlgSuche::DestroyWindow() {
    if (!m_pWnd) return;
    // Taken before m_pWnd is cleared, because clearing it drops the only reference held here.
    wxDialog* dlg = m_pWnd.get();
    // All pointers are cleared before Destroy, so no handler that still runs touches a control
    // that is going away.
    m_pWnd = nullptr;
    m_treeFields = nullptr;
    m_comboSearch = m_comboReplace = nullptr;
    m_checkCase = m_checkWords = nullptr;
    m_choiceAction = m_choiceScope = nullptr;
    dlg->Destroy();
}

bool CDlgSuche::OnInitDialog() {
    // Shows the members first. If the presets load, they may change the members and fill the
    // histories, so the lists are rebuilt and the members shown again.
    UpdateData(false);
    if (LoadSearchPresets(*this, m_searchHistory, m_replaceHistory)) {
        FillCombo(m_comboSearch, m_searchHistory);
        FillCombo(m_comboReplace, m_replaceHistory);
        UpdateData(false);
    }
    // The tree is filled last, from m_abSearchField as it stands after the presets are loaded.
    FillFieldTree();
    return true;
}

void CDlgSuche::FillFieldTree() {
    m_treeFields->DeleteAllItems();
    wxTreeItemId root = m_treeFields->AddRoot(wxString());
    for (int i = 0; i < kSearchFieldCount; ++i) {
        wxTreeItemId item = m_treeFields->AppendItem(root, ToWx(m_astrFieldNames[i]), -1, -1, new FieldData(i));
        // A flag of 0 becomes image 1 (unchecked) and 1 becomes image 2 (checked).
        m_treeFields->SetItemState(item, m_abSearchField[i] + 1);
    }
}

void CDlgSuche::UpdateData(bool save) {
    // Without a window, neither direction does anything, and the members keep their values.
    if (!m_pWnd) return;
    if (save) {
        m_bMatchCase = m_checkCase->GetValue() ? 1 : 0;
        m_bWholeWord = m_checkWords->GetValue() ? 1 : 0;
        // No entry chosen (-1) is stored as the first entry (0).
        m_nAction = std::max(0, m_choiceAction->GetSelection());
        m_nScope = std::max(0, m_choiceScope->GetSelection());
        m_strSearch = FromWx(m_comboSearch->GetValue());
        m_strReplace = FromWx(m_comboReplace->GetValue());
        return;
    }
    m_checkCase->SetValue(m_bMatchCase != 0);
    m_checkWords->SetValue(m_bWholeWord != 0);
    m_choiceAction->SetSelection(m_nAction);
    m_choiceScope->SetSelection(m_nScope);
    // the texts exactly as they are, never a longer history entry that begins with them
    m_comboSearch->SetValue(ToWx(m_strSearch));
    m_comboReplace->SetValue(ToWx(m_strReplace));
}

void CDlgSuche::SavePresets() {
    // Order matters: the controls are read, the combo lists become the histories and are saved,
    // and then both combos are refilled from the histories as saved. Without a window, the
    // histories are saved as they are.
    UpdateData(true);
    if (m_pWnd) {
        m_searchHistory = ComboItems(m_comboSearch);
        m_replaceHistory = ComboItems(m_comboReplace);
    }
    SaveSearchPresets(*this, m_searchHistory, m_replaceHistory);
    if (m_pWnd) {
        FillCombo(m_comboSearch, m_searchHistory);
        FillCombo(m_comboReplace, m_replaceHistory);
        UpdateData(false);
    }
}

void CDlgSuche::Post(int message) {
    // Does nothing until the owner has set m_fnPost.
    if (m_fnPost) m_fnPost(message);
}

void CDlgSuche::StartRun(int mode) {
    m_nMode = mode;
    // Cleared so that the first press of "Suche abbrechen" during this run stops it instead of
    // closing the dialog.
    m_bStop = 0;
    UpdateData(true);
    SavePresets();
    Post(WM_START_SEARCH);
}

void CDlgSuche::OnSearch() { StartRun(SEARCH_NEXT); }
void CDlgSuche::OnSearchAll() { StartRun(SEARCH_ALL); }
void CDlgSuche::OnReplace() { StartRun(REPLACE_NEXT); }
void CDlgSuche::OnReplaceAll() { StartRun(REPLACE_ALL); }

void CDlgSuche::OnCancel() {
    // Also marks any running search as stopped before the closing is posted.
    m_bStop = 1;
    Post(WM_SEARCH_CLOSE);
}

void CDlgSuche::OnStopSearch() {
    // during a run the first press stops it; without a run it closes the dialog
    if (m_bStop) Post(WM_SEARCH_CLOSE);
    m_bStop = 1;
    UpdateData(true);
}

void CDlgSuche::SetFieldState(const wxTreeItemId& item, int selected) {
    int index = FieldOf(m_treeFields, item);
    if (index < 0) return;
    // Sets the image and the flag together, keeping the tree and m_abSearchField in step.
    m_treeFields->SetItemState(item, selected ? 2 : 1);
    m_abSearchField[index] = selected ? 1 : 0;
}

void CDlgSuche::OnClickFieldTree(const wxTreeItemId& item) {
    if (!m_pWnd || !item.IsOk()) return;
    // Toggles: a checked item (image 2) is cleared, and any other image becomes checked.
    SetFieldState(item, m_treeFields->GetItemState(item) == 2 ? 0 : 1);
}

void CDlgSuche::OnSelectAllFields() {
    if (!m_pWnd) return;
    wxTreeItemIdValue cookie;
    // Walks the root's children, which are all the field items.
    for (wxTreeItemId i = m_treeFields->GetFirstChild(m_treeFields->GetRootItem(), cookie); i.IsOk();
         i = m_treeFields->GetNextChild(m_treeFields->GetRootItem(), cookie))
        SetFieldState(i, 1);
}

void CDlgSuche::OnDeselectAllFields() {
    if (!m_pWnd) return;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = m_treeFields->GetFirstChild(m_treeFields->GetRootItem(), cookie); i.IsOk();
         i = m_treeFields->GetNextChild(m_treeFields->GetRootItem(), cookie))
        SetFieldState(i, 0);
}
