/*
 * Implements the document/view frame. A document keeps raw view pointers and each view keeps a
 * back pointer, and each side detaches from the other in its destructor. Opening reads through
 * Serialize from a CFile; saving writes through Serialize into a CSafeFile that is committed only
 * after the archive is closed, and discarded on any exception. Saving first commits the views'
 * pending edits and asks m_promptFileName for a path when none is known. Failures are reported
 * through ReportSaveLoadException, which stays silent for CUserException.
 */
#include "platform/DocView.h"

#include <algorithm>

#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Exceptions.h"
#include "platform/UiServices.h"

// ---- document ------------------------------------------------------------------

CDocument::~CDocument() {
    // AttachDocument(nullptr) never calls RemoveView, because the old document is left explicitly
    // only when the new one is non-null; so m_views does not change while this loop walks it.
    for (CView* v : m_views) v->AttachDocument(nullptr);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
    CFile file;
    CFileException err;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &err)) {
        ReportSaveLoadException(path, &err, FALSE);
        return FALSE;
    }
    // Any exception returns before SetModifiedFlag, so the modified flag keeps its old value.
    try {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, &e, FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path) {
    CSafeFile file;
    CFileException err;
    if (!file.OpenFor(path, &err)) {
        ReportSaveLoadException(path, &err, TRUE);
        return FALSE;
    }
    try {
        {
            CArchive ar(&file, CArchive::store);
            Serialize(ar);
            ar.Close();
        }
        file.Commit();
    } catch (const std::exception& e) {
        // Discarding the temporary file leaves the target as it was and the modified flag still
        // set.
        file.Discard();
        ReportSaveLoadException(path, &e, TRUE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(const char* path, const std::exception* e, BOOL saving) {
    // dynamic_cast picks the kind: a CUserException has already been shown to the user, so nothing
    // more is said.
    if (dynamic_cast<const CUserException*>(e)) return;
    CString text;
    // CException kinds give their own German text; any other std::exception gets the generic open
    // or save sentence with the path.
    if (auto ce = dynamic_cast<const CException*>(e)) text = ce->GetErrorMessage();
    else
        text.Format(saving ? "Die Datei %s konnte nicht gespeichert werden."_ansi
                           : "Die Datei %s konnte nicht geöffnet werden."_ansi,
                    path);
    Ui().MessageBox(text, CString(), MB_OK | MB_ICONERROR);
}

void CDocument::SetPathName(const char* path, BOOL addToMRU) {
    m_strPathName = path ? path : "";
    // For example, "/home/a/x.dat" gives slash 7, so the title is Mid(8), "x.dat".
    int slash = m_strPathName.ReverseFind('/');
    SetTitle(m_strPathName.Mid(slash + 1));
    if (addToMRU && m_addToRecentFiles) m_addToRecentFiles(m_strPathName);
}

BOOL CDocument::SaveModified() {
    // text still being typed counts as a change the user is asked about
    CommitPendingEdits();
    if (!IsModified()) return TRUE;
    CString name = !m_strPathName.IsEmpty() ? m_strPathName : !m_strTitle.IsEmpty() ? m_strTitle : CString("Unbenannt");
    CString text;
    text.Format("Änderungen in %s speichern?"_ansi, name.c_str());
    // Yes returns the save's own result, so a failed or cancelled save stops the caller; No lets
    // it go on, and the changes are lost.
    switch (Ui().MessageBox(text, CString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CDocument::DoFileSave() {
    // An untitled document goes through the dialog with replace TRUE and takes the chosen path; a
    // titled one is saved in place with its path and recent list unchanged.
    if (m_strPathName.IsEmpty()) return DoSave(nullptr);
    return DoSave(m_strPathName, FALSE);
}

BOOL CDocument::DoSave(const char* path, BOOL replace) {
    // the text of a cell still being typed in belongs to what the user saves
    CommitPendingEdits();
    CString target = path ? path : "";
    // The dialog is seeded with the current path, else the title; a missing or cancelled prompt
    // ends the save with FALSE.
    if (target.IsEmpty()) {
        target = m_strPathName;
        if (target.IsEmpty()) target = m_strTitle;
        if (!m_promptFileName || !m_promptFileName(target, FALSE)) return FALSE;
    }
    if (!OnSaveDocument(target)) return FALSE;
    // With the default addToMRU, the new path also goes to the recent files.
    if (replace) SetPathName(target);
    return TRUE;
}

void CDocument::AddView(CView* view) {
    // A view that is already listed is not added a second time.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CDocument::RemoveView(CView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CView* sender, long hint, void* obj) {
    // a copy: a view may add or remove views while it updates
    std::vector<CView*> views = m_views;
    for (CView* v : views)
        if (v != sender) v->OnUpdate(sender, hint, obj);
}

void CDocument::CommitPendingEdits() {
    // Copied for the same reason as in UpdateAllViews.
    std::vector<CView*> views = m_views;
    for (CView* v : views) v->CommitPendingEdit();
}

// ---- view ----------------------------------------------------------------------

CView::~CView() {
    // Leaving the list keeps the document from holding a dangling pointer.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::AttachDocument(CDocument* doc) {
    if (m_pDocument == doc) return;
    // Only a switch between two documents removes the view from the old one; detaching to null
    // leaves the old list alone, which the document's destructor relies on.
    if (m_pDocument && doc) m_pDocument->RemoveView(this);
    m_pDocument = doc;
    if (doc) doc->AddView(this);
}
