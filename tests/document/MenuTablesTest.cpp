// Help topics and the menu tables, without a display.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "base/CommandIds.h"
#include "document/CommandTable.h"
#include "document/HelpMap.h"
#include "document/MenuTables.h"

// Each case pairs the data word and command of a help call with the page it must open. The data is
// a base (command, form or fixed value) plus an offset. Anything the map does not know falls back
// to the index page, as the unknown command offset 31000 and the arbitrary 0x12345678 show. The
// finder call with data 0 gives an empty page.
TEST(HelpMap, TopicsOfTheHelpCalls) {
    struct Case {
        unsigned data, command;
        const char* page;
    } cases[] = {
        {0, help::HELP_FINDER, ""},
        {help::kStepByStepData, help::HELP_FINDER, "anleitung.html"},
        {help::kTreeViewData, help::HELP_CONTEXT, "baum.html"},
        {help::kMainFrameData, help::HELP_CONTEXT, "index.html"},
        {help::kCommandBase + ID_LOAD_BMECAT, help::HELP_CONTEXT, "datei.html"},
        {help::kCommandBase + ID_FILE_MRU_FILE1 + 3, help::HELP_CONTEXT, "datei.html"},
        {help::kCommandBase + ID_EXPORT_FEATURES, help::HELP_CONTEXT, "export.html"},
        {help::kCommandBase + ID_SEARCH_NEXT, help::HELP_CONTEXT, "suchen.html"},
        {help::kCommandBase + ID_TREE_EXPAND_ALL, help::HELP_CONTEXT, "baum.html"},
        {help::kCommandBase + 31000, help::HELP_CONTEXT, "index.html"},
        {help::kFormBase + 137, help::HELP_CONTEXT, "ansicht.html"},  // the article view
        {help::kFormBase + 101, help::HELP_CONTEXT, "index.html"},    // the tree's form: its own number
        {0x12345678, help::HELP_CONTEXT, "index.html"},
    };
    // The data word is printed in hex on failure, so a failing case can be read back as base plus
    // offset.
    for (const Case& c : cases) EXPECT_EQ(help::TopicFor(c.data, c.command), c.page) << std::hex << c.data;
    // F1 on a highlighted menu entry: only the standard commands have their own topic
    EXPECT_EQ(help::TrackedCommandHelpData(ID_FILE_NEW), help::kCommandBase + ID_FILE_NEW);
    // A command outside the standard set gives 0, the same value as the null command below, so 0
    // means no topic of its own.
    EXPECT_EQ(help::TrackedCommandHelpData(ID_LOAD_BMECAT), 0u);
    EXPECT_EQ(help::TrackedCommandHelpData(0), 0u);
}

// The menus are compared as flat lists of command ids, so the test checks which commands remain,
// not where they sit.
TEST(MenuTables, TrimmingRemovesTheServiceEntriesButKeepsThePopup) {
    auto ids = [](const std::vector<menus::MenuItemDef>& menu) {
        std::vector<int> out;
        // std::function lets the lambda call itself to descend into submenus. An entry with a zero
        // id adds nothing, but its submenu is still walked.
        std::function<void(const std::vector<menus::MenuItemDef>&)> walk = [&](const auto& items) {
            for (const auto& m : items) {
                if (m.id) out.push_back(m.id);
                walk(m.sub);
            }
        };
        walk(menu);
        return out;
    };
    auto has = [](const std::vector<int>& v, int id) { return std::find(v.begin(), v.end(), id) != v.end(); };

    // the service access code keeps the whole menu
    EXPECT_EQ(ids(menus::TrimmedMainMenu(true)), ids(menus::MainMenu()));
    // The last top-level entry, whose text is a single space, holds the service commands. The
    // ASSERT stops the test before .sub of a different entry is compared.
    ASSERT_STREQ(menus::MainMenu().back().text, " ");
    const int serviceIds[] = {ID_DUMP_NODE_CHAIN, ID_TEST_SUM, ID_TEST_EXCEPTION, ID_ETIM_BUILDER};
    EXPECT_EQ(ids(menus::MainMenu().back().sub), std::vector<int>(std::begin(serviceIds), std::end(serviceIds)));
    std::vector<menus::MenuItemDef> trimmed = menus::TrimmedMainMenu(false);
    std::vector<int> normal = ids(trimmed);
    for (int id : serviceIds) EXPECT_FALSE(has(normal, id)) << id;
    EXPECT_TRUE(has(normal, ID_LOAD_BMECAT));
    // The sizes add up only if trimming removes the four service commands and nothing else.
    EXPECT_EQ(normal.size() + std::size(serviceIds), ids(menus::MainMenu()).size());
    // The top-level count is unchanged, and the last entry stays with an empty submenu, so the
    // popup is kept rather than dropped.
    ASSERT_EQ(trimmed.size(), menus::MainMenu().size());
    EXPECT_STREQ(trimmed.back().text, " ");
    EXPECT_TRUE(trimmed.back().sub.empty());
}

TEST(MenuTables, TextsAcceleratorsAndToolkitIds) {
    const menus::MenuItemDef* open = menus::FindMenuItem(ID_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    // The stored text carries the German Ctrl label after the tab. ToolkitMenuText swaps only that
    // label, while PlainMenuText drops the ampersand, the dots and everything from the tab on.
    EXPECT_EQ(CString(open->text), "Arbeitsdatei \xF6&ffnen...\tStrg+O");
    EXPECT_EQ(menus::ToolkitMenuText(open->text), "Arbeitsdatei \xF6&ffnen...\tCtrl+O");
    EXPECT_EQ(menus::PlainMenuText(open->text),
              "Arbeitsdatei \xF6"
              "ffnen");
    EXPECT_EQ(menus::ToolTipText(ID_EXPORT_ARTICLES), "Artikel nach Excel/CSV speichern");

    // every accelerator written in a menu text is in the table with the same command
    int mods = 0, key = 0;
    // Only the part after the tab is parsed. A bare function key gives MOD_NONE, the Strg prefix
    // gives MOD_CTRL with the letter as key, and a text without a tab returns false.
    ASSERT_TRUE(menus::ParseMenuAccelerator("&Suchen und Ersetzen\tF3", mods, key));
    EXPECT_EQ(mods, commands::MOD_NONE);
    EXPECT_EQ(key, commands::KEY_F3);
    ASSERT_TRUE(menus::ParseMenuAccelerator("&Neue Arbeitsdatei\tStrg+N", mods, key));
    EXPECT_EQ(mods, commands::MOD_CTRL);
    EXPECT_EQ(key, 'N');
    EXPECT_FALSE(menus::ParseMenuAccelerator("&Artikel", mods, key));
    int paging = 0;
    // The count of two is checked over both paging commands together.
    for (const auto& a : menus::Accelerators())
        if (a.id == ID_NEXT_ITEM || a.id == ID_PREVIOUS_ITEM) ++paging;
    EXPECT_EQ(paging, 2);

    // the toolkit takes ids below 0x8000; the mapping goes both ways without collisions
    std::set<int> seen;
    // The ids come from several command groups, including the last recently-used file entry and a
    // status bar indicator, so each group's mapping is tried.
    for (int id : {ID_FILE_NEW, ID_FILE_MRU_LAST, ID_LOAD_BMECAT, ID_F4, ID_SEARCH_NEXT, ID_REPLACE_NEXT,
                   ID_VIEW_STATUS_BAR, ID_INDICATOR_SELECTION, ID_TREE_EXPAND_ALL, ID_HELP}) {
        int t = menus::ToToolkitId(id);
        EXPECT_GT(t, 0);
        EXPECT_LT(t, 0x8000);
        // The check rejects 4999 through 5999 inclusive, the bounds themselves too.
        EXPECT_TRUE(t < 4999 || t > 5999) << id;  // clear of the toolkit's own ids
        EXPECT_EQ(menus::FromToolkitId(t), id);
        // insert returns false for a value already seen, so two commands mapping to one toolkit id
        // fail here.
        EXPECT_TRUE(seen.insert(t).second);
    }
    EXPECT_EQ(menus::ToolImageIndex(ID_FILE_NEW), 0);
    EXPECT_EQ(menus::ToolImageIndex(ID_HELP_FINDER), 9);
    // -1 marks a command that has no tool image.
    EXPECT_EQ(menus::ToolImageIndex(ID_FILE_SAVE_AS), -1);
}
