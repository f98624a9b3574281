#pragma once
// The program's one document. It owns the catalogue and everything that
// belongs to the catalogue being worked on: the node list with its header, the
// field-table lookups, the ETIM dictionary, the program-wide settings of the
// main settings file and the table of command-line jobs. Views, dialogs and the
// export commands reach the catalogue only through it.
//
// The document holds no window. The catalogue tree is reached through the tree
// binding's interface (SetCatalogTree, called by the tree view once it has
// created its control); the main window's caption through the callback the
// frame installs (SetCaptionCallback). So the document's rules run in tests
// without a display.
//
// What it keeps besides the catalogue comes in groups: the values of the main
// settings file (Settings()), the main window's placement (GetWindowPlacement),
// the state of this run (IsTableView, IsSecondInstance) and the command-line
// jobs (Batch()). Views and the application read and change them through the
// operations below; the node list is read through Catalogue() and changed
// through its own operations by way of EditCatalogue().

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/CIniEx.h"
#include "base/CUndo.h"
#include "base/Settings.h"
#include "document/CommandLine.h"
#include "document/DocumentServices.h"
#include "model/TreeBinding.h"
#include "model/catalogue.h"
#include "platform/DocView.h"
#include "reader/EtimDictionary.h"

struct ArticleExportContext;

// WindowPlacement and DocSettings, with the rows that store them: base/Settings.h.
inline constexpr unsigned kWindowPlacementLength = 44;
inline constexpr unsigned SW_SHOWNORMAL = 1;
inline constexpr unsigned SW_SHOWMINIMIZED = 2;
inline constexpr unsigned SW_SHOWMAXIMIZED = 3;

// What holds for this run of the program only.
struct DocRunState {
    bool tableView = false;       // the right pane shows no detail view (the table-view switch)
    bool secondInstance = false;  // another instance of the program ran at start
};

// ---- rules without state ------------------------------------------------------------

namespace docrules {

// The main settings file, named after the program.
inline constexpr const char* kMainSettingsFile = settings::kMainFile;
inline constexpr const char* kProductName = "Pelmora";
inline constexpr const char* kWorkFileExtension = ".pmw";

// A path that the framework's open reads as a BMEcat file: it ends in ".xml"
// in any letter case and has something in front of it.
bool IsBmecatPath(const CString& path);
// A save path whose extension of four characters starts with ".D8", ".P8" or
// ".X8" in any letter case (the GAEB file kinds); the work file is not
// written under such a name.
bool IsGaebSavePath(const CString& path);
// Opens an exported file with the program the desktop has for its kind and
// answers as the shell's "open" does: above 32 when the viewer was started, 2
// (file not found) when the path names no regular file, 31 (no association)
// for a kind the program does not hand on or when no viewer could be started.
// Only what the exports write is handed on (.csv, .txt, .xls, .xlsx, .xlsm),
// so a name the user typed never starts a program. start: runs the viewer.
int OpenExportedFile(const CString& path, const std::function<bool(const CString& path)>& start);
// The path without its extension: cut before the last '.' of the file name
// (a dot in a folder name is not an extension).
CString StripExtension(const CString& path);
// The folder part with the last '/' ("" when there is none): the picture
// folder keeps the separator.
CString FolderWithSeparator(const CString& path);
// The work file a catalogue is named after: its path with ".pmw" in place of its extension.
CString WorkFilePathOf(const CString& cataloguePath);

}  // namespace docrules

class CQuirvelDoc : public CDocument, public CUndo, public BatchJobTarget {
public:
    // args: the program's arguments without its own path; the job switches
    // among them fill the job table.
    explicit CQuirvelDoc(const std::vector<std::string>& args = {});
    ~CQuirvelDoc() override;
    CQuirvelDoc(const CQuirvelDoc&) = delete;
    CQuirvelDoc& operator=(const CQuirvelDoc&) = delete;

    // -- framework operations ------------------------------------------------------------
    BOOL OnNewDocument() override;
    // A path ending in ".xml" is read as a BMEcat file (checked for
    // well-formedness and validated against its schema, no ETIM translation);
    // while the tree has no control yet the file is queued as the first job.
    // Anything else is read as a work file; a work file that cannot be read
    // leaves catalogue, path and modified flag as they were and returns FALSE.
    BOOL OnOpenDocument(const char* path) override;
    // Refuses GAEB extensions; writes through a temporary file otherwise.
    BOOL OnSaveDocument(const char* path) override;
    void Serialize(CArchive& ar) override;
    // Sets the main window's caption and m_strFileBaseName.
    void SetTitle(const char* title) override;
    // A name given here is one the user chose (opened or saved under it).
    void SetPathName(const char* path, BOOL addToMRU = TRUE) override;
    // Names the document with a name the program made up (the work file of
    // the catalogue read, the name of a restored backup): a file of that name
    // may hold the user's work of another session, so the first plain save
    // asks before it replaces one.
    void SetMadeUpPathName(const CString& path);
    // Names the document after a file just opened into it: a work file by its
    // own name, a BMEcat file by the made-up name of its work file, so that
    // Save never writes the work file over the BMEcat file.
    void NameAfterOpenedFile(const CString& path);
    // The plain save (Ctrl+S, the menu, Yes to the question at closing).
    // Under a made-up name that a file already has, it first asks as
    // "Speichern unter" asks, No being the default; No goes to "Speichern unter".
    // The file saved goes to the recent files.
    BOOL DoFileSave() override;

    // -- commands ----------------------------------------------------------------------------
    // "BMEcat Datei &laden": file dialog (skipped for a load job), question
    // before replacing a modified catalogue, read, well-formedness check, ETIM
    // translation, messages, views refreshed, document modified.
    void OnLoadBmecat();
    // The export commands of the menu: dialogs, then the file.
    BOOL OnExportArticles();
    BOOL OnExportFeatures();
    BOOL OnExportReferences();
    // The database export (export/DatabaseExport.h): command 32851 into an
    // SQLite file, 33141 into a server database.
    void ExportArticlesToDatabase(BOOL bFileDatabase);
    void OnExportDatabase() { ExportArticlesToDatabase(TRUE); }
    void OnExportSqlDatabase() { ExportArticlesToDatabase(FALSE); }
    // The GAEB/Datanorm intermediate file (export/GdzExchange.h): command 32889
    // writes the checked items, 32888 reads a file's records below the root.
    void OnWriteGdz();
    void OnReadGdz();
    // Article records dropped on the catalogue tree from another running
    // instance: inserted at the target item; when any were, the marks are
    // brought up to date, the views refreshed and the document modified.
    // Returns the number of nodes inserted.
    int InsertDroppedRecords(HTREEITEM hTarget, const std::vector<unsigned char>& block);

    // The document's own commands (document/DocCommandHandlers.cpp): selection,
    // deletion, display switches, autosave and update switches, the backup
    // folder, the status-bar count and the service commands. The command
    // table (document/CommandTable.h) binds them to their ids.
    void OnSelectAll();
    void OnSelectNone();
    void OnInvertSelection();
    // Asks first; the document is modified afterwards.
    void OnDeleteSelected();
    void OnThousandsSeparator();
    // Depth n - 1 for the commands Ctrl+Alt+1 .. Ctrl+Alt+9 (n = 1 .. 9).
    void ExpandToLevel(int n);
    void OnAutoUpdate();
    void OnAutosave();
    void OnShowBackups();
    void OnTestSum();
    // "ETIM Datemodell" (service menu): builds ETIM.mod in the per-user folder
    // from the five ETIM CSV tables (document/EtimBuilderCommand.cpp).
    void OnBuildEtimDictionary();
    void OnTestException();
    void OnUpdateSelectionCount(CCmdUI& ui);
    void OnUpdateAutosave(CCmdUI& ui);

    // -- operations for views and timers -------------------------------------------------
    // Empties the catalogue tree and gives list and tree a new root "Katalog";
    // the caller empties the list first. Nothing happens without a tree control.
    void RebuildCatalogTree();
    // Tree texts and check boxes from the catalogue (group and root states recomputed).
    void SyncTreeSelection();
    // Fills the catalogue tree from the list, expanded to the document's depth,
    // with every node's check box. An unattended run ("/auto") keeps the tree
    // empty: nobody sees it, its jobs work on the list alone, and the items of
    // a large catalogue cost about as much as reading it.
    void FillCatalogTree();
    // Every view's OnInitialUpdate, in the order the views were created.
    void InitialUpdateAllViews();

    // -- command-line jobs ---------------------------------------------------------------------
    // The jobs of the program's arguments, their error log and their result.
    BatchSession& Batch() { return m_batch; }
    const BatchSession& Batch() const { return m_batch; }
    // "/auto": nobody answers questions, the program closes after its jobs.
    bool IsUnattended() const { return m_batch.CloseAfterJobs(); }
    // Removes the first plain file argument from the jobs and returns it ("" when
    // there is none): the framework opens that file itself at start.
    CString TakeShellFile() { return m_batch.TakeShellFile(); }
    // Runs the jobs (the tree view's job timer). Returns TRUE when "/auto"
    // asks the program to close afterwards.
    BOOL RunJobs();
    // The exit status the jobs give the program: 1 when a job failed or a job
    // was dropped for the job limit, else 0.
    int BatchExitCode() const { return m_batch.ExitCode(); }
    // BatchJobTarget: what one job does.
    bool OpenDocument(const CString& path) override;
    bool LoadBmecat(const CString& path) override;
    bool SaveDocument(const CString& path) override;
    bool RunExport(int jobType, const CString& path) override;

    // The settings written back by the destructor, also usable before (tests).
    void WriteSettings();
    // "Pelmora (<version>)": the caption without a file, also the about text.
    const CString& GetTitleText() const { return m_strTitleText; }
    // The name exports propose: the document's file name without extension, "*" without one.
    const CString& GetFileBaseName() const { return m_strFileBaseName; }

    // -- the catalogue ------------------------------------------------------------------------
    // The node list with its header, to read.
    const CSetCtrl& Catalogue() const { return m_setCtrl; }
    // The node list, to change through its own operations (the current node,
    // marks, moves, edits of a node's fields).
    CSetCtrl& EditCatalogue() { return m_setCtrl; }
    // The ETIM dictionary the loads translate with.
    const EtimDictionary& Etim() const { return m_etim; }

    // The catalogue tree as the binding sees it: given by the tree view when it
    // has created its control (null: none). A view that goes releases its own
    // tree only, so a tree given meanwhile stays.
    void SetCatalogTree(ITreeCtrl* tree) { m_treeCatalog = tree; }
    void ReleaseCatalogTree(const ITreeCtrl* tree) {
        if (m_treeCatalog == tree) m_treeCatalog = nullptr;
    }
    // The node's tree item shows its mark, its text; nothing without a tree
    // or without an item.
    void ShowNodeCheck(const CSet& node);
    void ShowNodeText(const CSet& node);

    // -- the state of this run -----------------------------------------------------------------
    // The table-view switch: the right pane shows no detail view.
    bool IsTableView() const { return m_run.tableView; }
    // F2: switches the table view over and returns the view the right pane
    // shows now (VIEW_TABLE, or the detail view of the current node's type).
    int ToggleTableView();
    // A node chosen in the tree brings its detail view back.
    void LeaveTableView() { m_run.tableView = false; }
    // Another instance of the program ran at start (its backup record and
    // window placement are left alone).
    bool IsSecondInstance() const { return m_run.secondInstance; }
    void SetSecondInstance(bool second) { m_run.secondInstance = second; }

    // -- the main window ---------------------------------------------------------------------
    // Its placement, read from and written back to the settings file.
    const WindowPlacement& GetWindowPlacement() const { return m_windowPlacement; }
    void SetWindowPlacement(const WindowPlacement& wp) { m_windowPlacement = wp; }
    // Sets the main window's caption (installed by the frame, null when it goes).
    void SetCaptionCallback(std::function<void(const CString& caption)> fn) { m_fnSetCaption = std::move(fn); }
    // Opens a written export file with the viewer the desktop has and answers
    // as docrules::OpenExportedFile does (31, no association, without an
    // opener); tests install a recorder.
    void SetFileOpener(std::function<int(const CString& path)> fn) { m_fnOpenFile = std::move(fn); }
    int OpenExportedFile(const CString& path) const { return m_fnOpenFile ? m_fnOpenFile(path) : 31; }

    // The dialogs and desktop services the commands reach (set by the application).
    DocumentServices& Services() { return m_services; }

    // -- settings and state -------------------------------------------------------------------
    // The values of the main settings file (base/Settings.h); written back by WriteSettings.
    DocSettings& Settings() { return m_settings; }
    const DocSettings& Settings() const { return m_settings; }
    // The main settings file; the main frame holds the same object. Never
    // null; IsOpen() is false when the file could not be opened.
    CIniEx& SettingsFile() const { return *m_ini; }

private:
    friend struct DocInternals;  // tests that put state in place behind the operations

    CSetCtrl m_setCtrl;
    CBMECatData m_bmecatData;  // the field-table lookups
    EtimDictionary m_etim;
    ITreeCtrl* m_treeCatalog = nullptr;  // see SetCatalogTree
    WindowPlacement m_windowPlacement;
    DocRunState m_run;
    std::function<void(const CString& caption)> m_fnSetCaption;
    std::function<int(const CString& path)> m_fnOpenFile;

    void ReadSettings();
    DocSettings m_settings;
    std::shared_ptr<CIniEx> m_ini;
    // The tree's items go (the nodes they point at are about to be replaced).
    void ClearTreeItems();
    // Every node goes, and the memory of a large catalogue back to the system
    // (a closed catalogue must not keep the program's size).
    void ClearCatalogue();
    // "BMEcat laden": jobPath names the file of a load job; without one the
    // file dialog asks.
    BOOL DoLoadBmecat(const CString* jobPath);
    // After a load: the ETIM codes of the catalogue replaced by the texts of
    // the dictionary file; a line in messages when the file is missing or
    // cannot be read (the codes stay then).
    void TranslateEtimCodes(CString& messages);
    // Messages of a load: into the batch error log when one is open, else the message list.
    void ShowLoadMessages(const CString& messages, bool mayUseErrorLog);
    // What every article, feature and reference export is given: a job's
    // export writes to jobPath without a dialog; without one the dialogs ask.
    ArticleExportContext ExportContext(const CString* jobPath);
    // One of the three exports (JOB_EXPORT_ARTICLES, _FEATURES, _REFERENCES);
    // false when nothing was written, except after a dialog the user cancelled.
    bool RunArticleExport(int jobType, const CString* jobPath);

    CString m_strTitleText;
    CString m_strFileBaseName = "*";
    CString m_strCaption;
    BatchSession m_batch;
    // A BMEcat file opened through the open road could not be read.
    bool m_bBmecatOpenFailed = false;
    // The path name was made up by the program, not chosen by the user.
    bool m_bPathMadeUp = false;
    DocumentServices m_services;
};

// The version text of the caption: "<FileVersion>, 64Bit", or "V?".
CString ProgramVersionText();
