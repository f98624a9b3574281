#include "dialogs/CColumnTreeDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/wx/AppIcons.h"
#include "platform/wx/WxText.h"

CColumnTreeDialog::CColumnTreeDialog(wxWindow* parent, const char* title)
    : wxDialog(parent, wxID_ANY, ToWx(title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // The dialog opens with the focus in the column list, where the user
    // works: Return there presses the default button. Left to the toolkit,
    // the focus went to the first push button ("hoch"), which took the Return.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        if (m_fieldTree) m_fieldTree->SetFocus();
    });
    // Centred before it is shown. wxGTK holds back the first window of a kind
    // of frame until the window manager has told the frame's size, and the
    // window then comes up wherever the manager puts it (the top left corner):
    // shown at once, it stands where it was put.
    m_deferShow = false;
}

CColumnTreeDialog::~CColumnTreeDialog() {
    // the trees do not own a state image list set with SetStateImageList
    if (m_fieldTree) m_fieldTree->SetStateImageList(nullptr);
    if (m_typeTree) m_typeTree->SetStateImageList(nullptr);
    delete m_states;
}

void CColumnTreeDialog::CreateTrees(const wxSize& fieldSize, const wxSize& typeSize) {
    const int size = CTool::GetDpiScale() > 1 ? 24 : 16;
    m_states = appicons::CreateCheckStateImages(this, size);
    const long treeStyle = wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS | wxBORDER_SUNKEN;
    m_fieldTree = new wxTreeCtrl(this, ID_FIELD_TREE, wxDefaultPosition, fieldSize, treeStyle | wxHSCROLL);
    m_nFieldTreeWidth = fieldSize.x;
    m_typeTree = new wxTreeCtrl(this, ID_TYPE_TREE, wxDefaultPosition, typeSize, treeStyle);
    m_fieldTree->SetStateImageList(m_states);
    m_typeTree->SetStateImageList(m_states);
}

void CColumnTreeDialog::AddTypeTreeAndButtons(wxSizer* column, wxWindow* typeLabel, int lastBorder) {
    auto button = [this](int id, const char* text) { return new wxButton(this, id, ToWx(text)); };
    column->Add(typeLabel, 0, wxBOTTOM, 4);
    column->Add(m_typeTree, 1, wxEXPAND | wxBOTTOM, 12);
    column->Add(new wxStaticText(this, wxID_ANY, "Selektion:"), 0, wxBOTTOM, 4);
    wxBoxSizer* sel = new wxBoxSizer(wxHORIZONTAL);
    sel->Add(button(ID_SELECT_ALL, "alle"), 0, wxRIGHT, 4);
    sel->Add(button(ID_SELECT_NONE, "keine"), 0, wxRIGHT, 4);
    sel->Add(button(ID_INVERT, "invertieren"));
    column->Add(sel, 0, wxBOTTOM, 12);
    column->Add(new wxStaticText(this, wxID_ANY, "Profil:"), 0, wxBOTTOM, 4);
    wxBoxSizer* prf = new wxBoxSizer(wxHORIZONTAL);
    prf->Add(button(ID_SAVE_PROFILE, "speichern"), 0, wxRIGHT, 4);
    prf->Add(button(ID_LOAD_PROFILE, "laden"));
    column->Add(prf, 0, wxBOTTOM, lastBorder);
}

void CColumnTreeDialog::OnButton(int id, std::function<void()> action) {
    Bind(
        wxEVT_BUTTON, [action = std::move(action)](wxCommandEvent&) { action(); }, id);
}

void CColumnTreeDialog::AddMoveButtons(wxSizer* column, int border) {
    column->Add(new wxStaticText(this, wxID_ANY, ToWx("Position ändern"_ansi)), 0, wxBOTTOM, 4);
    wxBoxSizer* move = new wxBoxSizer(wxHORIZONTAL);
    move->Add(new wxButton(this, ID_MOVE_UP, "hoch"), 0, wxRIGHT, 4);
    move->Add(new wxButton(this, ID_MOVE_DOWN, "runter"));
    column->Add(move, 0, wxBOTTOM, border);
}

wxSizer* CColumnTreeDialog::CreateOkCancelRow(const char* okText) {
    wxButton* ok = new wxButton(this, wxID_OK, ToWx(okText));
    ok->SetDefault();
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Abbrechen"));
    return buttons;
}

void CColumnTreeDialog::FitFieldTreeToNames() {
    int widest = 0;
    for (const wxTreeItemId& item : m_rows) {
        int w = 0, h = 0;
        m_fieldTree->GetTextExtent(m_fieldTree->GetItemText(item), &w, &h);
        widest = std::max(widest, w);
    }
    // the check box before the name, the indent, the text's margins and a
    // vertical scroll bar
    int image = 16, imageHeight = 16;
    if (m_states) m_states->GetSize(0, image, imageHeight);
    int wanted =
        widest + image + int(m_fieldTree->GetIndent()) + 24 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_fieldTree);
    int display = wxDisplay::GetFromWindow(this);
    wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    int others = GetSize().x - m_fieldTree->GetSize().x;
    int most = screen.width * 9 / 10 - others;
    int width = std::max(m_nFieldTreeWidth, std::min(wanted, most));
    m_fieldTree->SetMinSize(wxSize(width, m_fieldTree->GetMinSize().y));
    wxSize before = GetSize();
    Layout();
    wxSize best = GetSizer() ? GetSizer()->ComputeFittingWindowSize(this) : before;
    if (best.x > before.x || best.y > before.y) SetSize(std::max(best.x, before.x), std::max(best.y, before.y));
    Layout();
}

void CColumnTreeDialog::ClearTrees() {
    m_fieldTree->DeleteAllItems();
    m_typeTree->DeleteAllItems();
    m_rows.clear();
    m_groups.clear();
}

int CColumnTreeDialog::RowOf(const wxTreeItemId& item) const {
    if (!item.IsOk()) return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == item) return int(i);
    return -1;
}

int CColumnTreeDialog::SelectedRow() const {
    wxTreeItemId sel = m_fieldTree->GetSelection();
    // the generic tree keeps its current item after everything was unselected
    if (!sel.IsOk() || !m_fieldTree->IsSelected(sel)) return -1;
    return RowOf(sel);
}

void CColumnTreeDialog::SelectRow(int row) {
    if (row >= 0 && row < int(m_rows.size())) m_fieldTree->SelectItem(m_rows[size_t(row)]);
    else m_fieldTree->UnselectAll();
}

void CColumnTreeDialog::ShowAllRows() {
    for (int i = 0; i < int(m_rows.size()); ++i) ShowRow(i);
}

void CColumnTreeDialog::ShowMoved(int from, int to) {
    ShowRow(from);
    ShowRow(to);
    SelectRow(to);
}

void CColumnTreeDialog::CloseWithOk() {
    if (IsModal()) EndModal(wxID_OK);
    else SetReturnCode(wxID_OK);
}
