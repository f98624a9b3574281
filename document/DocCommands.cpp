/*
 * Carries out the document's commands on the catalogue without any window. It sets, clears or
 * inverts the check mark of every node, counts and removes the checked entries, and builds the
 * texts of the delete question, the status pane, the autosave menu entry and the backup messages.
 * CQuirvelDoc's handlers call these functions and then refresh the tree and views themselves.
 * Counting and deleting both recompute the group marks first, so the number put to the user is the
 * number DeleteCheckedEntries goes on to remove.
 */
#include "document/DocCommands.h"

#include "base/CommandIds.h"
#include "document/Autosave.h"
#include "model/CSet.h"
#include "platform/Ansi.h"
#include "platform/DesktopOpen.h"
#include "platform/Paths.h"

namespace doccommands {

const char* const kNoBackupsText = "Es wurden noch keine Sicherungen angelegt.";

bool SelectionCommandsEnabled(const CSetCtrl& catalog) { return catalog.NodeCount() >= 2; }

void SetAllChecks(CSetCtrl& catalog, int check) {
    for (CSet& node : catalog.Nodes()) node.SetCheck(check);
}

void InvertChecks(CSetCtrl& catalog) {
    for (CSet& node : catalog.Nodes()) node.SetCheck(node.GetCheck() == 1 ? 0 : 1);
}

namespace {
// Only nodes whose type ranks above NODE_ROOT can go, so the root stays whatever its mark is. A
// partly checked group, whose mark is not 1, stays as well.
bool GoesWithDeletion(const CSet* p) { return p->GetCheck() == 1 && p->m_nType > NODE_ROOT; }
}  // namespace

int CountCheckedEntries(CSetCtrl& catalog) {
    catalog.UpdateCheckStates();
    int n = 0;
    for (const CSet& node : catalog.Nodes())
        if (GoesWithDeletion(&node)) ++n;
    return n;
}

CString DeleteQuestion(int count) {
    CString s;
    s.Format("Wollen Sie wirklich %d Einträge löschen?"_ansi, count);
    return s;
}

int DeleteCheckedEntries(CSetCtrl& catalog) {
    catalog.UpdateCheckStates();
    int removed = 0;
    for (CSet* p = catalog.Head(); p;) {  // removes as it goes: no range-for
        // The successor is read before RemoveNode, so the walk goes on from a node that is still
        // in the list.
        CSet* next = p->Next();
        if (GoesWithDeletion(p) && catalog.RemoveNode(p)) ++removed;
        p = next;
    }
    return removed;
}

CString SelectionCountText(CSetCtrl& catalog) {
    CString s;
    s.Format("%d von %d selektiert", catalog.GetCheckedArticleCount(), catalog.GetArticleCount());
    return s;
}

CString AutosaveMenuText(bool autosaveOn, int intervalMinutes) {
    CString s;
    if (autosaveOn) s.Format("&Automatische &Sicherung (%d min)", intervalMinutes);
    else s = "&Automatische &Sicherung (AUS)";
    return s;
}

CString BackupFolderFailure(const CString& folder, const CString& failure) {
    CString s;
    s.Format(
        "Der Ordner der Sicherungen\n%s\nkonnte nicht angezeigt werden:\n%s\nBitte öffnen Sie den Ordner von Hand."_ansi,
        desktop::PathForMessage(folder).c_str(), failure.c_str());
    return s;
}

CString ShowBackupFolder(const CString& folder, const std::function<CString(const CString& folder)>& open) {
    // A missing folder ends the command here, and open is never called.
    if (!paths::DirectoryExists(folder)) return kNoBackupsText;
    CString failure = open ? open(folder) : CString();
    // An empty open function counts as success and also gives an empty message.
    if (failure.IsEmpty()) return failure;
    return BackupFolderFailure(folder, failure);
}

// An entry of 0 or -5 gives kDefaultIntervalMinutes; an entry of 15 stays 15.
int AutosaveIntervalFromEntry(int minutes) { return minutes < 1 ? autosave::kDefaultIntervalMinutes : minutes; }

int TreeLevelForExpandCommand(int id) {
    // The nine ids must be consecutive and ascending: ID_EXPAND_LEVEL_1 gives 0 and
    // ID_EXPAND_LEVEL_9 gives 8.
    return id >= ID_EXPAND_LEVEL_1 && id <= ID_EXPAND_LEVEL_9 ? id - ID_EXPAND_LEVEL_1 : -1;
}

}  // namespace doccommands
