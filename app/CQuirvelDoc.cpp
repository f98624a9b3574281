#include "app/CQuirvelDoc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "app/CommandIds.h"
#include "app/UpdateCheck.h"
#include "base/CRegistryValue.h"
#include "base/VersionInfo.h"
#include "dialogs/ErrorReport.h"
#include "export/ArticleExport.h"
#include "export/DatabaseExport.h"
#include "export/GdzExchange.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/Process.h"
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

CString FolderOf(const CString& path) {
    int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Left(slash) : CString();
}

CString FolderWithSeparator(const CString& path) {
    int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

}  // namespace docrules

CString ProgramVersionText() {
    CVersionInfo info;
    if (info.Load("pelmora")) return info.QueryValue("FileVersion") + ", 64Bit";
    return "V?";
}

// ---- construction and destruction -------------------------------------------------------

CQuirvelDoc::CQuirvelDoc(const std::vector<std::string>& args) : CUndo(3, 32768) {
    SetCheckpoint(2000);
    m_bTableView = 0;
    m_bSecondInstance = 0;
    m_nMaxDragDrop = 1000;
    // whatever makes another node current (a tree click, paging, the search,
    // a reference, a load) first stores an edit still open in a view into the
    // node it was typed for
    m_setCtrl.m_fnBeforeCurrentChange = [this] { CommitPendingEdits(); };
    SetCheckpoint(2001);
    m_bFirstStart = 1;

    m_ini = CIniEx::SharedUserFile(docrules::kMainSettingsFile);
    if (m_ini->IsOpen()) {
        SetCheckpoint(2002);
        ReadSettings();
    } else {
        Ui().AfxMessageBox(CString("FEHLER: Initialisierungsdatei '") + docrules::kProductName +
                           ".ini' konnte nicht geöffnet werden!"_ansi);
        m_nTreeLevel = 5;
        m_bThousandsSeparator = false;
        m_windowPlacement.length = 0;
    }

    CRegistryValue excel("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe\\");
    m_bExcelInstalled = excel.Get().IsEmpty() ? 0 : 1;

    // snapshots are switched off: the undo buffer keeps no levels
    m_nUndoLevels = 0;
    SetUndoLevels(0);

    if (m_nMaxDragDrop < 1) m_nMaxDragDrop = 100000;

    SetCheckpoint(2003);
    CString version = ProgramVersionText();
    SetCheckpoint(2004);
    m_strTitleText = CString(docrules::kProductName) + " (" + version + ")";
    m_strAboutText = m_strTitleText;

    MapCommand(ID_LOAD_BMECAT, [this] { OnLoadBmecat(); });
    MapCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    MapCommand(ID_FILE_SAVE_AS, [this] { DoSave(nullptr); });
    MapCommand(ID_CHECK_UPDATES, [this] { OnCheckForUpdates(); });
    MapCommand(ID_EXPORT_ARTICLES, [this] { OnExportArticles(); });
    MapCommand(ID_EXPORT_DATABASE_FILE, [this] { OnExportDatabase(); });
    MapCommand(ID_EXPORT_DATABASE_SERVER, [this] { OnExportSqlDatabase(); });
    MapCommand(ID_GDZ_WRITE, [this] { OnWriteGdz(); });
    MapCommand(ID_GDZ_READ, [this] { OnReadGdz(); });
    MapCommand(ID_ETIM_BUILDER, [this] { OnBuildEtimDictionary(); });
    m_fnOpenFile = [](const CString& path) {
        return docrules::OpenExportedFile(path, [](const CString& p) { return proc::StartDetached("xdg-open", {p}); });
    };
    MapDocumentCommands();

    SetCheckpoint(2007);
    m_nBatchState = 0;
    m_strBatchInputPath.Empty();
    m_nRunningJobType = 0;
    m_strRunningJobPath.Empty();
    m_bAutoMode = 0;
    m_bErrorLogOpen = 0;
    m_strFileBaseName = "*";

    CommandLine cl = ParseCommandLine(args, m_errorLog);
    m_jobs = std::move(cl.jobs);
    m_nJobCount = int(m_jobs.size());
    m_nBatchState = cl.batch ? 1 : 0;
    m_bAutoMode = cl.autoMode ? 1 : 0;
    m_strErrorLogPath = cl.errorLogPath;
    m_nDroppedJobs = int(cl.dropped.size());
    // only a log that could be created takes the load messages; without one
    // they go where every other message goes
    m_bErrorLogOpen = m_errorLog.IsOpen() ? 1 : 0;
    if (m_bAutoMode) {
        // nobody is there to answer: from now until the program ends messages
        // go to the error log (standard error without one), questions take
        // their default answer and file dialogs are cancelled
        auto ui = std::make_unique<BatchUi>(m_errorLog.Sink());
        m_pBatchUi = ui.get();
        m_previousUi = SetUi(std::move(ui));
    }
}

void CQuirvelDoc::ReadSettings() {
    CIniEx& ini = *m_ini;
    const char* kSettings = "einstellungen";
    int v = 0;
    m_bFirstStart = ini.GetValueInt(kSettings, "erster_start", v) ? v : 1;
    // depth 1 shows the root and its groups until the user chooses another
    m_nTreeLevel = ini.GetValueInt(kSettings, "anzeige_bis_ebene", v) ? v : 1;
    bool b = false;
    ini.GetValueBool(kSettings, "tausender_trennzeichen", b);
    m_bThousandsSeparator = b;
    ini.GetValueInt(kSettings, "undo_ebenen", m_nUndoLevels);
    m_nMaxDragDrop = ini.GetValueInt(kSettings, "max_dragdrop", v) ? v : 1000;
    m_bAutosave = ini.GetValueInt(kSettings, "autosave", v) ? v : 1;
    m_nAutosaveInterval = ini.GetValueInt(kSettings, "autosave_intervall", v) ? v : 15;
    m_nAutosaveCount = ini.GetValueInt(kSettings, "autosave_cnt", v) ? v : 0;
    m_nAutosaveMax = ini.GetValueInt(kSettings, "autosave_max", v) ? v : 100;
    m_bNormalExit = ini.GetValueInt(kSettings, "normal_beendet", v) ? v : 1;
    m_nService = ini.GetValueInt(kSettings, "service", v) ? v : 0;

    const char* kWindow = "window";
    WindowPlacement& wp = m_windowPlacement;
    ini.GetValueUInt(kWindow, "len", wp.length);
    ini.GetValueUInt(kWindow, "flags", wp.flags);
    ini.GetValueUInt(kWindow, "showCmd", wp.showCmd);
    ini.GetValueInt(kWindow, "MinPosX", wp.minPosX);
    ini.GetValueInt(kWindow, "MinPosY", wp.minPosY);
    ini.GetValueInt(kWindow, "MaxPosX", wp.maxPosX);
    ini.GetValueInt(kWindow, "MaxPosY", wp.maxPosY);
    ini.GetValueInt(kWindow, "NormPosLeft", wp.normLeft);
    ini.GetValueInt(kWindow, "NormPosTop", wp.normTop);
    ini.GetValueInt(kWindow, "NormPosRight", wp.normRight);
    ini.GetValueInt(kWindow, "NormPosBottom", wp.normBottom);

    const char* kUpdate = "update";
    m_bAutoUpdate = ini.GetValueInt(kUpdate, "aktiviert", v) ? v : 1;
    ini.GetValue(kUpdate, "letzte suche", m_strLastUpdateSearch);
    m_nUpdateInterval = ini.GetValueInt(kUpdate, "interval", v) ? v : 14;

    if (m_nAutosaveInterval < 1) {
        m_bAutosave = 0;
        m_nAutosaveInterval = 15;
    }
    if (m_nUpdateInterval < 3) m_nUpdateInterval = 3;
}

void CQuirvelDoc::WriteSettings() {
    if (!m_ini || !m_ini->IsOpen()) return;
    CIniEx& ini = *m_ini;
    const char* kSettings = "einstellungen";
    ini.SetValueInt(kSettings, "erster_start", m_bFirstStart);
    ini.SetValueInt(kSettings, "anzeige_bis_ebene", m_nTreeLevel);
    ini.SetValue(kSettings, "tausender_trennzeichen", m_bThousandsSeparator ? "1" : "0");
    ini.SetValueInt(kSettings, "undo_ebenen", m_nUndoLevels);
    ini.SetValueInt(kSettings, "max_dragdrop", m_nMaxDragDrop);
    ini.SetValueInt(kSettings, "autosave", m_bAutosave);
    ini.SetValueInt(kSettings, "autosave_intervall", m_nAutosaveInterval);
    ini.SetValueInt(kSettings, "autosave_max", m_nAutosaveMax);
    // the backups and their record belong to the instance that runs first
    if (!m_bSecondInstance) {
        ini.SetValueInt(kSettings, "autosave_cnt", m_nAutosaveCount);
        // an unattended run leaves the mark alone: a backup left by a run that
        // did not end normally is still offered at the next start with a user
        if (!m_bAutoMode) ini.SetValueInt(kSettings, "normal_beendet", 1);
    }

    const char* kWindow = "window";
    const WindowPlacement& wp = m_windowPlacement;
    ini.SetValueUInt(kWindow, "len", wp.length);
    ini.SetValueUInt(kWindow, "flags", wp.flags);
    ini.SetValueUInt(kWindow, "showCmd", wp.showCmd);
    ini.SetValueInt(kWindow, "MinPosX", wp.minPosX);
    ini.SetValueInt(kWindow, "MinPosY", wp.minPosY);
    ini.SetValueInt(kWindow, "MaxPosX", wp.maxPosX);
    ini.SetValueInt(kWindow, "MaxPosY", wp.maxPosY);
    ini.SetValueInt(kWindow, "NormPosLeft", wp.normLeft);
    ini.SetValueInt(kWindow, "NormPosTop", wp.normTop);
    ini.SetValueInt(kWindow, "NormPosRight", wp.normRight);
    ini.SetValueInt(kWindow, "NormPosBottom", wp.normBottom);

    const char* kUpdate = "update";
    ini.SetValueInt(kUpdate, "aktiviert", m_bAutoUpdate);
    ini.SetValue(kUpdate, "letzte suche", m_strLastUpdateSearch);
    ini.SetValueInt(kUpdate, "interval", m_nUpdateInterval);
}

CQuirvelDoc::~CQuirvelDoc() {
    SetCheckpoint(2008);
    m_setCtrl.m_fnBeforeCurrentChange = nullptr;
    WriteSettings();
    if (m_errorLog.IsOpen()) m_errorLog.Close();
    if (!m_bSecondInstance) {
        CString autosave = paths::Join(paths::UserFolder(), CString("autosave") + docrules::kWorkFileExtension);
        ::unlink(autosave.c_str());
    }
    if (m_ini && m_ini->IsOpen()) m_ini->WriteFile();
    // the unattended services write into this document's log
    if (m_pBatchUi && &Ui() == m_pBatchUi) SetUi(std::move(m_previousUi));
}

// ---- framework operations ------------------------------------------------------------------

BOOL CQuirvelDoc::OnNewDocument() {
    SetCheckpoint(2010);
    if (!CDocument::OnNewDocument()) return FALSE;
    ClearTreeItems();
    m_setCtrl.ClearNodes();
    RebuildCatalogTree();
    return TRUE;
}

BOOL CQuirvelDoc::OnOpenDocument(const char* pathArg) {
    CString path = pathArg ? pathArg : "";
    if (!docrules::IsBmecatPath(path)) return CDocument::OnOpenDocument(path);

    if (!CDocument::OnNewDocument()) return FALSE;
    if (!m_treeCatalog) {
        // still starting: the job timer opens the file once the tree exists
        QueueOpenJob(path);
        return TRUE;
    }

    BusyGuard busy;
    ClearTreeItems();
    m_setCtrl.ClearNodes();
    RebuildCatalogTree();
    CString messages;
    m_setCtrl.ClearHeader();
    // relative picture paths of the catalogue start at its own folder, on this
    // road as on "BMEcat laden" (else every picture of an opened file is missing)
    m_setCtrl.m_strPictureFolder = docrules::FolderWithSeparator(path);
    SetCheckpoint(2028);
    {
        CBMECatRead reader;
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

void CQuirvelDoc::OnCheckForUpdates() {
    // the offer's owner is found by the dialog itself: the program's main window
    ::OnCheckForUpdates(*m_ini, FALSE, nullptr);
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
    for (CSet* p = m_setCtrl.m_pHead; p; p = p->m_pNext) p->m_hItem = nullptr;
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
    root.m_nLevel = 0;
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
    for (CSet* p = m_setCtrl.m_pHead; p; p = p->m_pNext)
        if (p->m_nLevel >= 0 && p->m_hItem) m_treeCatalog->SetCheckState(p->m_hItem, p->m_nCheck);
}

void CQuirvelDoc::InitialUpdateAllViews() {
    std::vector<CView*> views = m_views;
    for (CView* v : views) v->OnInitialUpdate();
}

// ---- "BMEcat laden" -----------------------------------------------------------------------------

void CQuirvelDoc::OnLoadBmecat() { DoLoadBmecat(); }

BOOL CQuirvelDoc::DoLoadBmecat() {
    SetCheckpoint(2024);
    FileDialogRequest request;
    request.save = false;
    request.defaultExt = "xml";
    request.fileName = "*.xml";
    request.mustExist = true;
    request.filter = "BMEcat-Dateien (*.xml)(*.xml)|*.xml|Alle Dateien (*.*)|*.*|";
    m_ini->GetValue("dateipfad", "bmecat_laden", request.folder);

    SetCheckpoint(2025);
    CString path;
    if (m_nBatchState == 2) {
        path = m_strBatchInputPath;
    } else {
        FileDialogResult chosen = Ui().FileDialog(request);
        if (!chosen.ok || chosen.path.IsEmpty()) return FALSE;
        path = chosen.path;
        m_ini->SetValue("dateipfad", "bmecat_laden", docrules::FolderOf(path));
        m_ini->WriteFile();
    }

    SetCheckpoint(2026);
    if (m_setCtrl.m_nCount > 0) {
        // text still being typed counts as a change the user is asked about
        CommitPendingEdits();
        if (IsModified() &&
            Ui().AfxMessageBox("Achtung Sie haben die Datei geändert!\nDie bestehenden Daten werden mit den neuen "
                               "Daten überschrieben.\nSind sie sicher, dass Sie die alten Daten löschen wollen?"_ansi,
                               MB_YESNO) != IDYES)
            return FALSE;
    }
    // the pictures of the new catalogue lie beside it; set only once the old
    // catalogue is sure to go, so a No leaves the old one's pictures in place
    m_setCtrl.m_strPictureFolder = docrules::FolderWithSeparator(path);
    if (m_setCtrl.m_nCount > 0) {
        ClearTreeItems();
        m_setCtrl.ClearNodes();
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
        SetPathName(m_strFileBaseName + docrules::kWorkFileExtension, FALSE);

        CString messages;
        m_setCtrl.ClearHeader();
        SetCheckpoint(2028);
        {
            CBMECatRead reader;
            // A file that cannot be read, holds no catalogue or is no
            // well-formed XML (cut short, a syntax error) loads what it can:
            // the load goes on as usual but reports failure to a job.
            read = reader.ReadCatalog(path, &m_setCtrl, &messages);
            if (read && !reader.FoundBmecat()) messages += kNoCatalogue;
            if (!messages.IsEmpty()) messages += "\r\n\r\n";
            bool wellFormed = false;
            reader.CheckXmlSyntax(path, &messages, &wellFormed);
            if (!reader.FoundBmecat() || !wellFormed) read = 0;
        }
        SetCheckpoint(2031);
        if (m_etim.LoadEtimDictionary())
            m_etim.TranslateEtimFeatures(m_setCtrl);
        else
            messages += EtimDictionary::DictionaryPath() + " ETIM-Merkmalsdatei konnte nicht geladen werden!\r\n";
        SyncTreeSelection();
        SetCheckpoint(2032);
        ShowLoadMessages(messages, true);
    } catch (const std::exception&) {
        Ui().ShowError(ErrorCodes::kBmecatLoad, ErrorTexts::kBmecatLoad);
        return FALSE;
    }
    SetCheckpoint(2033);
    InitialUpdateAllViews();
    SetModifiedFlag(TRUE);
    return read ? TRUE : FALSE;
}

void CQuirvelDoc::ShowLoadMessages(const CString& messages, bool mayUseErrorLog) {
    if (messages.IsEmpty()) return;
    if (mayUseErrorLog && m_bErrorLogOpen)
        m_errorLog.WriteLine(messages);
    else
        Ui().ShowMessageList(kLoadHeading, messages);
}

// ---- exports ------------------------------------------------------------------------------------

BOOL CQuirvelDoc::OnExportArticles() {
    ArticleExportContext c;
    c.catalog = &m_setCtrl;
    c.fields = &m_bmecatData;
    c.batch = m_nRunningJobType == JOB_EXPORT_ARTICLES;
    c.batchPath = m_strRunningJobPath;
    c.fileBaseName = m_strFileBaseName;
    // the program writes Excel files itself, whether Excel is there or not
    c.excelInstalled = true;
    c.mainSettings = m_ini.get();
    c.openFile = m_fnOpenFile;
    ArticleExportOutcome r = ExportArticles(c);
    return r.result == ArticleExportResult::Written || (!c.batch && r.result == ArticleExportResult::Cancelled);
}

void CQuirvelDoc::ExportArticlesToDatabase(BOOL bFileDatabase) {
    DatabaseExportContext c;
    c.catalog = &m_setCtrl;
    c.fields = &m_bmecatData;
    c.fileDatabase = bFileDatabase != FALSE;
    c.fileBaseName = m_strFileBaseName;
    c.mainSettings = m_ini.get();
    ::ExportArticlesToDatabase(c);
}

// ---- GAEB/Datanorm intermediate file ---------------------------------------------------------------

void CQuirvelDoc::OnWriteGdz() {
    GdzCommandContext c{&m_setCtrl, m_treeCatalog, m_ini.get()};
    WriteGdzCommand(c);
}

void CQuirvelDoc::OnReadGdz() {
    GdzCommandContext c{&m_setCtrl, m_treeCatalog, m_ini.get()};
    if (ReadGdzCommand(c) > 0) {
        // only what was imported is a change
        SyncTreeSelection();
        InitialUpdateAllViews();
        SetModifiedFlag(TRUE);
    }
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

void CQuirvelDoc::QueueOpenJob(const CString& path) {
    BatchJob job;
    job.type = JOB_OPEN_DOCUMENT;
    job.path = path;
    job.argument = path;
    m_jobs.insert(m_jobs.begin(), job);
    if (int(m_jobs.size()) > kMaxBatchJobs) {
        m_errorLog.WriteLineAndStderr("FEHLER: Es werden höchstens 31 Aufträge ausgeführt; der Auftrag '"_ansi +
                                      m_jobs.back().argument + "' entfällt."_ansi);
        m_jobs.pop_back();
        ++m_nDroppedJobs;
    }
    m_nJobCount = int(m_jobs.size());
}

CString CQuirvelDoc::TakeShellFile() {
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->type == JOB_OPEN_DOCUMENT && it->argument == it->path) {
            CString path = it->path;
            m_jobs.erase(it);
            m_nJobCount = int(m_jobs.size());
            return path;
        }
    }
    return CString();
}

BOOL CQuirvelDoc::RunJobs() {
    BatchRunResult r = RunBatchJobs(m_jobs, *this, m_errorLog);
    m_batchResult.run += r.run;
    m_batchResult.failed += r.failed;
    m_nBatchState = 0;
    m_nRunningJobType = 0;
    return m_bAutoMode;
}

int CQuirvelDoc::BatchExitCode() const { return m_batchResult.failed || m_nDroppedJobs ? 1 : 0; }

bool CQuirvelDoc::OpenDocument(const CString& path) {
    m_nBatchState = 1;
    m_bBmecatOpenFailed = false;
    if (!OnOpenDocument(path)) return false;
    // name the document as the framework's open does, so that a later save
    // writes the work file of this catalogue and not the file opened before
    SetPathName(docrules::IsBmecatPath(path) ? docrules::StripExtension(path) + docrules::kWorkFileExtension : path,
                FALSE);
    InitialUpdateAllViews();
    return !m_bBmecatOpenFailed;
}

bool CQuirvelDoc::LoadBmecat(const CString& path) {
    m_nBatchState = 2;
    m_strBatchInputPath = path;
    return DoLoadBmecat() != FALSE;
}

bool CQuirvelDoc::SaveDocument(const CString& path) {
    m_nRunningJobType = JOB_SAVE_DOCUMENT;
    return OnSaveDocument(path) != FALSE;
}

bool CQuirvelDoc::RunExport(int jobType, const CString& path) {
    m_nRunningJobType = jobType;
    m_strRunningJobPath = path;
    switch (jobType) {
    case JOB_EXPORT_ARTICLES: return OnExportArticles() != FALSE;
    case JOB_EXPORT_FEATURES: return OnExportFeatures() != FALSE;
    case JOB_EXPORT_REFERENCES: return OnExportReferences() != FALSE;
    default: return false;
    }
}
