// A new command is its id, one row of the command table and the function it
// runs, nothing else. This program is built with PELMORA_TEST_COMMAND, which
// adds exactly these: the id ID_TEST_COMMAND and its row, "&Testbefehl" in the
// "&Extras" menu below a line, with Ctrl+T and Shift+F4, a toolbar button after
// a gap, the help page "extras.html", enabled with a catalogue, marking the
// document modified. The tests show the menus, the toolbar, the keys, the
// help look-up and the route taking the command up.
//
// A new command of the active view is its id, its row, its action value and
// the view's case for it. PELMORA_TEST_VIEW_COMMAND adds exactly these: the id
// ID_TEST_VIEW_COMMAND, its row "Test&ansicht" at the end of "&Ansicht" with
// Shift+F2 and the page "ansicht.html", answered by the active view with
// ViewAction::TestViewAction, and the case of views/CMyFormView.cpp (marking
// the document modified), which tests/testfield/CMakeLists.txt compiles.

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
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

// The source files that name a build flag.
std::vector<std::string> FilesNaming(const std::string& flag) {
    std::vector<std::string> places;
    for (const char* folder :
         {"platform", "base", "model", "reader", "export", "document", "app", "views", "dialogs"}) {
        std::filesystem::path root = std::filesystem::path(PELMORA_SOURCE_DIR) / folder;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find(flag) != std::string::npos)
                places.push_back(std::filesystem::relative(e.path(), PELMORA_SOURCE_DIR).string());
        }
    }
    std::sort(places.begin(), places.end());
    return places;
}

// The entries of a popup of the menu bar.
const std::vector<menus::MenuItemDef>& Popup(const char* text) {
    static const std::vector<menus::MenuItemDef> none;
    const auto& bar = menus::MainMenu();
    auto popup = std::find_if(bar.begin(), bar.end(), [&](const auto& m) { return CString(m.text) == text; });
    return popup == bar.end() ? none : popup->sub;
}

std::vector<std::pair<int, int>> KeysOf(int id) {
    std::vector<std::pair<int, int>> keys;
    for (const menus::AccelDef& a : menus::Accelerators())
        if (a.id == id) keys.push_back({a.modifiers, a.key});
    return keys;
}

}  // namespace

// Outside the id and the table nothing names the command: the build flag
// stands only around the two. A view command's flag stands around its id, its
// row, its action value and the view's case.
TEST(NewCommand, OnlyTheIdAndTheTableKnowIt) {
    EXPECT_EQ(FilesNaming("PELMORA_TEST_COMMAND"),
              (std::vector<std::string>{"base/CommandIds.h", "document/CommandTable.cpp"}));
    EXPECT_EQ(FilesNaming("PELMORA_TEST_VIEW_COMMAND"),
              (std::vector<std::string>{"base/CommandIds.h", "document/CommandContext.h", "document/CommandTable.cpp",
                                        "views/CMyFormView.cpp"}));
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

    EXPECT_EQ(KeysOf(ID_TEST_COMMAND),
              (std::vector<std::pair<int, int>>{{commands::MOD_CTRL, 'T'}, {commands::MOD_SHIFT, commands::KEY_F4}}));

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

TEST(NewViewCommand, TheMenuTheKeysAndTheHelpShowIt) {
    const auto& view = Popup("&Ansicht");
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(view.back().id, ID_TEST_VIEW_COMMAND);
    EXPECT_STREQ(view.back().text, "Test&ansicht");
    EXPECT_EQ(KeysOf(ID_TEST_VIEW_COMMAND),
              (std::vector<std::pair<int, int>>{{commands::MOD_SHIFT, commands::KEY_F2}}));
    EXPECT_EQ(help::TopicFor(help::kCommandBase + ID_TEST_VIEW_COMMAND, help::HELP_CONTEXT), "ansicht.html");
    EXPECT_EQ(menus::ToolImageIndex(ID_TEST_VIEW_COMMAND), -1);
}

// The row hands its action to the active view, and only while there is one.
TEST(NewViewCommand, TheActiveViewIsAskedForItsAction) {
    setenv("PELMORA_USER_DIR", testenv::MakeTempDir("user").c_str(), 1);
    ScopedUi<ScriptedUi> ui;
    CQuirvelDoc doc;
    FakeCommandContext context(doc);
    context.window = true;
    EXPECT_FALSE(commands::StateOf(context, ID_TEST_VIEW_COMMAND).m_bEnabled);
    EXPECT_FALSE(commands::Run(context, ID_TEST_VIEW_COMMAND));
    EXPECT_TRUE(context.viewActions.empty());

    context.active = FakeCommandContext::ActiveView::Detail;
    EXPECT_TRUE(commands::StateOf(context, ID_TEST_VIEW_COMMAND).m_bEnabled);
    EXPECT_TRUE(commands::Run(context, ID_TEST_VIEW_COMMAND));
    EXPECT_EQ(context.viewActions, std::vector<commands::ViewAction>{commands::ViewAction::TestViewAction});
    EXPECT_TRUE(context.windowActions.empty());
}
