// The drag-and-drop tree's rules without a window: the multiple selection by
// mouse and keys, and the decisions of a drag over the tree.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/FakeTree.h"
#include "model/TreeSelection.h"

namespace {

// The sample catalogue of model/FakeTree.h, every item expanded.
struct Tree {
    explicit Tree(bool caretTakesSelection = true) {
        MakeSampleCatalogue(list, tree);
        tree.caretTakesSelection = caretTakesSelection;
    }
    HTREEITEM operator[](const std::string& name) const { return tree.Find(name.c_str()); }
    std::string Name(HTREEITEM h) const { return h ? tree.GetItemData(h)->m_strName.str() : "-"; }
    // The selection list in its order.
    std::string Order() const {
        std::string out;
        for (HTREEITEM h = sel.GetFirstSelectedItem(); h; h = sel.GetNextSelectedItem(h)) {
            if (!out.empty()) out += ' ';
            out += Name(h);
        }
        return out;
    }

    // Runs "click X", "ctrl X", "shift X" (press and release), "press X"
    // (button down only, as before a drag), "release X", "key down|up" (with
    // Shift), "key N" (a key code without Shift), "collapse X", "step X"
    // (the program moves the caret there: PageDown, a search hit).
    void Run(const std::string& script) {
        std::istringstream in(script);
        std::string verb, arg;
        while (in >> verb >> arg) {
            if (verb == "collapse") {
                tree.Get((*this)[arg]).expanded = false;
            } else if (verb == "step") {
                sel.MoveCaretTo(tree, (*this)[arg]);
            } else if (verb == "key") {
                if (arg == "down" || arg == "up") sel.OnKeyDown(tree, arg == "down" ? VK_DOWN_KEY : VK_UP_KEY, true);
                else sel.OnKeyDown(tree, std::stoi(arg), false);
            } else {
                HTREEITEM h = (*this)[arg];
                const bool ctrl = verb == "ctrl", shift = verb == "shift";
                if (verb != "release") sel.OnButtonDown(tree, h, ctrl, shift, [&] { tree.SetCaretItem(h); });
                if (verb != "press") sel.OnClick(tree, h, ctrl, shift, false);
            }
        }
    }

    CSetCtrl list;
    FakeTree tree;
    TreeSelection sel;
};

}  // namespace

// Each script runs on the tree above with every item expanded (unless it
// collapses some); expected are the items shown selected in tree order, the
// selection's own order and the caret. Both kinds of caret are tried: one that
// marks the item it moves to as selected, as the platform's tree does, and one
// that leaves the marks alone, as the wx adapter does.
TEST(TreeSelection, MouseAndKeysSelectItemsWithTheirSubtrees) {
    struct Case {
        const char* what;
        const char* script;
        const char* shown;
        const char* order;
        const char* caret;
    } cases[] = {
        {"a click selects the item and its subtree", "click G3", "G3 c1 c2", "G3 c1 c2", "G3"},
        {"Ctrl+click on an unselected group adds it with all its descendants", "click b1 ctrl G1",
         "G1 a1 G3 c1 c2 a2 b1", "b1 G1 a1 G3 c1 c2 a2", "G1"},
        {"a second Ctrl+click on it takes them all away again", "click b1 ctrl G1 ctrl G1", "b1", "b1", "G1"},
        {"Ctrl+click on an item of the selection takes its subtree out", "click G1 ctrl G3", "G1 a1 a2", "G1 a1 a2",
         "G3"},
        {"Shift+click from an expanded group to an article below", "click G1 shift a2", "G1 a1 G3 c1 c2 a2",
         "G1 a1 G3 c1 c2 a2", "a2"},
        {"a collapsed group in the range brings its hidden descendants", "collapse G3 click G1 shift a2",
         "G1 a1 G3 c1 c2 a2", "G1 a1 G3 c1 c2 a2", "a2"},
        {"Shift+click upwards", "click b1 shift c2", "c2 a2 G2 b1", "c2 a2 G2 b1", "c2"},
        {"a second Shift+click keeps the first anchor", "click a1 shift G2 shift c1", "a1 G3 c1", "a1 G3 c1", "c1"},
        {"a collapsed group's hidden descendants below an expanded child of it", "collapse G1 click R shift b1",
         "R G1 a1 G3 c1 c2 a2 G2 b1", "R G1 a1 G3 c1 c2 a2 G2 b1", "b1"},
        {"Ctrl+click on the group around the caret takes the caret's mark too", "click G3 press c1 ctrl G3", "", "",
         "G3"},
        {"pressing on an item of a larger selection keeps the whole selection", "click G3 ctrl b1 press c1",
         "G3 c1 c2 b1", "G3 c1 c2 b1", "c1"},
        {"pressing and releasing without a drag leaves only that item", "click G3 ctrl b1 press c1 release c1", "c1",
         "c1", "c1"},
        {"a press outside the selection starts a new one", "click G3 press a2", "a2", "a2", "a2"},
        {"Shift+Down from an article onto an expanded group", "click a1 key down", "a1 G3", "a1 G3", "G3"},
        {"Shift+Down goes on into the group", "click a1 key down key down", "a1 G3 c1", "a1 G3 c1", "c1"},
        {"Shift+Down onto a collapsed group takes its descendants", "collapse G3 click a1 key down", "a1 G3 c1 c2",
         "a1 G3 c1 c2", "G3"},
        {"Shift+Up from below a group's subtree", "click a2 key up", "c2 a2", "c2 a2", "c2"},
        {"Shift+Up and back down shrinks the range", "click a2 key up key up key down", "c2 a2", "c2 a2", "c2"},
        {"Shift+Down at the last visible item changes nothing", "click b1 key down", "b1", "b1", "b1"},
        {"... also at the end of a Shift range", "click a2 key down key down key down", "a2 G2 b1", "a2 G2 b1", "b1"},
        {"Shift+Up at the first item changes nothing", "click R key up", "R G1 a1 G3 c1 c2 a2 G2 b1",
         "R G1 a1 G3 c1 c2 a2 G2 b1", "R"},
        {"a key from the space bar up ends the selection", "click G3 key 65", "", "", "G3"},
        {"keys below the space bar (Tab) keep it", "click G3 key 9", "G3 c1 c2", "G3 c1 c2", "G3"},
        {"after another key Shift+Down starts at the caret", "click b1 key 32 key up", "G2 b1", "G2 b1", "G2"},
        {"a step of the program leaves only the item stepped to marked", "click a1 step a2", "a2", "a2", "a2"},
        {"... with its subtree, as a click", "click a1 step G3", "G3 c1 c2", "G3 c1 c2", "G3"},
        {"... also after a Ctrl and a Shift selection", "click a1 ctrl b1 shift G2 step c1", "c1", "c1", "c1"},
        {"Shift+Down after a step starts at the item stepped to", "click a1 step c1 key down", "c1 c2", "c1 c2", "c2"},
    };
    for (bool caretMarks : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (caretMarks ? "" : " (caret leaves the marks)"));
            Tree t(caretMarks);
            t.Run(c.script);
            EXPECT_EQ(t.tree.SelectedNames(), c.shown);
            EXPECT_EQ(t.Order(), c.order);
            EXPECT_EQ(t.Name(t.tree.GetCaretItem()), c.caret);
        }
    }
}

TEST(TreeSelection, ListOperationsAndForgottenItems) {
    Tree t;
    EXPECT_EQ(t.sel.GetFirstSelectedItem(), nullptr);
    int n = -1;
    EXPECT_EQ(t.sel.GetLastSelectedItem(&n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(t.sel.SelectSubtree(t.tree, nullptr, FALSE), 0);
    EXPECT_EQ(t.sel.SelectRange(t.tree, t["a1"], nullptr, TRUE), 0);

    t.Run("click G1");
    EXPECT_EQ(t.Name(t.sel.GetLastSelectedItem(&n)), "a2");
    EXPECT_EQ(n, 6);
    EXPECT_EQ(t.sel.GetNextSelectedItem(t["b1"]), nullptr) << "an item that is not selected";
    EXPECT_EQ(t.sel.GetNextSelectedItem(t["a2"]), nullptr) << "the last one";

    // items the control deletes leave the selection; the anchor forgets its item
    t.Run("click G1 shift b1");
    EXPECT_EQ(t.Order(), "G1 a1 G3 c1 c2 a2 G2 b1");
    HTREEITEM g2 = t["G2"], b1 = t["b1"];
    t.tree.DeleteItem(g2);
    t.sel.ForgetItem(b1);
    t.sel.ForgetItem(g2);
    EXPECT_EQ(t.Order(), "G1 a1 G3 c1 c2 a2");
    EXPECT_EQ(t.sel.m_hAnchor, t["G1"]);
    t.sel.ClearSelection(t.tree);  // touches no deleted item
    EXPECT_EQ(t.tree.SelectedNames(), "");
    EXPECT_EQ(t.Order(), "");
    t.sel.ForgetItem(t["G1"]);
    EXPECT_EQ(t.sel.m_hAnchor, nullptr);
}

// A click on the expand button or the check box changes no selection.
TEST(TreeSelection, ClickOnButtonOrCheckBoxKeepsTheSelection) {
    Tree t;
    t.Run("click G3 ctrl b1");
    t.sel.OnClick(t.tree, t["a1"], false, false, true);
    EXPECT_EQ(t.Order(), "G3 c1 c2 b1");
    t.sel.OnClick(t.tree, nullptr, false, false, false);
    EXPECT_EQ(t.Order(), "G3 c1 c2 b1");
}

// ---- drop decisions ---------------------------------------------------------------------------

TEST(TreeDropRules, KeysGiveCopyMoveAndSibling) {
    struct Case {
        bool ctrl, shift, alt;
        TreeRole source;
        int effect;
    } cases[] = {
        {false, false, false, TreeRole::Catalog, DROPEFFECT_MOVE},
        {true, false, false, TreeRole::Catalog, DROPEFFECT_COPY},
        {false, false, true, TreeRole::Catalog, DROPEFFECT_MOVE | DROPEFFECT_SIBLING},
        {true, false, true, TreeRole::None, DROPEFFECT_COPY | DROPEFFECT_SIBLING},
        {false, true, false, TreeRole::None, DROPEFFECT_MOVE},  // Shift's "before" comes with a drag over an item
        {false, false, false, TreeRole::Second, DROPEFFECT_COPY},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyDropEffect({c.ctrl, c.shift, c.alt}, c.source), c.effect);
}

// Every combination of keys for each kind of drag: what a drop at an item
// would do. A drag of this program's own never drops into its own subtree and
// is refused between the document's trees; another program's article records
// are taken as a copy.
TEST(TreeDropRules, DragOverEffectForEachSource) {
    struct Case {
        const char* what;
        const char* over;  // item under the cursor, "-" for none
        TreeRole source;
        const char* sourceItem;  // the source tree's caret, "-" for none
        bool own, records;
        TreeRole target;
        int effect;  // for every combination of keys
    } cases[] = {
        {"own drag inside the catalogue tree", "b1", TreeRole::Catalog, "G3", true, true, TreeRole::Catalog, 0},
        {"own drag onto its own item", "G3", TreeRole::Catalog, "G3", true, true, TreeRole::Catalog, 0},
        {"own drag onto a descendant of its item", "c2", TreeRole::Catalog, "G3", true, true, TreeRole::Catalog, 0},
        {"own drag of another tree onto its own subtree", "c1", TreeRole::None, "G3", true, true, TreeRole::Catalog, 0},
        {"own drag of another tree elsewhere", "b1", TreeRole::None, "G3", true, true, TreeRole::Catalog,
         DROPEFFECT_COPY},
        {"another instance's records", "b1", TreeRole::Catalog, "G3", false, true, TreeRole::Catalog, DROPEFFECT_COPY},
        {"another instance's records over the dragged item's place", "G3", TreeRole::Catalog, "G3", false, true,
         TreeRole::Catalog, DROPEFFECT_COPY},
        {"another program's data without records", "b1", TreeRole::None, "-", false, false, TreeRole::Catalog, 0},
        {"over no item", "-", TreeRole::None, "-", false, true, TreeRole::Catalog, 0},
        {"over the second tree", "b1", TreeRole::None, "-", false, true, TreeRole::Second, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int keys = 0; keys < 8; ++keys) {
            Tree t;
            if (std::string(c.sourceItem) != "-") t.tree.SetCaretItem(t[c.sourceItem]);
            DragOverQuery q;
            q.target = c.target;
            q.targetTree = &t.tree;
            q.item = std::string(c.over) == "-" ? nullptr : t[c.over];
            q.keys = {(keys & 1) != 0, (keys & 2) != 0, (keys & 4) != 0};
            q.source = c.source;
            q.sourceTree = &t.tree;
            q.fromOwnProcess = c.own;
            q.hasArticleData = c.records;
            EXPECT_EQ(DragOverEffect(q), c.effect) << "keys " << keys;
        }
    }
}

TEST(TreeDropRules, ScrollEdgesOfTenPixels) {
    struct Case {
        int x, y, lines, columns;
    } cases[] = {
        {100, 150, 0, 0}, {100, 0, -1, 0},  {100, 10, -1, 0}, {100, 11, 0, 0},  {100, 289, 0, 0}, {100, 290, 1, 0},
        {100, 300, 1, 0}, {10, 150, 0, -1}, {11, 150, 0, 0},  {189, 150, 0, 0}, {190, 150, 0, 1}, {5, 295, 1, -1},
    };
    for (const Case& c : cases) {
        EdgeScroll s = EdgeScrollFor(0, 0, 200, 300, c.x, c.y);
        EXPECT_EQ(s.lines, c.lines) << c.x << "," << c.y;
        EXPECT_EQ(s.columns, c.columns) << c.x << "," << c.y;
    }
    // screen coordinates of a window that does not start at 0
    EXPECT_EQ(EdgeScrollFor(500, 400, 700, 700, 600, 405).lines, -1);
    EXPECT_EQ(EdgeScrollFor(500, 400, 700, 700, 600, 405).columns, 0);
}

TEST(TreeDropRules, HoverExpandsTheItemAfterTheTimer) {
    Tree t;
    HoverExpand h;
    EXPECT_TRUE(h.OnItem(t["G3"], 10, 20)) << "a new item starts the timer";
    EXPECT_EQ(h.m_nHoverTimer, HoverExpand::kTimerId);
    EXPECT_FALSE(h.OnItem(t["G3"], 12, 21)) << "the same item lets it run";
    EXPECT_EQ(h.m_nHoverX, 10);
    EXPECT_EQ(h.OnTimer(t["G3"]), t["G3"]);
    EXPECT_EQ(h.m_nHoverTimer, 0u);

    EXPECT_TRUE(h.OnItem(t["a1"], 10, 40));
    EXPECT_EQ(h.OnTimer(t["a2"]), nullptr) << "another item lies there now";

    h.OnItem(t["b1"], 1, 1);
    h.OnNoItem();
    EXPECT_EQ(h.m_nHoverTimer, 0u);
    EXPECT_EQ(h.OnTimer(nullptr), nullptr);
}

TEST(TreeDropRules, WhatADropDoes) {
    struct Case {
        int effect;
        TreeRole source;
        bool sourceItem;
        bool copy, move, insert;
    } cases[] = {
        {DROPEFFECT_COPY, TreeRole::None, false, false, false, true},
        {DROPEFFECT_COPY | DROPEFFECT_SIBLING, TreeRole::None, false, false, false, true},
        {DROPEFFECT_COPY, TreeRole::Catalog, true, true, false, false},
        {DROPEFFECT_COPY, TreeRole::Catalog, false, false, false, true},
        {DROPEFFECT_MOVE, TreeRole::Catalog, true, false, true, false},
        {DROPEFFECT_MOVE, TreeRole::None, false, false, false, false},
        {DROPEFFECT_NONE, TreeRole::None, false, false, false, false},
    };
    for (const Case& c : cases) {
        DropPlan p = PlanDrop(c.effect, c.source, c.sourceItem);
        EXPECT_EQ(p.copySubtree, c.copy) << c.effect;
        EXPECT_EQ(p.moveSubtree, c.move) << c.effect;
        EXPECT_EQ(p.insertRecords, c.insert) << c.effect;
    }
}
