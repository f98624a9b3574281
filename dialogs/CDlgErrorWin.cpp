#include "dialogs/CDlgErrorWin.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "base/CIniEx.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxFramePlacement.h"
#include "platform/wx/WxText.h"

namespace {

using settings::Id;
constexpr const char* kSettingsFile = settings::kErrorWindowFile;

bool ReadWholeFile(const CString& path, std::string& bytes) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) return false;
    try {
        bytes.resize(size_t(file.GetLength()));
        unsigned got = bytes.empty() ? 0 : file.Read(bytes.data(), unsigned(bytes.size()));
        bytes.resize(got);
        return true;
    } catch (const CException&) {
        return false;
    }
}

// Writes a temporary file beside the target and renames it over the target.
bool ReplaceFile(const CString& path, const std::string& bytes) {
    try {
        CSafeFile file;
        if (!file.OpenFor(path)) return false;
        if (!bytes.empty()) file.Write(bytes.data(), unsigned(bytes.size()));
        file.Commit();
        return true;
    } catch (const CException&) {
        return false;
    }
}

}  // namespace

// ---- without a window -----------------------------------------------------------

CString PrepareMessageText(const CString& text) {
    CString prepared(text);
    if (prepared.GetLength() >= kMessageTextLimit) prepared += "\r\n\r\n(weitere Fehlermeldungen wurden abgeschnitten)";
    if (!prepared.IsEmpty() && prepared[0] == '\n') prepared = prepared.Mid(1);
    return prepared;
}

std::string ProtocolBytes(const CString& preparedText) {
    std::string bytes = "Fehler-Protokoll:\r\n";
    for (char c : preparedText.view())
        if (c != '\n') bytes += c;
    bytes += "\r\n";
    return bytes;
}

CString ProtocolPath() { return paths::Join(CTool::GetAppDataFolder(false), "protokoll.txt"); }

bool WriteProtocolFile(const CString& path, const CString& preparedText) {
    return ReplaceFile(path, ProtocolBytes(preparedText));
}

void ShowProtocolFile(const CString& path, const std::function<bool(const CString&)>& open) {
    if (open && open(path)) return;

    auto ini = CIniEx::SharedUserFile(settings::kFolderFile);
    int allSame = 0;
    settings::GetInt(*ini, Id::FoldersAllSame, allSame);
    CString folder;
    if (allSame == 0) settings::GetText(*ini, Id::FolderProtocol, folder);

    FileDialogRequest request;
    request.save = true;
    request.folder = folder;
    request.fileName = "protokoll.txt";
    request.defaultExt = "txt";
    request.filter = "Textdatei (*.txt)|*.txt|Alle Dateien (*.*)|*.*|";
    request.overwritePrompt = true;
    FileDialogResult chosen = Ui().FileDialog(request);
    if (!chosen.ok || chosen.path.IsEmpty()) return;

    // a missing protocol file makes the copy fail without a message
    std::string bytes;
    if (ReadWholeFile(path, bytes)) ReplaceFile(chosen.path, bytes);
    settings::SetText(*ini, Id::FolderProtocol, paths::DirName(chosen.path));
    ini->WriteFile();
}

ErrorWinGeometry ReadErrorWinGeometry(CIniEx& ini) {
    ErrorWinGeometry g;
    settings::GetInt(ini, Id::ErrorWinX, g.x);
    settings::GetInt(ini, Id::ErrorWinY, g.y);
    settings::GetInt(ini, Id::ErrorWinWidth, g.cx);
    settings::GetInt(ini, Id::ErrorWinHeight, g.cy);
    return g;
}

void StoreErrorWinGeometry(CIniEx& ini, const ErrorWinGeometry& g) {
    settings::SetInt(ini, Id::ErrorWinX, g.x);
    settings::SetInt(ini, Id::ErrorWinY, g.y);
    settings::SetInt(ini, Id::ErrorWinWidth, g.cx);
    settings::SetInt(ini, Id::ErrorWinHeight, g.cy);
}

// ---- the dialog -------------------------------------------------------------------

CDlgErrorWin::CDlgErrorWin(wxWindow* parent) : m_strHeading("Liste der Meldungen:"), m_pParent(parent) {}

CDlgErrorWin::~CDlgErrorWin() {
    // err_win.ini is written when the dialog goes
    if (m_pSettings) m_pSettings->WriteFile();
}

bool CDlgErrorWin::OpenOnDesktop(const CString& path) {
    // the desktop's opener may need seconds to fail: it is not waited for;
    // whenever it fails the user hears where the file lies and may save a copy
    desktop::Open(path, [path](const CString& reason) {
        CString text;
        text.Format(
            "Das Protokoll\n%s\nkonnte nicht im Editor angezeigt werden:\n%s\n"
            "Bitte öffnen Sie die Datei von Hand, oder speichern Sie jetzt eine Kopie."_ansi,
            desktop::PathForMessage(path).c_str(), reason.c_str());
        Ui().AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        ShowProtocolFile(path, nullptr);
    });
    return true;
}

int CDlgErrorWin::DoModal() {
    if (!GetHandle() && !CreateDialog()) return wxID_CANCEL;
    return ShowModal();
}

bool CDlgErrorWin::CreateDialog() {
    if (!Create(m_pParent, wxID_ANY, "Meldungen", wxDefaultPosition, wxDefaultSize,
                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX))
        return false;
    // shown at once where it is put (wxGTK would hold the first window of a
    // kind of frame back until it knows the frame's size, and the window
    // manager would then put it anywhere); its size is that of its inside,
    // which needs no knowledge of the frame
    m_deferShow = false;

    m_pHeading = new wxStaticText(this, IDC_HEADING, wxString());
    // the messages are read, scrolled and copied, not changed
    m_pEdit = new wxTextCtrl(this, IDC_EDIT, wxString(), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
    m_pOk = new wxButton(this, wxID_OK, "OK");
    m_pShowProtocol = new wxButton(this, IDC_SHOW_PROTOCOL, "Protokoll im Editor anzeigen");
    m_pOk->SetDefault();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pOk, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(m_pShowProtocol, 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pHeading, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_pEdit, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    SetMinSize(wxSize(300, 150));
    // the program's icon, as its main window shows it
    if (wxTopLevelWindow* owner = m_pParent ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_pParent)) : nullptr)
        SetIcons(owner->GetIcons());
    SetSize(ConvertDialogToPixels(wxSize(565, 280)));

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseWindow(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseWindow(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseWindow(); }, 3);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnShowProtocol(); }, IDC_SHOW_PROTOCOL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCloseWindow(); });
    SetEscapeId(wxID_OK);
    // Return presses OK, also while the list has the focus (a multi-line
    // control would take it for itself); on the other button it presses that one
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers() &&
            wxWindow::FindFocus() != m_pShowProtocol) {
            OnCloseWindow();
            return;
        }
        event.Skip();
    });

    return OnInitDialog();
}

bool CDlgErrorWin::OnInitDialog() {
    m_pSettings = CIniEx::SharedUserFile(kSettingsFile);
    ErrorWinGeometry g = ReadErrorWinGeometry(*m_pSettings);
    if (g.Usable()) SetDialogPlace(this, wxRect(g.x, g.y, g.cx, g.cy));
    else CentreOnParent();

    m_strText = PrepareMessageText(m_strText);
    m_strProtocolPath = ProtocolPath();
    // without a protocol file the dialog still opens
    WriteProtocolFile(m_strProtocolPath, m_strText);

    m_pEdit->ChangeValue(ToWxLines(m_strText));
    m_pHeading->SetLabelText(ToWx(m_strHeading));
    Layout();
    return true;
}

void CDlgErrorWin::OnShowProtocol() {
    ShowProtocolFile(m_strProtocolPath, m_fnOpenProtocol);
    OnCloseWindow();
}

void CDlgErrorWin::OnCloseWindow() {
    if (m_pSettings) {
        // in the measure it is put back by
        wxRect r = DialogPlace(this);
        StoreErrorWinGeometry(*m_pSettings, {r.x, r.y, r.width, r.height});
    }
    if (IsModal()) EndModal(wxID_OK);
    else Hide();
}
