/*
 * Asks whether to download and install a new program version, showing a headline and a list of the
 * changes. The window is built only on the first DoModal, with positions in dialog units so that
 * it grows with the font. Its texts come from m_strHeadline and m_strChanges through
 * DoDataExchange and are read back only when the user confirms with OK.
 */
#include "dialogs/CDlgUpdater.h"

#include <cmath>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/CTool.h"
#include "dialogs/CLabel.h"
#include "platform/Ansi.h"
#include "platform/wx/WxText.h"

wxIMPLEMENT_DYNAMIC_CLASS(CDlgUpdater, wxDialog);

CDlgUpdater::CDlgUpdater(wxWindow* parent)
    : m_strHeadline("Neue Programmversion erhältlich."_ansi), m_pParent(parent) {}

int CDlgUpdater::DoModal() {
    // A second DoModal reuses the window that already exists. If it cannot be created, the result
    // is wxID_CANCEL, as if the user had cancelled.
    if (!GetHandle() && !CreateDialog()) return wxID_CANCEL;
    int result = ShowModal();
    // Only OK copies the texts back; after Cancel, the members keep what they held before.
    if (result == wxID_OK) DoDataExchange(true);
    return result;
}

bool CDlgUpdater::CreateDialog() {
    if (!Create(m_pParent, wxID_ANY, "Programmupdate:", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE))
        return false;
    // positions and sizes in dialog units, so that they grow with the font
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int cx, int cy) { return ConvertDialogToPixels(wxSize(cx, cy)); };

    m_headline = new CLabel(this, IDC_HEADLINE, wxString(), at(7, 14), size(355, 19));
    new wxStaticText(this, wxID_ANY, ToWx("Folgende Änderungen sind gegenüber der bestehenden Version erfolgt:"_ansi),
                     at(7, 41), size(264, 12));
    m_pChanges = new wxTextCtrl(this, IDC_CHANGES, wxString(), at(7, 54), size(355, 108),
                                wxTE_MULTILINE | wxVSCROLL | wxHSCROLL);
    new wxStaticText(this, wxID_ANY, "Wollen Sie das Update jetzt herunterladen und installieren?", at(7, 216),
                     size(355, 8));
    auto* ok = new wxButton(this, wxID_OK, "OK", at(100, 233), size(50, 14));
    new wxButton(this, wxID_CANCEL, "Abbrechen", at(218, 233), size(50, 14));
    ok->SetDefault();
    // The client area is sized in dialog units too, so it fits the controls placed above.
    SetClientSize(size(369, 254));

    if (!OnInitDialog()) return false;
    CentreOnParent();
    return true;
}

bool CDlgUpdater::OnInitDialog() {
    DoDataExchange(false);
    // Example: a DPI scale of 1.5 gives a bold headline at 14*1.5 = 21.
    m_headline->SetFontSize(int(std::lround(14 * CTool::GetDpiScale()))).SetFontBold(TRUE);
    return true;
}

void CDlgUpdater::DoDataExchange(bool save) {
    if (save) {
        m_strHeadline = m_headline->GetText();
        m_strChanges = FromWxLines(m_pChanges->GetValue());
    } else {
        m_headline->SetText(m_strHeadline);
        m_pChanges->ChangeValue(ToWxLines(m_strChanges));
    }
}
