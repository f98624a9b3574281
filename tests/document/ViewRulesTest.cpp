// The view logic that needs no display: check clicks, paging, the table
// toggle, the expand menu and the node-chain dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "base/CommandIds.h"
#include "document/ViewRules.h"
#include "model/CatalogFixture.h"

namespace {

using fixture::NodeSpec;

// root / group A (article a1, a2) / group B (group B1 (article b1)), article c
void BuildTree(CSetCtrl& c, int a1 = 1, int a2 = 0, int b1 = 1) {
    // Each spec gives the node type, its depth, its key and, last, a starting mark. The three
    // parameters feed only the article marks, so tests can start from other check patterns.
    fixture::Build(c, {{NODE_ROOT, 0, "", "", 2},
                       {NODE_GROUP, 1, "A", "", 2},
                       {NODE_ARTICLE, 2, "a1", "A", a1},
                       {NODE_ARTICLE, 2, "a2", "A", a2},
                       {NODE_GROUP, 1, "B", "", 1},
                       {NODE_GROUP, 2, "B1", "B", 1},
                       {NODE_ARTICLE, 3, "b1", "B1", b1},
                       {NODE_ARTICLE, 1, "c", "", 1}});
    // Groups and the root take their marks from their subtrees here. With the default marks, A (a1
    // checked, a2 not) and the root come out as 2, partly checked, while B and B1 stay 1.
    c.UpdateCheckStates();
}

// One digit per node in chain order from head to tail, 0 unchecked, 1 checked, 2 partly checked.
// "22101111" reads root, A, a1, a2, B, B1, b1, c.
std::string Marks(CSetCtrl& c) {
    std::string s;
    for (CSet* p = c.Head(); p; p = p->Next()) s += char('0' + p->GetCheck());
    return s;
}

// Linear search of the chain by fixture key; gives nullptr when no node carries the key.
CSet* Node(CSetCtrl& c, const char* key) {
    for (CSet* p = c.Head(); p; p = p->Next())
        if (fixture::KeyOf(p) == key) return p;
    return nullptr;
}

}  // namespace

// Clicking an unchecked article checks it. After UpdateCheckStates, A (now a1 and a2) and the root
// turn from 2 to 1. The clicked node becomes current. The toggle memory stays 0 because only
// partly checked nodes use it.
TEST(CheckClick, UncheckedArticleBecomesCheckedAndItsGroupFollows) {
    CSetCtrl c;
    BuildTree(c);
    EXPECT_EQ(Marks(c), "22101111");
    int toggle = 0;
    ASSERT_TRUE(viewrules::ApplyCheckClick(c, Node(c, "a2"), toggle, nullptr));
    c.UpdateCheckStates();
    EXPECT_EQ(Marks(c), "11111111");
    EXPECT_EQ(c.Current(), Node(c, "a2"));
    EXPECT_EQ(toggle, 0);
}

// The toggle int is the memory of the last partly checked click. At 0 the click checks the subtree
// and sets it to 1; at 1 the click unchecks and resets it to 0.
TEST(CheckClick, PartlyCheckedGroupsAlternateCheckingAndUnchecking) {
    CSetCtrl c;
    BuildTree(c);
    int toggle = 0;
    // first click on a partly checked group checks its subtree
    viewrules::ApplyCheckClick(c, Node(c, "A"), toggle, nullptr);
    c.UpdateCheckStates();
    EXPECT_EQ(Marks(c), "11111111");
    EXPECT_EQ(toggle, 1);

    // make A partly checked again: the next partly checked click unchecks
    Node(c, "a1")->SetCheck(0);
    c.UpdateCheckStates();
    EXPECT_EQ(Marks(c), "22011111");
    viewrules::ApplyCheckClick(c, Node(c, "A"), toggle, nullptr);
    c.UpdateCheckStates();
    // A and both its articles are cleared, so the root drops to 2, since B, B1, b1 and c are still
    // checked.
    EXPECT_EQ(Marks(c), "20001111");
    EXPECT_EQ(toggle, 0);

    // the memory is shared: the root (partly checked) is checked next
    viewrules::ApplyCheckClick(c, c.Head(), toggle, nullptr);
    c.UpdateCheckStates();
    EXPECT_EQ(Marks(c), "11111111");
}

TEST(CheckClick, RootSetsEveryNodeAndEmptyOrMissingNodesChangeNothing) {
    CSetCtrl c;
    BuildTree(c, 1, 1, 1);
    int toggle = 0;
    viewrules::ApplyCheckClick(c, c.Head(), toggle, nullptr);
    // With every article checked the root is fully checked, so a click clears all eight marks at
    // once, without UpdateCheckStates being called.
    EXPECT_EQ(Marks(c), "00000000");
    // a group passes its mark only to its own subtree
    viewrules::ApplyCheckClick(c, Node(c, "B"), toggle, nullptr);
    // Only B, B1 and b1 turn to 1; A, its articles and c keep 0.
    EXPECT_EQ(Marks(c), "00001110");

    // A null node, or a node that is not in the clicked catalogue, returns false and changes
    // nothing.
    EXPECT_FALSE(viewrules::ApplyCheckClick(c, nullptr, toggle, nullptr));
    CSetCtrl empty;
    CSet lone;
    EXPECT_FALSE(viewrules::ApplyCheckClick(empty, &lone, toggle, nullptr));
}

// Without a current node no step is made. Stepping forward follows the chain after the head. At
// the tail a step returns nullptr but leaves the tail current; the same holds backwards at the
// head.
TEST(Paging, StepsThroughTheListInTreeOrderAndStopsAtTheEnds) {
    CSetCtrl c;
    BuildTree(c);
    EXPECT_EQ(viewrules::StepCurrentNode(c, true), nullptr);  // no current node yet
    c.SetCurrent(c.Head());
    std::string order;
    while (CSet* p = viewrules::StepCurrentNode(c, true)) order += fixture::KeyOf(p) + " ";
    EXPECT_EQ(order, "A a1 a2 B B1 b1 c ");
    EXPECT_EQ(c.Current(), c.Tail());  // the last node stays current
    EXPECT_EQ(fixture::KeyOf(viewrules::StepCurrentNode(c, false)), "b1");
    c.SetCurrent(c.Head());
    EXPECT_EQ(viewrules::StepCurrentNode(c, false), nullptr);
    EXPECT_EQ(c.Current(), c.Head());
}

// Turning the table on always gives VIEW_TABLE. Turning it off gives the view of the node's type:
// article, group, or catalogue for the root and for no node.
TEST(TableView, TogglesOnToNoViewAndBackToTheCurrentNodesView) {
    CSetCtrl c;
    BuildTree(c);
    bool table = false;
    EXPECT_EQ(viewrules::ToggleTableView(table, Node(c, "a1")), VIEW_TABLE);
    EXPECT_TRUE(table);
    EXPECT_EQ(viewrules::ToggleTableView(table, Node(c, "a1")), VIEW_ARTICLE);
    EXPECT_FALSE(table);
    table = true;
    EXPECT_EQ(viewrules::ToggleTableView(table, Node(c, "B")), VIEW_GROUP);
    table = true;
    EXPECT_EQ(viewrules::ToggleTableView(table, c.Head()), VIEW_CATALOG);
    table = true;
    EXPECT_EQ(viewrules::ToggleTableView(table, nullptr), VIEW_CATALOG);
}

// Expand commands map to zero-based levels, 1 to 0, 5 to 4 and "all" to 8; any other command gives
// -1. The "all" item counts as checked at levels 5 and 8 but not at 4.
TEST(TreeContextMenu, LevelsAndCheckMarks) {
    EXPECT_EQ(viewrules::TreeLevelForCommand(ID_TREE_EXPAND_1), 0);
    EXPECT_EQ(viewrules::TreeLevelForCommand(ID_TREE_EXPAND_5), 4);
    EXPECT_EQ(viewrules::TreeLevelForCommand(ID_TREE_EXPAND_ALL), 8);
    EXPECT_EQ(viewrules::TreeLevelForCommand(ID_FILE_NEW), -1);
    EXPECT_TRUE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_1, 0));
    EXPECT_FALSE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_1, 1));
    EXPECT_FALSE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_5, 5));
    EXPECT_TRUE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_ALL, 5));
    EXPECT_TRUE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_ALL, 8));
    EXPECT_FALSE(viewrules::IsTreeLevelChecked(ID_TREE_EXPAND_ALL, 4));
}

TEST(NodeChainDump, TwoLinesAroundSevenPerNode) {
    CSetCtrl c;
    BuildTree(c);
    std::ostringstream out;
    viewrules::WriteNodeChainDump(out, c);
    std::string text = out.str();
    // Eight nodes at seven lines each, plus two lines before and two after, make 60 newlines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 7 * 8 + 2);
    EXPECT_EQ(text.find("first = "), 0u);
    EXPECT_NE(text.find("typ  = 2\nlev  = 1\n"), std::string::npos);
    EXPECT_NE(text.find("prev = 0\n"), std::string::npos);  // the head has no predecessor
}
