// The CSV import: separator guess, the reading rules, code pages, the bounds,
// the mapping step with its settings section, and GetValue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnMapper.h"
#include "platform/Ansi.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;
using Records = std::vector<std::vector<std::string>>;
using Lines = std::vector<std::string>;

std::string WriteCsv(const std::string& bytes, const char* name = "in.csv") {
    std::string path = testenv::MakeTempDir("csvin") + "/" + name;
    testenv::WriteFile(path, bytes);
    return path;
}

// A fresh section of the settings file for every reading, so no test sees
// what another saved.
CString FreshSection() {
    static int n = 0;
    return CString("Test ") + CString(std::to_string(++n));
}

struct Import {
    CModulCSVImport csv;
    CString section = FreshSection();
    explicit Import(std::initializer_list<const char*> fields,
                    CModulCSVImport::DialogRunner dialog = CModulCSVImport::DialogRunner())
        : csv(std::move(dialog)) {
        csv.Reset();
        for (const char* f : fields) csv.AddColumn(f, "", 1);
    }
    // Opens and runs the mapping step without a dialog.
    bool Open(const std::string& path) {
        if (!csv.OpenImport(path.c_str()) || !csv.OpenCsvFile(path.c_str())) return false;
        return csv.ImportDialog("csv_import_test.ini", section, FALSE) != FALSE;
    }
    // Every record (up to `most`), as the values of the given fields, the last one included.
    Records ReadAll(std::initializer_list<const char*> fields, int most = 1000) {
        Records out;
        for (int guard = 0; guard < most; ++guard) {
            csv.ClearValues();
            BOOL more = csv.ReadRecord();
            std::vector<std::string> r;
            for (const char* f : fields) {
                CString v;
                csv.GetValue(f, &v, nullptr, "");
                r.push_back(v.str());
            }
            out.push_back(r);
            if (!more) break;
        }
        csv.Close();
        return out;
    }
};

// ---- separator guess --------------------------------------------------------------------

TEST(CsvImport, SeparatorIsTheMostFrequentOfTheFirstLine) {
    struct Case {
        std::string firstLine;
        int separator;
    } cases[] = {
        {"a;b,c;d\r\nx,x,x,x,x\r\n", 0},  // two against one; later lines do not count
        {"a;b,c\r\n", 0},                 // a tie keeps the lower index
        {"a,b,c;d\n", 1},
        {"a\tb\tc|d\r\n", 2},
        {"a|b|c\r\n", 3},
        {"\"a;b\",c\r\n", 0},  // quoted parts count too
        {"abc\r\n", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        CModulCSVImport csv;
        csv.Reset();
        csv.AddColumn("ID", "", 1);
        csv.AddColumn("TEXT", "", 1);
        csv.GetColumn(0)->m_nPosition = 1;
        csv.GetColumn(1)->m_nPosition = 0;
        csv.GetColumn(1)->m_bSelected = 0;
        ASSERT_TRUE(csv.OpenImport(WriteCsv(c.firstLine).c_str()));
        EXPECT_EQ(csv.GetOptions().separator, c.separator) << c.firstLine;
        // the assignment starts as the identity, every field read
        EXPECT_EQ(csv.GetColumn(0)->m_nPosition, 0);
        EXPECT_EQ(csv.GetColumn(1)->m_nPosition, 1);
        EXPECT_EQ(csv.GetColumn(1)->m_bSelected, 1);
    }
}

// ---- reading rules ----------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string body;  // behind the heading line "ID;TEXT\r\n"
    Records records;   // ID and TEXT of each record, the last one included
};

class CsvImportReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CsvImportReading, Records) {
    const ReadCase& c = GetParam();
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n" + c.body)));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), c.records);
    EXPECT_EQ(im.csv.GetColumnCount(), 2);  // no surplus column appeared
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvImportReading,
    ::testing::Values(ReadCase{"CrLf", "1;a\r\n2;b\r\n", {{"1", "a"}, {"2", "b"}}},
                      ReadCase{"Lf", "1;a\n2;b\n", {{"1", "a"}, {"2", "b"}}},
                      ReadCase{"LastLineWithoutBreak", "1;a\r\n2;b", {{"1", "a"}, {"2", "b"}}},
                      ReadCase{"LoneCrStaysInTheValue", "1;a\rb\n", {{"1", "a\rb"}}},
                      ReadCase{"Quoted", "\"1\";\"a\"\r\n", {{"1", "a"}}},
                      ReadCase{"DoubledQuotes", "1;\"sagt \"\"ja\"\"\"\r\n", {{"1", "sagt \"ja\""}}},
                      ReadCase{"EmptyQuotedValue", "\"\";x\r\n", {{"", "x"}}},
                      ReadCase{"SeparatorInQuotes", "1;\"a;b\"\r\n", {{"1", "a;b"}}},
                      ReadCase{"CrLfInQuotes", "1;\"a\r\nb\"\r\n2;c\r\n", {{"1", "a\r\nb"}, {"2", "c"}}},
                      ReadCase{"LfInQuotes", "1;\"a\nb\"\n2;c\n", {{"1", "a\r\nb"}, {"2", "c"}}},
                      ReadCase{"EmptyLineInQuotes", "1;\"a\r\n\r\nb\"\r\n", {{"1", "a\r\n\r\nb"}}},
                      ReadCase{"QuoteInsideUnquotedValue", "1;ab\"c;d\"e\r\n2;f\r\n", {{"1", "abc;de"}, {"2", "f"}}},
                      ReadCase{"SeparatorAndQuoteEndTheLine", "1;\"\r\n2;b\r\n", {{"1", ""}, {"2", "b"}}},
                      ReadCase{"EmptyLastValue", "1;\r\n2;b\r\n", {{"1", ""}, {"2", "b"}}},
                      ReadCase{"QuoteOpenAtTheEnd", "1;\"abc\r\ndef", {{"1", "abc\r\ndef"}}},
                      ReadCase{"EmptyLineIsAnEmptyRecord", "1;a\r\n\r\n2;b", {{"1", "a"}, {"", ""}, {"2", "b"}}},
                      ReadCase{"ShortLineLeavesTheColumnEmpty",
                               "1;lang\r\n2\r\n3;x\r\n4;\r\n",
                               {{"1", "lang"}, {"2", ""}, {"3", "x"}, {"4", ""}}},
                      ReadCase{"HeadingOnly", "", {{"", ""}}}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// A quote left open swallows the rest of the file into one value, as the
// rule has it, and the messages name the line and column where it was opened.
TEST(CsvImport, QuoteOpenAtTheEndOfTheFileIsToldWithItsLine) {
    struct Case {
        const char* what;
        std::string body;
        Records records;
        const char* where;  // in the message; "" for none
    } cases[] = {
        {"a stray quote in an unquoted value",
         "1;Rohr 1/2\" Gewinde\r\n2;b\r\n3;c\r\n",
         {{"1", "Rohr 1/2 Gewinde\r\n2;b\r\n3;c"}},
         "Zeile 2, Spalte 2:"},
        {"opened in the last line", "1;a\n2;\"b", {{"1", "a"}, {"2", "b"}}, "Zeile 3, Spalte 2:"},
        {"the last of several quotes",
         "\"1\";\"a\"\r\n\"2\";b\"c\r\nd",
         {{"1", "a"}, {"2", "bc\r\nd"}},
         "Zeile 3, Spalte 2:"},
        {"every quote closed", "1;\"a\r\nb\"\r\n2;\"c\"", {{"1", "a\r\nb"}, {"2", "c"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Import im({"ID", "TEXT"});
        ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n" + c.body)));
        EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), c.records);
        const CString& messages = im.csv.GetImportMessages();
        if (!*c.where) {
            EXPECT_TRUE(messages.IsEmpty()) << messages.c_str();
            continue;
        }
        EXPECT_EQ(messages.Left(9), "\r\n(E:607#");
        EXPECT_NE(messages.Find(c.where), -1) << messages.c_str();
        EXPECT_NE(messages.Find("Dateiende"), -1) << messages.c_str();
        EXPECT_EQ(messages.Find("(E:607#", 3), -1) << "one line";
    }
}

// Files whose lines end with a lone CR ("CSV (Macintosh)"): when the first line
// end outside quotes is a CR and no LF stands alone outside quotes, a CR ends
// the line, also far behind the first read-ahead block.
TEST(CsvImport, FilesWithOnlyCrLineEndsAreReadLineByLine) {
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r1;a\r2;\"b\rc\"\r\r3;d")));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"1", "a"}, {"2", "b\r\nc"}, {"", ""}, {"3", "d"}}));
    EXPECT_TRUE(im.csv.GetImportMessages().IsEmpty());

    std::string many = "ID;TEXT\r";
    for (int i = 0; i < 20000; ++i) many += std::to_string(i) + ";Wert " + std::to_string(i) + "\r";
    Import big({"ID", "TEXT"});
    ASSERT_TRUE(big.Open(WriteCsv(many)));
    const Records r = big.ReadAll({"ID", "TEXT"}, 30000);
    ASSERT_EQ(r.size(), 20000u);
    EXPECT_EQ(r[12345], (std::vector<std::string>{"12345", "Wert 12345"}));
    EXPECT_EQ(r.back(), (std::vector<std::string>{"19999", "Wert 19999"}));

    // one LF outside quotes: the CRs stay in the values
    Import mixed({"ID", "TEXT"});
    ASSERT_TRUE(mixed.Open(WriteCsv("ID;TEXT\r1;a\r2;b\n3;c")));
    EXPECT_EQ(mixed.ReadAll({"ID", "TEXT"}), (Records{{"3", "c"}}));

    // a spreadsheet writes a break inside a cell as an LF between quotes: the
    // CRs outside quotes still end the lines, also when the LF comes late
    struct Case {
        const char* what;
        std::string file;
        Records records;
    } cases[] = {
        {"a break in a cell", "ID;TEXT\r1;\"a\nb\"\r2;c\r", {{"1", "a\r\nb"}, {"2", "c"}}},
        {"two breaks in a cell", "ID;TEXT\r1;\"a\n\nb\"\r2;c", {{"1", "a\r\n\r\nb"}, {"2", "c"}}},
        {"a break in a cell far behind the first block", many + "1;\"a\nb\"\r2;c", {}},
        // what stands between quotes does not choose the line ends: a CR LF
        // there is the cell's own break
        {"a CR LF in a cell", "ID;TEXT\r1;\"a\r\nb\"\r2;c\r", {{"1", "a\r\nb"}, {"2", "c"}}},
        {"a CR in a cell", "ID;TEXT\r1;\"a\rb\"\r2;c\r", {{"1", "a\r\nb"}, {"2", "c"}}},
        // the first line end outside quotes is a CR: a CR LF further on is one line end too
        {"one CR LF at the end", "ID;TEXT\r1;a\r2;b\r\n", {{"1", "a"}, {"2", "b"}}},
        {"one CR LF among CRs", "ID;TEXT\r1;a\r\n2;b\r3;c", {{"1", "a"}, {"2", "b"}, {"3", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Import im({"ID", "TEXT"});
        ASSERT_TRUE(im.Open(WriteCsv(c.file)));
        Records r = im.ReadAll({"ID", "TEXT"}, 30000);
        if (c.records.empty()) {
            ASSERT_EQ(r.size(), 20002u);
            r.erase(r.begin(), r.end() - 3);
            EXPECT_EQ(r, (Records{{"19999", "Wert 19999"}, {"1", "a\r\nb"}, {"2", "c"}}));
        } else {
            EXPECT_EQ(r, c.records);
        }
        EXPECT_TRUE(im.csv.GetImportMessages().IsEmpty()) << im.csv.GetImportMessages().c_str();
    }
}

TEST(CsvImport, ReadRecordSaysFalseWithTheLastRecord) {
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n1;a\r\n2;b\r\n")));
    im.csv.ClearValues();
    EXPECT_TRUE(im.csv.ReadRecord());
    im.csv.ClearValues();
    EXPECT_FALSE(im.csv.ReadRecord());  // the record read last ...
    CString v;
    EXPECT_TRUE(im.csv.GetValue("TEXT", &v, nullptr, ""));
    EXPECT_EQ(v, "b");  // ... still carries its values
}

TEST(CsvImport, FileWithoutALineGivesNoRecord) {
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("")));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"", ""}}));
}

TEST(CsvImport, LinesWithoutSeparatorAreOneValue) {
    Import im({"ID"});
    ASSERT_TRUE(im.Open(WriteCsv("Kopf\r\nerste Zeile\r\nzweite\r\n")));
    EXPECT_EQ(im.csv.GetOptions().separator, -1);
    EXPECT_EQ(im.ReadAll({"ID"}), (Records{{"erste Zeile"}, {"zweite"}}));
}

TEST(CsvImport, SurplusHeadingsBecomeUnnamedColumns) {
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("A;B;C;D;E\r\n1;2;3;4;5\r\n")));
    ASSERT_EQ(im.csv.GetColumnCount(), 5);
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(im.csv.GetColumn(i)->m_strName.IsEmpty());
        EXPECT_EQ(im.csv.GetColumn(i)->m_nPosition, i);
    }
    EXPECT_EQ(im.csv.GetColumn(4)->m_strValue, "E");  // the heading of the last column
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"1", "2"}}));
}

TEST(CsvImport, NoHeadingLineReadsTheFirstLineAsARecord) {
    CString section = FreshSection();
    {
        auto ini = CIniEx::SharedUserFile("csv_import_test.ini");
        ini->SetValueInt(section, "Keine Überschriftszeile"_ansi, 1);
        ini->WriteFile();
    }
    Import im({"ID", "TEXT"});
    im.section = section;
    ASSERT_TRUE(im.Open(WriteCsv("1;a\r\n2;b")));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"1", "a"}, {"2", "b"}}));
}

// ---- code pages -------------------------------------------------------------------------

TEST(CsvImport, EachLineArrivesInWindows1252) {
    const std::string groesse =
        "Gr\xF6\xDF"
        "e L\xE4nge";  // "Größe Länge" in Windows-1252
    struct Case {
        const char* name;
        std::string file;
        std::string text;  // TEXT of the one record
        int oem;           // the OEM option after the record
    } cases[] = {
        {"Windows-1252", "ID;TEXT\r\n1;" + groesse + "\r\n", groesse, 0},
        {"OEM",
         "ID;TEXT\r\n1;Gr\x94\xE1"
         "e L\x84nge\r\n",
         groesse, 1},
        {"OEM after a long ASCII start",
         "ID;TEXT\r\n1;" + std::string(70, 'x') +
             "Gr\x94\xE1"
             "e L\x84nge\r\n",
         std::string(70, 'x') + groesse, 1},
        {"UTF-8",
         "ID;TEXT\r\n1;Gr\xC3\xB6\xC3\x9F"
         "e L\xC3\xA4nge\r\n",
         groesse, 0},
        {"UTF-8 with one umlaut", "ID;TEXT\r\n1;gr\xC3\xBCn\r\n", "gr\xFCn", 0},
        {"UTF-8 with a character cut at the end", "ID;TEXT\r\n1;gr\xC3\xBCn\xC3\r\n", "gr\xFCn?", 0},
        {"UTF-8 outside Windows-1252", "ID;TEXT\r\n1;\xE2\x82\xAC \xE2\x88\x9E\r\n", "\x80 ?", 0},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBFID;TEXT\r\n1;gr\xC3\xBCn \xC3\xA4\r\n", "gr\xFCn \xE4", 0},
        {"OEM value over two lines",
         "ID;TEXT\r\n1;\"Gr\x94\xE1"
         "e L\x84nge\r\n\x81\"\r\n",
         groesse + "\r\n\xFC", 1},
        {"ASCII line", "ID;TEXT\r\n1;Kabel\r\n", "Kabel", 0},
    };
    for (const Case& c : cases) {
        Import im({"ID", "TEXT"});
        ASSERT_TRUE(im.Open(WriteCsv(c.file))) << c.name;
        // the byte-order mark is not part of the first heading
        EXPECT_EQ(im.csv.GetColumn(0)->m_strValue, "ID") << c.name;
        im.csv.ClearValues();
        im.csv.ReadRecord();
        CString text;
        im.csv.GetValue("TEXT", &text, nullptr, "");
        EXPECT_EQ(text.str(), c.text) << c.name;
        EXPECT_EQ(im.csv.GetOptions().oem, c.oem) << c.name;
        im.csv.Close();
    }
}

TEST(CsvImport, Utf8CharactersAtEveryPlaceOfTheLine) {
    // umlauts before, on and behind the boundaries of the blocks the line is
    // converted in, lines ending with one, and U+0080..U+009F as '?'
    std::string file = "ID;TEXT\r\n";
    Records expected;
    for (int before = 0; before < 70; ++before)
        for (int after : {0, 1, 15, 16, 17}) {
            const std::string id = std::to_string(before) + "/" + std::to_string(after);
            std::string text(size_t(before), 'a'), ansi(size_t(before), 'a');
            text += "\xC3\xBC" + std::string(size_t(after), 'b') + "\xC3\x9F\xC2\xA7";
            ansi += "\xFC";
            ansi.append(size_t(after), 'b');
            ansi += "\xDF\xA7";
            if (before % 7 == 0) {
                text += "\xC2\x85";
                ansi += "?";
            }
            file += id + ";" + text + "\r\n";
            expected.push_back({id, ansi});
        }
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv(file)));
    Records got;
    for (;;) {
        im.csv.ClearValues();
        const BOOL more = im.csv.ReadRecord();
        CString id, text;
        im.csv.GetValue("ID", &id, nullptr, "");
        im.csv.GetValue("TEXT", &text, nullptr, "");
        got.push_back({id.str(), text.str()});
        if (!more) break;
    }
    EXPECT_EQ(got, expected);
}

// What Windows-1252 cannot hold becomes "?", and the import says how many
// characters that were and the line an editor shows the first of them in,
// whatever ends the lines. Letters it can hold are not counted.
TEST(CsvImport, CharactersOutsideWindows1252AreCountedWithTheirLine) {
    const Lines lines = {"ID;TEXT",
                         "1;Gr\xC3\xB6\xC3\x9F"
                         "e",
                         "2;\"zwei", "Zeilen\"",
                         "3;CO\xE2\x82\x82 \xE2\x88\x9E",  // U+2082 and U+221E
                         "4;x\xC2\x85y",                      // U+0085
                         "5;\xE2\x82\xAC"};                   // the euro sign is in Windows-1252
    const Records records = {{"1", "Gr\xF6\xDF"
                                   "e"},
                             {"2", "zwei\r\nZeilen"},
                             {"3", "CO? ?"},
                             {"4", "x?y"},
                             {"5", "\x80"}};
    const CString told =
        "\r\n3 Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden durch \"?\" ersetzt "
        "(erstes in Zeile 5)";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string file;
        for (const std::string& line : lines) file += line + end;
        Import im({"ID", "TEXT"});
        ASSERT_TRUE(im.Open(WriteCsv(file)));
        EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), records);
        EXPECT_EQ(im.csv.GetImportMessages(), told);
    }

    // the count of a heading line too, also when a closed import is read no further
    Import heading({"ID", "TEXT"});
    ASSERT_TRUE(heading.Open(WriteCsv("ID;TEXT \xE2\x88\x9E\r\n1;a\r\n2;b\r\n")));
    heading.csv.Close();
    EXPECT_EQ(heading.csv.GetImportMessages(),
              "\r\n1 Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden durch \"?\" ersetzt "
              "(erstes in Zeile 1)");

    // behind the other messages, however many there are
    std::string many = "ID;TEXT\n";
    const std::string tooWide = std::string(kMaxCsvColumns + 1, ';') + "\n";  // a message each
    for (int i = 0; i < 520; ++i) many += tooWide;
    many += "9;\xE2\x88\x9E\n";
    Import capped({"ID", "TEXT"});
    ASSERT_TRUE(capped.Open(WriteCsv(many)));
    capped.ReadAll({"ID", "TEXT"}, 2000);
    const CString& all = capped.csv.GetImportMessages();
    EXPECT_GE(all.GetLength(), 50000) << "the other messages fill the text";
    EXPECT_TRUE(all.str().ends_with("\r\n1 Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden "
                                    "durch \"?\" ersetzt (erstes in Zeile 522)"))
        << all.Right(200).c_str();
}

TEST(CsvImport, Utf16FilesAreRefusedWithAMessage) {
    ScopedUi<ScriptedUi> ui;
    const std::string files[] = {
        std::string("\xFF\xFEI\0D\0;\0", 8),  // little-endian with byte-order mark
        std::string("\xFE\xFF\0I\0D\0;", 8),  // big-endian with byte-order mark
        std::string("I\0D\0;\0T\0", 8),       // little-endian without one
    };
    for (const std::string& f : files) {
        CModulCSVImport csv;
        csv.Reset();
        csv.AddColumn("ID", "", 1);
        EXPECT_FALSE(csv.OpenImport(WriteCsv(f).c_str()));
        EXPECT_FALSE(csv.OpenCsvFile(WriteCsv(f).c_str()));
    }
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].text.Left(7), "(E:603#");
    EXPECT_NE(boxes[0].text.Find("UTF-16"), -1);
}

TEST(CsvImport, MissingFileIsReported) {
    ScopedUi<ScriptedUi> ui;
    CModulCSVImport csv;
    csv.Reset();
    csv.AddColumn("ID", "", 1);
    EXPECT_FALSE(csv.OpenImport("/nonexistent/ETIM UNIT.csv"));
    auto boxes = ui->CallsOf(Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.Left(7), "(E:601#");
    EXPECT_NE(boxes[0].text.Find("/nonexistent/ETIM UNIT.csv"), -1);
}

// ---- bounds -----------------------------------------------------------------------------

TEST(CsvImport, TooLongValuesAndTooManyColumnsAreCutWithAMessage) {
    // a value of 40,000 characters, also when it runs through several buffer fills
    {
        Import im({"ID", "TEXT"});
        ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n1;\"" + std::string(40000, 'x') + "\"\r\n2;b\r\n")));
        Records r = im.ReadAll({"ID", "TEXT"});
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0][1], std::string(kCsvCutThreshold, 'x'));
        EXPECT_EQ(r[1], (std::vector<std::string>{"2", "b"}));
        EXPECT_EQ(im.csv.GetImportMessages().Left(9), "\r\n(E:605#");
        EXPECT_NE(im.csv.GetImportMessages().Find("Zeile 2, Spalte 2"), -1);
    }
    // a line of more file columns than the column table holds
    {
        Import im({"ID", "TEXT"});
        std::string wide;
        for (int i = 0; i < kMaxCsvColumns + 50; ++i) wide += "v;";
        ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n" + wide + "\r\n3;c\r\n")));
        Records r = im.ReadAll({"ID", "TEXT"});
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0], (std::vector<std::string>{"v", "v"}));
        EXPECT_EQ(r[1], (std::vector<std::string>{"3", "c"}));
        EXPECT_EQ(im.csv.GetColumnCount(), kMaxCsvColumns);
        EXPECT_EQ(im.csv.GetImportMessages().Left(9), "\r\n(E:604#");
        EXPECT_EQ(im.csv.GetImportMessages().Find("(E:604#", 3), -1);  // one line for the record
    }
}

TEST(CsvImport, ALongLineSplitByTheBufferKeepsItsCharacters) {
    // a UTF-8 text far longer than the read-ahead buffer, with a character
    // across every possible cut, and a CR LF that may fall between two reads
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "\xC3\xA4";  // "ä" in UTF-8
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n1;" + text + "\r\n2;b")));
    Records r = im.ReadAll({"ID", "TEXT"});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0][1], std::string(30000, '\xE4'));
    EXPECT_EQ(r[1][1], "b");
}

// ---- the mapping step and its section ------------------------------------------------------

TEST(CsvImport, SectionAssignmentIsUsedAndOutOfRangeFallsBackToTheIdentity) {
    struct Case {
        int posId, posText;
        Records records;
    } cases[] = {
        {1, 0, {{"b", "a"}}},  // swapped by the section
        {7, 0, {{"a", "b"}}},  // a position beyond the file's columns: identity
        {-3, 1, {{"a", "b"}}},
    };
    for (const Case& c : cases) {
        CString section = FreshSection();
        {
            auto ini = CIniEx::SharedUserFile("csv_import_test.ini");
            ini->SetValueInt(section, "Pos.: ID", c.posId);
            ini->SetValueInt(section, "Pos.: TEXT", c.posText);
            ini->WriteFile();
        }
        Import im({"ID", "TEXT"});
        im.section = section;
        ASSERT_TRUE(im.Open(WriteCsv("X;Y\r\na;b\r\n")));
        EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), c.records) << c.posId;
    }
}

// One engine reading a wide table and then a narrow one (as the ETIM builder
// does): the second file's mapping starts from its own headings, and a field
// assigned to a column only the first file had reads the identity again.
TEST(CsvImport, EachFileStartsFromItsOwnHeadings) {
    std::vector<Lines> shown;
    Import im({"ID", "TEXT"}, [&](CsvColumnMapper& m) {
        Lines lines;
        for (int i = 0; i < m.LineCount(); ++i) lines.push_back(m.LineText(i).str());
        shown.push_back(lines);
        if (shown.size() == 1) m.MoveDown(1);  // TEXT takes the third column of the first file
        return true;
    });
    auto open = [&](const std::string& path) {
        return im.csv.OpenImport(path.c_str()) && im.csv.OpenCsvFile(path.c_str()) &&
               im.csv.ImportDialog("csv_import_test.ini", im.section, TRUE);
    };
    ASSERT_TRUE(open(WriteCsv("ID;Kurz;TEXT\r\nEF1;x;Farbe\r\n", "feature.csv")));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"EF1", "Farbe"}}));
    ASSERT_TRUE(open(WriteCsv("ID;TEXT\r\nEV1;rot\r\n", "value.csv")));
    EXPECT_EQ(im.csv.GetColumnCount(), 2);
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"EV1", "rot"}}));
    // three columns again: the first file's unnamed column is not kept either
    ASSERT_TRUE(open(WriteCsv("A;B;C\r\n1;2;3\r\n", "drei.csv")));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (Lines{"[ID] <-- [ID]", "[TEXT] <-- [Kurz]", "[] <-- [TEXT]"}));
    EXPECT_EQ(shown[1], (Lines{"[ID] <-- [ID]", "[TEXT] <-- [TEXT]"}));
    EXPECT_EQ(shown[2], (Lines{"[ID] <-- [A]", "[TEXT] <-- [B]", "[] <-- [C]"}));
    EXPECT_EQ(im.csv.GetColumnCount(), 3);
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), (Records{{"1", "2"}}));
}

TEST(CsvImport, SilentModeSavesTheSectionBackUnchanged) {
    CString section = FreshSection();
    {
        auto ini = CIniEx::SharedUserFile("csv_import_test.ini");
        ini->SetValueInt(section, "Pos.: ID", 1);
        ini->SetValueInt(section, "Sel.: ID", 1);
        ini->SetValueInt(section, "Pos.: TEXT", 0);
        ini->SetValueInt(section, "Sel.: TEXT", 0);
        ini->WriteFile();
    }
    bool shown = false;
    Import im({"ID", "TEXT"}, [&](CsvColumnMapper&) { return shown = true; });
    im.section = section;
    ASSERT_TRUE(im.Open(WriteCsv("X;Y;Z\r\na;b;c\r\n")));
    EXPECT_FALSE(shown);
    auto ini = CIniEx::SharedUserFile("csv_import_test.ini");
    int v = -1;
    EXPECT_TRUE(ini->GetValueInt(section, "Pos.: ID", v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(ini->GetValueInt(section, "Pos.: TEXT", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(ini->GetValueInt(section, "Sel.: TEXT", v));
    EXPECT_EQ(v, 0);
    // the unnamed column of the surplus heading is not saved
    CString text;
    EXPECT_FALSE(ini->GetValue(section, "Pos.: ", text));
}

TEST(CsvImport, MappingDialogDecidesWhatIsReadAndItsCancelReadsNothing) {
    {
        Import im({"ID", "TEXT"}, [](CsvColumnMapper& m) {
            m.ToggleLine(1);  // "TEXT" unselected
            return true;
        });
        const std::string path = WriteCsv("ID;TEXT\r\n1;a\r\n");
        im.csv.OpenImport(path.c_str());
        im.csv.OpenCsvFile(path.c_str());
        ASSERT_TRUE(im.csv.ImportDialog("csv_import_test.ini", im.section, TRUE));
        im.csv.ClearValues();
        im.csv.ReadRecord();
        CString v = "vorher";
        EXPECT_FALSE(im.csv.GetValue("TEXT", &v, nullptr, ""));
        EXPECT_EQ(v, "vorher");
        EXPECT_TRUE(im.csv.GetValue("ID", &v, nullptr, ""));
        EXPECT_EQ(v, "1");
    }
    {
        Import im({"ID", "TEXT"}, [](CsvColumnMapper&) { return false; });
        const std::string path = WriteCsv("ID;TEXT\r\n1;a\r\n");
        im.csv.OpenImport(path.c_str());
        im.csv.OpenCsvFile(path.c_str());
        EXPECT_FALSE(im.csv.ImportDialog("csv_import_test.ini", im.section, TRUE));
        CString text;
        EXPECT_FALSE(CIniEx::SharedUserFile("csv_import_test.ini")->GetValue(im.section, "Pos.: ID", text));
    }
}

// ---- GetValue -----------------------------------------------------------------------------

TEST(CsvImport, ValuesOfEveryLengthArriveWholeWithTheirLineBreaksAsCrLf) {
    // read from the file, values of 0 to 70 characters with a line break at
    // every place but the first (a line ending right after an opening quote
    // ends the record), in the order the buffers of a column are reused
    std::string file = "ID;TEXT\r\n";
    Records expected;
    for (int length = 0; length <= 70; ++length)
        for (int at = -1; at < length; at += (at < 1 ? 2 : length > 20 ? 7 : 1)) {
            std::string text, crlf;
            for (int i = 0; i < length; ++i) {
                const char c = i == at ? '\n' : char('a' + (i + length) % 26);
                text += c;
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            const std::string id = std::to_string(length) + "/" + std::to_string(at);
            file += id + ";\"" + text + "\"\r\n";
            expected.push_back({id, crlf});
        }
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv(file)));
    EXPECT_EQ(im.ReadAll({"ID", "TEXT"}), expected);

    // a value the caller changed after the record was read is handed out as it now is
    Import changed({"ID", "TEXT"});
    ASSERT_TRUE(changed.Open(WriteCsv("ID;TEXT\r\n1;ohne Umbruch\r\n")));
    changed.csv.ClearValues();
    changed.csv.ReadRecord();
    for (const char* now : {"jetzt\nmit", "x\n", "\nvorn", "\n", "sechzehn Zeichen\n", ""}) {
        changed.csv.GetColumn(1)->m_strValue = now;
        CString v = "alt";
        EXPECT_TRUE(changed.csv.GetValue("TEXT", &v, nullptr, ""));
        CString want = now;
        want.Replace("\n", "\r\n");
        EXPECT_EQ(v, want);
    }
    // a value the caller put into a column is cleared like one read
    changed.csv.GetColumn(1)->m_strValue = "eins";
    changed.csv.ClearValues();
    changed.csv.GetColumn(1)->m_strValue = "zwei";
    changed.csv.ClearValues();
    EXPECT_TRUE(changed.csv.GetColumn(1)->m_strValue.IsEmpty());
}

TEST(CsvImport, FieldNamesDifferingInOneCharacterAreTold) {
    // names of 1 to 20 characters; each pair differs in its first or its last one
    for (int length = 1; length <= 20; ++length)
        for (bool last : {false, true}) {
            std::string a(size_t(length), 'N'), b = a;
            b[last ? size_t(length - 1) : 0] = 'M';
            Import im({a.c_str(), b.c_str()});
            ASSERT_TRUE(im.Open(WriteCsv("x;y\r\neins;zwei\r\n")));
            im.csv.ClearValues();
            im.csv.ReadRecord();
            CString va, vb, none;
            EXPECT_TRUE(im.csv.GetValue(a.c_str(), &va, nullptr, ""));
            EXPECT_TRUE(im.csv.GetValue(b.c_str(), &vb, nullptr, ""));
            EXPECT_FALSE(im.csv.GetValue((a + "N").c_str(), &none, nullptr, ""));
            EXPECT_EQ(va, "eins") << a;
            EXPECT_EQ(vb, "zwei") << b;
        }
}

TEST(CsvImport, GetValueWithAndWithoutChangeLog) {
    Import im({"ID", "TEXT"});
    ASSERT_TRUE(im.Open(WriteCsv("ID;TEXT\r\n1;neu\r\n2;\"" + std::string(45, 'n') + "\"\r\n")));
    im.csv.ClearValues();
    im.csv.ReadRecord();
    CString value = "alt", log;
    EXPECT_TRUE(im.csv.GetValue("TEXT", &value, &log, " (Artikel 4711)"));
    EXPECT_EQ(value, "neu");
    EXPECT_EQ(log, "\r\nZeile: 2 (Artikel 4711), Feld 'TEXT' wurde von 'alt' auf 'neu' ge\xE4ndert.");
    // the same value again: nothing logged
    EXPECT_TRUE(im.csv.GetValue("TEXT", &value, &log, ""));
    EXPECT_EQ(log.Find("Zeile", 3), -1);

    im.csv.ClearValues();
    im.csv.ReadRecord();
    log.Empty();
    value = CString(std::string(41, 'a'));
    EXPECT_TRUE(im.csv.GetValue("TEXT", &value, &log, ""));
    EXPECT_EQ(log, "\r\nZeile: 3, Feld 'TEXT' wurde von '" + CString(std::string(40, 'a')) + "...' auf '" +
                       CString(std::string(40, 'n')) + "...' ge\xE4ndert.");

    EXPECT_FALSE(im.csv.GetValue("TEXT", nullptr, nullptr, ""));
    CString other = "bleibt";
    EXPECT_FALSE(im.csv.GetValue("Preis", &other, nullptr, ""));
    EXPECT_EQ(other, "bleibt");
}

}  // namespace
