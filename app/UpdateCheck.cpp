/*
 * Runs one update check by building a CAutoUpdater whose offer shows CDlgUpdater owned by parent,
 * letting prepare change it, taking the arguments from the settings and catching every exception,
 * which only a manual check reports.
 */
#include "app/UpdateCheck.h"

#include "Version.h"
#include "base/CAutoUpdater.h"
#include "base/CIniEx.h"
#include "dialogs/CDlgUpdater.h"
#include "platform/UiServices.h"

void OnCheckForUpdates(CIniEx& settings, BOOL bAutomatic, wxWindow* parent) {
    OnCheckForUpdates(settings, bAutomatic, parent, {});
}

void OnCheckForUpdates(CIniEx& settings, BOOL bAutomatic, wxWindow* parent,
                       const std::function<void(CAutoUpdater&)>& prepare) {
    try {
        CAutoUpdater updater;
        updater.m_fnOffer = [parent](const CString& headline, const CString& changes) {
            CDlgUpdater dlg(parent);
            dlg.m_strHeadline = headline;
            dlg.m_strChanges = changes;
            return dlg.DoModal() == wxID_OK;
        };
        // Runs after the offer hook is set, so prepare can replace that hook as well as the
        // updater's others.
        if (prepare) prepare(updater);
        const UpdateCheckArguments args = MakeUpdateCheckArguments(PELMORA_PRODUCT_NAME, settings);
        updater.RunUpdateCheck(args.product, args.serverUrl, args.historyPath, args.setupName, bAutomatic);
    } catch (...) {
        if (!bAutomatic) Ui().AfxMessageBox("Bei der Online-Suche nach Updates ist ein Ausnahmefehler aufgetreten.");
    }
}
