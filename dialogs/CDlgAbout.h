#pragma once
// "Info über Pelmora": the program's name and version, the running system,
// the maker's web address as a link and a button that shows the folder of the
// settings files.

#include <functional>

#include <wx/dialog.h>

#include "platform/CString.h"

class CLabel;
class wxStaticText;

class CDlgAbout : public wxDialog {
public:
    enum { IDD = 100, IDC_TEXT = 1003, IDC_VERSION_LINE = 1022, IDC_LINK = 1090, IDC_INI = 1257 };

    explicit CDlgAbout(wxWindow* parent);

    // Creates and fills the window, shows it modally.
    int DoModal();
    // The window, filled, without showing it.
    bool CreateDialog();
    // "INI": shows the per-user folder; a folder that cannot be shown is reported.
    void OnShowIniFolder();

    CString m_strText;         // product name and version
    CString m_strVersionLine;  // the running system
    CLabel* m_link = nullptr;
    wxStaticText* m_pText = nullptr;

    // How a folder is shown: the desktop's file manager (OpenOnDesktop)
    // unless the creator gives another.
    using FolderOpener = std::function<bool(const CString& folder)>;
    static bool OpenOnDesktop(const CString& folder);
    FolderOpener m_fnOpenFolder = &OpenOnDesktop;

    static constexpr const char* kWebAddress = "https://www.example.com/pelmora";

private:
    bool OnInitDialog();
    bool m_bCreated = false;
};
