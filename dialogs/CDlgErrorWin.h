#pragma once
// The message-list dialog "Meldungen": the hints and errors a long operation
// collected (a catalogue load, the ETIM dictionary builder, a database export).
//
//     CDlgErrorWin dlg(parent);
//     dlg.m_strHeading = "...";   // default "Liste der Meldungen:"
//     dlg.m_strText = messages;   // one message a line, lines ended by CR LF
//     dlg.DoModal();
//
// Each time it opens it writes the messages to protokoll.txt in the per-user
// folder; "Protokoll im Editor anzeigen" opens that file with the desktop's
// default application or, failing that, offers to save a copy. The window's
// place and size are kept in err_win.ini (section "Anzeige").

#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "platform/CString.h"
#include "platform/Types.h"

class CIniEx;
class wxButton;
class wxStaticText;
class wxTextCtrl;

// ---- without a window -----------------------------------------------------------

// Texts of this length or more get the note about cut messages at their end.
inline constexpr int kMessageTextLimit = 50000;

// The text as the dialog shows and logs it: the note appended at the limit,
// a leading line feed dropped.
CString PrepareMessageText(const CString& text);

// The bytes of protokoll.txt: "Fehler-Protokoll:" CR LF, the text with every
// line feed removed (the carriage returns stay), CR LF.
std::string ProtocolBytes(const CString& preparedText);

// The per-user folder + "/protokoll.txt".
CString ProtocolPath();

// Replaces the protocol file; false (the old file left as it was) when that
// fails.
bool WriteProtocolFile(const CString& path, const CString& preparedText);

// Shows the protocol file: opens it with `open`; when that fails, asks where
// to save a copy (start folder from dateipfad.ini, "dateipfad" /
// "fehlerprotokolldatei", unless "einstellungen" / "dateipfad_alle_gleich" is
// set), copies the file there and remembers the folder.
void ShowProtocolFile(const CString& path, const std::function<bool(const CString&)>& open);

// The window's place kept in err_win.ini, and whether it may be used: x, y
// the outer frame's top left corner, cx, cy the size of its inside (the
// measures it comes back by exactly, see DialogPlace).
struct ErrorWinGeometry {
    int x = 0, y = 0, cx = 0, cy = 0;
    bool Usable() const { return x >= 0 && y >= 0 && cx > 200 && cy > 100; }
};
ErrorWinGeometry ReadErrorWinGeometry(CIniEx& ini);
void StoreErrorWinGeometry(CIniEx& ini, const ErrorWinGeometry& g);

// ---- the dialog -------------------------------------------------------------------

class CDlgErrorWin : public wxDialog {
public:
    enum { IDC_EDIT = 1007, IDC_HEADING = 1074, IDC_SHOW_PROTOCOL = 1002 };

    explicit CDlgErrorWin(wxWindow* parent = nullptr);
    ~CDlgErrorWin() override;

    // Creates the window, fills it, shows it modally; the result is wxID_OK.
    int DoModal();
    // The first half of DoModal: creates and fills the window without showing it.
    bool CreateDialog();

    CString m_strText;
    CString m_strHeading;
    CString m_strProtocolPath;

    wxStaticText* m_pHeading = nullptr;
    wxTextCtrl* m_pEdit = nullptr;
    wxButton* m_pOk = nullptr;
    wxButton* m_pShowProtocol = nullptr;

    // How the protocol file is opened: the desktop's default application
    // (OpenOnDesktop) unless the creator gives another.
    using Opener = std::function<bool(const CString& path)>;
    static bool OpenOnDesktop(const CString& path);
    Opener m_fnOpenProtocol = &OpenOnDesktop;

private:
    bool OnInitDialog();
    void OnShowProtocol();
    void OnCloseWindow();

    wxWindow* m_pParent;
    std::shared_ptr<CIniEx> m_pSettings;
};
