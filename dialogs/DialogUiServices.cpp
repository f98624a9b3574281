#include "dialogs/DialogUiServices.h"

#include <memory>

#include "dialogs/CDlgErrorWin.h"
#include "dialogs/CDlgFehler.h"

void DialogUiServices::ShowMessageList(const CString& heading, const CString& text) {
    CDlgErrorWin dlg(DialogParent());
    if (!heading.IsEmpty()) dlg.m_strHeading = heading;
    dlg.m_strText = text;
    dlg.DoModal();
}

void DialogUiServices::ShowError(int code, const CString& text) {
    CDlgFehler dlg(DialogParent());
    dlg.DoModalFehler(unsigned(code), text);
}

void InstallDialogServices() { SetUi(std::make_unique<DialogUiServices>()); }
