// The document's commands for the GAEB/Datanorm intermediate file and the
// insertion of dropped records, without a window: scripted dialogs, a tree in
// memory, real files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "base/ErrorReport.h"
#include "export/GdzExchange.h"
#include "model/CatalogFixture.h"
#include "model/FakeTree.h"
#include "model/SerializeGaebDatanorm.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;

struct Fixture {
    CSetCtrl catalog;
    FakeTree tree;
    std::shared_ptr<CIniEx> ini;
    std::string dir;
    ScopedUi<ScriptedUi> ui;

    Fixture() {
        // a settings file of this test's own
        setenv("PELMORA_USER_DIR", testenv::MakeTempDir("user").c_str(), 1);
        ini = CIniEx::SharedUserFile("Pelmora.ini");
        dir = testenv::MakeTempDir("gdz");
        fixture::Build(catalog, {
                                    {NODE_ROOT, 0, "", "", 1},
                                    {NODE_GROUP, 1, "G1", "", 1},
                                    {NODE_ARTICLE, 2, "A-1", "G1", 1},
                                    {NODE_ARTICLE, 2, "A-2", "G1", 0},
                                    {NODE_ARTICLE, 2, "A-3", "G1", 1},
                                });
        catalog.UpdateCheckStates();
        BuildTreeView(catalog, &tree, 9);
    }
    GdzCommandContext Context() { return GdzCommandContext{&catalog, &tree, ini.get()}; }
    int Write(const std::string& path) {
        ui->ChoosePath(path.c_str());
        return WriteGdzCommand(Context());
    }
    int Read(const std::string& path) {
        ui->ChoosePath(path.c_str());
        return ReadGdzCommand(Context());
    }
    std::vector<CString> Messages() const {
        std::vector<CString> out;
        for (const auto& c : ui->CallsOf(Kind::MessageBox)) out.push_back(c.text);
        return out;
    }
};

}  // namespace

TEST(GdzCommands, WriteAsksForTheFileRemembersItsFolderAndReportsTheCount) {
    Fixture f;
    f.ini->SetValue("dateipfad", "gdz", CString(f.dir.c_str()));
    std::string path = f.dir + "/auswahl.gdz";
    EXPECT_EQ(f.Write(path), 4) << "root, group and the two checked articles";
    EXPECT_EQ(f.Messages(), std::vector<CString>({"Es wurden 4 Einträge in die Datei geschrieben (inkl. LV-Gruppen)."_ansi}));
    std::vector<ScriptedUi::Call> dialogs = f.ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    const FileDialogRequest& r = dialogs[0].request;
    EXPECT_EQ(r.filter, "Gaeb/Datanorm Zwischendatei (*.gdz)|*.gdz|alle Dateien (*.*)|*.*|");
    EXPECT_EQ(r.defaultExt, "gdz");
    EXPECT_EQ(r.fileName, "*.gdz");
    EXPECT_EQ(r.folder, f.dir.c_str());
    EXPECT_FALSE(r.overwritePrompt);

    // the folder of the chosen file is remembered in the file at once
    std::string other = testenv::MakeTempDir("anderswo");
    f.ui->Clear();
    EXPECT_EQ(f.Write(other + "/zwei.gdz"), 4);
    CString folder;
    ASSERT_TRUE(CIniEx::SharedUserFile("Pelmora.ini")->GetValue("dateipfad", "gdz", folder));
    EXPECT_EQ(folder, other.c_str());
    EXPECT_NE(testenv::ReadFile(other + "/zwei.gdz").size(), 0u);

    // cancelled: nothing happens
    f.ui->Clear();
    EXPECT_EQ(WriteGdzCommand(f.Context()), 0);
    EXPECT_TRUE(f.Messages().empty());

    // a file that cannot be created
    EXPECT_EQ(f.Write(f.dir + "/fehlt/x.gdz"), -1);
    EXPECT_EQ(f.Messages(), std::vector<CString>({"Die Datei konnte nicht zum Schreiben geöffnet werden."_ansi}));
    EXPECT_TRUE(f.ui->CallsOf(Kind::Error).empty());

    // without a tree (and so without a root item) nothing is written
    f.ui->Clear();
    GdzCommandContext noTree{&f.catalog, nullptr, f.ini.get()};
    f.ui->ChoosePath((f.dir + "/ohne.gdz").c_str());
    EXPECT_EQ(WriteGdzCommand(noTree), 0);
    EXPECT_TRUE(f.Messages().empty());
}

// The read command imports the groups and articles of the file below the
// root; a damaged file imports nothing and says so.
TEST(GdzCommands, ReadImportsBelowTheRootOrNothing) {
    Fixture f;
    std::string path = f.dir + "/auswahl.gdz";
    ASSERT_EQ(f.Write(path), 4);
    f.ui->Clear();

    EXPECT_EQ(f.Read(path), 3);
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_EQ(fixture::Describe(f.catalog), "root/0/2 G1/1/2 A-1/2/1 A-2/2/0 A-3/2/1 G1/1/2 A-1/2/1 A-3/2/1");
    EXPECT_EQ(f.ui->CallsOf(Kind::OpenFile).at(0).request.filter, kGdzFilter);

    std::string whole = testenv::ReadFile(path);
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() - 1), kGdzDamagedMessage},
        {"only the head", whole.substr(0, 8), kGdzDamagedMessage},
        {"an unknown version", std::string("\x05\0\0\0", 4) + whole.substr(4), kGdzDamagedMessage},
        {"empty", "", kGdzDamagedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = f.dir + "/kaputt.gdz";
        testenv::WriteFile(damaged, c.bytes);
        std::string before = fixture::Describe(f.catalog);
        f.ui->Clear();
        EXPECT_EQ(f.Read(damaged), 0);
        EXPECT_EQ(fixture::Describe(f.catalog), before);
        EXPECT_EQ(f.Messages(), std::vector<CString>({c.message}));
    }
    f.ui->Clear();
    EXPECT_EQ(f.Read(f.dir + "/gibtsnicht.gdz"), 0);
    ASSERT_EQ(f.Messages().size(), 1u);
    EXPECT_NE(f.Messages()[0].Find("wurde nicht gefunden"), -1) << f.Messages()[0].c_str();

    // a file without records is no change
    std::string none = f.dir + "/leer.gdz";
    testenv::WriteFile(none, std::string("\x02\0\0\0\0\0\0\0", 8));
    f.ui->Clear();
    EXPECT_EQ(f.Read(none), 0);
    EXPECT_TRUE(f.Messages().empty());
}

TEST(GdzCommands, DroppedBlocksAreInsertedOrRefusedWhole) {
    Fixture f;
    GdzRecord r;
    r.m_nType = NODE_ARTICLE;
    r.m_nLevel = 4;
    r.m_nCheck = 1;
    r.m_strNumber = "B-1";
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        ar << int32_t(2) << int32_t(2);
        r.Serialize(ar, 2);
        r.m_strNumber = "B-2";
        r.Serialize(ar, 2);
    }
    std::vector<unsigned char> block = mem.Data();
    HTREEITEM group = f.catalog.GetNodeAt(1)->m_hItem;

    std::vector<unsigned char> cut(block.begin(), block.end() - 3);
    EXPECT_EQ(ImportDroppedRecords(f.catalog, &f.tree, group, cut), 0);
    EXPECT_EQ(f.Messages(), std::vector<CString>({kDroppedRecordsDamagedMessage}));
    EXPECT_EQ(f.catalog.m_nCount, 5);

    EXPECT_EQ(ImportDroppedRecords(f.catalog, &f.tree, group, block), 2);
    EXPECT_EQ(fixture::Describe(f.catalog), "root/0/2 G1/1/2 A-1/2/1 A-2/2/0 A-3/2/1 B-1/2/1 B-2/2/1");
    EXPECT_EQ(f.catalog.FindArticleByPid("B-2")->m_hItem, f.tree.GetLastChildItem(group));
}
