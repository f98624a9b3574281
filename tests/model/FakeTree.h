/*
 * Implements ITreeCtrl in memory for tests. Items live in a map keyed by handle, each holding its
 * parent and its ordered children, while top holds the top-level items in order. Handles come from
 * a counter that starts at 1, so none is null and a deleted one is not handed out again. Accessors
 * look items up through Get, which records a test failure on a dead handle. Outline and
 * SelectedNames turn the tree into strings for tests to compare, and MakeSampleCatalogue fills a
 * CSetCtrl and builds this tree from it through BuildTreeView.
 */
#pragma once
// A tree control in memory for the tests of the tree binding and of the
// drag-and-drop tree's rules. Handles are small numbers that are never reused,
// so a handle of a deleted item is recognisably dead.
//
// The caret behaves as the platform's tree control does with its one selected
// item: an item that becomes the caret is shown selected and the item that was
// the caret is not any more (caretTakesSelection; off, the caret leaves the
// selected states alone, as the wx adapter does).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/CatalogFixture.h"
#include "model/TreeBinding.h"

class FakeTree : public ITreeCtrl {
public:
    // State of one tree item; state keeps -1 until SetCheckState is called.
    struct Item {
        CString text;
        int image = 0, selectedImage = 0;
        HTREEITEM parent = nullptr;
        std::vector<HTREEITEM> children;
        CSet* node = nullptr;
        bool expanded = false, checked = false, selected = false;
        int state = -1;
    };

    HTREEITEM InsertItem(const CString& text, int image, int selectedImage, HTREEITEM parent,
                         HTREEITEM after) override {
        // A dead parent, or an after item that is not among the siblings, makes the insert fail
        // with null before a handle is used up. TVI_FIRST inserts at the front, TVI_LAST at the
        // end, and any other value right after that sibling.
        if (parent && !IsLive(parent)) return nullptr;
        auto& siblings = parent ? items[parent].children : top;
        auto pos = siblings.end();
        if (after == TVI_FIRST) pos = siblings.begin();
        else if (after != TVI_LAST) {
            pos = std::find(siblings.begin(), siblings.end(), after);
            if (pos == siblings.end()) return nullptr;
            ++pos;
        }
        HTREEITEM h = reinterpret_cast<HTREEITEM>(uintptr_t(++lastId));
        siblings.insert(pos, h);
        Item& it = items[h];
        it.text = text;
        it.image = image;
        it.selectedImage = selectedImage;
        it.parent = parent;
        return h;
    }
    void SetItemData(HTREEITEM h, CSet* node) override { Get(h).node = node; }
    CSet* GetItemData(HTREEITEM h) const override { return Get(h).node; }
    void SetItemText(HTREEITEM h, const CString& text) override { Get(h).text = text; }
    HTREEITEM GetParentItem(HTREEITEM h) const override { return Get(h).parent; }
    HTREEITEM GetPrevSiblingItem(HTREEITEM h) const override { return Neighbour(h, -1); }
    HTREEITEM GetNextSiblingItem(HTREEITEM h) const override { return Neighbour(h, +1); }
    HTREEITEM GetChildItem(HTREEITEM h) const override {
        const auto& c = h ? Get(h).children : top;
        return c.empty() ? nullptr : c.front();
    }
    HTREEITEM GetRootItem() const override { return top.empty() ? nullptr : top.front(); }
    void DeleteItem(HTREEITEM h) override {
        // The item is copied, and its children copied again for the loop, because the recursive
        // deletes erase entries from items and from this children vector.
        Item it = Get(h);
        for (HTREEITEM c : std::vector<HTREEITEM>(it.children)) DeleteItem(c);
        auto& siblings = it.parent ? items[it.parent].children : top;
        siblings.erase(std::find(siblings.begin(), siblings.end(), h));
        items.erase(h);
        // Caret and drop highlight are cleared when they name the deleted item; the recursive
        // calls do the same for each descendant.
        if (caret == h) caret = nullptr;
        if (dropHighlight == h) dropHighlight = nullptr;
    }
    void Expand(HTREEITEM h) override { Get(h).expanded = true; }
    void SetCheck(HTREEITEM h, BOOL checked) override { Get(h).checked = checked != FALSE; }
    void SetCheckState(HTREEITEM h, int state) override { Get(h).state = state; }
    // Counts unbalanced redraw switches: each SetRedraw(FALSE) adds 1 and each SetRedraw(TRUE)
    // subtracts 1, so 0 means every switch-off was undone.
    void SetRedraw(BOOL redraw) override { redrawOff += redraw ? -1 : 1; }
    void Invalidate() override {}
    BOOL IsExpanded(HTREEITEM h) const override { return Get(h).expanded; }
    BOOL GetItemSelected(HTREEITEM h) const override { return Get(h).selected; }
    void SetItemSelected(HTREEITEM h, BOOL selected) override { Get(h).selected = selected != FALSE; }
    HTREEITEM GetCaretItem() const override { return caret; }
    void SetCaretItem(HTREEITEM h) override {
        // The old caret is unselected only if it is still in the map, so a caret that was never
        // inserted does not trip Get's dead-handle check.
        if (caretTakesSelection && caret && IsLive(caret)) Get(caret).selected = false;
        caret = h;
        if (caretTakesSelection && h) Get(h).selected = true;
    }
    HTREEITEM GetDropHighlightItem() const override { return dropHighlight; }
    void SetDropHighlightItem(HTREEITEM h) override { dropHighlight = h; }

    bool IsLive(HTREEITEM h) const { return items.count(h) != 0; }
    Item& Get(HTREEITEM h) {
        // Reports a dead handle as a test failure but still returns an item so the test can go on.
        EXPECT_TRUE(IsLive(h)) << "dead item handle";
        return items[h];
    }
    const Item& Get(HTREEITEM h) const {
        // A shared blank item is returned for a dead handle, so the const lookup does not add to
        // the map.
        static const Item none;
        auto it = items.find(h);
        EXPECT_NE(it, items.end()) << "dead item handle";
        return it == items.end() ? none : it->second;
    }

    // "name:depth" of every item in pre-order; also checks that item and node point at each other.
    std::string Outline() const {
        std::string out;
        for (HTREEITEM h : top) Walk(h, 0, out);
        return out;
    }
    // Scans in handle order and gives the first item whose node has that name, or null; items
    // without a node are skipped.
    HTREEITEM Find(const char* name) const {
        for (const auto& [h, it] : items)
            if (it.node && it.node->m_strName == name) return h;
        return nullptr;
    }
    // The names of the items shown selected, in tree order.
    std::string SelectedNames() const {
        std::string out;
        for (HTREEITEM h : top) Selected(h, out);
        return out;
    }

    std::map<HTREEITEM, Item> items;
    std::vector<HTREEITEM> top;
    uintptr_t lastId = 0;
    int redrawOff = 0;
    HTREEITEM caret = nullptr;
    HTREEITEM dropHighlight = nullptr;
    bool caretTakesSelection = true;

private:
    HTREEITEM Neighbour(HTREEITEM h, int step) const {
        const Item& it = Get(h);
        const auto& siblings = it.parent ? Get(it.parent).children : top;
        // Index of h among its siblings plus step; a result before the first or past the last
        // sibling gives null.
        auto pos = std::find(siblings.begin(), siblings.end(), h) - siblings.begin() + step;
        return pos >= 0 && pos < std::ptrdiff_t(siblings.size()) ? siblings[size_t(pos)] : nullptr;
    }
    std::string Name(HTREEITEM h) const {
        const Item& it = Get(h);
        // Items with no node show as "?".
        return it.node ? it.node->m_strName.c_str() : "?";
    }
    void Walk(HTREEITEM h, int depth, std::string& out) const {
        const Item& it = Get(h);
        if (!out.empty()) out += ' ';
        out += Name(h) + ":" + std::to_string(depth);
        // Marks an item whose node does not point back at it, so a broken link shows up in the
        // compared string.
        if (it.node && it.node->m_hItem != h) out += "(!item)";
        for (HTREEITEM c : it.children) Walk(c, depth + 1, out);
    }
    void Selected(HTREEITEM h, std::string& out) const {
        const Item& it = Get(h);
        if (it.selected) {
            if (!out.empty()) out += ' ';
            out += Name(h);
        }
        for (HTREEITEM c : it.children) Selected(c, out);
    }
};

// R
//   G1
//     a1
//     G3
//       c1
//       c2
//     a2
//   G2
//     b1
// with every item expanded.
inline void MakeSampleCatalogue(CSetCtrl& list, FakeTree& tree) {
    using fixture::AppendNamed;
    // The numbers are the depths drawn in the sketch above, with R at 0 and each entry one deeper
    // than its group.
    AppendNamed(list, "R", 0, NODE_ROOT);
    AppendNamed(list, "G1", 1, NODE_GROUP);
    AppendNamed(list, "a1", 2, NODE_ARTICLE);
    AppendNamed(list, "G3", 2, NODE_GROUP);
    AppendNamed(list, "c1", 3, NODE_ARTICLE);
    AppendNamed(list, "c2", 3, NODE_ARTICLE);
    AppendNamed(list, "a2", 2, NODE_ARTICLE);
    AppendNamed(list, "G2", 1, NODE_GROUP);
    AppendNamed(list, "b1", 2, NODE_ARTICLE);
    BuildTreeView(list, &tree, 99);
}
