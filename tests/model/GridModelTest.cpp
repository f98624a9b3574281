// The grid model and its tree column: sorting, cell access, branches and
// which rows are shown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/GridModel.h"
#include "model/TreeColumn.h"

namespace {

std::string Column(const CGridCtrl& g, int col) {
    std::string out;
    for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) {
        if (!out.empty()) out += ' ';
        out += g.GetItemText(r, col).str();
    }
    return out;
}

void Fill(CGridCtrl& g, std::vector<std::pair<const char*, const char*>> rows) {
    g.SetColumnCount(2);
    g.SetFixedRowCount(1);
    g.SetRowCount(int(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        g.SetItemText(int(i) + 1, 0, rows[i].first);
        g.SetItemText(int(i) + 1, 1, rows[i].second);
    }
}

TEST(GridModel, SortsNumericallyOrByBytes) {
    CGridCtrl g;
    Fill(g, {{"10", "b"}, {"9", "a"}, {"-3", "B"}, {"x", "ä"}, {"9", "c"}});
    g.SetCompareFunction(pfnCellNumericCompare, 0);

    EXPECT_TRUE(g.SortItems(0, TRUE));
    EXPECT_EQ(Column(g, 0), "-3 x 9 9 10");  // no digits counts as 0; equal rows keep their order
    EXPECT_EQ(Column(g, 1), "B ä a c b");
    EXPECT_TRUE(g.SortItems(1, TRUE));  // no compare function: bytes, unsigned
    EXPECT_EQ(Column(g, 1), "B a b c ä");
    EXPECT_TRUE(g.SortItems(1, FALSE));
    EXPECT_EQ(Column(g, 1), "ä c b a B");
    g.SetCompareFunction(nullptr, 0);
    g.SortItems(0, TRUE);
    EXPECT_EQ(Column(g, 0), "-3 10 9 9 x");  // as texts "10" comes before "9"
    EXPECT_EQ(g.GetItemText(0, 0), "");      // the fixed row stays in place

    EXPECT_FALSE(g.SetCompareFunction(pfnCellNumericCompare, 100));
    EXPECT_FALSE(g.SortItems(2, TRUE));
}

TEST(GridModel, HeaderClickSortsAscendingThenReverses) {
    CGridCtrl g;
    Fill(g, {{"2", "b"}, {"1", "c"}, {"3", "a"}});
    EXPECT_FALSE(g.OnHeaderClick(1));  // sorting on header click is off
    g.SetHeaderSort(TRUE);
    g.SetSelectedCell(2, 1);
    g.OnHeaderClick(1);
    EXPECT_EQ(Column(g, 1), "a b c");
    EXPECT_EQ(g.GetFocusRow(), -1);
    EXPECT_EQ(g.GetItemState(2, 1) & GVIS_SELECTED, 0u);
    g.OnHeaderClick(1);
    EXPECT_EQ(Column(g, 1), "c b a");
    g.OnHeaderClick(0);
    EXPECT_EQ(Column(g, 0), "1 2 3");
}

TEST(GridModel, LeadingIntAndOutOfRangeAccess) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"42", 42},
                 {"  -7 Stück", -7},
                 {"+5", 5},
                 {"", 0},
                 {"abc", 0},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases) EXPECT_EQ(CGridCtrl::ParseLeadingInt(c.text), c.value) << c.text;
    CGridCtrl g;
    g.SetColumnCount(1);
    g.SetRowCount(1);
    CString s;
    EXPECT_FALSE(g.GetItemText(0, 1, s));
    EXPECT_FALSE(g.SetItemText(-1, 0, "x"));
    EXPECT_EQ(g.GetItemText(5, 5), "");
    EXPECT_EQ(g.GetCell(0, 3), nullptr);
}

// Levels 1 2 3 3 2 1 2: a, a.1, a.1.1, a.1.2, a.2, b, b.1
class TreeColumnTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetColumnCount(2);
        const uint8_t levels[] = {1, 2, 3, 3, 2, 1, 2};
        ASSERT_TRUE(tree.TreeSetup(&g, 1, 8, 1, levels, TRUE, TRUE));
        const char* names[] = {"a", "a.1", "a.1.1", "a.1.2", "a.2", "b", "b.1"};
        for (int i = 0; i < 7; ++i) g.SetItemText(i + 1, 1, names[i]);
    }
    std::string Shown() const {
        std::string out;
        for (int r = 1; r < g.GetRowCount(); ++r) {
            if (g.GetRowHeight(r) == 0) continue;  // under a collapsed branch
            if (!out.empty()) out += ' ';
            out += g.GetItemText(r, 1).str();
        }
        return out;
    }
    CGridCtrl g;
    CTreeColumn tree;
};

TEST_F(TreeColumnTest, CollapsedBranchesHideEverythingBelow) {
    EXPECT_EQ(Shown(), "a b");
    EXPECT_EQ(g.GetRowHeight(2), 0);
    tree.TreeDisplayOutline(2);
    EXPECT_EQ(Shown(), "a a.1 a.2 b b.1");
    tree.TreeDisplayOutline(255);
    EXPECT_EQ(Shown(), "a a.1 a.1.1 a.1.2 a.2 b b.1");

    // collapsing a hides its whole subtree; a.1 keeps its own state for later
    EXPECT_TRUE(tree.TreeToggle(1));
    EXPECT_EQ(Shown(), "a b b.1");
    EXPECT_TRUE(tree.IsBranchExpanded(2));
    tree.TreeToggle(1);
    EXPECT_EQ(Shown(), "a a.1 a.1.1 a.1.2 a.2 b b.1");
    EXPECT_FALSE(tree.TreeToggle(3));  // a leaf has nothing to toggle

    BOOL plus = TRUE, minus = FALSE;
    EXPECT_TRUE(tree.TreeCellHasPlusMinus(2, &plus, &minus));
    EXPECT_FALSE(plus);
    EXPECT_TRUE(minus);
    EXPECT_FALSE(tree.TreeCellHasPlusMinus(7));
}

TEST_F(TreeColumnTest, BranchesAreInsertedCollapsedAndDeletedWithTheirDeeperRows) {
    tree.TreeDisplayOutline(255);
    const uint8_t branch[] = {2, 3, 3};
    EXPECT_EQ(tree.InsertTreeBranch(branch, 3, 6, FALSE), 3);  // in front of b: a.3 under a
    g.SetItemText(6, 1, "a.3");
    g.SetItemText(7, 1, "a.3.1");
    g.SetItemText(8, 1, "a.3.2");
    tree.TreeRefreshRows();
    EXPECT_EQ(Shown(), "a a.1 a.1.1 a.1.2 a.2 a.3 b b.1");
    EXPECT_FALSE(tree.IsBranchExpanded(6));
    tree.TreeExpandBranch(6);
    tree.TreeRefreshRows();
    EXPECT_EQ(Shown(), "a a.1 a.1.1 a.1.2 a.2 a.3 a.3.1 a.3.2 b b.1");

    EXPECT_EQ(tree.DeleteTreeBranch(2, FALSE), 3);  // a.1 with a.1.1 and a.1.2
    EXPECT_EQ(tree.DeleteTreeBranch(1, TRUE), 5);   // a with what is left below it
    EXPECT_EQ(Shown(), "b b.1");
    EXPECT_EQ(tree.InsertTreeBranch(branch, 3, 0, FALSE), 0);  // not in the fixed row
    EXPECT_EQ(tree.DeleteTreeBranch(0, FALSE), 0);
}

TEST_F(TreeColumnTest, OutlineLinesRunToTheLastSibling) {
    tree.TreeDisplayOutline(255);
    // a.1.1: lines of level 1 (a has sibling b) and 2 (a.1 has sibling a.2) pass it
    EXPECT_EQ(g.GetRow(3)->lineMask, (1u << 1) | (1u << 2));
    EXPECT_FALSE(g.GetRow(3)->lastSibling);
    EXPECT_TRUE(g.GetRow(4)->lastSibling);
    // a.2 is the last child of a
    EXPECT_TRUE(g.GetRow(5)->lastSibling);
    // b.1: b is the last top-level row, so no line of level 1 passes
    EXPECT_EQ(g.GetRow(7)->lineMask, 0u);
    EXPECT_TRUE(g.GetRow(1)->hasChildren);
    EXPECT_FALSE(g.GetRow(7)->hasChildren);
}

}  // namespace
