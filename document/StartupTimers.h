#pragma once
// The rules of the start-up timers of the tree view, without a window: the
// start-up checks of the half-second timer (second instance, restore offer,
// crash notice, update check) and the day count that decides whether the
// automatic update check is due.
//
// The tree view owns the timers (one-shot wx timers); while a long operation
// runs (platform/BusyGuard.h) they wait.

#include <ctime>
#include <functional>

#include "platform/CString.h"

namespace startup {

// A timer that fires while a long operation runs starts again after this
// delay instead of doing its work (the tree view keeps the timers, their ids
// and delays).
inline constexpr int kBusyRetryMs = 250;

// ---- the update check's day count ------------------------------------------------

// A date as "dd.mm.yyyy" (the form "letzte suche" is stored in).
CString FormatDate(int day, int month, int year);
// Today's date in universal time, as "dd.mm.yyyy".
CString TodayText(std::time_t now = std::time(nullptr));
// Reads "dd.mm.yyyy" (day = the first two characters, month = the 4th and 5th,
// year = the last four); false for anything that is not a date of the
// calendar from 1900 on.
bool ParseDate(const CString& text, int& day, int& month, int& year);
// Whole days from the last search to today, both as calendar days; 365 when
// the last search is empty or no valid date.
int DaysSinceLastSearch(const CString& lastSearch, const CString& today);
// The automatic check is due when the interval is smaller than the days since the last one.
bool IsUpdateCheckDue(int intervalDays, const CString& lastSearch, const CString& today);

// ---- timer 5: the start-up checks ---------------------------------------------------

struct StartupCheckInput {
    bool anotherInstanceRunning = false;  // the single-instance check found one
    bool lastRunEndedNormally = true;     // "normal_beendet"
    bool unattended = false;              // "/auto": nobody to answer the restore or update offer
    int autosaveCount = 0;                // "autosave_cnt"
    bool autoUpdate = false;              // "aktiviert" of section "update"
    CString lastUpdateSearch;             // "letzte suche"
    int updateInterval = 14;              // "interval"
    CString today;                        // TodayText()
};

struct StartupCheckActions {
    // Opens the backup as the document's catalogue, named as RestorePath().
    std::function<void(const CString& backupPath)> restore;
    // Stops the autosave timer (a second instance makes no backups).
    std::function<void()> stopAutosave;
    // The crash files of the crash guard exist.
    std::function<bool()> crashFilesFound;
    // The error dialog about the last session's crash (it sends and deletes the files).
    std::function<void()> showCrashNotice;
    // The automatic update check.
    std::function<void()> runUpdateCheck;
};

struct StartupCheckResult {
    bool secondInstance = false;
    bool restoreOffered = false;
    bool restored = false;
    bool crashNoticeShown = false;
    bool updateChecked = false;
    CString lastUpdateSearch;  // the value to keep: today after a check, else unchanged
};

// The question of the restore offer.
extern const char* const kRestoreQuestion;

// The work of timer 5: in a first instance after a run that did not end
// normally, the offer to restore the last backup (asked through Ui());
// in a second instance the autosave timer stops; then in every instance the
// crash notice and, when due, the update check.
StartupCheckResult RunStartupChecks(const StartupCheckInput& input, const StartupCheckActions& actions);

}  // namespace startup
