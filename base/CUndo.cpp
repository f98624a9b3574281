/*
 * Keeps undo as whole-document snapshots. PushUndo puts a serialized copy at the head of the undo
 * list. UndoStep moves that head to the redo list and reloads the new head through LoadSnapshot,
 * which reads the memory file back through the pure-virtual Serialize; RedoStep reverses this. The
 * descriptions move with their snapshots, so each list's head description always names its head
 * snapshot. The free functions build the menu states and run the commands; they check the same
 * counts the steps need and report exceptions with the error dialog.
 */
#include "base/CUndo.h"


#include "base/ErrorReport.h"  // header-only codes and texts, no wx
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/UiServices.h"

CUndo::CUndo(int nUndoLevels, int nGrowSize) : m_nGrowSize(nGrowSize), m_nLevels(nUndoLevels) {}

CUndo::~CUndo() {
    m_undoList.clear();
    m_redoList.clear();
    m_undoDescriptions.clear();
    m_redoDescriptions.clear();
}

// Trace: lowering from 10 to 7 runs k = 3, 2, 1, and each pass drops one oldest entry while the
// list has at least k entries, so a list of five keeps two. Raising the level count drops nothing,
// and a positive count takes back one earlier switch-off in the disable counter.
void CUndo::SetUndoLevels(int nLevels) {
    // Every pass drops the oldest snapshot while the list is at least that
    // long. The descriptions go with their snapshots, so that each list's
    // head description stays the one of its head snapshot.
    for (int k = m_nLevels - nLevels; k >= 1; --k) {
        if (int(m_undoList.size()) >= k) {
            m_undoList.pop_back();
            if (!m_undoDescriptions.empty()) m_undoDescriptions.pop_back();
        }
        if (int(m_redoList.size()) >= k) {
            m_redoList.pop_back();
            if (!m_redoDescriptions.empty()) m_redoDescriptions.pop_back();
        }
    }
    m_nLevels = nLevels;
    if (nLevels <= 0) ++m_nDisableCount;
    else if (m_nDisableCount > 0) --m_nDisableCount;
}

void CUndo::PushUndo(std::unique_ptr<CMemFile> snapshot, const CString& description) {
    // Only one entry is dropped per push: with 3 levels, a list of four loses its oldest and then
    // grows back to four, the current state plus three earlier ones.
    if (int(m_undoList.size()) > m_nLevels) {
        m_undoList.pop_back();
        if (!m_undoDescriptions.empty()) m_undoDescriptions.pop_back();
    }
    m_undoList.push_front(std::move(snapshot));
    m_undoDescriptions.push_front(description);
}

int CUndo::UndoStep(CString& description) {
    // The head is the current state, so an undo needs an earlier snapshot below it.
    if (m_undoList.size() < 2) return -1;
    m_redoList.splice(m_redoList.begin(), m_undoList, m_undoList.begin());
    m_redoDescriptions.splice(m_redoDescriptions.begin(), m_undoDescriptions, m_undoDescriptions.begin());
    description = m_redoDescriptions.front();
    // After the splice, the new head is the previous state, and loading it replaces the document's
    // contents.
    LoadSnapshot(*m_undoList.front());
    --m_nPosition;
    return 0;
}

int CUndo::RedoStep(CString& description) {
    if (m_redoList.empty()) return -1;
    std::unique_ptr<CMemFile> snapshot = std::move(m_redoList.front());
    m_redoList.pop_front();
    description = m_redoDescriptions.front();
    m_redoDescriptions.pop_front();
    // The reference is taken before ownership moves into the undo list. The object itself does not
    // move, so the reference is still valid for the load after PushUndo, which may drop the oldest
    // undo snapshot.
    CMemFile& current = *snapshot;
    PushUndo(std::move(snapshot), description);
    LoadSnapshot(current);
    ++m_nPosition;
    return 0;
}

CString CUndo::GetUndoDescription() const {
    return m_undoDescriptions.empty() ? CString() : m_undoDescriptions.front();
}

CString CUndo::GetRedoDescription() const {
    return m_redoDescriptions.empty() ? CString() : m_redoDescriptions.front();
}

void CUndo::LoadSnapshot(CMemFile& snapshot) {
    // Rewinds first, because the memory file may still be positioned at its end from when it was
    // written or last loaded.
    snapshot.SeekToBegin();
    CArchive ar(&snapshot, CArchive::load, 4096);
    Serialize(ar);
    ar.Close();
}

// ---- the commands -----------------------------------------------------------------------------

UndoMenuState UndoMenuItem(const CUndo& undo) {
    SetCheckpoint(3147);
    UndoMenuState state;
    // Needs two or more because the head snapshot is the current state; this is the same condition
    // UndoStep checks.
    state.enabled = undo.GetUndoCount() >= 2;
    if (state.enabled) state.text.Format("&Rückgängig (%s)\tStrg+Z"_ansi, undo.GetUndoDescription().c_str());
    else state.text = "&Rückgängig\tStrg+Z"_ansi;
    return state;
}

UndoMenuState RedoMenuItem(const CUndo& undo) {
    SetCheckpoint(3147);
    UndoMenuState state;
    state.enabled = undo.GetRedoCount() > 0;
    if (state.enabled) state.text.Format("&Wiederherstellen (%s)\tStrg+Y", undo.GetRedoDescription().c_str());
    else state.text = "&Wiederherstellen\tStrg+Y";
    return state;
}

namespace {

void RunStep(CUndo& undo, bool redo, const std::function<void()>& rebuildTree) {
    SetCheckpoint(3148);
    // These are the same conditions UndoStep and RedoStep check, so their -1 results cannot occur
    // below and are not tested.
    if (redo ? undo.GetRedoCount() < 1 : undo.GetUndoCount() < 2) return;
    SetCheckpoint(3149);
    try {
        SetCheckpoint(3150);
        CString description;
        if (redo) undo.RedoStep(description);
        else undo.UndoStep(description);
        if (rebuildTree) rebuildTree();
        // the loaded catalogue has no current node: no tree item gets selected
        SetCheckpoint(3151);
    } catch (...) {
        // This catches exceptions from both the snapshot load and rebuildTree.
        if (redo) Ui().ShowError(ErrorCodes::kRedo, ErrorTexts::kRedo);
        else Ui().ShowError(ErrorCodes::kUndo, ErrorTexts::kUndo);
    }
}

}  // namespace

void RunUndoCommand(CUndo& undo, const std::function<void()>& rebuildTree) { RunStep(undo, false, rebuildTree); }

void RunRedoCommand(CUndo& undo, const std::function<void()>& rebuildTree) { RunStep(undo, true, rebuildTree); }
