// The document's own commands: what they do to the catalogue lives in
// app/DocCommands.h; here they are bound to their ids and reach the tree, the
// views, the dialogs and the desktop.

#include "app/DocCommandHandlers.h"

#include <cerrno>
#include <csignal>

#include <wx/app.h>

#include "app/Autosave.h"
#include "app/CQuirvelDoc.h"
#include "app/CommandIds.h"
#include "app/DocCommands.h"
#include "dialogs/CDlgAutosave.h"
#include "dialogs/ErrorReport.h"
#include "export/FeatureExport.h"
#include "export/ReferenceExport.h"
#include "platform/Checkpoint.h"
#include "platform/Process.h"
#include "platform/UiServices.h"

namespace doccommands {
namespace {

IntervalPrompt& Prompt() {
    static IntervalPrompt prompt = [](int& minutes) {
        CDlgAutosave dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        dlg.m_nMinutes = minutes;
        if (dlg.DoModal() != wxID_OK) return false;
        minutes = dlg.m_nMinutes;
        return true;
    };
    return prompt;
}

FolderOpener& Opener() {
    // The program's own folder, handed to xdg-open as one argument. xdg-open
    // passes the folder on and ends at once, or fails at once; a file manager
    // it runs itself may go on, and is left to run after a short wait.
    static FolderOpener opener = [](const CString& folder) {
        proc::StartResult r;
        r.error = ENOENT;
        CString program = proc::FindInPath("xdg-open");
        if (!program.IsEmpty()) r = proc::StartWatched(program, {folder}, 1500);
        return XdgOpenFailure(r);
    };
    return opener;
}

}  // namespace

IntervalPrompt SetIntervalPrompt(IntervalPrompt prompt) {
    IntervalPrompt old = Prompt();
    Prompt() = std::move(prompt);
    return old;
}

FolderOpener SetFolderOpener(FolderOpener opener) {
    FolderOpener old = Opener();
    Opener() = std::move(opener);
    return old;
}


}  // namespace doccommands

void CQuirvelDoc::MapDocumentCommands() {
    using namespace doccommands;
    auto enabledWithCatalogue = [this](CCmdUI& ui) { ui.Enable(SelectionCommandsEnabled(m_setCtrl)); };
    MapCommand(ID_TEST_SUM, [this] { OnTestSum(); });
    MapCommand(ID_EXPORT_FEATURES, [this] { OnExportFeatures(); });
    MapCommand(ID_EXPORT_REFERENCES, [this] { OnExportReferences(); });
    MapUpdate(ID_INDICATOR_SELECTION, [this](CCmdUI& ui) { OnUpdateSelectionCount(ui); });
    MapCommand(ID_SELECT_ALL, [this] { OnSelectAll(); });
    MapUpdate(ID_SELECT_ALL, enabledWithCatalogue);
    MapCommand(ID_SELECT_NONE, [this] { OnSelectNone(); });
    MapUpdate(ID_SELECT_NONE, enabledWithCatalogue);
    MapCommand(ID_INVERT_SELECTION, [this] { OnInvertSelection(); });
    MapUpdate(ID_INVERT_SELECTION, enabledWithCatalogue);
    MapCommand(ID_DELETE_SELECTED, [this] { OnDeleteSelected(); });
    MapUpdate(ID_DELETE_SELECTED, enabledWithCatalogue);
    MapCommand(ID_THOUSANDS_SEPARATOR, [this] { OnThousandsSeparator(); });
    MapUpdate(ID_THOUSANDS_SEPARATOR, [this](CCmdUI& ui) { ui.SetCheck(m_bThousandsSeparator ? 1 : 0); });
    MapCommandRange(ID_EXPAND_LEVEL_1, ID_EXPAND_LEVEL_9, [this](int id) { ExpandToLevel(id - ID_EXPAND_LEVEL_1 + 1); });
    MapCommand(ID_AUTO_UPDATE, [this] { OnAutoUpdate(); });
    MapUpdate(ID_AUTO_UPDATE, [this](CCmdUI& ui) { ui.SetCheck(m_bAutoUpdate ? 1 : 0); });
    MapCommand(ID_AUTOSAVE, [this] { OnAutosave(); });
    MapUpdate(ID_AUTOSAVE, [this](CCmdUI& ui) { OnUpdateAutosave(ui); });
    MapCommand(ID_TEST_EXCEPTION, [this] { OnTestException(); });
    MapCommand(ID_SHOW_BACKUPS, [this] { OnShowBackups(); });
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
    if (Ui().AfxMessageBox(doccommands::DeleteQuestion(count), MB_YESNO) != IDYES) return;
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
    m_bThousandsSeparator = !m_bThousandsSeparator;
    InitialUpdateAllViews();
}

void CQuirvelDoc::ExpandToLevel(int n) {
    m_nTreeLevel = n - 1;
    SyncTreeSelection();
    InitialUpdateAllViews();
}

void CQuirvelDoc::OnAutoUpdate() { m_bAutoUpdate = m_bAutoUpdate ? 0 : 1; }

void CQuirvelDoc::OnAutosave() {
    if (m_bAutosave) {
        m_bAutosave = 0;
        return;
    }
    int minutes = m_nAutosaveInterval;
    if (doccommands::Prompt()(minutes)) m_nAutosaveInterval = doccommands::AutosaveIntervalFromEntry(minutes);
    // the timer takes the new interval when it next fires
    m_bAutosave = 1;
}

void CQuirvelDoc::OnUpdateAutosave(CCmdUI& ui) {
    ui.SetText(doccommands::AutosaveMenuText(m_bAutosave == 1, m_nAutosaveInterval));
    ui.SetCheck(m_bAutosave == 1 ? 1 : 0);
}

void CQuirvelDoc::OnShowBackups() {
    CString message = doccommands::ShowBackupFolder(autosave::BackupFolder(), doccommands::Opener());
    if (!message.IsEmpty()) Ui().AfxMessageBox(message, MB_OK);
}

void CQuirvelDoc::OnUpdateSelectionCount(CCmdUI& ui) {
    ui.Enable(true);
    ui.SetText(doccommands::SelectionCountText(m_setCtrl));
}

void CQuirvelDoc::OnTestSum() { SetCheckpoint(2023); }

void CQuirvelDoc::OnTestException() {
    // an unhandled fault: the crash guard writes its files and ends the program
    std::raise(SIGSEGV);
}

// ---- feature and reference exports -------------------------------------------------------

namespace {

ArticleExportContext ExportContext(CQuirvelDoc& doc, int jobType) {
    ArticleExportContext c;
    c.catalog = &doc.m_setCtrl;
    c.fields = &doc.m_bmecatData;
    c.batch = doc.m_nRunningJobType == jobType;
    c.batchPath = doc.m_strRunningJobPath;
    c.fileBaseName = doc.m_strFileBaseName;
    // as the article export: the program writes Excel files itself
    c.excelInstalled = true;
    c.mainSettings = doc.m_ini.get();
    c.openFile = doc.m_fnOpenFile;
    return c;
}

// A job fails when nothing was written; a dialog the user cancelled is no failure.
BOOL Succeeded(const ArticleExportContext& c, const ArticleExportOutcome& out) {
    return out.result == ArticleExportResult::Written || (!c.batch && out.result == ArticleExportResult::Cancelled);
}

}  // namespace

BOOL CQuirvelDoc::OnExportFeatures() {
    ArticleExportContext c = ExportContext(*this, JOB_EXPORT_FEATURES);
    return Succeeded(c, ExportFeatures(c));
}

BOOL CQuirvelDoc::OnExportReferences() {
    ArticleExportContext c = ExportContext(*this, JOB_EXPORT_REFERENCES);
    return Succeeded(c, ExportReferences(c));
}
