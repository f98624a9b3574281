#pragma once
// The work of two timers of the main window on the document and the window:
// the start-up checks (half a second after the start) and the automatic
// backup (every few minutes). Their rules stand in document/StartupTimers.h and
// document/Autosave.h.

#include <functional>
#include <memory>

#include "platform/CString.h"

class CQuirvelDoc;
class wxSingleInstanceChecker;
class wxWindow;

namespace startup {

// The program's own lock: the first call takes it for the per-user folder and
// holds it until the process ends; every call gives the first answer.
bool AnotherInstanceRunning();

// The automatic update check against the document's settings, its offer
// owned by parent.
void RunUpdateCheck(CQuirvelDoc& doc, wxWindow* parent);

// What the start-up checks ask outside the program. The main window keeps
// one, with the program's own answers; tests give theirs.
struct StartupChecks {
    // Whether another instance of the program runs.
    std::function<bool()> anotherInstance = &AnotherInstanceRunning;
    // The automatic update check.
    std::function<void(CQuirvelDoc& doc, wxWindow* parent)> updateCheck = &RunUpdateCheck;
};

// What the checks need from the main window.
struct StartupViewHooks {
    StartupChecks checks;
    std::function<void()> stopAutosaveTimer;
    std::function<void()> rebuildTree;  // the tree view's own initial update
    wxWindow* parent = nullptr;         // owner of the update offer
};

// The lock that tells instances of the program apart: a lock file in the
// per-user folder, named after the program and the user, so the instances of
// one user with one set of settings and backups see each other.
class InstanceLock {
public:
    explicit InstanceLock(const CString& userFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // Another process held the lock when this one was made.
    bool AnotherRunning() const { return m_bAnother; }

private:
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    bool m_bAnother = false;
};

// Timer 5: second instance, restore offer, crash notice, update check.
void RunStartupChecksTimer(CQuirvelDoc& doc, const StartupViewHooks& hooks);

// Timer 6: the backup of a modified catalogue. The caller starts the timer
// again with the interval.
void RunAutosaveTimer(CQuirvelDoc& doc);

}  // namespace startup
