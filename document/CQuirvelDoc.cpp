#include "document/CQuirvelDoc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/CTool.h"
#include "base/ErrorReport.h"
#include "base/VersionInfo.h"
#include "document/ViewRules.h"
#include "export/ArticleExport.h"
#include "export/DatabaseExport.h"
#include "export/FeatureExport.h"
#include "export/GdzExchange.h"
#include "export/ReferenceExport.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/DesktopOpen.h"
#include "platform/Memory.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"

namespace {

const char kLoadHeading[] = "Beim Einlesen der Datei wurden folgende Fehler / Unterschiede festgestellt:";
// The reader's own words for a file without a BMECAT element, for one that
// ended before the reader gave up looking.
const char* const kNoCatalogue = "\r\nFEHLER: Keine gültige BMEcat-Datei (Startzeichen fehlt)!"_ansi;

bool EndsWithNoCase(const CString& s, const char* tail) {
    CString t(tail);
    if (s.GetLength() < t.GetLength()) return false;
    return s.Right(t.GetLength()).CompareNoCase(t) == 0;
}

}  // namespace

// ---- rules ----------------------------------------------------------------------------------

namespace docrules {

bool IsBmecatPath(const CString& path) { return path.GetLength() > 4 && EndsWithNoCase(path, ".xml"); }

bool IsGaebSavePath(const CString& path) {
    CString upper = path;
    upper.MakeUpper();
    for (const char* kind : {".D8", ".P8", ".X8"}) {
        int p = upper.Find(kind);
        if (p > 0 && p == upper.GetLength() - 4) return true;
    }
    return false;
}

int OpenExportedFile(const CString& path, const std::function<bool(const CString& path)>& start) {
    constexpr int kFileNotFound = 2, kNoAssociation = 31, kStarted = 33;
    if (!paths::FileExists(path)) return kFileNotFound;
    CString ext = paths::Extension(path);
    bool known = false;
    for (const char* kind : {".csv", ".txt", ".xls", ".xlsx", ".xlsm"})
        if (ext.CompareNoCase(kind) == 0) known = true;
    if (!known || !start || !start(path)) return kNoAssociation;
    return kStarted;
}

CString StripExtension(const CString& path) {
    int dot = path.ReverseFind('.');
    int slash = path.ReverseFind('/');
    return dot > slash ? path.Left(dot) : path;
}

CString FolderWithSeparator(const CString& path) {
    int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

CString WorkFilePathOf(const CString& cataloguePath) { return StripExtension(cataloguePath) + kWorkFileExtension; }

}  // namespace docrules

CString ProgramVersionText() {
    CVersionInfo info;
    if (info.Load("pelmora")) return info.QueryValue("FileVersion") + ", 64Bit";
    return "V?";
}

// ---- construction and destruction -------------------------------------------------------

CQuirvelDoc::CQuirvelDoc(const std::vector<std::string>& args) : CUndo(3, 32768) {
    SetCheckpoint(2000);
    // whatever makes another node current (a tree click, paging, the search,
    // a reference, a load) first stores an edit still open in a view into the
    // node it was typed for
    m_setCtrl.m_fnBeforeCurrentChange = [this] { CommitPendingEdits(); };
    SetCheckpoint(2001);

    m_ini = CIniEx::SharedUserFile(docrules::kMainSettingsFile);
    const bool settingsOpen = m_ini->IsOpen();
    if (settingsOpen) {
        SetCheckpoint(2002);
        ReadSettings();
    } else {
        m_settings.treeLevel = 5;
        m_settings.thousandsSeparator = false;
        m_windowPlacement.length = 0;
    }

    // snapshots are switched off: the undo buffer keeps no levels
    m_settings.undoLevels = 0;
    SetUndoLevels(0);

    if (m_settings.maxDragDrop < 1) m_settings.maxDragDrop = 100000;

    SetCheckpoint(2003);
    CString version = ProgramVersionText();
    SetCheckpoint(2004);
    m_strTitleText = CString(docrules::kProductName) + " (" + version + ")";

    m_fnOpenFile = [](const CString& path) {
        // the desktop's opener is not waited for; whenever it fails, the user
        // hears which file to open by hand
        return docrules::OpenExportedFile(path, [](const CString& p) {
            desktop::Open(p, [p](const CString& reason) {
                CString text;
                text.Format(
                    "Die Datei\n%s\nkonnte nicht geöffnet werden:\n%s\nBitte öffnen Sie die Datei von Hand."_ansi,
                    desktop::PathForMessage(p).c_str(), reason.c_str());
                Ui().AfxMessageBox(text, MB_OK | MB_ICONWARNING);
            });
            return true;
        });
    };

    SetCheckpoint(2007);
    // with "/auto" the unattended services answer from here on
    m_batch.Parse(args);
    // told only now: before the switches are read, a box would wait for a
    // user that an unattended run does not have; it writes to the error log
    if (!settingsOpen)
        Ui().AfxMessageBox(CString("FEHLER: Initialisierungsdatei '") + docrules::kProductName +
                           ".ini' konnte nicht geöffnet werden!"_ansi);
}

void CQuirvelDoc::ReadSettings() {
    settings::ReadDocSettings(*m_ini, m_settings, m_windowPlacement);
    if (m_settings.autosaveInterval < 1) {
        m_settings.autosave = 0;
        m_settings.autosaveInterval = 15;
    }
    if (m_settings.updateInterval < 3) m_settings.updateInterval = 3;
}

void CQuirvelDoc::WriteSettings() {
    if (!m_ini || !m_ini->IsOpen()) return;
    settings::WriteDocSettings(*m_ini, m_settings, m_windowPlacement, {!m_run.secondInstance, !IsUnattended()});
}

CQuirvelDoc::~CQuirvelDoc() {
    SetCheckpoint(2008);
    m_setCtrl.m_fnBeforeCurrentChange = nullptr;
    WriteSettings();
    if (m_batch.Log().IsOpen()) m_batch.Log().Close();
    if (!m_run.secondInstance) {
        CString autosave = paths::Join(paths::UserFolder(), CString("autosave") + docrules::kWorkFileExtension);
        ::unlink(autosave.c_str());
    }
    if (m_ini && m_ini->IsOpen()) m_ini->WriteFile();
    // the session puts the services it replaced back when it goes
}

// ---- framework operations ------------------------------------------------------------------

BOOL CQuirvelDoc::OnNewDocument() {
    SetCheckpoint(2010);
    if (!CDocument::OnNewDocument()) return FALSE;
    m_bPathMadeUp = false;
    ClearTreeItems();
    ClearCatalogue();
    RebuildCatalogTree();
    return TRUE;
}

BOOL CQuirvelDoc::OnOpenDocument(const char* pathArg) {
    CString path = pathArg ? pathArg : "";
    if (!docrules::IsBmecatPath(path)) return CDocument::OnOpenDocument(path);

    if (!CDocument::OnNewDocument()) return FALSE;
    if (!m_treeCatalog) {
        // still starting: the job timer opens the file once the tree exists
        m_batch.QueueOpenJob(path);
        return TRUE;
    }

    BusyGuard busy;
    ClearTreeItems();
    ClearCatalogue();
    RebuildCatalogTree();
    CString messages;
    m_setCtrl.ClearHeader();
    // relative picture paths of the catalogue start at its own folder, on this
    // road as on "BMEcat laden" (else every picture of an opened file is missing)
    m_setCtrl.m_strPictureFolder = docrules::FolderWithSeparator(path);
    SetCheckpoint(2028);
    {
        CBMECatRead reader;
        reader.StartXmlCheck(path);  // runs beside the read
        const int read = reader.ReadCatalog(path, &m_setCtrl, &messages);
        if (read && !reader.FoundBmecat()) messages += kNoCatalogue;
        if (!messages.IsEmpty()) messages += "\r\n\r\n";
        bool wellFormed = false;
        if (reader.CheckXmlSyntax(path, &messages, &wellFormed) == 1) reader.ValidateXmlSchema(path, &messages);
        m_bBmecatOpenFailed = !read || !reader.FoundBmecat() || !wellFormed;
    }
    SetCheckpoint(2031);
    SyncTreeSelection();
    SetCheckpoint(2032);
    ShowLoadMessages(messages, false);
    return TRUE;
}

BOOL CQuirvelDoc::OnSaveDocument(const char* pathArg) {
    CString path = pathArg ? pathArg : "";
    if (docrules::IsGaebSavePath(path)) {
        Ui().AfxMessageBox(
            "Sie haben die Dateiendung auf die Kennung von GAEB-Dateien geändert.\nAn dieser Stelle werden die "
            "Daten aber im Programm internen Format abgespeichert.\nBitte verwenden Sie dafür den Menübefehl "
            "'GAEB speichern'.\nDie Daten wurden nicht gespeichert."_ansi);
        return FALSE;
    }
    return CDocument::OnSaveDocument(path);
}

void CQuirvelDoc::Serialize(CArchive& ar) {
    try {
        if (ar.IsStoring()) {
            StoreWorkFile(ar, m_setCtrl);
            return;
        }
        // LoadWorkFile replaces the catalogue only when the whole stream was
        // good; a damaged or cut-off file is a file of the wrong format, like
        // one of an unknown version
        WorkFileResult result = WorkFileResult::badVersion;
        try {
            result = LoadWorkFile(ar, m_setCtrl);
        } catch (const CArchiveException&) {
        }
        if (result != WorkFileResult::ok) {
            Ui().AfxMessageBox(CString("(E:201)\nDie Datei hat nicht das korrekte Format einer ") +
                               docrules::kProductName + "-Datei oder nicht die richtige Version! ");
            throw CUserException();
        }
        // the tree's items still point at the nodes that were just replaced
        ClearTreeItems();
        memory::ReturnFreeMemory();  // the catalogue replaced
        SetCheckpoint(2012);
        SyncTreeSelection();
    } catch (const CUserException&) {
        throw;
    } catch (const CFileException&) {
        // the file could not be read or written (a full disk): the open or
        // save reports it with its reason, it is no fault of the program
        throw;
    } catch (const std::exception&) {
        Ui().ShowError(ErrorCodes::kWorkFile, ErrorTexts::kWorkFile);
        throw CUserException();
    }
}

void CQuirvelDoc::SetPathName(const char* path, BOOL addToMRU) {
    m_bPathMadeUp = false;
    CDocument::SetPathName(path, addToMRU);
}

void CQuirvelDoc::SetMadeUpPathName(const CString& path) {
    CDocument::SetPathName(path, FALSE);
    m_bPathMadeUp = true;
}

void CQuirvelDoc::NameAfterOpenedFile(const CString& path) {
    if (docrules::IsBmecatPath(path)) SetMadeUpPathName(docrules::WorkFilePathOf(path));
    else SetPathName(path, FALSE);
}

BOOL CQuirvelDoc::DoFileSave() {
    // A work file of the made-up name may hold the user's edits of another
    // session (the same catalogue loaded again): replacing it is the user's
    // decision, asked as "Speichern unter" asks it.
    if (m_bPathMadeUp && !m_strPathName.IsEmpty() && paths::FileExists(m_strPathName) &&
        !Ui().ConfirmReplace(m_strPathName))
        return DoSave(nullptr);  // "Speichern unter", proposing the name
    if (!CDocument::DoFileSave()) return FALSE;
    m_bPathMadeUp = false;  // saved under it: the name is the user's now
    // the file now holds the user's work: it goes to the recent files as a
    // file saved under a new name does (the catalogue read before it would
    // read the catalogue again, without the edits)
    if (m_addToRecentFiles) m_addToRecentFiles(m_strPathName);
    return TRUE;
}

void CQuirvelDoc::SetTitle(const char* titleArg) {
    SetCheckpoint(2013);
    CString title = titleArg ? titleArg : "";
    if (title.IsEmpty() || title == "Unbenannt") {
        m_strCaption = m_strTitleText;
        m_strFileBaseName = "*";
    } else {
        m_strCaption = m_strPathName + " - " + m_strTitleText;
        m_strFileBaseName = docrules::StripExtension(title);
    }
    if (m_fnSetCaption) m_fnSetCaption(m_strCaption);
}

// ---- tree ---------------------------------------------------------------------------------------

void CQuirvelDoc::ClearTreeItems() {
    if (!m_treeCatalog) return;
    m_treeCatalog->SetRedraw(FALSE);
    std::vector<HTREEITEM> top;
    for (HTREEITEM h = m_treeCatalog->GetRootItem(); h; h = m_treeCatalog->GetNextSiblingItem(h)) top.push_back(h);
    for (auto it = top.rbegin(); it != top.rend(); ++it) m_treeCatalog->DeleteItem(*it);
    m_treeCatalog->SetRedraw(TRUE);
    for (CSet& node : m_setCtrl.Nodes()) node.m_hItem = nullptr;
    for (int i = 0; i < m_setCtrl.m_nExtraCount; ++i)
        if (m_setCtrl.m_apExtra[i]) m_setCtrl.m_apExtra[i]->m_hItem = nullptr;
}

void CQuirvelDoc::ClearCatalogue() {
    m_setCtrl.ClearNodes();
    memory::ReturnFreeMemory();
}

void CQuirvelDoc::RebuildCatalogTree() {
    SetCheckpoint(2017);
    if (!m_treeCatalog) return;
    m_setCtrl.SetCurrent(nullptr);
    SetCheckpoint(2018);
    ClearTreeItems();
    SetCheckpoint(2019);
    CSet root;
    root.Clear();
    root.SetLevel(0);
    root.m_nType = NODE_ROOT;
    root.m_strName = "Katalog";
    HTREEITEM item = InsertNodeIntoTree(m_setCtrl, m_treeCatalog, nullptr, &root, FALSE, FALSE);
    if (item) m_setCtrl.SetCurrent(m_treeCatalog->GetItemData(item));
    SetCheckpoint(2021);
    m_setCtrl.ClearHeader();
}

void CQuirvelDoc::SyncTreeSelection() {
    SetCheckpoint(2079);
    if (m_treeCatalog) SetTreeTexts(m_setCtrl, m_treeCatalog);
    m_setCtrl.UpdateCheckStates();
    if (!m_treeCatalog) return;
    for (const CSet& node : m_setCtrl.Nodes())
        if (node.GetLevel() >= 0 && node.m_hItem) m_treeCatalog->SetCheckState(node.m_hItem, node.GetCheck());
}

void CQuirvelDoc::ShowNodeCheck(const CSet& node) {
    if (m_treeCatalog && node.m_hItem) m_treeCatalog->SetCheckState(node.m_hItem, node.GetCheck());
}

void CQuirvelDoc::ShowNodeText(const CSet& node) {
    if (m_treeCatalog && node.m_hItem)
        m_treeCatalog->SetItemText(node.m_hItem, CTool::CutForDisplay(node.GetNodeText()));
}

int CQuirvelDoc::ToggleTableView() { return viewrules::ToggleTableView(m_run.tableView, m_setCtrl.Current()); }

void CQuirvelDoc::FillCatalogTree() {
    if (!m_treeCatalog) return;
    if (IsUnattended()) {
        ClearTreeItems();
        return;
    }
    BuildTreeView(m_setCtrl, m_treeCatalog, m_settings.treeLevel);
    // the rebuild marks checked items only: unchecked and partly checked
    // nodes get their own pictures here
    for (const CSet& node : m_setCtrl.Nodes())
        if (node.m_hItem && node.GetCheck() != 1) m_treeCatalog->SetCheckState(node.m_hItem, node.GetCheck());
}

void CQuirvelDoc::InitialUpdateAllViews() {
    std::vector<CView*> views = m_views;
    for (CView* v : views) v->OnInitialUpdate();
}

// ---- "BMEcat laden" -----------------------------------------------------------------------------

void CQuirvelDoc::OnLoadBmecat() { DoLoadBmecat(nullptr); }

BOOL CQuirvelDoc::DoLoadBmecat(const CString* jobPath) {
    SetCheckpoint(2024);
    FileDialogRequest request;
    request.save = false;
    request.defaultExt = "xml";
    request.fileName = "*.xml";
    request.mustExist = true;
    request.filter = "BMEcat-Dateien (*.xml)(*.xml)|*.xml|Alle Dateien (*.*)|*.*|";
    settings::GetText(*m_ini, settings::Id::FolderLoadBmecat, request.folder);

    SetCheckpoint(2025);
    CString path;
    if (jobPath) {
        path = *jobPath;
    } else {
        FileDialogResult chosen = Ui().FileDialog(request);
        if (!chosen.ok || chosen.path.IsEmpty()) return FALSE;
        path = chosen.path;
        settings::SetText(*m_ini, settings::Id::FolderLoadBmecat, paths::DirName(path, paths::DirOf::Remembered));
        m_ini->WriteFile();
    }

    SetCheckpoint(2026);
    if (m_setCtrl.NodeCount() > 0) {
        // text still being typed counts as a change the user is asked about
        CommitPendingEdits();
        if (IsModified() &&
            Ui().AfxMessageBox("Achtung Sie haben die Datei geändert!\nDie bestehenden Daten werden mit den neuen "
                               "Daten überschrieben.\nSind sie sicher, dass Sie die alten Daten löschen wollen?"_ansi,
                               MB_YESNO | MB_RISKS_DATA) != IDYES)
            return FALSE;
    }
    // the pictures of the new catalogue lie beside it; set only once the old
    // catalogue is sure to go, so a No leaves the old one's pictures in place
    m_setCtrl.m_strPictureFolder = docrules::FolderWithSeparator(path);
    if (m_setCtrl.NodeCount() > 0) {
        ClearTreeItems();
        ClearCatalogue();
        RebuildCatalogTree();
    }

    BusyGuard busy;
    int read = 0;
    try {
        SetCheckpoint(2027);
        m_strFileBaseName = docrules::StripExtension(path);
        // The work file is named after the catalogue just read, also when the
        // document had a name: keeping the name of the one before made Save
        // write this catalogue over the other catalogue's work file. (Opening
        // an .xml file names the document the same way.)
        SetMadeUpPathName(docrules::WorkFilePathOf(path));

        CString messages;
        m_setCtrl.ClearHeader();
        SetCheckpoint(2028);
        {
            CBMECatRead reader;
            // A file that cannot be read, holds no catalogue or is no
            // well-formed XML (cut short, a syntax error) loads what it can:
            // the load goes on as usual but reports failure to a job.
            reader.StartXmlCheck(path);  // runs beside the read
            read = reader.ReadCatalog(path, &m_setCtrl, &messages);
            if (read && !reader.FoundBmecat()) messages += kNoCatalogue;
            if (!messages.IsEmpty()) messages += "\r\n\r\n";
            bool wellFormed = false;
            reader.CheckXmlSyntax(path, &messages, &wellFormed);
            if (!reader.FoundBmecat() || !wellFormed) read = 0;
        }
        SetCheckpoint(2031);
        TranslateEtimCodes(messages);
        SyncTreeSelection();
        SetCheckpoint(2032);
        ShowLoadMessages(messages, true);
    } catch (const std::exception&) {
        Ui().ShowError(ErrorCodes::kBmecatLoad, ErrorTexts::kBmecatLoad);
        // What was read stays in the catalogue: the window shows it, and it
        // counts as a change, so that the tree, the status bar and a save all
        // see the same catalogue.
        try {
            SyncTreeSelection();
            InitialUpdateAllViews();
        } catch (const std::exception&) {
            // the error is told already; the views show what they could take
        }
        SetModifiedFlag(TRUE);
        return FALSE;
    }
    SetCheckpoint(2033);
    InitialUpdateAllViews();
    SetModifiedFlag(TRUE);
    return read ? TRUE : FALSE;
}

void CQuirvelDoc::TranslateEtimCodes(CString& messages) {
    // A dictionary file that cannot be read is no fault of the catalogue: the
    // catalogue keeps its codes, and the message says which file and why.
    const CString path = EtimDictionary::DictionaryPath();
    CString why;
    switch (m_etim.LoadFile(path, why)) {
    case EtimDictionary::FileState::Loaded: m_etim.TranslateEtimFeatures(m_setCtrl); break;
    case EtimDictionary::FileState::Missing:
        messages += desktop::PathForMessage(path) + " ETIM-Merkmalsdatei konnte nicht geladen werden!\r\n";
        break;
    case EtimDictionary::FileState::Unreadable:
        messages += desktop::PathForMessage(path) + " ETIM-Merkmalsdatei konnte nicht gelesen werden: " + why +
                    ". Der Katalog wurde ohne ETIM-Texte geladen.\r\n";
        break;
    }
}

void CQuirvelDoc::ShowLoadMessages(const CString& messages, bool mayUseErrorLog) {
    if (messages.IsEmpty()) return;
    // only a log that could be created takes the load messages; without one
    // they go where every other message goes
    if (mayUseErrorLog && m_batch.Log().IsOpen()) m_batch.Log().WriteLine(messages);
    else Ui().ShowMessageList(kLoadHeading, messages);
}

// ---- exports ------------------------------------------------------------------------------------

ArticleExportContext CQuirvelDoc::ExportContext(const CString* jobPath) {
    ArticleExportContext c;
    c.catalog = &m_setCtrl;
    c.fields = &m_bmecatData;
    c.batch = jobPath != nullptr;
    if (jobPath) c.batchPath = *jobPath;
    c.fileBaseName = m_strFileBaseName;
    // the program writes Excel files itself, whether Excel is there or not
    c.excelInstalled = true;
    c.mainSettings = m_ini.get();
    c.openFile = m_fnOpenFile;
    c.columnDialog = m_services.csvColumns;
    return c;
}

bool CQuirvelDoc::RunArticleExport(int jobType, const CString* jobPath) {
    ArticleExportContext c = ExportContext(jobPath);
    ArticleExportOutcome out;
    switch (jobType) {
    case JOB_EXPORT_ARTICLES: out = ExportArticles(c); break;
    case JOB_EXPORT_FEATURES: out = ExportFeatures(c); break;
    case JOB_EXPORT_REFERENCES: out = ExportReferences(c); break;
    default: return false;
    }
    // a job fails when nothing was written; a dialog the user cancelled is no failure
    return out.result == ArticleExportResult::Written || (!c.batch && out.result == ArticleExportResult::Cancelled);
}

BOOL CQuirvelDoc::OnExportArticles() { return RunArticleExport(JOB_EXPORT_ARTICLES, nullptr); }

BOOL CQuirvelDoc::OnExportFeatures() { return RunArticleExport(JOB_EXPORT_FEATURES, nullptr); }

BOOL CQuirvelDoc::OnExportReferences() { return RunArticleExport(JOB_EXPORT_REFERENCES, nullptr); }

void CQuirvelDoc::ExportArticlesToDatabase(BOOL bFileDatabase) {
    DatabaseExportContext c;
    c.catalog = &m_setCtrl;
    c.fields = &m_bmecatData;
    c.fileDatabase = bFileDatabase != FALSE;
    c.fileBaseName = m_strFileBaseName;
    c.mainSettings = m_ini.get();
    c.columnDialog = m_services.databaseColumns;
    c.connections = m_services.databaseConnections;
    ::ExportArticlesToDatabase(c);
}

// ---- GAEB/Datanorm intermediate file ---------------------------------------------------------------

void CQuirvelDoc::OnWriteGdz() {
    GdzCommandContext c{&m_setCtrl, m_treeCatalog, m_ini.get()};
    WriteGdzCommand(c);
}

void CQuirvelDoc::OnReadGdz() {
    GdzCommandContext c{&m_setCtrl, m_treeCatalog, m_ini.get()};
    // only what was imported is a change
    c.imported = [this] {
        SyncTreeSelection();
        InitialUpdateAllViews();
        SetModifiedFlag(TRUE);
    };
    ReadGdzCommand(c);
    SetCheckpoint(6206);
}

int CQuirvelDoc::InsertDroppedRecords(HTREEITEM hTarget, const std::vector<unsigned char>& block) {
    int inserted = ImportDroppedRecords(m_setCtrl, m_treeCatalog, hTarget, block);
    if (inserted > 0) {
        SyncTreeSelection();
        UpdateAllViews(nullptr);
        SetModifiedFlag(TRUE);
    }
    return inserted;
}

// ---- jobs ---------------------------------------------------------------------------------------

BOOL CQuirvelDoc::RunJobs() {
    m_batch.Run(*this);
    return m_batch.CloseAfterJobs();
}

bool CQuirvelDoc::OpenDocument(const CString& path) {
    m_bBmecatOpenFailed = false;
    if (!OnOpenDocument(path)) return false;
    // named as the framework's open names it, so that a later save writes
    // the work file of this catalogue and not the file opened before
    NameAfterOpenedFile(path);
    InitialUpdateAllViews();
    return !m_bBmecatOpenFailed;
}

bool CQuirvelDoc::LoadBmecat(const CString& path) { return DoLoadBmecat(&path) != FALSE; }

bool CQuirvelDoc::SaveDocument(const CString& path) { return OnSaveDocument(path) != FALSE; }

bool CQuirvelDoc::RunExport(int jobType, const CString& path) { return RunArticleExport(jobType, &path); }
