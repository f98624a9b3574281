// The selection count the catalogue keeps (articles, and articles with a
// check mark) against a literal walk of the list, after every kind of change
// that the program makes to nodes and their marks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/DocCommands.h"
#include "document/SearchRun.h"
#include "document/ViewRules.h"
#include "model/CatalogFixture.h"
#include "model/FakeTree.h"
#include "model/SerializeGaebDatanorm.h"
#include "model/TreeBinding.h"
#include "model/WorkFile.h"
#include "platform/CArchive.h"
#include "platform/CFile.h"
#include "reader/CBMECatRead.h"

using namespace fixture;

namespace {

constexpr int R = NODE_ROOT, G = NODE_GROUP, A = NODE_ARTICLE;

// "checked of articles" by walking the list as the status pane once did.
std::string Walked(const CSetCtrl& c) {
    // Walked recounts from scratch: each node of article type counts once, and any nonzero mark
    // counts as checked, so a partly checked value of 2 also counts as checked.
    int articles = 0, checked = 0;
    for (const CSet* p = c.Head(); p; p = p->Next()) {
        if (p->m_nType != NODE_ARTICLE) continue;
        ++articles;
        if (p->GetCheck() != 0) ++checked;
    }
    return std::to_string(checked) + " of " + std::to_string(articles);
}

// Kept reads the two counts the list keeps. It uses the same "checked of articles" format as
// Walked, so a failed comparison prints both results side by side.
std::string Kept(CSetCtrl& c) {
    return std::to_string(c.GetCheckedArticleCount()) + " of " + std::to_string(c.GetArticleCount());
}

// R, G1 (a1 a2 G3 (c1 c2)), G2 (b1), a lone article z; a2 and c1 unchecked.
void Sample(CSetCtrl& c) {
    // The last column is the mark, so a2 and c1 start at 0. With six articles and four of them
    // checked, both helpers should give "4 of 6" before any change.
    Build(c, {{R, 0, "root", "", 1},
              {G, 1, "G1", "", 2},
              {A, 2, "a1", "G1", 1},
              {A, 2, "a2", "G1", 0},
              {G, 2, "G3", "G1", 2},
              {A, 3, "c1", "G3", 0},
              {A, 3, "c2", "G3", 1},
              {G, 1, "G2", "", 1},
              {A, 2, "b1", "G2", 1},
              {A, 1, "z", "", 1}});
}

// The first node whose KeyOf equals key is returned. ADD_FAILURE records the miss without stopping
// the test, so nullptr goes back to the caller.
CSet* Key(CSetCtrl& c, const char* key) {
    for (CSet* p = c.Head(); p; p = p->Next())
        if (KeyOf(p) == key) return p;
    ADD_FAILURE() << "no node " << key;
    return nullptr;
}

// The archive is closed inside the inner scope, so everything it buffered reaches mem before
// Data() copies the bytes out.
std::vector<unsigned char> WorkFileBytes(CSetCtrl& c) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        StoreWorkFile(ar, c);
        ar.Close();
    }
    return mem.Data();
}

// An ASSERT inside a void helper returns only from the helper. After a failed load, the calling
// case carries on with whatever the list then holds.
void LoadInto(CSetCtrl& c, const std::vector<unsigned char>& bytes) {
    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    ASSERT_EQ(LoadWorkFile(ar, c), WorkFileResult::ok);
}

// The search runs over all nodes and the whole scope, with only the text and the action changed.
// m_bStop starts at 0.
void Search(CSetCtrl& c, const char* text, int action) {
    CSearchState s;
    s.m_strSearch = text;
    s.m_nMode = SEARCH_ALL;
    s.m_nAction = action;
    s.m_nScope = SCOPE_ALL;
    s.m_bStop = 0;
    RunSearch(c, s, SearchRunHooks());
}

}  // namespace

// Each case gets a fresh Sample list and tree. The counts are compared three times: before the
// change, after it, and after an invert on top.
TEST(SelectionCount, FollowsEveryKindOfChange) {
    struct Case {
        const char* what;
        std::function<void(CSetCtrl&, FakeTree&)> change;
    };
    const std::vector<Case> cases = {
        {"check an article", [](CSetCtrl& c, FakeTree&) { Key(c, "a2")->SetCheck(1); }},
        {"uncheck an article", [](CSetCtrl& c, FakeTree&) { Key(c, "a1")->SetCheck(0); }},
        {"partly checked counts as checked", [](CSetCtrl& c, FakeTree&) { Key(c, "a2")->SetCheck(2); }},
        {"click on a group's box",
         [](CSetCtrl& c, FakeTree& t) {
             // toggle is passed as a variable. The group click starts it at 0 and the root click
             // at 1, so both starting values reach ApplyCheckClick.
             int toggle = 0;
             viewrules::ApplyCheckClick(c, Key(c, "G1"), toggle, &t);
         }},
        {"click on the root's box",
         [](CSetCtrl& c, FakeTree& t) {
             int toggle = 1;
             viewrules::ApplyCheckClick(c, Key(c, "root"), toggle, &t);
         }},
        {"group marks settled", [](CSetCtrl& c, FakeTree&) { c.UpdateCheckStates(); }},
        {"select all", [](CSetCtrl& c, FakeTree&) { doccommands::SetAllChecks(c, 1); }},
        {"select none", [](CSetCtrl& c, FakeTree&) { doccommands::SetAllChecks(c, 0); }},
        {"invert", [](CSetCtrl& c, FakeTree&) { doccommands::InvertChecks(c); }},
        {"delete the checked", [](CSetCtrl& c, FakeTree&) { doccommands::DeleteCheckedEntries(c); }},
        {"remove one article", [](CSetCtrl& c, FakeTree&) { c.RemoveNode(Key(c, "c1")); }},
        {"search selects", [](CSetCtrl& c, FakeTree&) { Search(c, "c", ACTION_SELECT); }},
        {"search deselects", [](CSetCtrl& c, FakeTree&) { Search(c, "a", ACTION_DESELECT); }},
        {"search inverts", [](CSetCtrl& c, FakeTree&) { Search(c, "b", ACTION_INVERT); }},
        {"new catalogue", [](CSetCtrl& c, FakeTree&) { c.ClearNodes(); }},
        {"work file replaces the list (also undo)",
         [](CSetCtrl& c, FakeTree&) {
             // The replacement list has one unchecked and one checked article, so the loaded list
             // differs from Sample in both counts.
             CSetCtrl other;
             Build(other, {{R, 0, "root", "", 1}, {A, 1, "x", "", 0}, {A, 1, "y", "", 1}});
             LoadInto(c, WorkFileBytes(other));
         }},
        {"catalogue appended from an archive",
         [](CSetCtrl& c, FakeTree&) {
             // The work file starts with a 32-bit version. It is read off first because Serialize
             // takes it as an argument and then reads the rest of the same bytes into c.
             std::vector<unsigned char> bytes = WorkFileBytes(c);
             CMemFile mem(bytes);
             CArchive ar(&mem, CArchive::load);
             uint32_t version = 0;
             ar >> version;
             c.Serialize(ar, int(version));
         }},
        {"broken work file changes nothing",
         [](CSetCtrl& c, FakeTree&) {
             std::vector<unsigned char> bytes = WorkFileBytes(c);
             // Halving the bytes cuts the file short. A CArchiveException from the load is
             // swallowed, so only the counts afterwards are checked.
             bytes.resize(bytes.size() / 2);
             CMemFile mem(bytes);
             CArchive ar(&mem, CArchive::load);
             try {
                 LoadWorkFile(ar, c);
             } catch (const CArchiveException&) {
             }
         }},
        {"drag copies a group",
         [](CSetCtrl& c, FakeTree& t) {
             CopySubtree(c, &t, Key(c, "G1")->m_hItem, &t, Key(c, "G2")->m_hItem, FALSE, FALSE);
         }},
        {"drag moves a group",
         [](CSetCtrl& c, FakeTree& t) {
             // The handle of G3's item is taken before the move. The item is then deleted from the
             // tree by hand.
             HTREEITEM source = Key(c, "G3")->m_hItem;
             MoveSubtree(c, &t, source, &t, Key(c, "G2")->m_hItem, FALSE, FALSE);
             t.DeleteItem(source);
         }},
        {"records pasted from another program",
         [](CSetCtrl& c, FakeTree& t) {
             // The records are G3 and its two articles, c1 still unchecked, inserted with G2 as
             // the target node.
             std::vector<GdzRecord> records(3);
             records[0].FillFrom(*Key(c, "G3"));
             records[1].FillFrom(*Key(c, "c1"));
             records[2].FillFrom(*Key(c, "c2"));
             ImportGdzRecords(c, &t, Key(c, "G2"), records);
         }},
        {"hung under a group", [](CSetCtrl& c, FakeTree&) { c.MoveNodeToGroup(Key(c, "z"), "G2"); }},
        {"node assigned another's data",
         [](CSetCtrl& c, FakeTree&) {
             *Key(c, "z") = *Key(c, "G2");  // an article becomes a group
             *Key(c, "b1") = *Key(c, "a2");
         }},
        {"node cleared", [](CSetCtrl& c, FakeTree&) { Key(c, "a2")->Clear(); }},
        {"node deleted while linked",
         [](CSetCtrl& c, FakeTree&) {
             // as the test fixtures unlink by hand: the node still leaves the count
             CSet* z = Key(c, "z");
             // z is the tail, so unlinking it takes three steps: clear its predecessor's next
             // link, move the tail back, and lower the node count. For the counts to match
             // afterwards, deleting the node itself must drop it from the kept counts.
             CSetCtrlLinks::Next(*z->Prev()) = nullptr;
             CSetCtrlLinks::Tail(c) = z->Prev();
             --CSetCtrlLinks::Count(c);
             delete z;
         }},
        {"type set after appending, counts asked in between",
         [](CSetCtrl& c, FakeTree&) {
             // The counts are asked for first, so any kept value exists before nodes are appended
             // and only then given the article type. q starts as a copy of G1.
             c.GetArticleCount();
             CSet* p = c.AppendNodeCopy(nullptr, nullptr);
             p->m_nType = NODE_ARTICLE;
             p->SetCheck(0);
             CSet* q = c.AppendNodeCopy(Key(c, "G1"), nullptr);
             q->m_nType = NODE_ARTICLE;
         }},
        {"catalogue read from a file",
         [](CSetCtrl& c, FakeTree&) {
             // Before the fixture is read, the list holds just a root node. The last node's mark
             // is cleared afterwards, so the checked count can differ from the article count.
             c.ClearNodes();
             CSet root;
             root.Clear();
             root.m_nType = NODE_ROOT;
             c.AppendNodeCopy(nullptr, &root);
             CString messages;
             CBMECatRead reader;
             ASSERT_TRUE(
                 reader.ReadCatalog(CString(TEST_SOURCE_DIR "/reader/fixtures/catalog_2005.xml"), &c, &messages));
             ASSERT_GT(c.GetArticleCount(), 1);
             c.Tail()->SetCheck(0);
         }},
    };
    for (const Case& k : cases) {
        // SCOPED_TRACE adds the case name to every failure inside this iteration.
        SCOPED_TRACE(k.what);
        CSetCtrl c;
        FakeTree tree;
        Sample(c);
        BuildTreeView(c, &tree, 9);
        // This is an ASSERT, so a mismatch before the change ends the whole test, not only this
        // case.
        ASSERT_EQ(Kept(c), Walked(c));
        k.change(c, tree);
        EXPECT_EQ(Kept(c), Walked(c));
        // and once more after a further change of marks on top
        doccommands::InvertChecks(c);
        EXPECT_EQ(Kept(c), Walked(c));
        // The status text must show the kept counts in the form "N von M selektiert".
        EXPECT_EQ(doccommands::SelectionCountText(c).str(), std::to_string(c.GetCheckedArticleCount()) + " von " +
                                                                std::to_string(c.GetArticleCount()) + " selektiert");
    }
}
