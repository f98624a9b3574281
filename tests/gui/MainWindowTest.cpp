// The main window as the program builds it: start with an empty catalogue,
// "BMEcat laden", the tree with its check boxes, the right pane, saving and
// reopening, dropped files, help and the settings the window keeps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include <wx/app.h>
#include <wx/html/helpdata.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "app/CMainFrame.h"
#include "app/CQuirvelApp.h"
#include "base/CIniEx.h"
#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/HelpMap.h"
#include "document/MenuTables.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "support/ExportGroupColumns.h"
#include "support/GuiTestSupport.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "views/CMyFormView.h"
#include "views/CViewBaum.h"

namespace {

using Kind = ScriptedUi::Kind;

// Fixture for the window tests. Each test gets its own user directory with a settings file and a
// work directory holding a copy of the small BMEcat fixture. Start builds the window and Stop
// tears it down, so one test can close the window and build it again.
class MainWindow : public ::testing::Test {
protected:
    // The user directory is set through the environment before any window exists, so the settings
    // file the window reads and writes is the one in the temporary directory.
    void SetUp() override {
        user = testenv::MakeTempDir("user");
        // The overwrite flag of 1 replaces any value a previous test left in the environment.
        setenv("PELMORA_USER_DIR", user.c_str(), 1);
        // not the first start: no welcome dialog from the timers
        testenv::WriteFile(user + "/Pelmora.ini", "[einstellungen]\r\nerster_start=0\r\n");
        work = testenv::MakeTempDir("work");
        xml = work + "/small.xml";
        // The fixture is copied, so a work file derived from its name (small.pmw) is written into
        // the temporary work directory.
        testenv::WriteFile(xml, testenv::ReadFile(Fixture("small.xml")));
    }
    // The arguments are handed to CreateMainWindow as the command line. With real timers off,
    // nothing runs on a timer by itself, so tests that need the batch or layout step call
    // OnTimerStartup themselves.
    void Start(const std::vector<std::string>& args = {}) {
        parts.realTimers = false;  // the test fires the timers itself
        ASSERT_TRUE(CreateMainWindow(args, parts));
        frame = parts.frame;
        doc = parts.doc.get();
        // Help requests are recorded in helpTopics instead of being shown, in the order they
        // arrive.
        frame->m_fnHelpShown = [this](const CString& topic) { helpTopics.push_back(topic); };
        frame->Show();
        // Pending events are processed so the shown window has settled before the test looks at
        // it.
        Pump();
    }
    // Stop can be called twice: once frame is null the close is skipped. It resets the document
    // manager before the document and clears both pointers, so a later Start begins from a fresh
    // set of parts.
    void Stop() {
        if (frame) {
            // Passing true forces the close, so no save question can veto it.
            frame->Close(true);
            Pump();
            frame = nullptr;
        }
        parts.docManager.reset();
        parts.doc.reset();
        doc = nullptr;
    }
    void TearDown() override { Stop(); }

    // Every tree helper below goes through the tree view's control, so it fails if the frame is
    // gone.
    wxTreeCtrl* Tree() { return frame->GetTreeView()->GetTreeCtrl(); }
    // Walks the children of the hidden root with a cookie and returns their texts in tree order.
    std::vector<wxString> TopLevelTexts() {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId id = Tree()->GetFirstChild(Tree()->GetRootItem(), cookie); id.IsOk();
             id = Tree()->GetNextChild(Tree()->GetRootItem(), cookie))
            out.push_back(Tree()->GetItemText(id));
        return out;
    }
    // Searches the catalogue's node list, not the tree. A group node is matched by its group id
    // and any other node by its supplier PID. The first match that has a tree item wins. An
    // invalid id comes back when nothing matches or the node has no item, as in unattended runs.
    wxTreeItemId ItemOf(const char* supplierPidOrGroupId) {
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) {
            CString key =
                p->m_nType == NODE_GROUP && p->m_pGroup ? p->m_pGroup->m_strGroupId : p->m_product.m_strSupplierPid;
            if (key == supplierPidOrGroupId && p->m_hItem) return WxTreeCtrlAdapter::ToId(p->m_hItem);
        }
        return wxTreeItemId();
    }
    // Check box state of the node's item. As the tests use it, 1 is cleared, 2 is checked and 3 is
    // partly checked.
    int StateOf(const char* key) { return Tree()->GetItemState(ItemOf(key)); }
    // The path is queued before the command runs, so the file dialog that the command opens is
    // answered by ScriptedUi with the fixture.
    void LoadFixture(ScriptedUi& ui) {
        ui.ChoosePath(xml.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
    }
    // The frame's picture, for looking at it.
    void SaveScreenshot(const std::string& path) {
        // Grabs only the client area of the frame and writes it as PNG.
        WindowPixels(frame, wxRect(frame->GetClientSize())).SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
    }

    std::string user, work, xml;
    // Filled in by CreateMainWindow. It holds the frame, the document and the document manager,
    // and Stop resets the latter two.
    MainWindowParts parts;
    CMainFrame* frame = nullptr;
    CQuirvelDoc* doc = nullptr;
    std::vector<CString> helpTopics;
};

}  // namespace

// The fixture gives 7 nodes in list order: the root "Katalog", group 1, group 10 with K-1 and K-2,
// then group 20 with S-1.
TEST_F(MainWindow, StartsEmptyLoadsABmecatFileAndShowsItsTree) {
    ScopedUi<ScriptedUi> ui;
    Start();
    // An empty catalogue has no path, so the title is the document's title text alone.
    EXPECT_EQ(frame->GetTitle(), wxString(doc->GetTitleText().c_str()));
    EXPECT_EQ(TopLevelTexts(), std::vector<wxString>{"Katalog"});
    // The single node is the root that TopLevelTexts shows as "Katalog".
    EXPECT_EQ(doc->Catalogue().NodeCount(), 1);
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_CATALOG);

    LoadFixture(*ui);
    // 7 = root + groups 1, 10 and 20 + articles K-1, K-2 and S-1.
    EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
    // A loaded BMEcat file counts as modified, and its work-file name is the XML path with the
    // extension .pmw.
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8((work + "/small.pmw - ").c_str()) + doc->GetTitleText().c_str());
    ASSERT_TRUE(ItemOf("K-1").IsOk());
    EXPECT_EQ(Tree()->GetItemText(ItemOf("K-1")), "K-1 Kabel grau");
    EXPECT_EQ(Tree()->GetItemText(ItemOf("10")), "10 Kabel");
    // Freshly loaded articles start checked.
    EXPECT_EQ(StateOf("K-1"), 2);  // checked

    // a click on an article's check box clears it; its group shows partly checked
    frame->GetTreeView()->OnTreeCheckClick(ItemOf("K-1"));
    EXPECT_EQ(StateOf("K-1"), 1);
    // Group 10 is partly checked because K-2 is still checked. Group 20 holds only S-1 and is
    // unaffected.
    EXPECT_EQ(StateOf("10"), 3);
    EXPECT_EQ(StateOf("20"), 2);
    // the status pane counts the checked articles
    frame->UpdateStatusPanes();
    // Status pane 1 counts checked articles: 3 articles minus the cleared K-1 gives "2 von 3".
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "2 von 3 selektiert");

    // selecting an article shows the article view; a group the group view
    Tree()->SelectItem(ItemOf("S-1"));
    Pump();
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    ASSERT_NE(doc->Catalogue().Current(), nullptr);
    EXPECT_EQ(doc->Catalogue().Current()->m_product.m_strSupplierPid, "S-1");
    Tree()->SelectItem(ItemOf("20"));
    Pump();
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_GROUP);

    // A fixed size gives the screenshot stable dimensions.
    frame->SetSize(900, 600);
    Pump();
    SaveScreenshot(testenv::TempRoot() + "/main_window.png");
    // When the variable is set, a second copy goes to the path it names.
    if (const char* keep = std::getenv("PELMORA_SCREENSHOT")) SaveScreenshot(keep);
}

TEST_F(MainWindow, SavesAndReopensAWorkFile) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadFixture(*ui);
    // One click on the group clears both group 20 and S-1, and the save below stores those marks.
    frame->GetTreeView()->OnTreeCheckClick(ItemOf("20"));  // the group "Schalter" and its article off
    // Save needs no dialog because the path was already derived from the XML name.
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE));
    std::string pmw = work + "/small.pmw";
    ASSERT_TRUE(paths::FileExists(pmw.c_str()));
    EXPECT_FALSE(doc->IsModified());

    // New drops back to the lone root and an empty path, and the title follows.
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_NEW));
    EXPECT_EQ(doc->Catalogue().NodeCount(), 1);
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    EXPECT_EQ(frame->GetTitle(), wxString(doc->GetTitleText().c_str()));

    // The queued path answers the open dialog.
    ui->ChoosePath(pmw.c_str());
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_OPEN));
    Pump();
    EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
    EXPECT_EQ(doc->GetPathName(), pmw.c_str());
    EXPECT_FALSE(doc->IsModified());
    // The marks come back from the work file: 20 and S-1 cleared, while 10 stays checked because
    // both its articles still are.
    EXPECT_EQ(StateOf("20"), 1);
    EXPECT_EQ(StateOf("S-1"), 1);
    EXPECT_EQ(StateOf("10"), 2);
    // The UTF-8 comparison shows the non-ASCII character survived the save and load.
    EXPECT_EQ(Tree()->GetItemText(ItemOf("S-1")), wxString::FromUTF8("S-1 Schalter weiß"));
    // the work file went into the recent files, first entry
    EXPECT_EQ(frame->GetRecentFile(0), pmw.c_str());
    // No error dialog came up during load, save, new or open.
    EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());
}

TEST_F(MainWindow, CommandLineBmecatFileIsReadOnceTheTreeExists) {
    ScopedUi<ScriptedUi> ui;
    Start({xml});
    // the file waits as the first job; the window is already named after its work file
    EXPECT_EQ(doc->Catalogue().NodeCount(), 1);
    ASSERT_EQ(doc->Batch().Line().jobs.size(), 1u);
    EXPECT_EQ(doc->GetPathName(), (work + "/small.pmw").c_str());
    // Firing the batch timer by hand runs the queued job now that the tree exists.
    frame->OnTimerStartup(CMainFrame::TIMER_BATCH);
    EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
    EXPECT_EQ(doc->GetPathName(), (work + "/small.pmw").c_str());
    // Unlike the menu load, which leaves the document modified, the command-line load leaves it
    // unmodified, and the derived path is kept.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(ItemOf("K-2").IsOk());
}

// "/auto": the jobs work on the list alone and the tree gets no items; a
// load, the marks, a save and a work-file load all do without them.
TEST_F(MainWindow, UnattendedJobsBuildNoTreeItems) {
    // Each runJobs call starts and stops its own window, so the second run reads the work file the
    // first one wrote.
    ScopedUi<ScriptedUi> ui;
    const std::string pmw = work + "/auto.pmw", again = work + "/again.pmw", log = work + "/fehler.txt";
    // Every run gets an error log and /auto appended. A failing exit code prints the log's
    // content.
    auto runJobs = [&](std::vector<std::string> args) {
        args.push_back("/out:error:" + log);
        args.push_back("/auto");
        Start(args);
        frame->OnTimerStartup(CMainFrame::TIMER_BATCH);
        EXPECT_EQ(doc->BatchExitCode(), 0) << testenv::ReadFile(log);
        EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
        // Not even the root item exists; the count is 0.
        EXPECT_EQ(Tree()->GetCount(), 0u);
        // No node carries a tree handle in unattended mode.
        for (CSet* p = doc->Catalogue().Head(); p; p = p->Next()) EXPECT_EQ(p->m_hItem, nullptr);
        // The root node's mark still ends at 1 with no item to carry it.
        EXPECT_EQ(doc->Catalogue().Head()->GetCheck(), 1) << "marks settled without items too";
        Stop();
    };
    runJobs({"/in:bmecat:" + xml, "/out:pmw:" + pmw});
    runJobs({"/in:pmw:" + pmw, "/out:pmw:" + again});
    // Reading the work file and saving it again gives the same bytes.
    EXPECT_EQ(testenv::ReadFile(pmw), testenv::ReadFile(again));
}

// A catalogue 30 groups deep: the tree shows everything below level 18 side
// by side at level 19, and the work file saved from the window is the one
// the unattended job saves, every level kept.
TEST_F(MainWindow, DeepCatalogueSavesTheWorkFileOfTheJob) {
    std::string deep = testenv::ReadFile(xml);
    std::string groups, maps;
    // Builds g1..g30 as a chain: g1 hangs under "0" and each later group under the one before it.
    for (int i = 1; i <= 30; ++i) {
        const std::string id = testenv::Numbered("g", i), parent = i == 1 ? "0" : testenv::Numbered("g", i - 1);
        groups += "<CATALOG_STRUCTURE type=\"node\"><GROUP_ID>" + id + "</GROUP_ID><GROUP_NAME>Ebene " +
                  std::to_string(i) + "</GROUP_NAME><PARENT_ID>" + parent + "</PARENT_ID></CATALOG_STRUCTURE>\n";
    }
    // K-1 goes to the deepest group, K-2 to g20 and S-1 to g10.
    for (auto [pid, group] : {std::pair{"K-1", "g30"}, {"K-2", "g20"}, {"S-1", "g10"}})
        maps += std::string("<PRODUCT_TO_CATALOGGROUP_MAP><PROD_ID>") + pid + "</PROD_ID><CATALOG_GROUP_ID>" +
                group + "</CATALOG_GROUP_ID></PRODUCT_TO_CATALOGGROUP_MAP>\n";
    // Replaces everything from the first opening tag through the end of the last closing tag. All
    // of the fixture's entries, and whatever lies between them, give way to the new block.
    auto replaceBetween = [&](const char* open, const char* close, const std::string& with) {
        const size_t from = deep.find(open), to = deep.rfind(close);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        deep.replace(from, to + std::strlen(close) - from, with);
    };
    replaceBetween("<CATALOG_STRUCTURE", "</CATALOG_STRUCTURE>", groups);
    replaceBetween("<PRODUCT_TO_CATALOGGROUP_MAP>", "</PRODUCT_TO_CATALOGGROUP_MAP>", maps);
    const std::string input = work + "/tief.xml", saved = work + "/fenster.pmw", job = work + "/job.pmw",
                      log = work + "/fehler.txt";
    testenv::WriteFile(input, deep);

    {
        ScopedUi<ScriptedUi> ui;
        Start();
        ui->ChoosePath(input.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
        // 34 = root + 30 groups + 3 articles.
        ASSERT_EQ(doc->Catalogue().NodeCount(), 34);
        const CSet* article = doc->EditCatalogue().FindArticleByPid("K-1");
        ASSERT_NE(article, nullptr);
        // g1 is at level 1 and g30 at level 30, so K-1 under g30 is at 31.
        EXPECT_EQ(article->GetLevel(), 31);
        int depth = 0;
        // Counts the steps from K-1 up to the top item "Katalog", the child of the hidden root.
        for (wxTreeItemId id = ItemOf("K-1"); Tree()->GetItemParent(id) != Tree()->GetRootItem();
             id = Tree()->GetItemParent(id))
            ++depth;
        EXPECT_EQ(depth, 19) << "the tree shows it at its deepest level";
        ui->ChoosePath(saved.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_AS));
        Pump();
        // Saving leaves the node's level at 31; only the tree caps the depth.
        EXPECT_EQ(article->GetLevel(), 31);
        Stop();
    }
    ScopedUi<ScriptedUi> ui;
    Start({"/in:bmecat:" + input, "/out:pmw:" + job, "/out:error:" + log, "/auto"});
    frame->OnTimerStartup(CMainFrame::TIMER_BATCH);
    EXPECT_EQ(doc->BatchExitCode(), 0) << testenv::ReadFile(log);
    Stop();
    ASSERT_TRUE(paths::FileExists(saved.c_str()));
    // The files are compared with == inside EXPECT_TRUE, so a mismatch is reported without
    // printing both files.
    EXPECT_TRUE(testenv::ReadFile(saved) == testenv::ReadFile(job));
}

// Groups and maps in the orders real files bring them: an article mapped to
// its group and again to the group above, a map read before the group system
// that brings its group, a group system that hangs a group under one read
// before, and parent ids that close a circle over two group systems. The
// window's tree, the work file the window saves, and the command-line job's
// work file and CSV all give each article the chain of groups of the ids.
TEST_F(MainWindow, WindowWorkFileAndJobShowTheTreeOfTheIds) {
    auto group = [](const char* id, const char* parent) {
        return std::string("<CATALOG_STRUCTURE type=\"node\"><GROUP_ID>") + id + "</GROUP_ID><GROUP_NAME>Gruppe " +
               id + "</GROUP_NAME><PARENT_ID>" + parent + "</PARENT_ID></CATALOG_STRUCTURE>\n";
    };
    auto map = [](const char* pid, const char* id) {
        return std::string("<PRODUCT_TO_CATALOGGROUP_MAP><PROD_ID>") + pid + "</PROD_ID><CATALOG_GROUP_ID>" + id +
               "</CATALOG_GROUP_ID></PRODUCT_TO_CATALOGGROUP_MAP>\n";
    };
    // This local string hides the fixture member of the same name inside the test.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\">\n<T_NEW_CATALOG>\n";
    // First group system: X under Y, Y under a Z not yet read, R at the top, A under R and B under
    // A.
    xml += "<CATALOG_GROUP_SYSTEM>\n" + group("X", "Y") + group("Y", "Z") + group("R", "0") + group("A", "R") +
           group("B", "A") + "</CATALOG_GROUP_SYSTEM>\n";
    for (const char* pid : {"P1", "P2", "P4", "P3", "PX"})
        xml += std::string("<PRODUCT><SUPPLIER_PID>") + pid + "</SUPPLIER_PID><PRODUCT_DETAILS><DESCRIPTION_SHORT>Artikel " +
               pid + "</DESCRIPTION_SHORT></PRODUCT_DETAILS></PRODUCT>\n";
    // P1 is mapped to B and then to A. P4 is mapped to L before any group system has brought L.
    xml += map("P1", "B") + map("P2", "B") + map("P1", "A") + map("P4", "L");
    // The second system hangs L under the earlier A and M under L, and Z under X closes the circle
    // X, Y, Z.
    xml += "<CATALOG_GROUP_SYSTEM>\n" + group("L", "A") + group("M", "L") + group("Z", "X") + "</CATALOG_GROUP_SYSTEM>\n";
    xml += map("P3", "M") + map("PX", "Y") + "</T_NEW_CATALOG>\n</BMECAT>\n";
    // The expected chains, top down. P1 ends under A, its later map. P4, mapped before L was read,
    // sits directly under "Katalog". PX follows the circle as X Z Y.
    const std::map<std::string, std::string> chains = {
        {"P1", "R A"}, {"P2", "R A B"}, {"P3", "R A L M"}, {"P4", ""}, {"PX", "X Z Y"}};
    const std::string input = work + "/ordnung.xml", saved = work + "/fenster.pmw", job = work + "/job.pmw",
                      csv = work + "/job.csv", log = work + "/fehler.txt";
    testenv::WriteFile(input, xml);

    {
        ScopedUi<ScriptedUi> ui;
        Start();
        ui->ChoosePath(input.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_LOAD_BMECAT));
        Pump();
        // 1 root + 8 groups (X, Y, R, A, B, L, M, Z) + 5 articles.
        ASSERT_EQ(doc->Catalogue().NodeCount(), 1 + 8 + 5);
        // the groups above each article's item, from the top down
        wxTreeItemIdValue cookie;
        const wxTreeItemId top = Tree()->GetFirstChild(Tree()->GetRootItem(), cookie);  // "Katalog"
        std::map<std::string, std::string> shown;
        for (const auto& [pid, chain] : chains) {
            std::string above;
            ASSERT_TRUE(ItemOf(pid.c_str()).IsOk()) << pid;
            // Walks up from the article and prepends the first word of each item text, the group
            // id. For P2 it meets B, then A, then R, which gives "R A B".
            for (wxTreeItemId id = Tree()->GetItemParent(ItemOf(pid.c_str())); id.IsOk() && id != top;
                 id = Tree()->GetItemParent(id)) {
                const std::string text = Tree()->GetItemText(id).utf8_string();
                above = text.substr(0, text.find(' ')) + (above.empty() ? "" : " " + above);
            }
            shown[pid] = above;
        }
        EXPECT_EQ(shown, chains);
        ui->ChoosePath(saved.c_str());
        ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_SAVE_AS));
        Pump();
        Stop();
    }
    ScopedUi<ScriptedUi> ui;
    // The same file run as a job writes a work file and a tab-separated CSV.
    Start({"/in:bmecat:" + input, "/out:pmw:" + job, "/out:csv:tab:" + csv, "/out:error:" + log, "/auto"});
    frame->OnTimerStartup(CMainFrame::TIMER_BATCH);
    EXPECT_EQ(doc->BatchExitCode(), 0) << testenv::ReadFile(log);
    Stop();
    EXPECT_TRUE(testenv::ReadFile(saved) == testenv::ReadFile(job));
    // The CSV's group numbers per article must give the same chains as the tree.
    EXPECT_EQ(testenv::GroupNumbersByArticle(testenv::ReadFile(csv)), chains);
}

TEST_F(MainWindow, UnreadableCommandLineWorkFileEndsTheStart) {
    ScopedUi<ScriptedUi> ui;
    std::string bad = work + "/bad.pmw";
    // The written bytes are not a readable work file.
    testenv::WriteFile(bad, std::string("\x08\0\0\0", 4));
    parts.realTimers = false;  // the test fires the timers itself
    // With that file on the command line, window creation fails before a frame exists, and the
    // user gets exactly one message box.
    EXPECT_FALSE(CreateMainWindow({bad}, parts));
    EXPECT_EQ(parts.frame, nullptr);
    EXPECT_EQ(ui->CallsOf(Kind::MessageBox).size(), 1u);
}

TEST_F(MainWindow, SwitchingTheRightPane) {
    ScopedUi<ScriptedUi> ui;
    Start();
    CMyFormView* catalog = frame->GetRightView(VIEW_CATALOG);
    CMyFormView* article = frame->GetRightView(VIEW_ARTICLE);
    frame->SwitchRightView(VIEW_CATALOG);
    // Asking for the table view leaves the catalogue pane in place and the current id at
    // VIEW_CATALOG.
    frame->SwitchRightView(VIEW_TABLE);
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_CATALOG);
    // The splitter's second window is the right pane.
    EXPECT_EQ(frame->GetSplitter()->GetWindow2(), catalog);

    // the tree view stays active while the pane changes under it
    frame->SetActiveView(frame->GetTreeView());
    frame->SwitchRightView(VIEW_ARTICLE);
    EXPECT_EQ(frame->GetActiveView(), frame->GetTreeView());
    EXPECT_EQ(frame->GetSplitter()->GetWindow2(), article);
    EXPECT_TRUE(article->IsShown());
    EXPECT_FALSE(catalog->IsShown());
    // an active detail view hands over to the one that replaces it
    frame->SetActiveView(article);
    frame->SwitchRightView(VIEW_GROUP);
    EXPECT_EQ(frame->GetActiveView(), frame->GetRightView(VIEW_GROUP));
}

// The recent-file entry is enabled once the list has a file.
TEST_F(MainWindow, TheRecentFilesEntryIsEnabledOnceTheListHasAFile) {
    ScopedUi<ScriptedUi> ui;
    Start();
    ASSERT_EQ(frame->GetRecentFileCount(), 0);
    // With an empty list, the first recent-file command is disabled.
    EXPECT_FALSE(frame->QueryCommand(ID_FILE_MRU_FILE1).m_bEnabled);
    frame->AddRecentFile(CString(testenv::TempRoot().c_str()) + "/zuletzt.pmw");
    EXPECT_TRUE(frame->QueryCommand(ID_FILE_MRU_FILE1).m_bEnabled);
}

TEST_F(MainWindow, PagingAndTheTableToggle) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadFixture(*ui);
    Tree()->SelectItem(ItemOf("K-2"));
    Pump();
    frame->SetActiveView(frame->GetRightView(VIEW_ARTICLE));
    // Paging follows the node list, so the next node after K-2 is group 20 and the pane changes to
    // the group view.
    ASSERT_TRUE(frame->ExecuteCommand(ID_NEXT_ITEM));  // K-2 -> group 20
    Pump();
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_GROUP);
    EXPECT_EQ(Tree()->GetSelection(), ItemOf("20"));
    frame->ExecuteCommand(ID_NEXT_ITEM);  // -> S-1, the last node
    // At the tail of the list a further step does nothing.
    frame->ExecuteCommand(ID_NEXT_ITEM);  // stays
    Pump();
    EXPECT_EQ(doc->Catalogue().Current(), doc->Catalogue().Tail());
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    // F2 twice: first the check mark and the same pane, then the article view again
    frame->ExecuteCommand(ID_TABLE_VIEW);
    EXPECT_EQ(frame->QueryCommand(ID_TABLE_VIEW).m_nCheck, 1);
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);
    frame->SwitchRightView(VIEW_CATALOG);
    frame->ExecuteCommand(ID_TABLE_VIEW);
    EXPECT_EQ(frame->QueryCommand(ID_TABLE_VIEW).m_nCheck, 0);
    EXPECT_EQ(frame->GetCurrentViewId(), VIEW_ARTICLE);

    // undo and redo stay disabled with their plain texts
    CCmdUI undo = frame->QueryCommand(ID_UNDO), redo = frame->QueryCommand(ID_REDO);
    EXPECT_FALSE(undo.m_bEnabled);
    // The literal is split because a hex escape takes every following hex digit, and the c in
    // "ckg" would otherwise join \xFC.
    EXPECT_EQ(undo.m_strText,
              "&R\xFC"
              "ckg\xE4ngig\tStrg+Z");
    EXPECT_FALSE(redo.m_bEnabled);
    EXPECT_EQ(redo.m_strText, "&Wiederherstellen\tStrg+Y");
}

TEST_F(MainWindow, ExpandMenuRebuildsTheTreeToItsDepth) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadFixture(*ui);
    frame->SetActiveView(frame->GetTreeView());
    // Expand level 1 stores tree level 0 and leaves group 1 collapsed.
    ASSERT_TRUE(frame->ExecuteCommand(ID_TREE_EXPAND_1));
    EXPECT_EQ(doc->Settings().treeLevel, 0);
    EXPECT_EQ(frame->QueryCommand(ID_TREE_EXPAND_1).m_nCheck, 1);
    EXPECT_FALSE(Tree()->IsExpanded(ItemOf("1")));
    // Expand all stores level 8. Only the chosen expand entry shows a check mark.
    frame->ExecuteCommand(ID_TREE_EXPAND_ALL);
    EXPECT_EQ(doc->Settings().treeLevel, 8);
    EXPECT_TRUE(Tree()->IsExpanded(ItemOf("10")));
    EXPECT_EQ(frame->QueryCommand(ID_TREE_EXPAND_ALL).m_nCheck, 1);
    EXPECT_EQ(frame->QueryCommand(ID_TREE_EXPAND_5).m_nCheck, 0);
}

TEST_F(MainWindow, DroppedFilesOpenOneAfterTheOther) {
    ScopedUi<ScriptedUi> ui;
    Start();
    std::string pmw = work + "/one.pmw";
    LoadFixture(*ui);
    // DoSave writes straight to the path with no dialog.
    ASSERT_TRUE(doc->DoSave(pmw.c_str()));
    ASSERT_TRUE(frame->ExecuteCommand(ID_FILE_NEW));
    // The files are opened in the given order, so the work file is open at the end. The recent
    // list puts the latest first: the work file at 0 and the XML at 1.
    frame->OpenDroppedFiles({xml.c_str(), pmw.c_str()});
    EXPECT_EQ(doc->GetPathName(), pmw.c_str());
    EXPECT_EQ(doc->Catalogue().NodeCount(), 7);
    EXPECT_EQ(frame->GetRecentFile(0), pmw.c_str());
    EXPECT_EQ(frame->GetRecentFile(1), xml.c_str());
}

TEST_F(MainWindow, HelpTopicsOfTheViewsAndMenus) {
    ScopedUi<ScriptedUi> ui;
    Start();
    // With the tree view active, help asks for baum.html. The catalogue pane asks with an empty
    // topic, the step-by-step entry asks for anleitung.html and the finder asks with an empty
    // topic.
    frame->SetActiveView(frame->GetTreeView());
    frame->ExecuteCommand(ID_HELP);
    frame->SetActiveView(frame->GetRightView(VIEW_CATALOG));
    frame->ExecuteCommand(ID_HELP);
    frame->ExecuteCommand(ID_HELP_STEP_BY_STEP);
    frame->ExecuteCommand(ID_HELP_FINDER);
    EXPECT_EQ(helpTopics, (std::vector<CString>{"baum.html", "", "anleitung.html", ""}));
}

TEST_F(MainWindow, MenuIsTrimmedAndCarriesTheToolbarImages) {
    ScopedUi<ScriptedUi> ui;
    Start();
    // The layout timer trims the menu, so the checks only hold after it has fired.
    frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // Without the service code, the test-exception command is removed.
    EXPECT_EQ(bar->FindItem(menus::ToToolkitId(ID_TEST_EXCEPTION)), nullptr);
    // The last menu has the title " " and no items.
    EXPECT_EQ(bar->FindMenu(" "), int(bar->GetMenuCount()) - 1);
    EXPECT_EQ(bar->GetMenu(bar->GetMenuCount() - 1)->GetMenuItemCount(), 0u);
    wxMenuItem* open = bar->FindItem(menus::ToToolkitId(ID_FILE_OPEN));
    ASSERT_NE(open, nullptr);
    // Open carries a bitmap and Save As does not.
    EXPECT_TRUE(open->GetBitmap().IsOk());
    EXPECT_FALSE(bar->FindItem(menus::ToToolkitId(ID_FILE_SAVE_AS))->GetBitmap().IsOk());
    // the layout timer stores the placement it found, and the window remembers it from now on
    EXPECT_EQ(doc->GetWindowPlacement().length, kWindowPlacementLength);
    EXPECT_EQ(frame->m_bLayoutRestored, 1);

    // the service access code of the settings keeps the service commands
    Stop();
    // The code is set after the restart but before the layout timer fires, so the trim sees it.
    Start();
    doc->Settings().service = kServiceAccessCode;
    frame->OnTimerStartup(CMainFrame::TIMER_LAYOUT);
    EXPECT_NE(frame->GetMenuBar()->FindItem(menus::ToToolkitId(ID_TEST_EXCEPTION)), nullptr);
}

// Everything is written to the settings file on Stop and read back on the next Start.
TEST_F(MainWindow, SplitterAndDocumentSettingsBothSurvive) {
    ScopedUi<ScriptedUi> ui;
    Start();
    frame->GetSplitter()->SetSashPosition(260);
    doc->Settings().treeLevel = 4;
    Stop();
    CIniEx ini;
    ASSERT_TRUE(ini.Open((user + "/Pelmora.ini").c_str(), FALSE, FALSE));
    CString v;
    ini.GetValue("window", "SplitterPos", v);
    EXPECT_EQ(v, "260");
    ini.GetValue("einstellungen", "anzeige_bis_ebene", v);
    EXPECT_EQ(v, "4");
    ini.GetValue("einstellungen", "normal_beendet", v);
    // normal_beendet holds 1 after the regular close.
    EXPECT_EQ(v, "1");
    ini.GetValue("window", "len", v);
    EXPECT_EQ(v, "44");  // the placement stored when the window closed

    Start();
    // A fresh window reads the sash position back from the file.
    EXPECT_EQ(frame->GetSplitter()->GetSashPosition(), 260);
}

TEST_F(MainWindow, ClosingAModifiedCatalogueAsksAndCancelKeepsTheWindow) {
    ScopedUi<ScriptedUi> ui;
    Start();
    LoadFixture(*ui);
    // The queued cancel answers the save question, so Close(false) is vetoed and returns false.
    ui->Answer(IDCANCEL);
    EXPECT_FALSE(frame->Close(false));
    Pump();
    EXPECT_TRUE(frame->IsShown());
    // Answering no lets Stop close without saving, so no work file appears.
    ui->Answer(IDNO);
    Stop();
    EXPECT_FALSE(paths::FileExists((work + "/small.pmw").c_str()));
}

// Loads the help project from the source tree and gathers the fixed pages plus the topic of every
// menu command with a positive id. It recurses into submenus of both the main and the tree context
// menu. The set drops duplicate topics, and each page must exist in the book.
TEST(HelpBook, EveryTopicTheProgramAsksForIsInTheBook) {
    wxHtmlHelpData book;
    ASSERT_TRUE(book.AddBook(wxString(PELMORA_SOURCE_DIR) + "/res/help/pelmora.hhp"));
    std::set<std::string> pages = {"index.html", "anleitung.html", "baum.html"};
    std::function<void(const std::vector<menus::MenuItemDef>&)> walk = [&](const auto& items) {
        for (const auto& m : items) {
            if (m.id > 0) pages.insert(help::CommandTopic(m.id).str());
            walk(m.sub);
        }
    };
    walk(menus::MainMenu());
    walk(menus::TreeContextMenu());
    for (const std::string& page : pages) EXPECT_FALSE(book.FindPageByName(page).empty()) << page;
    // The book's contents must list at least 10 entries.
    EXPECT_GE(book.GetContentsArray().size(), 10u);
}
