// A new command is its id, one row of the command table and the function it
// runs, nothing else. This program is built with PELMORA_TEST_COMMAND, which
// adds exactly these: the id ID_TEST_COMMAND and its row, "&Testbefehl" in the
// "&Extras" menu below a line, with Ctrl+T and Shift+F4, a toolbar button after
// a gap, the help page "extras.html", enabled with a catalogue, marking the
// document modified. The tests show the menus, the toolbar, the keys, the
// help look-up and the route taking the command up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/CommandIds.h"
#include "document/CQuirvelDoc.h"
#include "document/CommandTable.h"
#include "document/HelpMap.h"
#include "document/MenuTables.h"
#include "platform/UiServices.h"
#include "support/FakeCommandContext.h"
#include "support/TestEnv.h"

// Outside the id and the table nothing names the command: the build flag
// stands only around the two.
TEST(NewCommand, OnlyTheIdAndTheTableKnowIt) {
    std::vector<std::string> places;
    for (const char* folder :
         {"platform", "base", "model", "reader", "export", "document", "app", "views", "dialogs"}) {
        std::filesystem::path root = std::filesystem::path(PELMORA_SOURCE_DIR) / folder;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("PELMORA_TEST_COMMAND") != std::string::npos)
                places.push_back(std::filesystem::relative(e.path(), PELMORA_SOURCE_DIR).string());
        }
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"base/CommandIds.h", "document/CommandTable.cpp"}));
}

TEST(NewCommand, MenusToolbarKeysAndHelpShowIt) {
    const menus::MenuItemDef* item = menus::FindMenuItem(ID_TEST_COMMAND);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->text, "&Testbefehl\tStrg+T");
    EXPECT_EQ(menus::ToolTipText(ID_TEST_COMMAND), "Testbefehl");
    // the last entries of "&Extras": a line, then the command
    const auto& bar = menus::TrimmedMainMenu(false);
    auto extras = std::find_if(bar.begin(), bar.end(), [](const auto& m) { return CString(m.text) == "&Extras"; });
    ASSERT_NE(extras, bar.end());
    ASSERT_GE(extras->sub.size(), 2u);
    EXPECT_EQ(extras->sub.back().id, ID_TEST_COMMAND);
    EXPECT_EQ(extras->sub[extras->sub.size() - 2].id, 0);

    // the last button, after a separator
    const auto& tools = menus::MainToolBar();
    ASSERT_GE(tools.size(), 2u);
    EXPECT_EQ(tools.back().id, ID_TEST_COMMAND);
    EXPECT_EQ(tools[tools.size() - 2].id, 0);
    EXPECT_EQ(menus::ToolImageIndex(ID_TEST_COMMAND), 10);

    std::vector<std::pair<int, int>> keys;
    for (const menus::AccelDef& a : menus::Accelerators())
        if (a.id == ID_TEST_COMMAND) keys.push_back({a.modifiers, a.key});
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{menus::MOD_CTRL, 'T'}, {menus::MOD_SHIFT, menus::KEY_F4}}));

    EXPECT_EQ(help::TopicFor(help::kCommandBase + ID_TEST_COMMAND, help::HELP_CONTEXT), "extras.html");
}

TEST(NewCommand, ItsRuleEnablesItAndItsFunctionRuns) {
    setenv("PELMORA_USER_DIR", testenv::MakeTempDir("user").c_str(), 1);
    ScopedUi<ScriptedUi> ui;
    CQuirvelDoc doc;
    FakeCommandContext context(doc);
    CSet root;
    root.Clear();
    root.m_nType = NODE_ROOT;
    doc.EditCatalogue().AppendNodeCopy(nullptr, &root);
    // a catalogue of the root alone: nothing to work on
    EXPECT_FALSE(commands::StateOf(context, ID_TEST_COMMAND).m_bEnabled);
    CSet article;
    article.Clear();
    article.m_nType = NODE_ARTICLE;
    doc.EditCatalogue().AppendNodeCopy(nullptr, &article);
    EXPECT_TRUE(commands::StateOf(context, ID_TEST_COMMAND).m_bEnabled);

    ASSERT_FALSE(doc.IsModified());
    EXPECT_TRUE(commands::Run(context, ID_TEST_COMMAND));
    EXPECT_TRUE(doc.IsModified());
}
