// BMEcat sets no order for the groups of a catalogue: a group may come before
// the group its PARENT_ID names. Once the group structure is read, such a
// group goes under its parent with everything below it, articles included,
// and the export's group columns follow the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "export/ArticleExport.h"
#include "model/FieldTables.h"
#include "model/WorkFile.h"
#include "platform/UiServices.h"
#include "reader/ReaderTestSupport.h"
#include "support/ExportGroupColumns.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WorkFileLoad.h"

using namespace readertest;

namespace {

// The level of the deepest group node.
int DeepestGroupLevel(const CSetCtrl& c) {
    int deepest = 0;
    for (const CSet& node : c.Nodes())
        if (node.m_nType == NODE_GROUP) deepest = std::max(deepest, int(node.GetLevel()));
    return deepest;
}

std::string Group(const std::string& id, const std::string& parent) {
    return "<CATALOG_STRUCTURE type=\"node\">\n<GROUP_ID>" + id + "</GROUP_ID>\n<GROUP_NAME>Gruppe " + id +
           "</GROUP_NAME>\n" + (parent.empty() ? "" : "<PARENT_ID>" + parent + "</PARENT_ID>\n") +
           "</CATALOG_STRUCTURE>\n";
}
std::string GroupSystem(const std::string& groups) {
    return "<CATALOG_GROUP_SYSTEM>\n" + groups + "</CATALOG_GROUP_SYSTEM>\n";
}
std::string Products(const std::vector<std::string>& pids) {
    std::string out;
    for (const std::string& pid : pids)
        out += "<PRODUCT>\n<SUPPLIER_PID>" + pid + "</SUPPLIER_PID>\n<PRODUCT_DETAILS>\n<DESCRIPTION_SHORT>Artikel " +
               pid + "</DESCRIPTION_SHORT>\n</PRODUCT_DETAILS>\n</PRODUCT>\n";
    return out;
}
std::string Maps(const std::vector<std::pair<std::string, std::string>>& maps) {
    std::string out;
    for (const auto& [pid, group] : maps)
        out += "<PRODUCT_TO_CATALOGGROUP_MAP>\n<PROD_ID>" + pid + "</PROD_ID>\n<CATALOG_GROUP_ID>" + group +
               "</CATALOG_GROUP_ID>\n</PRODUCT_TO_CATALOGGROUP_MAP>\n";
    return out;
}

// The links of the list agree in both directions and with its count and tail.
void ExpectSoundList(CSetCtrl& c) {
    int n = 0;
    CSet* prev = nullptr;
    for (CSet* p = c.Head(); p; prev = p, p = p->Next(), ++n) {
        EXPECT_EQ(p->Prev(), prev);
        if (prev) {
            EXPECT_LE(p->GetLevel(), prev->GetLevel() + 1) << p->GetNodeText().str();
        }
    }
    EXPECT_EQ(n, c.NodeCount());
    EXPECT_EQ(c.Tail(), prev);
}

// "1. Gruppe: Nummer", "2. Gruppe: Nummer", ... of each article record of the
// batch article export, by article number.
std::map<std::string, std::string> GroupColumns(CSetCtrl& catalog) {
    ScopedUi<ScriptedUi> ui;
    CBMECatData fields;
    std::shared_ptr<CIniEx> mainIni = CIniEx::SharedUserFile("pelmora_test_main.ini");
    std::string path = testenv::MakeTempDir("late") + "/artikel.csv";
    ArticleExportContext ctx;
    ctx.catalog = &catalog;
    ctx.fields = &fields;
    ctx.batch = true;
    ctx.batchPath = path.c_str();
    ctx.fileBaseName = "katalog";
    ctx.mainSettings = mainIni.get();
    ArticleExportOutcome out = ExportArticles(ctx);
    EXPECT_EQ(out.result, ArticleExportResult::Written);
    return testenv::GroupNumbersByArticle(testenv::ReadFile(path));
}

}  // namespace

// Groups in reverse order: each goes under its parent, siblings in file order;
// a parent id that never occurs (the root's, an unknown one) and a loop leave
// the group where it is. The maps come after the groups, as BMEcat orders them.
TEST(LateParentGroups, ReverseOrderGivesTheNestedTreeAndTheExportColumns) {
    const std::string groups = Group("3", "2") + Group("4", "1") + Group("2", "1") + Group("1", "0") +
                               Group("5", "99") + Group("6", "7") + Group("7", "6");
    const std::string xml = InNewCatalog(GroupSystem(groups) + Products({"A", "B", "C", "D", "E", "F"}) +
                                         Maps({{"A", "3"}, {"B", "2"}, {"C", "4"}, {"D", "5"}, {"E", "1"}}));
    Outcome o = ReadBytes(xml);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.Messages(), "");
    EXPECT_EQ(o.Tree(), "1/1 4/2 C/3 2/2 3/3 A/4 B/3 E/2 5/1 D/2 6/1 7/2 F/1");
    ExpectSoundList(*o.catalog);
    EXPECT_EQ(DeepestGroupLevel(*o.catalog), 3);

    // the same catalogue with its groups parents first gives the same tree
    const std::string forward = Group("1", "0") + Group("4", "1") + Group("2", "1") + Group("3", "2") +
                                Group("5", "99") + Group("6", "7") + Group("7", "6");
    Outcome f = ReadBytes(InNewCatalog(GroupSystem(forward) + Products({"A", "B", "C", "D", "E", "F"}) +
                                       Maps({{"A", "3"}, {"B", "2"}, {"C", "4"}, {"D", "5"}, {"E", "1"}})));
    EXPECT_EQ(f.Tree(), o.Tree());

    std::map<std::string, std::string> columns = GroupColumns(*o.catalog);
    EXPECT_EQ(columns["A"], "1 2 3");
    EXPECT_EQ(columns["B"], "1 2");
    EXPECT_EQ(columns["C"], "1 4");
    EXPECT_EQ(columns["D"], "5");
    EXPECT_EQ(columns["E"], "1");
    EXPECT_EQ(columns["F"], "");
}

// Articles placed in a group before the group went under its parent move with
// it: here the parent stands in a second group system behind the products and
// their maps.
TEST(LateParentGroups, ArticlesMappedBeforeTheMoveFollowTheirGroup) {
    const std::string xml = InNewCatalog(GroupSystem(Group("21", "2") + Group("2", "1")) + Products({"A", "B"}) +
                                         Maps({{"A", "21"}, {"B", "2"}}) + GroupSystem(Group("1", "")) +
                                         Products({"C"}) + Maps({{"C", "1"}}));
    Outcome o = ReadBytes(xml);
    EXPECT_EQ(o.Messages(), "");
    EXPECT_EQ(o.Tree(), "1/1 2/2 21/3 A/4 B/3 C/2");
    ExpectSoundList(*o.catalog);
    std::map<std::string, std::string> columns = GroupColumns(*o.catalog);
    EXPECT_EQ(columns["A"], "1 2 21");
    EXPECT_EQ(columns["B"], "1 2");
    EXPECT_EQ(columns["C"], "1");
}

// A work file keeps the tree as it was saved: one saved from such a catalogue
// before groups were hung late loads with its groups where they were.
TEST(LateParentGroups, WorkFilesLoadAsTheyWereSaved) {
    CSetCtrl saved;
    AddRoot(saved);
    for (const char* id : {"2", "1"}) {
        CSet g;
        g.Clear();
        g.m_nType = NODE_GROUP;
        g.SetLevel(1);
        g.SetParentId(id[0] == '2' ? "1" : "0");
        CSet* node = saved.AppendNodeCopy(nullptr, &g);
        node->m_pGroup->m_strGroupId = id;
    }
    const std::string path = testenv::MakeTempDir("late") + "/alt.pmw";
    SaveWorkFileAs(path.c_str(), saved);
    Outcome o;
    ASSERT_EQ(LoadWorkFileFrom(path.c_str(), *o.catalog), WorkFileResult::ok);
    EXPECT_EQ(o.Tree(), "2/1 1/1");
}

// A map read before the group system that brings its group leaves the article
// at the top. The groups of that later system stand under their parents all
// the same: the walk that places a group passes over nothing that is not
// below its parent, so the export's columns, the work file and the list give
// the tree of the parent ids.
TEST(LateParentGroups, AMapBeforeALaterGroupSystemLeavesTheOtherGroupsInPlace) {
    const std::string xml = InNewCatalog(GroupSystem(Group("A", "")) + Products({"P1", "P3"}) +
                                         Maps({{"P1", "B"}}) + GroupSystem(Group("B", "A") + Group("D", "B")) +
                                         Maps({{"P3", "D"}}));
    Outcome o = ReadBytes(xml);
    EXPECT_EQ(o.Messages(), "");
    EXPECT_EQ(o.Tree(), "A/1 B/2 D/3 P3/4 P1/1");
    ExpectSoundList(*o.catalog);
    std::map<std::string, std::string> columns = GroupColumns(*o.catalog);
    EXPECT_EQ(columns["P3"], "A B D");
    EXPECT_EQ(columns["P1"], "");

    const std::string path = testenv::MakeTempDir("late") + "/spaet.pmw";
    SaveWorkFileAs(path.c_str(), *o.catalog);
    Outcome loaded;
    ASSERT_EQ(LoadWorkFileFrom(path.c_str(), *loaded.catalog), WorkFileResult::ok);
    EXPECT_EQ(loaded.Tree(), o.Tree());
}

// Parent ids that close a circle over several group systems: the group of the
// circle read first stays at the top, wherever the systems split the circle,
// as it does when one system holds the whole circle.
TEST(LateParentGroups, ACircleOverSeveralGroupSystemsKeepsTheGroupReadFirstOnTop) {
    const std::string x = Group("X", "Y"), y = Group("Y", "Z"), z = Group("Z", "X");
    const std::string tail = Products({"PX", "PY", "PZ"}) + Maps({{"PX", "X"}, {"PY", "Y"}, {"PZ", "Z"}});
    const struct {
        const char* what;
        std::string systems;
    } cases[] = {
        {"one system", GroupSystem(x + y + z)},
        {"X Y | Z", GroupSystem(x + y) + GroupSystem(z)},
        {"X | Y Z", GroupSystem(x) + GroupSystem(y + z)},
        {"X | Y | Z", GroupSystem(x) + GroupSystem(y) + GroupSystem(z)},
    };
    for (const auto& k : cases) {
        Outcome o = ReadBytes(InNewCatalog(k.systems + tail));
        EXPECT_EQ(o.Messages(), "") << k.what;
        EXPECT_EQ(o.Tree(), "X/1 Z/2 Y/3 PY/4 PZ/3 PX/2") << k.what;
        ExpectSoundList(*o.catalog);
        std::map<std::string, std::string> columns = GroupColumns(*o.catalog);
        EXPECT_EQ(columns["PY"], "X Z Y") << k.what;
    }
}
