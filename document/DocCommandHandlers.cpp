// The document's own commands: what they do to the catalogue lives in
// document/DocCommands.h; here they reach the tree, the views, the dialogs and
// the desktop. The command table (document/CommandTable.cpp) binds them to their ids.

#include <cstdint>

#include "base/ErrorReport.h"
#include "document/Autosave.h"
#include "document/CQuirvelDoc.h"
#include "document/DocCommands.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/UiServices.h"

CString OpenFolderOnDesktop(const CString& folder) {
    desktop::Open(folder, [folder](const CString& reason) {
        Ui().AfxMessageBox(doccommands::BackupFolderFailure(folder, reason), MB_OK | MB_ICONWARNING);
    });
    return CString();
}

void CQuirvelDoc::OnSelectAll() {
    doccommands::SetAllChecks(m_setCtrl, 1);
    SyncTreeSelection();
    InitialUpdateAllViews();
}

void CQuirvelDoc::OnSelectNone() {
    doccommands::SetAllChecks(m_setCtrl, 0);
    SyncTreeSelection();
    InitialUpdateAllViews();
}

void CQuirvelDoc::OnInvertSelection() {
    doccommands::InvertChecks(m_setCtrl);
    SyncTreeSelection();
    InitialUpdateAllViews();
}

void CQuirvelDoc::OnDeleteSelected() {
    // counted on the marks the tree shows: a group goes only with all its members
    int count = doccommands::CountCheckedEntries(m_setCtrl);
    if (count == 0) return;
    if (Ui().AfxMessageBox(doccommands::DeleteQuestion(count), MB_YESNO | MB_RISKS_DATA) != IDYES) return;
    // the tree's items point at the nodes: they go before the nodes do, and
    // the views' refresh builds the tree again
    ClearTreeItems();
    doccommands::DeleteCheckedEntries(m_setCtrl);
    SyncTreeSelection();
    InitialUpdateAllViews();
    // a deletion is a change of the catalogue like any other: asked about at exit
    SetModifiedFlag(TRUE);
}

void CQuirvelDoc::OnThousandsSeparator() {
    m_settings.thousandsSeparator = !m_settings.thousandsSeparator;
    InitialUpdateAllViews();
}

void CQuirvelDoc::ExpandToLevel(int n) {
    m_settings.treeLevel = n - 1;
    SyncTreeSelection();
    InitialUpdateAllViews();
}

void CQuirvelDoc::OnAutoUpdate() { m_settings.autoUpdate = m_settings.autoUpdate ? 0 : 1; }

void CQuirvelDoc::OnAutosave() {
    if (m_settings.autosave) {
        m_settings.autosave = 0;
        return;
    }
    int minutes = m_settings.autosaveInterval;
    if (m_services.autosaveInterval && m_services.autosaveInterval(minutes))
        m_settings.autosaveInterval = doccommands::AutosaveIntervalFromEntry(minutes);
    // the timer takes the new interval when it next fires
    m_settings.autosave = 1;
}

void CQuirvelDoc::OnUpdateAutosave(CCmdUI& ui) {
    ui.SetText(doccommands::AutosaveMenuText(m_settings.autosave == 1, m_settings.autosaveInterval));
    ui.SetCheck(m_settings.autosave == 1 ? 1 : 0);
}

void CQuirvelDoc::OnShowBackups() {
    CString message = doccommands::ShowBackupFolder(autosave::BackupFolder(), m_services.openFolder);
    if (!message.IsEmpty()) Ui().AfxMessageBox(message, MB_OK);
}

void CQuirvelDoc::OnUpdateSelectionCount(CCmdUI& ui) {
    ui.Enable(true);
    ui.SetText(doccommands::SelectionCountText(m_setCtrl));
}

void CQuirvelDoc::OnTestSum() { SetCheckpoint(2023); }

void CQuirvelDoc::OnTestException() {
    // A real invalid access, as a user's crash is one: the crash guard sees a
    // fault at an address (a signal sent by the program itself has none, and
    // its report lacked the access-violation line). The address is read at
    // run time, so the compiler can neither see the null pointer nor turn the
    // write into a trap of its own.
    static volatile std::uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 0;
}
