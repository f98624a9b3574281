#pragma once
// The automatic backup of the catalogue and the offer to restore it after a
// run that did not end normally, without a window.
//
// Backups are work files in the per-user folder, "save/autosave00.pmw" and
// onwards, used as a ring: each backup takes the next number, after the last
// one the first again. The settings file remembers the number of the last
// backup ("autosave_cnt") and that the program has not ended normally since
// ("normal_beendet" 0); the document writes "normal_beendet" 1 when it ends.
//
// A backup writes the catalogue into its file and nothing else: the document
// keeps its path, its recent-file entry and its modified flag, so unsaved
// changes are still asked about at exit.

#include <exception>
#include <functional>

#include "platform/CString.h"

class CIniEx;
class CSetCtrl;

namespace autosave {

inline constexpr int kDefaultRingSize = 100;        // "autosave_max"
inline constexpr int kDefaultIntervalMinutes = 15;  // "autosave_intervall"

// The ring size of a setting: below 1 the preset.
int RingSize(int configuredMax);
// The number after count in a ring of that size (0 .. size-1).
int NextCount(int count, int configuredMax);
// The timer period in milliseconds for an interval in minutes (below 1: the preset).
int IntervalMs(int minutes);

CString BackupFolder();         // <user folder>/save
CString BackupPath(int count);  // <user folder>/save/autosave%02d.pmw
CString RestorePath();          // <user folder>/restore.pmw: the name a restored backup gets

// The backup to offer at start: the file of the last count, when the last run
// did not end normally, this is the only instance and the file exists; else empty.
CString RestoreCandidate(bool lastRunEndedNormally, bool secondInstance, int count);

struct BackupRequest {
    CSetCtrl* catalog = nullptr;
    bool enabled = false;         // "autosave"
    bool modified = false;        // the document has unsaved changes
    bool secondInstance = false;  // another instance runs: it keeps the backups
    int* count = nullptr;         // the document's count; advanced by a written backup
    int ringSize = kDefaultRingSize;
    CIniEx* settings = nullptr;  // the main settings file
    // Tells the user that the backup could not be written.
    std::function<void(const CString& path, const std::exception& error)> reportFailure;
};

enum class BackupResult { Skipped, Written, Failed };

// The timer's work: when enabled and modified (and not a second instance),
// writes the catalogue to the next file of the ring, then records the count
// and "normal_beendet" 0 in the settings and writes them. A backup that cannot
// be written is reported; the count and the settings stay as they were, so a
// restore never offers an older file of the ring.
BackupResult WriteBackup(const BackupRequest& request);

// A second instance writes its settings with the first instance's
// "autosave_cnt" and "normal_beendet": copies both from the file on disk into
// the in-memory settings (emptying them there when the file has none). Meant
// as the settings object's m_fnBeforeWrite.
void KeepBackupKeysOnDisk(CIniEx& ini);

}  // namespace autosave
