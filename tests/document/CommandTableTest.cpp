// The command table without a display: who answers a command, and what every
// row promises the user (its help page, its button's tooltip).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/CommandIds.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "document/CommandTable.h"
#include "document/HelpMap.h"
#include "document/MenuTables.h"
#include "platform/UiServices.h"
#include "support/FakeCommandContext.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using View = FakeCommandContext::ActiveView;
using VA = commands::ViewAction;
using WA = commands::WindowAction;

}  // namespace

// A command runs, and its item is enabled, only while the one who answers it
// is there: the views' commands with an active view, the tree's only with the
// tree active, the window's with a window, the files' with the manager.
TEST(CommandTable, ACommandGoesToWhoAnswersItAndIsDisabledWithoutThem) {
    setenv("PELMORA_USER_DIR", testenv::MakeTempDir("user").c_str(), 1);
    ScopedUi<ScriptedUi> ui;
    CQuirvelDoc doc;
    CDocManagerEx manager(&doc);
    doc.Settings().treeLevel = 2;

    struct Case {
        int id;
        View active;
        bool window, files;
        bool taken;
        std::vector<VA> view;   // what the active view was asked to do
        std::vector<WA> frame;  // what the main window was asked to do
    } cases[] = {
        {ID_EDIT_COPY, View::None, true, true, false, {}, {}},
        {ID_EDIT_COPY, View::Detail, false, false, true, {VA::Copy}, {}},
        {ID_EDIT_CLEAR_FOCUS, View::Tree, false, false, true, {VA::Clear}, {}},
        {ID_NEXT_ITEM, View::Detail, false, false, true, {VA::NextItem}, {}},
        {ID_REPLACE_NEXT, View::Tree, false, false, true, {VA::ReplaceNext}, {}},
        {ID_TABLE_VIEW, View::None, true, true, false, {}, {}},
        {ID_TREE_EXPAND_1, View::Detail, true, true, false, {}, {}},
        {ID_DUMP_NODE_CHAIN, View::Detail, true, true, false, {}, {}},
        {ID_HELP_FINDER, View::Tree, false, true, false, {}, {}},
        {ID_HELP_FINDER, View::None, true, false, true, {}, {WA::HelpContents}},
        {ID_HELP_STEP_BY_STEP, View::None, true, false, true, {}, {WA::StepByStepGuide}},
        {ID_APP_EXIT, View::None, true, false, true, {}, {WA::Close}},
        {ID_FILE_OPEN, View::Tree, true, false, false, {}, {}},
        {ID_THOUSANDS_SEPARATOR, View::None, false, false, true, {}, {}},
        {31000, View::Tree, true, true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        FakeCommandContext context(doc, c.files ? &manager : nullptr);
        context.active = c.active;
        context.window = c.window;
        EXPECT_EQ(commands::StateOf(context, c.id).m_bEnabled, c.taken);
        EXPECT_EQ(commands::Run(context, c.id), c.taken);
        EXPECT_EQ(context.viewActions, c.view);
        EXPECT_EQ(context.windowActions, c.frame);
    }

    EXPECT_TRUE(doc.Settings().thousandsSeparator);

    // the tree's context menu with the tree active: its depth, checked where the tree stands
    FakeCommandContext tree(doc);
    tree.active = View::Tree;
    EXPECT_EQ(commands::StateOf(tree, ID_TREE_EXPAND_1 + 2).m_nCheck, 1);
    EXPECT_EQ(commands::StateOf(tree, ID_TREE_EXPAND_ALL).m_nCheck, 0);
    ASSERT_TRUE(commands::Run(tree, ID_TREE_EXPAND_ALL));
    EXPECT_EQ(doc.Settings().treeLevel, 8);
    EXPECT_EQ(commands::StateOf(tree, ID_TREE_EXPAND_ALL).m_nCheck, 1);

    // the recent files: one row for all ten, enabled while the list has any
    FakeCommandContext files(doc, &manager);
    EXPECT_FALSE(commands::StateOf(files, ID_FILE_MRU_FILE1).m_bEnabled);
    files.recentFiles = 2;
    EXPECT_TRUE(commands::StateOf(files, ID_FILE_MRU_FILE1 + 1).m_bEnabled);
    EXPECT_EQ(commands::Find(ID_FILE_MRU_LAST), commands::Find(ID_FILE_MRU_FILE1));

    // the status pane has a state and nothing to run
    EXPECT_EQ(commands::StateOf(tree, ID_INDICATOR_SELECTION).m_strText, "0 von 0 selektiert");
    EXPECT_FALSE(commands::Run(tree, ID_INDICATOR_SELECTION));
    EXPECT_TRUE(ui->Calls().empty());
}

// Every row's help page is a page of the help book, and every toolbar button
// has a tooltip to show.
TEST(CommandTable, EveryRowHasItsHelpPageAndEveryButtonItsTooltip) {
    const std::filesystem::path book = std::filesystem::path(PELMORA_SOURCE_DIR) / "res" / "help";
    for (const commands::Command& c : commands::Table()) {
        EXPECT_TRUE(std::filesystem::is_regular_file(book / c.help)) << c.id << " " << c.help;
        EXPECT_EQ(help::CommandTopic(c.id), c.help) << c.id;
    }
    int buttons = 0;
    for (const menus::ToolDef& t : menus::MainToolBar()) {
        if (!t.id) continue;
        ++buttons;
        EXPECT_FALSE(menus::ToolTipText(t.id).IsEmpty()) << t.id;
    }
    EXPECT_EQ(buttons, 10);
}
