#include "app/StartupWork.h"

#include <wx/defs.h>  // before snglinst.h, which tests a setting of it
#include <wx/snglinst.h>
#include <wx/utils.h>

#include "app/UpdateCheck.h"
#include "base/ErrorReport.h"
#include "document/Autosave.h"
#include "document/CQuirvelDoc.h"
#include "document/StartupTimers.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"

namespace startup {

void RunUpdateCheck(CQuirvelDoc& doc, wxWindow* parent) {
    OnCheckForUpdates(doc.SettingsFile(), TRUE, parent);
}

InstanceLock::InstanceLock(const CString& userFolder) : m_checker(std::make_unique<wxSingleInstanceChecker>()) {
    paths::CreateDirectory(userFolder);
    wxString name = wxString("Pelmora-") + wxGetUserId() + ".lock";
    if (m_checker->Create(name, PathToWx(userFolder))) m_bAnother = m_checker->IsAnotherRunning();
}

InstanceLock::~InstanceLock() = default;

bool AnotherInstanceRunning() {
    static InstanceLock lock(paths::UserFolder(true));
    return lock.AnotherRunning();
}

void RunStartupChecksTimer(CQuirvelDoc& doc, const StartupViewHooks& hooks) {
    SetCheckpoint(3159);
    StartupCheckInput in;
    in.anotherInstanceRunning = hooks.checks.anotherInstance && hooks.checks.anotherInstance();
    in.lastRunEndedNormally = doc.Settings().normalExit != 0;
    in.unattended = doc.IsUnattended();
    in.autosaveCount = doc.Settings().autosaveCount;
    in.autoUpdate = doc.Settings().autoUpdate != 0;
    in.lastUpdateSearch = doc.Settings().lastUpdateSearch;
    in.updateInterval = doc.Settings().updateInterval;
    in.today = TodayText();

    StartupCheckActions act;
    act.restore = [&](const CString& backup) {
        if (!doc.OnOpenDocument(backup)) return;  // the document has told the user
        doc.SetMadeUpPathName(autosave::RestorePath());
        if (hooks.rebuildTree) hooks.rebuildTree();
        doc.UpdateAllViews(nullptr);
        // the restored catalogue is on disk only as a backup of the ring:
        // closing the program asks whether to save it
        doc.SetModifiedFlag(TRUE);
    };
    act.stopAutosave = hooks.stopAutosaveTimer;
    act.crashFilesFound = [] {
        CrashFiles files = FindCrashFiles();
        return files.logFound || files.dumpFound;
    };
    act.showCrashNotice = [] {
        SetCheckpoint(1);
        Ui().ShowError(int(ErrorCodes::kPreviousCrash), ErrorTexts::kPreviousCrash);
    };
    if (hooks.checks.updateCheck) act.runUpdateCheck = [&] { hooks.checks.updateCheck(doc, hooks.parent); };

    StartupCheckResult r = RunStartupChecks(in, act);
    doc.SetSecondInstance(r.secondInstance);
    // whoever writes the settings file of a second instance (the document, the
    // main window, the file dialogs' folders) leaves the first instance's
    // backup record as it stands on disk
    if (r.secondInstance) doc.SettingsFile().m_fnBeforeWrite = autosave::KeepBackupKeysOnDisk;
    doc.Settings().lastUpdateSearch = r.lastUpdateSearch;
}

void RunAutosaveTimer(CQuirvelDoc& doc) {
    SetCheckpoint(3160);
    BusyGuard busy;
    autosave::BackupRequest r;
    r.catalog = &doc.EditCatalogue();  // the work-file writer goes through the list's Serialize
    r.enabled = doc.Settings().autosave != 0;
    r.modified = doc.IsModified() != FALSE;
    r.secondInstance = doc.IsSecondInstance();
    r.count = &doc.Settings().autosaveCount;
    r.ringSize = doc.Settings().autosaveMax;
    r.settings = &doc.SettingsFile();
    r.reportFailure = [&doc](const CString& path, const std::exception& e) {
        doc.ReportSaveLoadException(path, &e, TRUE);
    };
    autosave::WriteBackup(r);
}

}  // namespace startup
