// The CSV/Excel engine: value conversion, lines, profiles, Excel mode, failures.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "base/CTool.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnChooser.h"
#include "export/ExcelReadBack.h"
#include "export/ExcelWriter.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

// Hands back the raw bytes of a CString as a std::string, so the expectations compare byte for
// byte, single high bytes such as 0xFC included.
std::string Bytes(const CString& s) { return s.str(); }

// An engine with columns named A, B, C, ... in table order.
void AddColumns(CModulCSV& csv, int n) {
    // Reset empties the table first, so the helper can build a fresh layout even on an engine that
    // already holds columns.
    csv.Reset();
    // Each column is named by one character counted from 'A' and added with a third argument of 1;
    // a 0 there leaves a column unselected, as the "Weg" column of the workbook case shows. Export
    // below relies on the same index-to-letter mapping.
    for (int i = 0; i < n; ++i) csv.AddColumn(CString(char('A' + i)), "", 1);
}

// Writes one whole export and returns the file's bytes: the header, then for each record a
// ClearValues, the non-empty values by column letter and a WriteRecord, and finally Close.
std::string Export(CModulCSV& csv, const std::vector<std::vector<std::string>>& records, const char* name = "out.csv") {
    std::string path = testenv::MakeTempDir("csv") + "/" + name;
    // ASSERT_* cannot be used in a function that returns a value, so a failed open is only
    // reported and the helper still returns whatever the path holds.
    EXPECT_TRUE(csv.OpenExport(path.c_str(), FALSE));
    // Called every time; with the noHeader option it puts nothing in the file, as the "1\t\t\r\n"
    // result further down shows.
    csv.WriteHeader();
    for (const auto& r : records) {
        // Empties every value, so a column skipped for this record is written empty; the second
        // record of HeaderAndRecordLines depends on that.
        csv.ClearValues();
        // Position i of the record goes to the column named 'A'+i, that is, by table order and not
        // by column position; empty strings are skipped, so those fields stay cleared.
        for (size_t i = 0; i < r.size(); ++i)
            if (!r[i].empty()) csv.SetValue(CString(char('A' + int(i))), CString(r[i]), FALSE, FALSE);
        csv.WriteRecord();
    }
    // The file is read only after Close succeeds; the abandoned-export case shows that a target
    // keeps its old content when Close never runs.
    EXPECT_TRUE(csv.Close());
    return testenv::ReadFile(path);
}

// ---- value conversion ------------------------------------------------------------------

struct ValueCase {
    // Used by the generator at INSTANTIATE_TEST_SUITE_P as the instance name, so each must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    // quote turns enclosing on; separator indexes 0 ';', 1 ',', 2 tab, 3 '|' as the cases use
    // them; noWrap makes breaks blanks; softReturn is the character code put for a line break (10,
    // 32 or 124 here).
    int quote, separator, noWrap, softReturn, decimalPoint;
    // numeric and quoteFlag go to SetValue as its third and fourth arguments; decimalPoint changes
    // the comma only when numeric is set too, and quoteFlag encloses the value even with quote
    // off.
    bool numeric, quoteFlag;
    // stored is the column's m_strValue right after SetValue, before any line is written.
    std::string in, stored;
};

// Every cut value ends with this text; the cut keeps the first 32700 bytes of the input and then
// appends it.
const std::string kNote = "\n \n...(wegen Excel-Begrenzung abgeschnitten)";

// An empty fixture; all the work is in Converts, which runs once for each entry of kValueCases.
class SetValuePipeline : public ::testing::TestWithParam<ValueCase> {};

TEST_P(SetValuePipeline, Converts) {
    const ValueCase& c = GetParam();
    CModulCSV csv;
    AddColumns(csv, 1);
    // The options are read, changed and written back whole, so the fields a case does not set keep
    // the engine's defaults.
    CsvOptions options = csv.GetOptions();
    options.quote = c.quote;
    options.separator = c.separator;
    options.noWrap = c.noWrap;
    options.softReturn = c.softReturn;
    options.decimalPoint = c.decimalPoint;
    csv.SetOptions(options);
    // The conversion happens inside SetValue; it returns true here because a column "A" exists,
    // unlike the unknown-column case below.
    ASSERT_TRUE(csv.SetValue("A", CString(c.in), c.numeric, c.quoteFlag));
    EXPECT_EQ(Bytes(csv.GetColumn(0)->m_strValue), c.stored);
}

// Traces: with quote off and ';' as separator, the ';' of "a;b,c" becomes ','; with tab, "a\tb"
// gets four blanks; an empty line between two breaks gets one blank, and in "a\n\n\nb" only the
// first empty line does; 32760 bytes are kept whole while 40000 are cut.
const ValueCase kValueCases[] = {
    {"QuotedKeepsSeparatorsDoublesQuotes", 1, 0, 0, 10, 0, false, false, "a,b;c\"d", "a,b;c\"\"d"},
    {"UnquotedSemicolonBecomesComma", 0, 0, 0, 10, 0, false, false, "a;b,c", "a,b,c"},
    {"UnquotedLeadingQuoteGetsBlank", 0, 0, 0, 10, 0, false, false, "\"Zoll", " \"Zoll"},
    {"UnquotedTrailingQuoteGetsBlank", 0, 0, 0, 10, 0, false, false, "3\"", "3\" "},
    {"UnquotedCommaSeparator", 0, 1, 0, 10, 0, false, false, "1,5 m", "1.5 m"},
    {"UnquotedTab", 0, 2, 0, 10, 0, false, false, "a\tb", "a    b"},
    {"UnquotedBar", 0, 3, 0, 10, 0, false, false, "a|b", "a/b"},
    {"QuoteFlagEnclosesWhenOptionOff", 0, 0, 0, 10, 0, false, true, "a\"b;c", "\"a\"\"b;c\""},
    {"CrLfBecomesLf", 1, 0, 0, 10, 0, false, false, "a\r\nb", "a\nb"},
    {"NoWrapMakesBlanks", 1, 0, 1, 10, 0, false, false, "a\r\nb\nc", "a b c"},
    {"SoftReturnBlank", 1, 0, 0, 32, 0, false, false, "a\r\nb", "a b"},
    {"SoftReturnBar", 1, 0, 0, 124, 0, false, false, "a\r\nb", "a|b"},
    {"DoubleBreak", 1, 0, 0, 10, 0, false, false, "a\r\n\r\nb", "a\n \nb"},
    {"TripleBreak", 1, 0, 0, 10, 0, false, false, "a\n\n\nb", "a\n \n\nb"},
    {"DecimalPointWhenNumeric", 1, 0, 0, 10, 1, true, false, "12,50", "12.50"},
    {"DecimalPointNeedsNumericFlag", 1, 0, 0, 10, 1, false, false, "12,50", "12,50"},
    {"OtherBytesPass", 1, 0, 0, 10, 0, false, false, "\xFC\x80\x01<&>", "\xFC\x80\x01<&>"},
    {"LongValueIsCut", 1, 0, 0, 10, 0, false, false, std::string(40000, 'x'), std::string(32700, 'x') + kNote},
    {"ShortEnoughIsKept", 1, 0, 0, 10, 0, false, false, std::string(32760, 'x'), std::string(32760, 'x')},
    // the cut is made before quotes are doubled: a quote at the edge stays a pair
    {"CutKeepsDoubledQuote", 1, 0, 0, 10, 0, false, false, std::string(32699, 'x') + "\"" + std::string(9000, 'y'),
     std::string(32699, 'x') + "\"\"" + kNote},
    {"CutKeepsClosingQuote", 0, 0, 0, 10, 0, false, true, std::string(40000, 'x'),
     "\"" + std::string(32700, 'x') + kNote + "\""},
    // a separator index from a hand-edited file falls back to ';'
    {"SeparatorOutOfRange", 0, 9, 0, 10, 0, false, false, "a;b", "a,b"},
};

// The lambda names each instance after the case's name field, so a failure shows as
// Cases/SetValuePipeline.Converts/ followed by that name.
INSTANTIATE_TEST_SUITE_P(Cases, SetValuePipeline, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CModulCSV, UnknownColumnAndFixedValues) {
    CModulCSV csv;
    AddColumns(csv, 5);
    // A name that matches no column makes SetValue return false.
    EXPECT_FALSE(csv.SetValue("Z", "x", FALSE, FALSE));
    csv.GetColumn(1)->m_strFixed = "#0";  // copies column A of the same record
    csv.GetColumn(2)->m_strFixed = "#7";  // no column 7: the text itself
    csv.GetColumn(3)->m_strFixed = "fest";
    csv.GetColumn(4)->m_strFixed = "##x";  // no digits: column 0
    // Column A gets a value with a sharp s and quotes; B and E then copy the stored, already
    // converted value through "#0" and "##x".
    csv.SetValue("A", "Ma\xDF \"3\"", FALSE, FALSE);
    // Each of these columns has a fixed value, so the passed "ignored" never lands; what is stored
    // comes from m_strFixed alone.
    for (const char* n : {"B", "C", "D", "E"}) csv.SetValue(n, "ignored", FALSE, FALSE);
    EXPECT_EQ(Bytes(csv.GetColumn(1)->m_strValue), "Ma\xDF \"\"3\"\"");  // quotes doubled once, not twice
    // Five columns make no column 7, so "#7" stays as plain text.
    EXPECT_EQ(Bytes(csv.GetColumn(2)->m_strValue), "#7");
    EXPECT_EQ(Bytes(csv.GetColumn(3)->m_strValue), "fest");
    EXPECT_EQ(Bytes(csv.GetColumn(4)->m_strValue), "Ma\xDF \"\"3\"\"");
    // ClearValues empties every value; column A stands for the ones set by hand.
    csv.ClearValues();
    EXPECT_TRUE(csv.GetColumn(0)->m_strValue.IsEmpty());
}

// ---- lines ------------------------------------------------------------------------------

TEST(CModulCSV, HeaderAndRecordLines) {
    CModulCSV csv;
    AddColumns(csv, 4);
    // Titles replace names in the header line; column D keeps its default title, which the header
    // shows as "D".
    csv.GetColumn(0)->m_strTitle = "Nr";
    csv.GetColumn(1)->m_strTitle = "Zoll \"alt\"";
    csv.GetColumn(2)->m_bSelected = 0;  // leaves no empty field
    // Traced: C is unselected, so "gone" and its whole field drop out; "a;b" stays whole inside
    // quotes; the unset D of the first record is written as ""; each line ends with CR LF.
    EXPECT_EQ(Export(csv, {{"1", "a;b", "gone", ""}, {"", "", "", "x"}}),
              "\"Nr\";\"Zoll \"\"alt\"\"\";\"D\"\r\n"
              "\"1\";\"a;b\";\"\"\r\n"
              "\"\";\"\";\"x\"\r\n");

    // With quote off and a tab separator, "a\tb" gets blanks, the quoted q gets a blank on each
    // side, and unselected C is still absent.
    CsvOptions options = csv.GetOptions();
    options.quote = 0;
    options.separator = 2;
    csv.SetOptions(options);
    EXPECT_EQ(Export(csv, {{"1", "a\tb", "", "\"q\""}}), "Nr\tZoll \"alt\"\tD\r\n1\ta    b\t \"q\" \r\n");

    // With noHeader only the record line is written; B and D are unset, which leaves "1" and two
    // empty fields.
    options.noHeader = 1;
    csv.SetOptions(options);
    EXPECT_EQ(Export(csv, {{"1"}}), "1\t\t\r\n");

    // nothing selected: the lines are empty
    for (int i = 0; i < 4; ++i) csv.GetColumn(i)->m_bSelected = 0;
    // noHeader is turned off again so that two lines appear, header and record, each nothing but
    // CR LF.
    options.noHeader = 0;
    csv.SetOptions(options);
    EXPECT_EQ(Export(csv, {{"1", "2"}}), "\r\n\r\n");
}

TEST(CModulCSV, OemCodePageInHeaderAndRecords) {
    CModulCSV csv;
    csv.Reset();
    csv.AddColumn(
        "Gr\xFC\xDF"
        "e",
        "", 1);  // "Grüße"
    // With oem set, header and values are written in another code page: the expected bytes turn
    // 0xFC into 0x81 and 0xDF into 0xE1.
    CsvOptions options = csv.GetOptions();
    options.oem = 1;
    csv.SetOptions(options);
    std::string path = testenv::MakeTempDir("oem") + "/oem.txt";
    ASSERT_TRUE(csv.OpenExport(path.c_str(), FALSE));
    csv.WriteHeader();
    csv.ClearValues();
    // The column is found by the same unconverted name bytes given to AddColumn; the conversion
    // shows only in the written file.
    csv.SetValue(
        "Gr\xFC\xDF"
        "e",
        "\xFC", FALSE, FALSE);
    csv.WriteRecord();
    csv.Close();
    EXPECT_EQ(testenv::ReadFile(path),
              "\"Gr\x81\xE1"
              "e\"\r\n\"\x81\"\r\n");
}

// ---- the column walk and profiles -----------------------------------------------------------

TEST(CModulCSV, VisitOrderFollowsTheWalk) {
    // positions are the stored m_nPosition per column in table order, order the table indices the
    // walk visits, renumbered the positions after RenumberCsvColumns.
    struct Case {
        std::vector<int> positions;
        std::vector<int> order;
        std::vector<int> renumbered;
    };
    // Traces: {2,0,1} walks positions 0, 1, 2 to indices 1, 2, 0; {0,1,3} finds no 2 and stops
    // after two; in {0,-1,1,7,2} the walk takes positions 0, 1, 2 at indices 0, 2, 4, and
    // renumbering gives the column with 7 place 3 and the one with -1 place 4.
    const Case cases[] = {
        {{2, 0, 1}, {1, 2, 0}, {2, 0, 1}},
        {{0, 1, 3}, {0, 1}, {0, 1, 2}},                  // a gap hides the rest
        {{1, 0, 1}, {1, 2}, {2, 0, 1}},                  // a shared position: the one met next in the pass
        {{0, -1, 1, 7, 2}, {0, 2, 4}, {0, 4, 1, 3, 2}},  // unplaced last, by stored position
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        CsvColumnTable cols;
        for (int p : c.positions) {
            cols.push_back(std::make_unique<CsvColumn>());
            cols.back()->m_nPosition = p;
        }
        // The order is taken before renumbering, which rewrites m_nPosition in place, so both are
        // checked on the same table.
        EXPECT_EQ(CsvVisitOrder(cols), c.order);
        RenumberCsvColumns(cols);
        std::vector<int> got;
        for (auto& col : cols) got.push_back(col->m_nPosition);
        EXPECT_EQ(got, c.renumbered);
    }
}

TEST(CModulCSV, ProfileSaveAndLoad) {
    const char* file = "csv_profile_test.ini";
    {
        CModulCSV csv;
        AddColumns(csv, 4);
        CsvOptions options = csv.GetOptions();
        options.separator = 3;
        options.quote = 0;
        options.softReturn = 124;
        options.oem = 1;
        options.noHeader = 1;
        csv.SetOptions(options);
        // A and C swap places, D is unselected and B retitled, so each kind of column setting goes
        // into the profile.
        csv.GetColumn(0)->m_nPosition = 2;
        csv.GetColumn(2)->m_nPosition = 0;
        csv.GetColumn(3)->m_bSelected = 0;
        csv.GetColumn(1)->m_strTitle = "Kurztext neu";
        // SaveProfile writes options and columns under the section "Export Test"; the block then
        // ends, so this engine is gone before loading.
        ASSERT_TRUE(csv.SaveProfile(file, "Export Test"));
    }
    // A fresh engine with the same four columns gets every setting from the file alone.
    CModulCSV csv;
    AddColumns(csv, 4);
    ASSERT_TRUE(csv.LoadProfile(file, "Export Test"));
    EXPECT_EQ(csv.GetOptions().separator, 3);
    EXPECT_EQ(csv.GetOptions().quote, 0);
    EXPECT_EQ(csv.GetOptions().softReturn, 124);
    EXPECT_EQ(csv.GetOptions().oem, 1);
    EXPECT_EQ(csv.GetOptions().noHeader, 1);
    EXPECT_EQ(csv.GetColumn(0)->m_nPosition, 2);
    EXPECT_EQ(csv.GetColumn(2)->m_nPosition, 0);
    EXPECT_EQ(csv.GetColumn(3)->m_bSelected, 0);
    EXPECT_EQ(csv.GetColumn(1)->m_strTitle, "Kurztext neu");
    // Column A's title was never changed and is still "A" after loading.
    EXPECT_EQ(csv.GetColumn(0)->m_strTitle, "A");

    // a section written for another layout: new columns take the free places and
    // keep their flag and name; a missing section gives the defaults
    CModulCSV other;
    other.Reset();
    // B and C appear in the saved section, X and Y do not.
    for (const char* n : {"X", "B", "C", "Y"}) other.AddColumn(n, "", 1);
    other.GetColumn(3)->m_bSelected = 0;
    other.LoadProfile(file, "Export Test");
    std::vector<int> pos;
    for (int i = 0; i < 4; ++i) pos.push_back(other.GetColumn(i)->m_nPosition);
    // Traced: B gets its saved 1 and C its saved 0; X and Y take the free places 2 and 3 in table
    // order.
    EXPECT_EQ(pos, (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(other.GetColumn(3)->m_bSelected, 0);
    EXPECT_EQ(other.GetColumn(0)->m_strTitle, "X");
    // With no such section the defaults return: separator index 0, quote on and a line-feed soft
    // return.
    other.LoadProfile(file, "Export Anders");
    EXPECT_EQ(other.GetOptions().separator, 0);
    EXPECT_EQ(other.GetOptions().quote, 1);
    EXPECT_EQ(other.GetOptions().softReturn, 10);
}

TEST(CModulCSV, LoadingRepairsDuplicateAndGappedPositions) {
    const char* file = "csv_repair_test.ini";
    {
        // Writes the section by hand in the key forms the engine reads: "Pos.: " for positions,
        // "Wert: " for fixed values, "Typ : " for types.
        auto ini = CIniEx::SharedUserFile(file);
        ini->SetValueInt("S", "Pos.: A", 0);
        ini->SetValueInt("S", "Pos.: B", 5);  // a gap the walk would stop at
        ini->SetValueInt("S", "Pos.: C", 0);  // shared with A: moves behind the largest (6)
        ini->SetValueInt("S", "Pos.: D", 1);
        ini->SetValue("S", "Wert: D", "#0");
        ini->SetValue("S", "Typ : D", "FLOAT");
        ini->WriteFile();
    }
    CModulCSV csv;
    AddColumns(csv, 4);
    // LoadProfile's result is not checked; the positions below show the repair.
    csv.LoadProfile(file, "S");
    std::vector<int> pos;
    for (int i = 0; i < 4; ++i) pos.push_back(csv.GetColumn(i)->m_nPosition);
    // Traced: A 0, D 1, B 5 and C moved to 6 are packed to 0, 1, 2, 3, which gives A 0, B 2, C 3,
    // D 1.
    EXPECT_EQ(pos, (std::vector<int>{0, 2, 3, 1}));
    // The fixed "#0" loaded for D copies column A's value, which is why the record below holds "a"
    // twice and never "d".
    EXPECT_EQ(csv.GetColumn(3)->m_strFixed, "#0");
    EXPECT_EQ(csv.GetColumn(3)->m_strType, "FLOAT");
    // every column is written, none dropped behind the gap
    EXPECT_EQ(Export(csv, {{"a", "b", "c", "d"}}), "\"A\";\"D\";\"B\";\"C\"\r\n\"a\";\"a\";\"b\";\"c\"\r\n");
}

// ---- the dialog step -----------------------------------------------------------------------------

TEST(CModulCSV, ExportDialogLoadsRunsAndSaves) {
    const char* file = "csv_dialog_test.ini";
    int shown = 0;
    bool answer = false;
    // Each showing counts up, sets tab as separator and moves column 1 up one place, then returns
    // whether the user accepted.
    auto dialog = [&](CsvColumnChooser& chooser) {
        ++shown;
        chooser.m_options.separator = 2;
        chooser.MoveUp(1);
        return answer;
    };
    {
        // The engine takes the dialog as a callable in its constructor, so the lambda stands in
        // for the user.
        CModulCSV csv(dialog);
        AddColumns(csv, 3);
        // TRUE asks for the dialog; when it returns false, ExportDialog returns false too and
        // section D gets no "Trennzeichen" entry.
        EXPECT_FALSE(csv.ExportDialog(file, "D", TRUE, ""));  // cancelled: nothing saved
        EXPECT_FALSE(CIniEx::SharedUserFile(file)->GetRawValue("D", "Trennzeichen").GetLength());
        answer = true;
        // Accepted: the choices are applied to the engine, the tab separator included, and saved
        // under section D.
        EXPECT_TRUE(csv.ExportDialog(file, "D", TRUE, ""));
        EXPECT_EQ(csv.GetOptions().separator, 2);
    }
    {
        CModulCSV csv(dialog);  // batch: no dialog, the saved choices apply
        AddColumns(csv, 3);
        // MoveUp(1) in the accepted run put column 1 at position 0 and column 0 at 1; with FALSE
        // the dialog is not called and the loaded profile brings back the same positions.
        EXPECT_TRUE(csv.ExportDialog(file, "D", FALSE, ""));
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(csv.GetOptions().separator, 2);
        EXPECT_EQ(csv.GetColumn(1)->m_nPosition, 0);
        EXPECT_EQ(csv.GetColumn(0)->m_nPosition, 1);
    }
}

// ---- Excel mode ---------------------------------------------------------------------------------

TEST(CModulCSV, ExcelTargetsByExtension) {
    struct Case {
        const char* name;
        int format;
    };
    std::string dir = testenv::MakeTempDir("ext");
    // Extensions match in any letter case; .xlsb, .ods and .txt get format 0 and a plain-text
    // file.
    for (Case c : {Case{"a.XLSX", kExcelFormatXlsx}, Case{"b.xlsm", kExcelFormatXlsm}, Case{"c.Xls", kExcelFormatXls},
                   Case{"d.xlsb", 0}, Case{"e.ods", 0}, Case{"f.txt", 0}}) {
        CModulCSV csv;
        AddColumns(csv, 1);
        ASSERT_TRUE(csv.OpenExport((dir + "/" + c.name).c_str(), FALSE));
        EXPECT_EQ(csv.GetExcelFormat(), c.format) << c.name;
        csv.WriteHeader();
        csv.Close();
        std::string bytes = testenv::ReadFile(dir + "/" + c.name);
        // Only a plain-text target holds the header as "\"A\"\r\n"; a workbook target holds other
        // bytes.
        EXPECT_EQ(bytes == "\"A\"\r\n", c.format == 0) << c.name;
    }
}

TEST(CModulCSV, ExcelCellsByPositionAndType) {
    // The same row goes to both workbook kinds and is read back with the matching reader under the
    // same expectations.
    for (const char* ext : {".xlsx", ".xls"}) {
        CModulCSV csv;
        csv.Reset();
        csv.AddColumn("Text", "", 1);
        csv.AddColumn("Weg", "", 0);  // unselected: its sheet column stays empty
        csv.AddColumn("Preis", "FLOAT", 1);
        csv.AddColumn("Menge", "INTEGER", 1);
        csv.AddColumn("Betrag", "CURRENCY", 1);
        csv.AddColumn("Code", "VARCHAR(20)", 1);
        csv.AddColumn("Text", "", 1);  // a second column of the same name gets the value too
        // Twenty columns Z7 to Z26 of a type the engine has no rule for push the last one to sheet
        // column index 26.
        for (int i = 7; i < 27; ++i) csv.AddColumn(CString("Z") + CString(std::to_string(i)), "WEIRD", 1);
        std::string path = testenv::MakeTempDir("xl") + "/t" + ext;
        ASSERT_TRUE(csv.OpenExport(path.c_str(), FALSE));
        csv.WriteHeader();
        csv.ClearValues();
        csv.SetValue("Text", "Schraube, verzinkt", FALSE, FALSE);
        csv.SetValue("Weg", "x", FALSE, FALSE);
        // "1.234,50" is German notation; in the FLOAT column it becomes the number 1234.5 with the
        // format "#,##0.00".
        csv.SetValue("Preis", "1.234,50", FALSE, FALSE);
        csv.SetValue("Menge",
                     "12 St\xFC"
                     "ck",
                     FALSE, FALSE);  // not a number: stays text
        // The CURRENCY column turns "-3,5" into the number -3.5.
        csv.SetValue("Betrag", "-3,5", FALSE, FALSE);
        // A VARCHAR column keeps "0815" as text, leading zero included.
        csv.SetValue("Code", "0815", FALSE, FALSE);
        csv.SetValue("Z26", "=1+1", FALSE, FALSE);
        EXPECT_TRUE(csv.WriteRecord());
        ASSERT_TRUE(csv.Close());

        readback::Book b = std::string(ext) == ".xls" ? readback::ReadXls(path) : readback::ReadXlsx(path);
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_EQ(b.Text(0, 0), "Text");
        EXPECT_TRUE(b.At(0, 0)->bold);
        // The unselected "Weg" column leaves sheet column 1 empty in header and record, so sheet
        // columns follow the column table, gaps included.
        EXPECT_EQ(b.At(0, 1), nullptr);
        EXPECT_EQ(b.At(1, 1), nullptr);
        EXPECT_EQ(b.Text(1, 0), "Schraube, verzinkt");
        // Text cells get the text format "@".
        EXPECT_EQ(b.At(1, 0)->numFmt, "@");
        ASSERT_TRUE(b.At(1, 2)->number);
        EXPECT_DOUBLE_EQ(b.At(1, 2)->value, 1234.5);
        EXPECT_EQ(b.At(1, 2)->numFmt, "#,##0.00");
        EXPECT_FALSE(b.At(1, 3)->number);
        // The reader returns UTF-8, so the written byte 0xFC comes back as the pair C3 BC; the
        // INTEGER column keeps the format "0" though its value stays text.
        EXPECT_EQ(b.Text(1, 3),
                  "12 St\xC3\xBC"
                  "ck");
        EXPECT_EQ(b.At(1, 3)->numFmt, "0");
        EXPECT_DOUBLE_EQ(b.At(1, 4)->value, -3.5);
        EXPECT_EQ(b.Text(1, 5), "0815");
        EXPECT_FALSE(b.At(1, 5)->number);
        // Setting "Text" once filled both columns of that name.
        EXPECT_EQ(b.Text(1, 6), "Schraube, verzinkt");
        EXPECT_EQ(b.Text(1, 26), "=1+1");  // column AA, a text, never a formula
        EXPECT_EQ(b.Text(0, 26), "Z26");
    }
}

TEST(CModulCSV, ExcelWithoutHeaderStartsInRowOne) {
    CModulCSV csv;
    AddColumns(csv, 1);
    CsvOptions options = csv.GetOptions();
    options.noHeader = 1;
    csv.SetOptions(options);
    std::string path = testenv::MakeTempDir("nh") + "/n.xlsx";
    ASSERT_TRUE(csv.OpenExport(path.c_str(), FALSE));
    csv.WriteHeader();
    csv.ClearValues();
    csv.SetValue("A", "erste", FALSE, FALSE);
    csv.WriteRecord();
    csv.Close();
    // With noHeader the first record takes row 0 of the sheet; the WriteHeader call above adds
    // nothing.
    EXPECT_EQ(readback::ReadXlsx(path).Text(0, 0), "erste");
}

TEST(German, NumbersInGermanNotation) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Traced: '.' groups digits in threes before the ',' decimal part, so "1.234.567" passes and
    // "1.23,4" fails; "12.5" fails because its group has one digit; "12," and ",5" need digits on
    // both sides; text, exponents and a lone '-' fail.
    for (Case c : {Case{"12,50", true, 12.5}, Case{"1.234,5", true, 1234.5}, Case{"-3", true, -3},
                   Case{"1.234.567", true, 1234567}, Case{"0,001", true, 0.001}, Case{"12.5", false, 0},
                   Case{"1.23,4", false, 0}, Case{"12,", false, 0}, Case{",5", false, 0}, Case{"", false, 0},
                   Case{"12 St", false, 0}, Case{"1e5", false, 0}, Case{"-", false, 0}}) {
        double v = 0;
        // v is compared only when parsing succeeded.
        EXPECT_EQ(ParseGermanNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// ---- failures ------------------------------------------------------------------------------------

TEST(CModulCSV, TargetThatCannotBeOpened) {
    // ScopedUi puts a ScriptedUi in place for this scope, and ui records every message box shown
    // in it.
    ScopedUi<ScriptedUi> ui;
    std::string dir = testenv::MakeTempDir("bad");
    // Both names lie under a folder that does not exist inside the temporary folder, one plain
    // text and one workbook.
    for (const char* name : {"/no/such/dir/a.csv", "/no/such/dir/a.xlsx"}) {
        CModulCSV csv;
        AddColumns(csv, 1);
        EXPECT_FALSE(csv.OpenExport((dir + name).c_str(), FALSE));
    }
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    // One message box for each failed open, no more.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.Left(7), "(E:600#");
    EXPECT_NE(boxes[0].text.Find("/no/such/dir/a.csv"), -1);
    // The plain-text message starts with its code and names the path; the workbook message is a
    // fixed text without one.
    EXPECT_EQ(boxes[1].text, "FEHLER: Die Exceldatei konnte nicht erzeugt werden.\nDer Export wurde abgebrochen.");
}

TEST(CModulCSV, AnAbandonedExportKeepsTheOldFile) {
    for (const char* name : {"old.csv", "old.xlsx", "old.xls"}) {
        std::string dir = testenv::MakeTempDir("old");
        std::string path = dir + "/" + name;
        // The target already exists and holds "old".
        testenv::WriteFile(path, "old");
        {
            CModulCSV csv;
            AddColumns(csv, 1);
            ASSERT_TRUE(csv.OpenExport(path.c_str(), FALSE));
            csv.WriteHeader();
            csv.WriteRecord();
            // An exception is thrown and caught while the export is open; then the scope ends and
            // the engine is destroyed with no Close.
            try {
                throw CFileException(CFileException::diskFull);
            } catch (const CFileException&) {
            }
        }  // destroyed without Close
        EXPECT_EQ(testenv::ReadFile(path), "old") << name;
        // The folder holds exactly one entry, so no working file is left beside the target either.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
            << name;
    }
}

TEST(CModulCSV, XlsLimitsAreCheckedBeforeWriting) {
    ScopedUi<ScriptedUi> ui;
    std::string dir = testenv::MakeTempDir("lim");
    {
        CModulCSV csv;
        AddColumns(csv, 1);
        // 299 more columns make 300 selected, too many for the .xls kind, so OpenExport fails and
        // shows a message.
        for (int i = 1; i < 300; ++i) csv.AddColumn(CString("K") + CString(std::to_string(i)), "", 1);
        EXPECT_FALSE(csv.OpenExport((dir + "/wide.xls").c_str(), FALSE));
        // unselecting the columns beyond the limit makes it fit
        for (int i = 256; i < 300; ++i) csv.GetColumn(i)->m_bSelected = 0;
        EXPECT_TRUE(csv.OpenExport((dir + "/wide.xls").c_str(), FALSE));
        csv.WriteHeader();
        EXPECT_TRUE(csv.Close());
    }
    std::string path = dir + "/long.xls";
    testenv::WriteFile(path, "old");
    CModulCSV csv;
    AddColumns(csv, 1);
    ASSERT_TRUE(csv.OpenExport(path.c_str(), FALSE));
    csv.WriteHeader();
    int written = 0;
    // Writes until WriteRecord first returns false.
    for (int r = 0; r < 70000; ++r) {
        csv.ClearValues();
        csv.SetValue("A", "x", FALSE, FALSE);
        if (!csv.WriteRecord()) break;
        ++written;
    }
    // 65535 records plus the header row make 65536 rows.
    EXPECT_EQ(written, 65535);  // the header takes the first row
    // After the row limit was hit, Close reports false and the target keeps "old".
    EXPECT_FALSE(csv.Close());
    EXPECT_EQ(testenv::ReadFile(path), "old");
    auto boxes = ui->CallsOf(ScriptedUi::Kind::MessageBox);
    // One box from the column limit on the first open, one from the row limit.
    ASSERT_EQ(boxes.size(), 2u);
    // codes of their own: an error report tells the two limits, and the
    // column limit from the import's open failure (E:601), apart
    EXPECT_EQ(boxes[0].text.Left(7), "(E:608#");
    EXPECT_EQ(boxes[1].text.Left(7), "(E:602#");
}

}  // namespace

namespace {

TEST(CModulCSV, AReadOnlyTargetIsNotReplaced) {
    ScopedUi<ScriptedUi> ui;
    for (const char* name : {"ro.csv", "ro.xlsx", "ro.xls"}) {
        std::string path = testenv::MakeTempDir("ro") + "/" + name;
        testenv::WriteFile(path, "old");
        // Only the owner may read; for each of the three kinds OpenExport refuses and the content
        // stays "old".
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        CModulCSV csv;
        AddColumns(csv, 1);
        EXPECT_FALSE(csv.OpenExport(path.c_str(), FALSE)) << name;
        EXPECT_EQ(testenv::ReadFile(path), "old");
    }
}

}  // namespace

namespace {

// A link stays a link with a new file behind it; a device is written, never replaced.
TEST(CModulCSV, LinksAndDevices) {
    for (const char* ext : {".csv", ".xlsx", ".xls"}) {
        std::string dir = testenv::MakeTempDir("link");
        // real holds "old"; link is a symbolic link to it.
        std::string real = dir + "/real" + ext, link = dir + "/link" + ext;
        testenv::WriteFile(real, "old");
        std::filesystem::create_symlink(real, link);
        CModulCSV csv;
        AddColumns(csv, 1);
        // Opened through the link, the export reaches the file behind it.
        ASSERT_TRUE(csv.OpenExport(link.c_str(), FALSE)) << ext;
        csv.WriteHeader();
        ASSERT_TRUE(csv.Close());
        // After Close the link is still a link, and real now holds the export.
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << ext;
        EXPECT_NE(testenv::ReadFile(real), "old") << ext;
    }
    // a device named with a workbook extension or none: written into, still a device afterwards
    for (const char* ext : {"", ".xlsx", ".xls"}) {
        std::string dir = testenv::MakeTempDir("dev");
        std::string link = dir + "/out" + ext;
        // A link to /dev/null, named with no extension or a workbook one.
        std::filesystem::create_symlink("/dev/null", link);
        CModulCSV csv;
        AddColumns(csv, 1);
        ASSERT_TRUE(csv.OpenExport(link.c_str(), FALSE)) << ext;
        csv.WriteHeader();
        // Close succeeds though the target is a character device, and the link stays in place.
        EXPECT_TRUE(csv.Close());
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

}  // namespace
