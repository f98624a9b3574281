#pragma once
// The wx UI services with the program's own message-list and error dialogs:
// the core's Ui().ShowMessageList and Ui().ShowError open CDlgErrorWin and
// CDlgFehler; the autosave command asks for its interval with CDlgAutosave.
// The application installs them at start, after wx is up:
//
//     pelmora::wx::InstallWxServices();
//     InstallDialogServices();

#include "platform/wx/WxUiServices.h"

class DialogUiServices : public pelmora::wx::WxUiServices {
public:
    void ShowMessageList(const CString& heading, const CString& text) override;
    void ShowError(int code, const CString& text) override;
};

void InstallDialogServices();

// The autosave command's question for its interval: "Automatische Sicherung"
// with the minutes given; false when the user closed it without OK (Escape).
bool AskAutosaveInterval(int& minutes);
