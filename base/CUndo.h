#pragma once
// Snapshot undo buffer: each step of the user's work is held as a complete copy
// of the document in the work-file format, in a memory file, with a short
// description for the menu. Undo loads the previous copy, redo the next one.
//
// The document has CUndo as its second base and implements the snapshot hook
// with its Serialize (which also overrides its document base's Serialize of the
// same signature). The document switches the buffer off right after it is
// constructed (SetUndoLevels(0)); no operation records a snapshot, so both
// lists stay empty and the Undo and Redo commands stay disabled.
//
// Also here, free of any window: the menu texts and tooltips of the Undo and
// Redo commands and the commands themselves, which the form views bind to
// their command ids.

#include <functional>
#include <list>
#include <memory>

#include "platform/CArchive.h"
#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

class CUndo {
public:
    CUndo(int nUndoLevels, int nGrowSize);
    virtual ~CUndo();
    CUndo(const CUndo&) = delete;
    CUndo& operator=(const CUndo&) = delete;

    // The snapshot hook: writes the document into a storing archive and reads
    // it back from a loading one (the document's Serialize).
    virtual void Serialize(CArchive& ar) = 0;

    // Trims both lists for the new number of levels and stores it; 0 or less
    // switches the buffer off (counted in the disable counter).
    void SetUndoLevels(int nLevels);
    // Takes the snapshot (owned from now on) and its description to the head
    // of the undo list; the list keeps the current state and m_nLevels earlier ones.
    void PushUndo(std::unique_ptr<CMemFile> snapshot, const CString& description);
    // With two or more snapshots: the current one goes to the redo list, its
    // description into description, and the document is loaded from the
    // previous one. -1 (nothing done) with fewer.
    int UndoStep(CString& description);
    // With a redo snapshot: it goes back to the undo list, its description
    // into description, and the document is loaded from it. -1 without one.
    int RedoStep(CString& description);
    // The head description of each list ("" when the list is empty).
    CString GetUndoDescription() const;
    CString GetRedoDescription() const;
    // Loads the document from a snapshot through the snapshot hook.
    void LoadSnapshot(CMemFile& snapshot);

    int GetUndoCount() const { return int(m_undoList.size()); }
    int GetRedoCount() const { return int(m_redoList.size()); }
    int GetLevels() const { return m_nLevels; }
    int GetPosition() const { return m_nPosition; }
    int GetDisableCount() const { return m_nDisableCount; }
    int GetGrowSize() const { return m_nGrowSize; }

protected:
    std::list<std::unique_ptr<CMemFile>> m_undoList;  // newest first; the head is the current state
    std::list<std::unique_ptr<CMemFile>> m_redoList;  // taken back by undo, newest first
    int m_nGrowSize;
    int m_nLevels;
    int m_nPosition = -1;
    int m_nDisableCount = 0;
    std::list<CString> m_undoDescriptions;  // parallel to m_undoList
    std::list<CString> m_redoDescriptions;  // parallel to m_redoList
};

// ---- the Undo and Redo commands ---------------------------------------------------------

struct UndoMenuState {
    bool enabled = false;
    CString text;  // the menu item's text, with '&' and the accelerator after a tab
};

// "&Rückgängig (<description>)\tStrg+Z", enabled, with two or more undo
// snapshots; else "&Rückgängig\tStrg+Z", disabled.
UndoMenuState UndoMenuItem(const CUndo& undo);
// "&Wiederherstellen (<description>)\tStrg+Y", enabled, with a redo snapshot;
// else "&Wiederherstellen\tStrg+Y", disabled.
UndoMenuState RedoMenuItem(const CUndo& undo);

// The commands: nothing happens unless the step can run; otherwise the step
// and then rebuildTree (the catalogue tree rebuilt to the document's depth),
// inside a handler that reports any exception with the error dialog (305 for
// Undo, 306 for Redo).
void RunUndoCommand(CUndo& undo, const std::function<void()>& rebuildTree);
void RunRedoCommand(CUndo& undo, const std::function<void()>& rebuildTree);
