// The mapping dialog's rules without a window: lines, "hoch"/"runter", a drop,
// "automatisch zuordnen", the check marks and profile files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnMapper.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

// An engine as the mapping step leaves it: the fields, then the headings of
// the file read into the columns by the identity assignment.
struct Mapping {
    CModulCSVImport csv;
    CsvColumnMapper mapper{csv};
    Mapping(std::initializer_list<const char*> fields, std::initializer_list<const char*> headings) {
        csv.Reset();
        for (const char* f : fields) csv.AddColumn(f, "", 1);
        int i = 0;
        for (const char* h : headings) {
            if (i >= csv.GetColumnCount()) csv.AddColumn("", "", 1);
            csv.GetColumn(i++)->m_strValue = h;
        }
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 0; i < mapper.LineCount(); ++i) out.push_back(mapper.LineText(i).str());
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST(CsvColumnMapper, LinesShowFieldAndAssignedHeading) {
    Mapping m({"ID", "TEXT"}, {"Code", "Text", "Bemerkung"});
    EXPECT_EQ(m.Lines(), (Lines{"[ID] <-- [Code]", "[TEXT] <-- [Text]", "[] <-- [Bemerkung]"}));
    m.csv.GetColumn(0)->m_nPosition = 2;
    m.csv.GetColumn(2)->m_nPosition = 0;
    EXPECT_EQ(m.Lines(), (Lines{"[ID] <-- [Bemerkung]", "[TEXT] <-- [Text]", "[] <-- [Code]"}));
    // a position outside the columns: nothing is looked up there, and the
    // identity comes back
    m.csv.GetColumn(1)->m_nPosition = 9;
    EXPECT_EQ(m.mapper.Heading(1), "");
    EXPECT_TRUE(m.mapper.FallBackToIdentity());
    EXPECT_EQ(m.Lines(), (Lines{"[ID] <-- [Code]", "[TEXT] <-- [Text]", "[] <-- [Bemerkung]"}));
    EXPECT_FALSE(m.mapper.FallBackToIdentity());
}

// Told how many columns the file has, a field assigned to one it lacks
// brings the identity back too; a field beyond them at its own index is where
// the identity puts it anyway.
TEST(CsvColumnMapper, AssignmentToAColumnTheFileLacksFallsBackToTheIdentity) {
    struct Case {
        int posA, posB, posC;
        bool fallsBack;
    } cases[] = {
        {1, 0, 2, false},  // C at its own index, beyond the file's two columns
        {2, 1, 0, true},   // A on the third column, which the file lacks
        {0, 2, 1, true},
    };
    for (const Case& c : cases) {
        Mapping m({"A", "B", "C"}, {"a", "b"});
        m.mapper.m_nFileColumns = 2;
        m.csv.GetColumn(0)->m_nPosition = c.posA;
        m.csv.GetColumn(1)->m_nPosition = c.posB;
        m.csv.GetColumn(2)->m_nPosition = c.posC;
        EXPECT_EQ(m.mapper.FallBackToIdentity(), c.fallsBack) << c.posA << c.posB << c.posC;
        if (c.fallsBack) {
            EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [a]", "[B] <-- [b]", "[C] <-- []"}));
        }
    }
}

TEST(CsvColumnMapper, UpAndDownMoveTheHeadingAndStopAtTheEdges) {
    Mapping m({"A", "B", "C"}, {"a", "b", "c"});
    EXPECT_EQ(m.mapper.MoveUp(0), 0);    // the first line has none above
    EXPECT_EQ(m.mapper.MoveDown(2), 2);  // the last has none below
    EXPECT_EQ(m.mapper.MoveUp(-1), -1);  // nothing selected
    EXPECT_EQ(m.mapper.MoveDown(-1), -1);
    EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [a]", "[B] <-- [b]", "[C] <-- [c]"}));

    // the selection follows the heading that moved
    EXPECT_EQ(m.mapper.MoveUp(2), 1);
    EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [a]", "[B] <-- [c]", "[C] <-- [b]"}));
    EXPECT_EQ(m.mapper.MoveUp(1), 0);
    EXPECT_EQ(m.mapper.MoveDown(0), 1);
    EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [a]", "[B] <-- [c]", "[C] <-- [b]"}));
    // the fields read the file columns whose headings they show
    EXPECT_EQ(m.csv.GetColumn(1)->m_nPosition, 2);
    EXPECT_EQ(m.csv.GetColumn(2)->m_nPosition, 1);
}

TEST(CsvColumnMapper, DropSwapsOnlyTheTwoLines) {
    Mapping m({"A", "B", "C"}, {"a", "b", "c"});
    EXPECT_EQ(m.mapper.Drop(2, 0), 0);  // line 3 on line 1: line 1 is selected afterwards
    EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [c]", "[B] <-- [b]", "[C] <-- [a]"}));
    EXPECT_EQ(m.mapper.Drop(1, 1), -1);   // on itself
    EXPECT_EQ(m.mapper.Drop(1, -1), -1);  // outside any line
    EXPECT_EQ(m.mapper.Drop(-1, 1), -1);
    EXPECT_EQ(m.Lines(), (Lines{"[A] <-- [c]", "[B] <-- [b]", "[C] <-- [a]"}));
}

TEST(CsvColumnMapper, AutomaticAssignmentMatchesNamesWithTheirCase) {
    struct Case {
        const char* name;
        std::vector<const char*> headings;
        Lines lines;
    } cases[] = {
        {"reverse order", {"TEXT", "ID"}, {"[ID] <-- [ID]", "[TEXT] <-- [TEXT]"}},
        {"case differs", {"text", "Id"}, {"[ID] <-- [text]", "[TEXT] <-- [Id]"}},
        {"behind surplus columns",
         {"Nr", "Beschreibung", "TEXT", "ID"},
         {"[ID] <-- [ID]", "[TEXT] <-- [TEXT]", "[] <-- [Beschreibung]", "[] <-- [Nr]"}},
        // an empty heading is nobody's name: a field keeps it, a surplus heading stays unassigned
        {"empty heading", {"ID", "", "Beschreibung"}, {"[ID] <-- [ID]", "[TEXT] <-- []", "[] <-- [Beschreibung]"}},
    };
    for (const Case& c : cases) {
        Mapping m({"ID", "TEXT"}, {});
        int i = 0;
        for (const char* h : c.headings) {
            if (i >= m.csv.GetColumnCount()) m.csv.AddColumn("", "", 1);
            m.csv.GetColumn(i++)->m_strValue = h;
        }
        m.mapper.AutoAssign();
        EXPECT_EQ(m.Lines(), c.lines) << c.name;
    }
}

TEST(CsvColumnMapper, CheckMarks) {
    Mapping m({"A", "B", "C"}, {"a", "b", "c"});
    m.mapper.ToggleLine(1);
    m.mapper.ToggleLine(7);  // no such line
    EXPECT_EQ(m.csv.GetColumn(1)->m_bSelected, 0);
    m.mapper.InvertSelection();
    EXPECT_EQ(m.csv.GetColumn(0)->m_bSelected + m.csv.GetColumn(1)->m_bSelected + m.csv.GetColumn(2)->m_bSelected, 1);
    m.mapper.SelectNone();
    EXPECT_EQ(m.csv.GetColumn(1)->m_bSelected, 0);
    m.mapper.SelectAll();
    EXPECT_EQ(m.csv.GetColumn(2)->m_bSelected, 1);
}

TEST(CsvColumnMapper, ProfileSavedAndLoaded) {
    std::string prf = testenv::MakeTempDir("prf") + "/etim.prf";
    Mapping m({"ID", "TEXT"}, {"TEXT", "ID", "Rest"});
    m.csv.AddGroup("Typ A");
    m.mapper.ToggleGroup(0);
    m.mapper.AutoAssign();
    m.mapper.ToggleLine(2);
    m.mapper.m_options.separator = 2;
    m.mapper.m_options.quote = 0;
    m.mapper.m_options.noHeader = 1;
    ASSERT_TRUE(m.mapper.SaveProfile(prf.c_str()));
    std::string text = testenv::ReadFile(prf);
    EXPECT_NE(text.find("[csv_in]"), std::string::npos);
    for (const char* line : {"Trennzeichen=2", "Hochkomma=0", "Zeichensatz=0",
                             "Keine \xDC"
                             "berschriftszeile=1",
                             "Typ: Typ A=0", "Pos.: ID=1", "Sel.: ID=1", "Pos.: TEXT=0", "Pos.: =2", "Sel.: =0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    Mapping back({"ID", "TEXT"}, {"TEXT", "ID", "Rest"});
    back.csv.AddGroup("Typ A");
    ASSERT_TRUE(back.mapper.LoadProfile(prf.c_str()));
    EXPECT_EQ(back.Lines(), (Lines{"[ID] <-- [ID]", "[TEXT] <-- [TEXT]", "[] <-- [Rest]"}));
    EXPECT_EQ(back.mapper.m_options.separator, 2);
    EXPECT_EQ(back.mapper.m_options.quote, 0);
    EXPECT_EQ(back.mapper.m_options.noHeader, 1);
    EXPECT_EQ(back.mapper.Group(0).m_bSelected, 0);
    EXPECT_EQ(back.csv.GetColumn(2)->m_bSelected, 0);

    // a file that cannot be read changes nothing and says so
    ScopedUi<ScriptedUi> ui;
    EXPECT_FALSE(back.mapper.LoadProfile("/nonexistent/etim.prf"));
    ASSERT_EQ(ui->CallsOf(ScriptedUi::Kind::MessageBox).size(), 1u);
    EXPECT_EQ(ui->CallsOf(ScriptedUi::Kind::MessageBox)[0].text,
              "Profildatei kann nicht ge\xF6"
              "ffnet werden: /nonexistent/etim.prf");
    EXPECT_EQ(back.mapper.m_options.separator, 2);
}

}  // namespace
