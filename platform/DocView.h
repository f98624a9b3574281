#pragma once
// The program's small document/view frame: one long-lived document and views
// that fill themselves in OnUpdate. No wx here, so the document's open/save
// rules are tested without a display. Which command goes where is the command
// table's (document/CommandTable.h); CCmdUI carries a command's state.

#include <exception>
#include <functional>
#include <vector>

#include "platform/CArchive.h"
#include "platform/CString.h"
#include "platform/Types.h"

// State of one menu item or toolbar button, filled by the commands' state rules.
struct CCmdUI {
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool on = true) { m_bEnabled = on; }
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetText(const CString& text) {
        m_strText = text;
        m_bTextSet = true;
    }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = -1;  // -1: not a check item
    CString m_strText;
    bool m_bTextSet = false;
};

// Thrown by code that has already told the user what went wrong (MFC's
// CUserException): open and save report failure without a second message.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "already reported"; }
};

class CView;

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument();

    // -- framework operations the program's document overrides -----------------
    virtual BOOL OnNewDocument();
    // Default: reads the work file through Serialize. Failure leaves the path,
    // contents and modified flag as they were.
    virtual BOOL OnOpenDocument(const char* path);
    // Default: writes through Serialize into a temporary file that replaces the
    // target only when everything was written; clears the modified flag.
    virtual BOOL OnSaveDocument(const char* path);
    virtual void DeleteContents() {}
    virtual void Serialize(CArchive& ar) {}
    virtual void SetTitle(const char* title) { m_strTitle = title ? title : ""; }
    virtual void SetPathName(const char* path, BOOL addToMRU = TRUE);
    // Asks to save a modified document (naming its path, else its title, else
    // "Unbenannt"): TRUE when the caller may go on.
    virtual BOOL SaveModified();
    // Reports an exception of open/save; the program's document shows its dialog.
    virtual void ReportSaveLoadException(const char* path, const std::exception* e, BOOL saving);

    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetPathName() const { return m_strPathName; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // Save / Save As as the File menu runs them. replace: the path may change
    // (Save As, or Save of an untitled document).
    BOOL DoSave(const char* path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();

    // -- views -------------------------------------------------------------------
    void AddView(CView* view);
    void RemoveView(CView* view);
    void UpdateAllViews(CView* sender, long hint = 0, void* obj = nullptr);
    // Every view stores the edit it still has open (a cell being typed in)
    // into the document, as if the user had ended it.
    void CommitPendingEdits();

    // Where recent files go and how the file dialogs are asked; set by the application.
    std::function<void(const CString& path)> m_addToRecentFiles;
    // Returns TRUE and the chosen path; open selects the Open dialog.
    std::function<BOOL(CString& path, BOOL open)> m_promptFileName;

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_views;
};

class CView {
public:
    virtual ~CView();
    CDocument* GetDocument() const { return m_pDocument; }
    void AttachDocument(CDocument* doc);  // adds the view to the document

    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, long hint, void* obj) {}
    // Ends an edit still open in one of the view's controls, storing its text.
    virtual void CommitPendingEdit() {}

protected:
    CDocument* m_pDocument = nullptr;
};
