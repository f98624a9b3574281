/*
 * Builds the about dialog only when it is first shown: DoModal calls CreateDialog, which lays out
 * the program icon, the text, the version line, a link label, the "INI" button and OK, then styles
 * the link in OnInitDialog. The "INI" button checks the settings folder and opens it through
 * m_fnOpenFolder. OpenOnDesktop hands the folder to the desktop opener and reports its failure
 * later as a message.
 */
#include "dialogs/CDlgAbout.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "base/CTool.h"
#include "base/VersionInfo.h"
#include "dialogs/CLabel.h"
#include "platform/Ansi.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/AppIcons.h"
#include "platform/wx/WxFileDropTarget.h"
#include "platform/wx/WxText.h"

// Returns true at once, so a slow failure never becomes code 31 in OnShowIniFolder; it arrives
// through the callback instead.
bool CDlgAbout::OpenOnDesktop(const CString& folder) {
    // the desktop's opener may need seconds to fail: it is not waited for,
    // its failure comes as a message whenever it comes
    desktop::Open(folder, [folder](const CString& reason) {
        // folder is captured by value because the callback may run long after this call has
        // returned.
        CString text;
        text.Format(
            "FEHLER (31): INI-Verzeichnis '%s' konnte nicht angezeigt werden:\n%s\n"
            "Bitte öffnen Sie den Ordner von Hand."_ansi,
            desktop::PathForMessage(folder).c_str(), reason.c_str());
        Ui().AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    });
    return true;
}

CDlgAbout::CDlgAbout(wxWindow* parent)
    : wxDialog(parent, IDD, ToWx("Info über Pelmora"_ansi), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    m_strVersionLine = CVersionInfo::GetSystemName();
}

bool CDlgAbout::CreateDialog() {
    // The flag is set before anything is built, so a second DoModal reuses the existing controls
    // instead of creating them again.
    if (m_bCreated) return true;
    m_bCreated = true;

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    wxIcon icon = appicons::ProgramIcons().GetIcon(wxSize(48, 48), wxIconBundle::FALLBACK_NEAREST_LARGER);
    // Without a usable icon the bitmap is left out, and the text column moves to the left edge.
    if (icon.IsOk()) top->Add(new wxStaticBitmap(this, 128, icon), 0, wxALL, 10);

    auto* column = new wxBoxSizer(wxVERTICAL);
    m_pText = new wxStaticText(this, IDC_TEXT, ToWx(m_strText));
    column->Add(m_pText, 0, wxBOTTOM, 6);
    column->Add(new wxStaticText(this, IDC_VERSION_LINE, ToWx(m_strVersionLine)), 0, wxBOTTOM, 6);
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    column->Add(
        new wxStaticText(this, wxID_ANY, ToWx("BMEcat-Kataloge laden, prüfen, auswählen und weitergeben."_ansi)), 0,
        wxBOTTOM, 6);
    m_link = new CLabel(this, IDC_LINK, ToWx(kWebAddress));
    column->Add(m_link, 0, wxBOTTOM, 10);
    top->Add(column, 1, wxALL | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ini = new wxButton(this, IDC_INI, "INI", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    ini->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowIniFolder(); });
    buttons->Add(ini, 0, wxRIGHT, 10);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND);
    outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(outer);
    // Centring comes after SetSizerAndFit, because the dialog's size is known only then.
    CentreOnParent();
    return OnInitDialog();
}

bool CDlgAbout::OnInitDialog() {
    // m_link exists only after CreateDialog, so this must not run before it.
    m_link->SetLink(TRUE);
    m_link->SetTextColor(wxColour(0, 0, 255));
    m_link->SetFontUnderline(TRUE);
    m_link->SetLinkCursor(wxCursor(wxCURSOR_HAND));
    return true;
}

int CDlgAbout::DoModal() {
    CreateDialog();
    return ShowModal();
}

void CDlgAbout::OnShowIniFolder() {
    CString folder = CTool::GetAppDataFolder(false);
    // the shell's codes: 2 the folder is missing, 31 nothing could show it
    int code = 0;
    // A missing folder gives "FEHLER (2)" without calling m_fnOpenFolder; an opener that returns
    // false gives "FEHLER (31)".
    if (!paths::DirectoryExists(folder)) code = 2;
    else if (!m_fnOpenFolder(folder)) code = 31;
    if (code == 0) return;
    CString text;
    text.Format("FEHLER (%d): INI-Verzeichnis '%s' konnte nicht gefunden werden.", code, folder.c_str());
    Ui().AfxMessageBox(text);
}
