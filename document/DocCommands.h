#pragma once
// What the document's own commands do to the catalogue and which texts they
// show, without a window: selecting, deselecting and inverting every node,
// deleting the checked entries, the selection count of the status bar, the
// autosave menu entry and interval.

#include <functional>

#include "platform/CString.h"

class CSetCtrl;

namespace doccommands {

// The selection commands need more than the root.
bool SelectionCommandsEnabled(const CSetCtrl& catalog);

// Every node of the list checked (1) or unchecked (0).
void SetAllChecks(CSetCtrl& catalog, int check);
// Checked nodes unchecked, every other node (unchecked or partly checked) checked.
void InvertChecks(CSetCtrl& catalog);

// The entries deleting would remove: groups and articles whose mark is 1,
// after the group marks were recomputed from their members (so a group is
// counted only when all its members go with it).
int CountCheckedEntries(CSetCtrl& catalog);
// "Wollen Sie wirklich %d Einträge löschen?"
CString DeleteQuestion(int count);
// Removes those entries (marks recomputed first); returns how many went.
int DeleteCheckedEntries(CSetCtrl& catalog);

// The status pane: "%d von %d selektiert" with the checked and all articles,
// from the counts the catalogue keeps (asked on every idle event: no walk).
CString SelectionCountText(CSetCtrl& catalog);

// The menu entry of the autosave switch.
CString AutosaveMenuText(bool autosaveOn, int intervalMinutes);
// The interval the autosave dialog's entry gives (below 1: the preset).
int AutosaveIntervalFromEntry(int minutes);

// The tree depth of the expand commands Ctrl+Alt+1 .. Ctrl+Alt+9 (0 .. 8); -1 for other ids.
int TreeLevelForExpandCommand(int id);

// What "Sicherungen anzeigen" says when there is no backup folder yet.
extern const char* const kNoBackupsText;

// What the user is told when the backup folder could not be shown: the
// folder, to be opened by hand, and what failed.
CString BackupFolderFailure(const CString& folder, const CString& failure);

// "Sicherungen anzeigen": open shows the folder and returns what failed
// (empty: nothing). The result is the message for the user, empty when the
// folder is shown: that no backup exists yet only when the folder is missing,
// otherwise the folder and what failed.
CString ShowBackupFolder(const CString& folder, const std::function<CString(const CString& folder)>& open);

}  // namespace doccommands
