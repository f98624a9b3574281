// What the CSV export dialog does, driven without a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnChooser.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

void AddColumns(CModulCSV& csv, std::initializer_list<const char*> names) {
    csv.Reset();
    for (const char* n : names) csv.AddColumn(n, "", 1);
}

std::vector<std::string> Shown(const CsvColumnChooser& c) {
    std::vector<std::string> out;
    for (int i = 0; i < int(c.Items().size()); ++i)
        out.push_back(c.ItemColumn(i).m_strName.str() + (c.ItemColumn(i).m_bSelected ? "" : "-"));
    return out;
}

std::string HeaderOf(CModulCSV& csv) {
    std::string path = testenv::MakeTempDir("ch") + "/h.csv";
    csv.OpenExport(path.c_str(), FALSE);
    csv.WriteHeader();
    csv.Close();
    return testenv::ReadFile(path);
}

using V = std::vector<std::string>;

TEST(CsvColumnChooser, MovingAndSelecting) {
    CModulCSV csv;
    AddColumns(csv, {"A", "B", "C", "D"});
    CsvColumnChooser c(csv);
    EXPECT_EQ(Shown(c), (V{"A", "B", "C", "D"}));
    EXPECT_EQ(c.MoveUp(0), 0);    // the first cannot go up
    EXPECT_EQ(c.MoveDown(3), 3);  // the last cannot go down
    EXPECT_EQ(c.MoveUp(-1), -1);  // nothing selected
    EXPECT_EQ(c.MoveDown(-1), -1);
    EXPECT_EQ(Shown(c), (V{"A", "B", "C", "D"}));

    // twice up and once down: one place above where it started
    int item = c.MoveUp(c.MoveUp(3));
    item = c.MoveDown(item);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(Shown(c), (V{"A", "B", "D", "C"}));
    c.ToggleItem(1);
    EXPECT_EQ(Shown(c), (V{"A", "B-", "D", "C"}));
    EXPECT_EQ(HeaderOf(csv), "\"A\";\"D\";\"C\"\r\n");
    c.Rebuild();  // the positions say the same as the list
    EXPECT_EQ(Shown(c), (V{"A", "B-", "D", "C"}));

    c.InvertSelection();
    EXPECT_EQ(Shown(c), (V{"A-", "B", "D-", "C-"}));
    c.SelectAll();
    EXPECT_EQ(Shown(c), (V{"A", "B", "D", "C"}));
    c.SelectNone();
    EXPECT_EQ(HeaderOf(csv), "\r\n");
}

TEST(CsvColumnChooser, ProfileFiles) {
    std::string dir = testenv::MakeTempDir("prf");
    std::string file = dir + "/meins.prf";
    {
        CModulCSV csv;
        AddColumns(csv, {"A", "B", "C"});
        csv.AddGroup("Typ1");
        CsvColumnChooser c(csv);
        c.MoveDown(0);
        c.ToggleItem(2);
        c.ToggleGroup(0);
        c.m_options.separator = 2;
        c.m_options.quote = 0;
        c.m_options.oem = 1;
        ASSERT_TRUE(c.SaveProfile(file.c_str()));
    }
    // the same export: order, selection and options come back exactly
    CModulCSV csv;
    AddColumns(csv, {"A", "B", "C"});
    csv.AddGroup("Typ1");
    CsvColumnChooser c(csv);
    ASSERT_TRUE(c.LoadProfile(file.c_str()));
    EXPECT_EQ(Shown(c), (V{"B", "A", "C-"}));
    EXPECT_EQ(c.m_options.separator, 2);
    EXPECT_EQ(c.m_options.quote, 0);
    EXPECT_EQ(c.m_options.oem, 1);
    EXPECT_EQ(c.m_options.noWrap, 0);
    EXPECT_EQ(c.Group(0).m_bSelected, 0);

    // a profile of a layout with more columns: the extra keys are ignored
    CModulCSV fewer;
    AddColumns(fewer, {"C", "A"});
    CsvColumnChooser f(fewer);
    ASSERT_TRUE(f.LoadProfile(file.c_str()));
    EXPECT_EQ(Shown(f), (V{"A", "C-"}));

    // one with fewer: the columns it lacks read as unselected at position 0; the
    // walk shows the first holder of each position, and the columns it passes
    // over follow, so none is lost
    CModulCSV more;
    AddColumns(more, {"X", "A", "Y", "B"});
    CsvColumnChooser m(more);
    ASSERT_TRUE(m.LoadProfile(file.c_str()));
    EXPECT_EQ(Shown(m), (V{"X-", "A", "Y-", "B"}));
}

TEST(CsvColumnChooser, ProfileThatCannotBeRead) {
    ScopedUi<ScriptedUi> ui;
    CModulCSV csv;
    AddColumns(csv, {"A", "B"});
    CsvColumnChooser c(csv);
    c.MoveDown(0);
    std::string path = testenv::MakeTempDir("prf") + "/fehlt.prf";
    EXPECT_FALSE(c.LoadProfile(path.c_str()));
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ("Profildatei kann nicht ge\xF6"
                              "ffnet werden: " +
                              path)
                                 .c_str());
    EXPECT_EQ(Shown(c), (V{"B", "A"}));  // unchanged
}

TEST(CsvColumnChooser, ProfileFolder) {
    CsvColumnChooser::RememberProfileFolder("/home/anna/Profile/export.prf");
    EXPECT_EQ(CsvColumnChooser::ProfileFolder(), "/home/anna/Profile");
    auto ini = CIniEx::SharedUserFile("dateipfad.ini");
    ini->SetValueInt("einstellungen", "dateipfad_alle_gleich", 1);
    EXPECT_EQ(CsvColumnChooser::ProfileFolder(), "");
    ini->SetValueInt("einstellungen", "dateipfad_alle_gleich", 0);
    EXPECT_EQ(CsvColumnChooser::ProfileFolder(), "/home/anna/Profile");
}

}  // namespace
