/*
 * Builds the automatic-backup interval dialog once and shows it modally. The integer validator
 * bound to m_nMinutes fills the field from the member when the dialog opens, and copies the field
 * back into the member when OK ends it.
 */
#include "dialogs/CDlgAutosave.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "platform/wx/WxText.h"

CDlgAutosave::CDlgAutosave(wxWindow* parent)
    : wxDialog(parent, IDD, "Automatische Sicherung", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {}

bool CDlgAutosave::CreateDialog() {
    // The flag makes a second call, such as a second DoModal on the same object, reuse the
    // controls already made instead of adding a second set to the window.
    if (m_bCreated) return true;
    m_bCreated = true;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Speicherintervall:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_pMinutes = new wxTextCtrl(this, IDC_MINUTES, wxString(), wxDefaultPosition, wxSize(60, -1), 0,
                                wxIntegerValidator<int>(&m_nMinutes));
    row->Add(m_pMinutes, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(new wxStaticText(this, wxID_ANY, "Minuten"), 0, wxALIGN_CENTER_VERTICAL);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(row, 0, wxALL, 12);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    outer->Add(ok, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(outer);
    // Escape cancels, although the dialog has no cancel button (the toolkit
    // would turn Escape only into a press of such a button)
    SetEscapeId(wxID_CANCEL);
    // The hook sees keys before the focused text field, so Escape closes the dialog even while
    // typing; with Ctrl, Shift or Alt held, or for any other key, the event passes on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) EndModal(wxID_CANCEL);
        else event.Skip();
    });
    CentreOnParent();
    return true;
}

int CDlgAutosave::DoModal() {
    CreateDialog();
    return ShowModal();
}
