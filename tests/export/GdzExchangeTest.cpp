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
#include "support/ScriptedUi.h"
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
        // A root, group G1 and three articles; A-2 is unchecked.
        fixture::Build(catalog, {
                                    {NODE_ROOT, 0, "", "", 1},
                                    {NODE_GROUP, 1, "G1", "", 1},
                                    {NODE_ARTICLE, 2, "A-1", "G1", 1},
                                    {NODE_ARTICLE, 2, "A-2", "G1", 0},
                                    {NODE_ARTICLE, 2, "A-3", "G1", 1},
                                });
        // Check states are brought into line with the articles. Root and G1 then show 2 in
        // Describe's "name/level/check" form, because their articles are mixed.
        catalog.UpdateCheckStates();
        // The tree mirrors the catalogue. Writing starts from its root item, which is why the test
        // without a tree writes nothing.
        BuildTreeView(catalog, &tree, 9);
    }
    GdzCommandContext Context() { return GdzCommandContext{&catalog, &tree, ini.get()}; }
    // Write and Read script the file dialog's answer and then run the command. The result is the
    // number of entries, 0 after a cancel or when nothing comes in, and -1 when the file cannot be
    // opened for writing.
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
    // The unchecked A-2 is left out.
    EXPECT_EQ(f.Write(path), 4) << "root, group and the two checked articles";
    EXPECT_EQ(f.Messages(),
              std::vector<CString>({"Es wurden 4 Einträge in die Datei geschrieben (inkl. LV-Gruppen)."_ansi}));
    std::vector<ScriptedUi::Call> dialogs = f.ui->CallsOf(Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    const FileDialogRequest& r = dialogs[0].request;
    EXPECT_EQ(r.filter, "Gaeb/Datanorm Zwischendatei (*.gdz)|*.gdz|alle Dateien (*.*)|*.*|");
    EXPECT_EQ(r.defaultExt, "gdz");
    EXPECT_EQ(r.fileName, "*.gdz");
    EXPECT_EQ(r.folder, f.dir.c_str());
    // The request carries the remembered folder, and no overwrite prompt is shown.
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
    // Clear left no scripted path, so the dialog counts as cancelled: the result is 0 and nothing
    // is shown.
    EXPECT_EQ(WriteGdzCommand(f.Context()), 0);
    EXPECT_TRUE(f.Messages().empty());

    // a file that cannot be created
    EXPECT_EQ(f.Write(f.dir + "/fehlt/x.gdz"), -1);
    EXPECT_EQ(f.Messages(), std::vector<CString>({"Die Datei konnte nicht zum Schreiben geöffnet werden."_ansi}));
    EXPECT_TRUE(f.ui->CallsOf(Kind::Error).empty());

    // without a tree (and so without a root item) nothing is written
    f.ui->Clear();
    // A context with a null tree.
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

    int refreshed = 0;
    GdzCommandContext counting = f.Context();
    counting.imported = [&] { ++refreshed; };
    f.ui->ChoosePath(path.c_str());
    // Three entries come in: the file's root record adds no node, while G1, A-1 and A-3 are
    // appended below the existing root.
    EXPECT_EQ(ReadGdzCommand(counting), 3);
    // The imported callback runs once after a successful read.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(f.Messages(),
              std::vector<CString>({"Es wurden 3 Einträge aus der Datei eingelesen (inkl. LV-Gruppen)."_ansi}));
    // The copy of G1 follows the original at level 1, with its two articles at level 2.
    EXPECT_EQ(fixture::Describe(f.catalog), "root/0/2 G1/1/2 A-1/2/1 A-2/2/0 A-3/2/1 G1/1/2 A-1/2/1 A-3/2/1");
    EXPECT_EQ(f.ui->CallsOf(Kind::OpenFile).at(0).request.filter, kGdzFilter);

    // As the cases below use it, the file holds 4 bytes of version, 4 bytes of count, and then the
    // records, each opening with 4 bytes of type.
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
        // the count says 2 of the 3 records that follow
        {"a count smaller than the records", whole.substr(0, 4) + std::string("\x02\0\0\0", 4) + whole.substr(8),
         kGdzDamagedMessage},
        {"bytes behind the last record", whole + std::string(100, '\xA5'), kGdzDamagedMessage},
        // the root's record made one of type 7: no record of the file comes in
        {"a record of an unknown type", whole.substr(0, 8) + std::string("\x07\0\0\0", 4) + whole.substr(12),
         kGdzDamagedMessage},
    };
    // Damage anywhere rejects the whole file. The catalogue stays as it was, the callback does not
    // fire, and exactly the damaged message is shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = f.dir + "/kaputt.gdz";
        testenv::WriteFile(damaged, c.bytes);
        std::string before = fixture::Describe(f.catalog);
        f.ui->Clear();
        GdzCommandContext context = f.Context();
        context.imported = [&] { ADD_FAILURE() << "nothing was imported"; };
        f.ui->ChoosePath(damaged.c_str());
        EXPECT_EQ(ReadGdzCommand(context), 0);
        EXPECT_EQ(fixture::Describe(f.catalog), before);
        EXPECT_EQ(f.Messages(), std::vector<CString>({c.message}));
    }
    f.ui->Clear();
    // A missing file gives 0 and a message saying it was not found.
    EXPECT_EQ(f.Read(f.dir + "/gibtsnicht.gdz"), 0);
    ASSERT_EQ(f.Messages().size(), 1u);
    EXPECT_NE(f.Messages()[0].Find("wurde nicht gefunden"), -1) << f.Messages()[0].c_str();

    // a file without a group or article is no change, but the read is answered
    std::string none = f.dir + "/leer.gdz";
    // Version 2 and a count of 0 make a well-formed empty file, which is reported as 0 entries
    // read rather than as damage.
    testenv::WriteFile(none, std::string("\x02\0\0\0\0\0\0\0", 8));
    f.ui->Clear();
    EXPECT_EQ(f.Read(none), 0);
    EXPECT_EQ(f.Messages(),
              std::vector<CString>({"Es wurden 0 Einträge aus der Datei eingelesen (inkl. LV-Gruppen)."_ansi}));
}

// A file written from a catalogue with nothing checked holds the root's
// record at most: reading it says that no entry came in.
TEST(GdzCommands, ReadingAFileOfNothingCheckedSaysSo) {
    Fixture f;
    // Every node is unchecked, the root included, so Write reports 0 entries.
    for (CSet* p = f.catalog.Head(); p; p = p->Next()) p->SetCheck(0);
    std::string path = f.dir + "/nichts.gdz";
    ASSERT_EQ(f.Write(path), 0);
    const std::string before = fixture::Describe(f.catalog);
    f.ui->Clear();
    EXPECT_EQ(f.Read(path), 0);
    EXPECT_EQ(fixture::Describe(f.catalog), before);
    EXPECT_EQ(f.Messages(),
              std::vector<CString>({"Es wurden 0 Einträge aus der Datei eingelesen (inkl. LV-Gruppen)."_ansi}));
}

// Read from a file, a group whose record follows an article one level deeper
// goes beside the article, under the article's group, and names that group.
TEST(GdzCommands, ReadPlacesGroupsAndArticlesOnlyUnderGroups) {
    Fixture f;
    // Writes one record of the given type, level and key. Every record names parent "20", which
    // matches no group in the file; the read replaces it, as the parents check below shows.
    auto record = [](CArchive& ar, int type, int level, const char* key) {
        GdzRecord r;
        r.m_nType = type;
        r.m_nLevel = level;
        r.m_nCheck = 1;
        r.m_strNumber = key;
        r.m_strParentId = "20";
        r.Serialize(ar, 2);
    };
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        // Version 2 and a count of 4, the same header the write command produces.
        ar << int32_t(2) << int32_t(4);
        // Levels run from 2 to 5, each one deeper than the record before.
        record(ar, NODE_GROUP, 2, "G5");
        record(ar, NODE_ARTICLE, 3, "B-1");
        record(ar, NODE_GROUP, 4, "G6");
        record(ar, NODE_ARTICLE, 5, "B-2");
    }
    const std::vector<unsigned char> bytes = mem.Data();
    std::string path = f.dir + "/tiefer.gdz";
    testenv::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(f.Read(path), 4);
    // The read rebases the levels. G5 comes in at level 1 under the root and B-1 at level 2. G6,
    // stored one level below B-1, goes beside it at level 2 under G5, and B-2 goes at level 3
    // under G6.
    EXPECT_EQ(fixture::Describe(f.catalog), "root/0/2 G1/1/2 A-1/2/1 A-2/2/0 A-3/2/1 G5/1/1 B-1/2/1 G6/2/1 B-2/3/1");
    std::vector<std::string> parents;
    // Nodes 0 to 4 are the fixture's, so node 5 is G5. The parents come out as none, G5, G5 and
    // G6.
    for (CSet* p = f.catalog.GetNodeAt(5); p; p = p->Next()) parents.push_back(p->GetParentId().str());
    EXPECT_EQ(parents, (std::vector<std::string>{"", "G5", "G5", "G6"}));
}

TEST(GdzCommands, DroppedBlocksAreInsertedOrRefusedWhole) {
    Fixture f;
    GdzRecord r;
    r.m_nType = NODE_ARTICLE;
    // The stored level 4 is not kept: the dropped articles come out at level 2 under the target
    // group.
    r.m_nLevel = 4;
    r.m_nCheck = 1;
    r.m_strNumber = "B-1";
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        // The same header as the file: version 2 and a count of 2.
        ar << int32_t(2) << int32_t(2);
        r.Serialize(ar, 2);
        r.m_strNumber = "B-2";
        r.Serialize(ar, 2);
    }
    std::vector<unsigned char> block = mem.Data();
    // Node 1 is G1, the target of the drop.
    HTREEITEM group = f.catalog.GetNodeAt(1)->m_hItem;

    // Three damaged copies: 3 bytes cut from the end, 10 zero bytes appended, and the first
    // record's type changed at offset 8, right after the 8-byte header.
    std::vector<unsigned char> cut(block.begin(), block.end() - 3), longer = block, unknownType = block;
    longer.insert(longer.end(), 10, 0);
    unknownType[8] = 9;  // the first record's type
    for (const auto& damaged : {cut, longer, unknownType}) {
        f.ui->Clear();
        // Each copy is refused whole: the result is 0, the damaged message is shown, and the
        // catalogue keeps its five nodes.
        EXPECT_EQ(ImportDroppedRecords(f.catalog, &f.tree, group, damaged), 0);
        EXPECT_EQ(f.Messages(), std::vector<CString>({kDroppedRecordsDamagedMessage}));
        EXPECT_EQ(f.catalog.NodeCount(), 5);
    }

    EXPECT_EQ(ImportDroppedRecords(f.catalog, &f.tree, group, block), 2);
    EXPECT_EQ(fixture::Describe(f.catalog), "root/0/2 G1/1/2 A-1/2/1 A-2/2/0 A-3/2/1 B-1/2/1 B-2/2/1");
    // The last inserted article is the group's last child in the tree as well, so tree and
    // catalogue order agree.
    EXPECT_EQ(f.catalog.FindArticleByPid("B-2")->m_hItem, f.tree.GetLastChildItem(group));
}
