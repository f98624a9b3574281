// The start-up timers' work, the document's commands and the search dialog in
// the main window as the program builds it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "app/StartupWork.h"
#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "dialogs/CDlgSuche.h"
#include "document/Autosave.h"
#include "document/CQuirvelDoc.h"
#include "document/DocCommands.h"
#include "document/StartupTimers.h"
#include "model/WorkFile.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/wx/WxText.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WorkFileLoad.h"
#include "views/CViewArtikel.h"
#include "views/CViewBaum.h"
#include "views/WxProgressBackend.h"

namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUi::Kind;

CString Setting(const std::string& user, const char* key) {
    CIniEx disk;
    if (!disk.Open((user + "/Pelmora.ini").c_str(), FALSE, FALSE)) return CString("?");
    return disk.GetRawValue("einstellungen", key);
}

class StartupAndSearch : public ::testing::Test {
protected:
    void SetUp() override {
        user = testenv::MakeTempDir("user");
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        WriteSettings("erster_start=0\r\n");
        work = testenv::MakeTempDir("work");
        xml = work + "/small.xml";
        testenv::WriteFile(xml, testenv::ReadFile(std::string(TEST_SOURCE_DIR) + "/gui/fixtures/small.xml"));
    }
    void TearDown() override { Stop(); }
    void WriteSettings(const std::string& lines) {
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\n" + lines + "[update]\r\naktiviert=0\r\n");
    }
    void Start() {
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow({}, parts));
        frame = parts.frame;
        frame->m_startupChecks.updateCheck = [this](CQuirvelDoc&, wxWindow*) { ++updateChecks; };
        doc = parts.doc.get();
        tree = frame->GetTreeView();
        frame->Show();
        Pump();
    }
    void Stop() {
        if (frame) {
            frame->Close(true);
            Pump();
            frame = nullptr;
        }
        parts.docManager.reset();
        parts.doc.reset();
        doc = nullptr;
    }
    void Load(ScriptedUi& ui) {
        ui.ChoosePath(xml.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
    }
    CSet* Node(const char* pid) { return doc->EditCatalogue().FindArticleByPid(pid); }

    std::string user, work, xml;
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
    CViewBaum* tree = nullptr;
    int updateChecks = 0;
};

TEST_F(StartupAndSearch, AutosaveWritesABackupAndTheDocumentStaysModified) {
    ScopedUi<ScriptedUi> ui;
    Start();
    EXPECT_TRUE(frame->IsTimerRunning(CMainFrame::TIMER_AUTOSAVE));
    Load(*ui);
    ASSERT_TRUE(doc->IsModified());
    CString path = doc->GetPathName();

    // while a long operation runs the timer only re-arms
    {
        BusyGuard busy;
        frame->OnTimerStartup(CMainFrame::TIMER_AUTOSAVE);
    }
    EXPECT_FALSE(paths::FileExists(autosave::BackupPath(1)));
    EXPECT_TRUE(frame->IsTimerRunning(CMainFrame::TIMER_AUTOSAVE));

    frame->OnTimerStartup(CMainFrame::TIMER_AUTOSAVE);
    ASSERT_TRUE(paths::FileExists(autosave::BackupPath(1)));
    CSetCtrl backup;
    ASSERT_EQ(LoadWorkFileFrom(autosave::BackupPath(1), backup), WorkFileResult::ok);
    EXPECT_EQ(backup.NodeCount(), doc->Catalogue().NodeCount());
    // the document keeps its changes, its name and its recent files
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(frame->GetRecentFileCount(), 0);
    EXPECT_EQ(Setting(user, "autosave_cnt"), "1");
    EXPECT_EQ(Setting(user, "normal_beendet"), "0");
    EXPECT_TRUE(frame->IsTimerRunning(CMainFrame::TIMER_AUTOSAVE));

    // closing asks about the unsaved changes; a normal end is recorded
    ui->Answer(IDNO);
    frame->Close(false);
    Pump();
    frame = nullptr;
    Stop();
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.Find("speichern?"), -1);
    EXPECT_EQ(Setting(user, "normal_beendet"), "1");
    EXPECT_EQ(Setting(user, "autosave_cnt"), "1");
}

TEST_F(StartupAndSearch, RestoreOfferAfterARunThatDidNotEndNormally) {
    // a backup of two articles, left by a run that crashed
    CSetCtrl saved;
    for (int i = 0; i < 3; ++i) saved.AppendNodeCopy(nullptr, nullptr);
    saved.Head()->m_nType = NODE_ROOT;
    saved.Head()->m_strName = "Katalog";
    int n = 0;
    for (CSet* p = saved.Head()->Next(); p; p = p->Next()) {
        p->m_nType = NODE_ARTICLE;
        p->SetLevel(1);
        p->m_product.m_strSupplierPid.Format("B-%d", ++n);
    }
    paths::CreateDirectory(autosave::BackupFolder());
    SaveWorkFileAs(autosave::BackupPath(3), saved);
    WriteSettings("erster_start=0\r\nnormal_beendet=0\r\nautosave_cnt=3\r\n");

    ScopedUi<ScriptedUi> ui;
    ui->Answer(IDYES);
    Start();
    frame->OnTimerStartup(CMainFrame::TIMER_STARTUP_CHECKS);
    Pump();
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, startup::kRestoreQuestion);
    EXPECT_EQ(doc->Catalogue().NodeCount(), 3);
    EXPECT_NE(doc->EditCatalogue().FindArticleByPid("B-2"), nullptr);
    EXPECT_EQ(doc->GetPathName(), autosave::RestorePath());
    EXPECT_EQ(frame->GetTitle(), PathToWx(autosave::RestorePath()) + " - " + ToWx(doc->GetTitleText()));
    EXPECT_TRUE(doc->IsModified());  // closing asks before the restored catalogue goes
    EXPECT_EQ(frame->GetRecentFileCount(), 0);
    EXPECT_FALSE(doc->IsSecondInstance());
    EXPECT_TRUE(frame->IsTimerRunning(CMainFrame::TIMER_AUTOSAVE));
    ui->Answer(IDNO);
}

// Another process that holds the instance lock of a per-user folder as the
// program does at start (no window: the other tests share the display).
class OtherInstance {
public:
    explicit OtherInstance(const std::string& userFolder) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            startup::InstanceLock lock(userFolder.c_str());
            char ok = lock.AnotherRunning() ? 'n' : 'y';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            for (;;) pause();  // until the test ends it
        }
        close(ready[1]);
        char ok = 0;
        m_bHolding = m_pid > 0 && read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~OtherInstance() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    bool Holding() const { return m_bHolding; }

private:
    pid_t m_pid = -1;
    bool m_bHolding = false;
};

TEST_F(StartupAndSearch, SecondInstanceWithTheSameUserFolderIsDetected) {
    std::string shared = testenv::MakeTempDir("shared");
    {
        startup::InstanceLock alone(shared.c_str());
        EXPECT_FALSE(alone.AnotherRunning());
    }
    {
        OtherInstance first(shared);
        ASSERT_TRUE(first.Holding());
        startup::InstanceLock second(shared.c_str());
        EXPECT_TRUE(second.AnotherRunning());
        std::string other = testenv::MakeTempDir("other");
        startup::InstanceLock elsewhere(other.c_str());
        EXPECT_FALSE(elsewhere.AnotherRunning());
    }
    // the first instance is gone (even without cleaning up): the next start is a first instance again
    startup::InstanceLock later(shared.c_str());
    EXPECT_FALSE(later.AnotherRunning());
}

// A settings file that cannot be opened is told to the user once, and the
// main window comes up with the default settings.
TEST_F(StartupAndSearch, SettingsThatCannotBeOpenedAreToldOnceAndTheWindowComesUp) {
    fs::remove(user + "/Pelmora.ini");
    fs::create_directory(user + "/Pelmora.ini");
    ScopedUi<ScriptedUi> ui;
    Start();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    std::vector<ScriptedUi::Call> boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "FEHLER: Initialisierungsdatei 'Pelmora.ini' konnte nicht geöffnet werden!"_ansi);
}

TEST_F(StartupAndSearch, SecondInstanceKeepsTheBackupsOfTheFirst) {
    // the first instance crashed or still runs: its backup is not offered here
    paths::CreateDirectory(autosave::BackupFolder());
    testenv::WriteFile(autosave::BackupPath(7).str(), "x");
    WriteSettings("erster_start=0\r\nautosave_cnt=7\r\nnormal_beendet=0\r\n");
    ScopedUi<ScriptedUi> ui;
    Start();
    frame->m_startupChecks.anotherInstance = [] { return true; };
    frame->OnTimerStartup(CMainFrame::TIMER_STARTUP_CHECKS);
    EXPECT_TRUE(ui->CallsOf(Kind::MessageBox).empty());
    EXPECT_TRUE(doc->IsSecondInstance());
    EXPECT_FALSE(frame->IsTimerRunning(CMainFrame::TIMER_AUTOSAVE));

    Load(*ui);
    frame->OnTimerStartup(CMainFrame::TIMER_AUTOSAVE);  // fired anyway: no backup
    EXPECT_FALSE(paths::FileExists(autosave::BackupPath(8)));
    // the first instance records a later backup meanwhile; this one writes
    // its settings (the loaded file's folder, the window, the end) around it
    WriteSettings("erster_start=0\r\nautosave_cnt=9\r\nnormal_beendet=0\r\n");
    doc->SettingsFile().SetValue("dateipfad", "test", "x");
    doc->SettingsFile().WriteFile();
    EXPECT_EQ(Setting(user, "autosave_cnt"), "9");
    doc->SetModifiedFlag(FALSE);
    Stop();
    EXPECT_EQ(Setting(user, "autosave_cnt"), "9");
    EXPECT_EQ(Setting(user, "normal_beendet"), "0");
    EXPECT_TRUE(paths::FileExists(autosave::BackupPath(7)));
}

TEST_F(StartupAndSearch, DocumentCommands) {
    ScopedUi<ScriptedUi> ui;
    Start();
    EXPECT_FALSE(frame->QueryCommand(ID_SELECT_ALL).m_bEnabled);  // the root alone
    Load(*ui);
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(frame->QueryCommand(ID_DELETE_SELECTED).m_bEnabled);

    frame->ExecuteCommand(ID_SELECT_NONE);
    EXPECT_EQ(frame->QueryCommand(ID_INDICATOR_SELECTION).m_strText, "0 von 3 selektiert");
    tree->OnTreeCheckClick(WxTreeCtrlAdapter::ToId(Node("K-1")->m_hItem));
    frame->ExecuteCommand(ID_INVERT_SELECTION);
    EXPECT_EQ(frame->QueryCommand(ID_INDICATOR_SELECTION).m_strText, "2 von 3 selektiert");
    EXPECT_FALSE(doc->IsModified());

    // K-2 and S-1 with group 20 go; group 10 stays with K-1
    ui->Answer(IDYES);
    frame->ExecuteCommand(ID_DELETE_SELECTED);
    Pump();
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Wollen Sie wirklich 3 Einträge löschen?"_ansi);
    EXPECT_EQ(doc->Catalogue().NodeCount(), 4);
    EXPECT_NE(Node("K-1"), nullptr);
    EXPECT_EQ(Node("K-2"), nullptr);
    ASSERT_NE(Node("K-1")->m_hItem, nullptr);
    EXPECT_EQ(tree->GetTreeCtrl()->GetItemText(WxTreeCtrlAdapter::ToId(Node("K-1")->m_hItem)), "K-1 Kabel grau");
    EXPECT_TRUE(doc->IsModified());

    // autosave off, then on again through the interval dialog
    int asked = -1;
    doc->Services().autosaveInterval = [&](int& minutes) {
        asked = minutes;
        minutes = 0;  // entered nothing useful: the preset
        return true;
    };
    doc->Settings().autosaveInterval = 20;
    frame->ExecuteCommand(ID_AUTOSAVE);
    EXPECT_EQ(doc->Settings().autosave, 0);
    EXPECT_EQ(frame->QueryCommand(ID_AUTOSAVE).m_strText, "&Automatische &Sicherung (AUS)");
    frame->ExecuteCommand(ID_AUTOSAVE);
    EXPECT_EQ(asked, 20);
    EXPECT_EQ(doc->Settings().autosave, 1);
    EXPECT_EQ(frame->QueryCommand(ID_AUTOSAVE).m_strText, "&Automatische &Sicherung (15 min)");

    // the backup folder: a message until there is one
    std::vector<CString> opened;
    CString failure;
    doc->Services().openFolder = [&](const CString& f) {
        opened.push_back(f);
        return failure;
    };
    ui->Clear();
    frame->ExecuteCommand(ID_SHOW_BACKUPS);
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox)[0].text, doccommands::kNoBackupsText);
    EXPECT_TRUE(opened.empty());
    paths::CreateDirectory(autosave::BackupFolder());
    frame->ExecuteCommand(ID_SHOW_BACKUPS);
    EXPECT_EQ(opened, std::vector<CString>{autosave::BackupFolder()});
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
    // the file manager cannot be started: the message says so, never that there are no backups
    failure = "Es ist kein Programm zum Anzeigen von Ordnern eingerichtet (xdg-open: Fehler 3).";
    frame->ExecuteCommand(ID_SHOW_BACKUPS);
    ASSERT_EQ(ui->CallsOf(Kind::MessageBox).size(), 2u);
    CString told = ui->CallsOf(Kind::MessageBox)[1].text;
    EXPECT_NE(told, doccommands::kNoBackupsText);
    EXPECT_GE(told.Find(autosave::BackupFolder()), 0) << told.c_str();
    EXPECT_GE(told.Find(failure), 0) << told.c_str();

    // Ctrl+Alt+1: only the root's direct entries are open
    frame->ExecuteCommand(ID_EXPAND_LEVEL_1);
    EXPECT_EQ(doc->Settings().treeLevel, 0);

    // the command-line jobs 18 and 19 run the exports without a dialog
    ui->Clear();
    EXPECT_TRUE(doc->RunExport(JOB_EXPORT_FEATURES, (work + "/m.csv").c_str()));
    EXPECT_TRUE(doc->RunExport(JOB_EXPORT_REFERENCES, (work + "/v.csv").c_str()));
    EXPECT_TRUE(ui->Calls().empty());
    EXPECT_EQ(testenv::ReadFile(work + "/v.csv"),
              "\"Artikelnummer\";\"Produktreferenz\";\"Verweisart\";\"Anzahl\";\"Bezugsprodukt\";\"Beschreibung\"\r\n");
    EXPECT_EQ(testenv::ReadFile(work + "/m.csv").substr(0, 34), "\"Artikelnummer\";\"Produktmerkmale\";");
    ui->Answer(IDNO);
}

TEST_F(StartupAndSearch, FindAndReplaceThroughTheDialog) {
    ScopedUi<ScriptedUi> ui;
    Start();
    Load(*ui);
    doc->SetModifiedFlag(FALSE);
    ASSERT_NE(frame->GetTreeView()->GetSearchDialog(), nullptr);
    CDlgSuche& dlg = *frame->GetTreeView()->GetSearchDialog();
    EXPECT_EQ(dlg.m_nScope, SCOPE_ALL);
    // a history entry that begins with the search text
    testenv::WriteFile(user + "/suche.ini", "[preset]\r\nsearch_0=Kabelkanal\r\n");
    CIniEx::SharedUserFile("suche.ini")->Open(CIniEx::PrepareUserFile("suche.ini"));

    ASSERT_TRUE(frame->ExecuteCommand(ID_SEARCH_REPLACE));  // F3
    Pump();
    ASSERT_NE(dlg.GetWindow(), nullptr);
    EXPECT_TRUE(dlg.GetWindow()->IsShown());
    EXPECT_EQ(dlg.m_comboSearch->GetCount(), 1u);

    dlg.m_comboSearch->SetValue("Kabel");
    dlg.m_comboReplace->SetValue("Leitung");
    auto press = [&](int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dlg.GetWindow()->FindWindow(id));
        dlg.GetWindow()->GetEventHandler()->ProcessEvent(e);
        Pump();
    };
    // find next: the first hit is K-1's short text
    press(CDlgSuche::IDC_SEARCH);
    EXPECT_EQ(dlg.m_comboSearch->GetValue(), "Kabel");  // never the longer history entry
    ASSERT_NE(doc->Catalogue().Current(), nullptr);
    EXPECT_EQ(doc->Catalogue().Current()->m_product.m_strSupplierPid, "K-1");
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    EXPECT_EQ(dlg.m_shownHit.field, 1);
    EXPECT_FALSE(doc->IsModified());
    // the article view shows the hit's cell
    auto* article = dynamic_cast<CViewArtikel*>(frame->GetRightView(VIEW_ARTICLE));
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(dlg.m_bShowHit, 0);
    CGridCtrl& grid = article->GetGridModel();
    ASSERT_GT(grid.GetFocusRow(), 0);
    EXPECT_EQ(grid.GetItemText(grid.GetFocusRow(), COL_KEY), "DESCRIPTION_SHORT");
    EXPECT_EQ(grid.GetItemText(grid.GetFocusRow(), COL_VALUE), "Kabel grau");
    EXPECT_EQ(grid.GetFocusCol(), COL_VALUE);

    // F3 again starts at the head; replace all
    frame->ExecuteCommand(ID_SEARCH_REPLACE);
    press(CDlgSuche::IDC_REPLACE_ALL);
    EXPECT_EQ(Node("K-1")->m_product.m_details.m_strDescriptionShort, "Leitung grau");
    EXPECT_EQ(Node("K-2")->m_product.m_details.m_strDescriptionShort, "Leitung schwarz");
    EXPECT_TRUE(doc->IsModified());
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              "Ende des Katalogs wurde erreicht.\r\n2 Stellen wurden gefunden.\r\n2 Stellen wurden ersetzt.");
    // the tree shows the new texts
    EXPECT_EQ(tree->GetTreeCtrl()->GetItemText(WxTreeCtrlAdapter::ToId(Node("K-2")->m_hItem)), "K-2 Leitung schwarz");

    // the history went to suche.ini, the current text first
    CIniEx disk;
    ASSERT_TRUE(disk.Open((user + "/suche.ini").c_str(), FALSE, FALSE));
    EXPECT_EQ(disk.GetRawValue("preset", "search_0"), "Kabel");
    EXPECT_EQ(disk.GetRawValue("preset", "search_1"), "Kabelkanal");
    EXPECT_EQ(disk.GetRawValue("preset", "replace_0"), "Leitung");

    // "Suche abbrechen" without a run closes the dialog; the object stays
    press(CDlgSuche::IDC_STOP);
    EXPECT_EQ(dlg.GetWindow(), nullptr);
    EXPECT_EQ(frame->GetTreeView()->GetSearchDialog(), &dlg);
    ui->Answer(IDNO);
}

TEST_F(StartupAndSearch, StopWorksWhileEachHitsFillShowsAProgressWindow) {
    // every article has a reference, so showing each hit fills the article
    // view under a progress window of its own
    std::string products, maps;
    for (int i = 1; i <= 6; ++i) {
        std::string pid = "K-" + std::to_string(i);
        products += "<PRODUCT mode=\"new\"><SUPPLIER_PID>" + pid +
                    "</SUPPLIER_PID><PRODUCT_DETAILS>"
                    "<DESCRIPTION_SHORT>Kabel " +
                    pid +
                    "</DESCRIPTION_SHORT></PRODUCT_DETAILS>"
                    "<PRODUCT_REFERENCE type=\"accessories\"><PROD_ID_TO>K-1</PROD_ID_TO></PRODUCT_REFERENCE>"
                    "</PRODUCT>";
    }
    testenv::WriteFile(xml,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\"><HEADER><CATALOG>"
                       "<LANGUAGE>deu</LANGUAGE><CATALOG_ID>V</CATALOG_ID><CATALOG_VERSION>1</CATALOG_VERSION>"
                       "</CATALOG></HEADER><T_NEW_CATALOG>" +
                           products + "</T_NEW_CATALOG></BMECAT>\n");
    ScopedUi<ScriptedUi> ui;
    Start();
    Load(*ui);
    CDlgSuche& dlg = *frame->GetTreeView()->GetSearchDialog();
    ASSERT_TRUE(frame->ExecuteCommand(ID_SEARCH_REPLACE));
    Pump();
    ASSERT_NE(dlg.GetWindow(), nullptr);
    dlg.m_comboSearch->SetValue("Kabel");

    // the user presses "Suche abbrechen" while the first fill's progress window is up
    struct DuringProgress : wxEventFilter {
        CDlgSuche* dlg = nullptr;
        bool seen = false, dialogUsable = false;
        int FilterEvent(wxEvent& event) override {
            if (seen || !pelmora::wx::ProgressWindowShown() || !dlg->GetWindow()) return Event_Skip;
            // not while the progress window is still coming up: only once its
            // pump hands out events of the other windows
            auto* target = dynamic_cast<wxWindow*>(event.GetEventObject());
            wxWindow* top = target ? wxGetTopLevelParent(target) : nullptr;
            auto* tlw = dynamic_cast<wxTopLevelWindow*>(top);
            if (!tlw || tlw->GetTitle().StartsWith("Artikelverweise")) return Event_Skip;
            seen = true;
            wxWindow* stop = dlg->GetWindow()->FindWindow(CDlgSuche::IDC_STOP);
            dialogUsable = dlg->GetWindow()->IsEnabled() && stop && stop->IsEnabled();
            if (dialogUsable) {
                wxCommandEvent press(wxEVT_BUTTON, CDlgSuche::IDC_STOP);
                press.SetEventObject(stop);
                dlg->GetWindow()->GetEventHandler()->AddPendingEvent(press);
            }
            return Event_Skip;
        }
    } filter;
    filter.dlg = &dlg;
    wxEvtHandler::AddFilter(&filter);
    wxCommandEvent all(wxEVT_BUTTON, CDlgSuche::IDC_SEARCH_ALL);
    all.SetEventObject(dlg.GetWindow()->FindWindow(CDlgSuche::IDC_SEARCH_ALL));
    dlg.GetWindow()->GetEventHandler()->ProcessEvent(all);
    Pump();
    wxEvtHandler::RemoveFilter(&filter);

    ASSERT_TRUE(filter.seen);
    EXPECT_TRUE(filter.dialogUsable);
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Suche wurde vom Anwender abgebrochen.");
    EXPECT_LT(dlg.m_nFound, 6);
    ui->Answer(IDNO);
}

}  // namespace
