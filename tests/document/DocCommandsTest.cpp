// Selecting, inverting and deleting on small catalogues, the selection count
// and the autosave entry texts.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "document/DocCommands.h"
#include "model/CatalogFixture.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "support/TestEnv.h"

namespace {

using fixture::Build;
using fixture::Describe;

constexpr int R = NODE_ROOT, G = NODE_GROUP, A = NODE_ARTICLE;

// root
//   g1: a1 a2          (both checked)
//   g2: a3 (checked) a4 (unchecked)
//   a5                 (checked, below the root)
void BuildMixed(CSetCtrl& c) {
    Build(c, {{R, 0, "root", "", 1},
              {G, 1, "g1", "", 0},  // stale mark: the members decide
              {A, 2, "a1", "g1", 1},
              {A, 2, "a2", "g1", 1},
              {G, 1, "g2", "", 1},  // stale mark again
              {A, 2, "a3", "g2", 1},
              {A, 2, "a4", "g2", 0},
              {A, 1, "a5", "", 1}});
}

TEST(DocCommands, SelectionCommandsNeedMoreThanTheRoot) {
    CSetCtrl c;
    EXPECT_FALSE(doccommands::SelectionCommandsEnabled(c));
    Build(c, {{R, 0, "root", "", 1}});
    EXPECT_FALSE(doccommands::SelectionCommandsEnabled(c));
    Build(c, {{A, 1, "a", "", 1}});
    EXPECT_TRUE(doccommands::SelectionCommandsEnabled(c));
}

TEST(DocCommands, SelectNoneAllAndInvert) {
    CSetCtrl c;
    BuildMixed(c);
    doccommands::SetAllChecks(c, 0);
    EXPECT_EQ(Describe(c), "root/0/0 g1/1/0 a1/2/0 a2/2/0 g2/1/0 a3/2/0 a4/2/0 a5/1/0");
    doccommands::SetAllChecks(c, 1);
    EXPECT_EQ(Describe(c), "root/0/1 g1/1/1 a1/2/1 a2/2/1 g2/1/1 a3/2/1 a4/2/1 a5/1/1");

    // a partly checked group becomes checked before the marks are recomputed
    CSetCtrl d;
    BuildMixed(d);
    d.UpdateCheckStates();
    EXPECT_EQ(Describe(d), "root/0/2 g1/1/1 a1/2/1 a2/2/1 g2/1/2 a3/2/1 a4/2/0 a5/1/1");
    doccommands::InvertChecks(d);
    EXPECT_EQ(Describe(d), "root/0/1 g1/1/0 a1/2/0 a2/2/0 g2/1/1 a3/2/0 a4/2/1 a5/1/0");
    d.UpdateCheckStates();
    EXPECT_EQ(Describe(d), "root/0/2 g1/1/0 a1/2/0 a2/2/0 g2/1/2 a3/2/0 a4/2/1 a5/1/0");
}

TEST(DocCommands, DeletionGoesByTheRecomputedMarks) {
    CSetCtrl c;
    BuildMixed(c);
    // g1 with its two articles, a3 and a5; g2 keeps its unchecked member even
    // though its own stale mark said "checked"
    EXPECT_EQ(doccommands::CountCheckedEntries(c), 5);
    EXPECT_EQ(doccommands::DeleteQuestion(5), "Wollen Sie wirklich 5 Einträge löschen?"_ansi);
    EXPECT_EQ(doccommands::DeleteCheckedEntries(c), 5);
    EXPECT_EQ(Describe(c), "root/0/2 g2/1/2 a4/2/0");

    // three checked articles count three; so does a checked group with two checked articles
    struct Case {
        std::vector<fixture::NodeSpec> nodes;
        int count;
        const char* after;
    };
    for (const Case& k :
         {Case{{{R, 0, "root", "", 1}, {A, 1, "x", "", 1}, {A, 1, "y", "", 1}, {A, 1, "z", "", 1}},
               3,
               "root/0/1"},  // a lone root keeps its mark
          Case{
              {{R, 0, "root", "", 1}, {G, 1, "g", "", 1}, {A, 2, "x", "g", 1}, {A, 2, "y", "g", 1}, {A, 1, "z", "", 0}},
              3,
              "root/0/0 z/1/0"},
          Case{{{R, 0, "root", "", 1}, {A, 1, "x", "", 0}}, 0, "root/0/0 x/1/0"}}) {
        CSetCtrl d;
        Build(d, k.nodes);
        EXPECT_EQ(doccommands::CountCheckedEntries(d), k.count);
        EXPECT_EQ(doccommands::DeleteCheckedEntries(d), k.count);
        d.UpdateCheckStates();
        EXPECT_EQ(Describe(d), k.after);
    }
}

TEST(DocCommands, SelectionCountCountsArticlesOnly) {
    CSetCtrl c;
    Build(c, {{R, 0, "root", "", 1}, {G, 1, "g", "", 1}});
    for (int i = 0; i < 120; ++i) Build(c, {{A, 2, "a", "g", i < 7 ? 1 : 0}});
    EXPECT_EQ(doccommands::SelectionCountText(c), "7 von 120 selektiert");
    CSetCtrl empty;
    EXPECT_EQ(doccommands::SelectionCountText(empty), "0 von 0 selektiert");
}

TEST(DocCommands, AutosaveEntryAndInterval) {
    EXPECT_EQ(doccommands::AutosaveMenuText(true, 15), "&Automatische &Sicherung (15 min)");
    EXPECT_EQ(doccommands::AutosaveMenuText(false, 15), "&Automatische &Sicherung (AUS)");
    EXPECT_EQ(doccommands::AutosaveIntervalFromEntry(7), 7);
    EXPECT_EQ(doccommands::AutosaveIntervalFromEntry(0), 15);
    EXPECT_EQ(doccommands::AutosaveIntervalFromEntry(-3), 15);
    EXPECT_EQ(doccommands::TreeLevelForExpandCommand(33117), 0);
    EXPECT_EQ(doccommands::TreeLevelForExpandCommand(33125), 8);
    EXPECT_EQ(doccommands::TreeLevelForExpandCommand(33126), -1);
}

TEST(DocCommands, ShowingTheBackupFolderSaysWhatFailed) {
    std::string folder = testenv::MakeTempDir("save");
    CString missing = CString(folder.c_str()) + "/nicht-da";
    int opened = 0;
    auto opens = [&](const CString&) {
        ++opened;
        return CString();
    };
    EXPECT_EQ(doccommands::ShowBackupFolder(missing, opens), doccommands::kNoBackupsText);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(doccommands::ShowBackupFolder(folder.c_str(), opens), "");
    EXPECT_EQ(opened, 1);
    // the folder is there: a failed start is told as what it is
    CString told = doccommands::ShowBackupFolder(folder.c_str(), [](const CString&) { return CString("kaputt"); });
    EXPECT_EQ(told, CString("Der Ordner der Sicherungen\n") + folder.c_str() +
                        "\nkonnte nicht angezeigt werden:\nkaputt\n" +
                        "Bitte \xF6"
                        "ffnen Sie den Ordner von Hand.");
}

}  // namespace
