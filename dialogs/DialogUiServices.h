#pragma once
// The wx UI services with the program's own message-list and error dialogs:
// the core's Ui().ShowMessageList and Ui().ShowError open CDlgErrorWin and
// CDlgFehler. The application installs them at start, after wx is up, and
// hands the document its dialogs:
//
//     m_ui = pelmora::wx::InstallWxServices(std::make_unique<DialogUiServices>());
//     parts.services = DialogDocumentServices();

#include "document/DocumentServices.h"
#include "platform/wx/WxUiServices.h"

class DialogUiServices : public pelmora::wx::WxUiServices {
public:
    void ShowMessageList(const CString& heading, const CString& text) override;
    void ShowError(int code, const CString& text) override;
};

// The document's dialogs: the autosave command asks for its interval with
// CDlgAutosave, the exports and the ETIM build show their column dialogs.
DocumentServices DialogDocumentServices();

// The autosave command's question for its interval: "Automatische Sicherung"
// with the minutes given; false when the user closed it without OK (Escape).
bool AskAutosaveInterval(int& minutes);
