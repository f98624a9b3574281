/*
 * Checks the static CTool helpers against fixed tables of input and expected output. The helpers
 * covered are number text with comma decimals and dot grouping, decimal parsing, token splitting,
 * search with case and whole-word options, character-reference decoding, encoding detection and
 * conversion, and date-mask conversion. Several tables compare through Bytes, so expected strings
 * are raw single-byte text rather than UTF-8. The last tests check three more things: the
 * checkpoint step each helper records, the DPI scale taken from an installable global provider,
 * and the settings folder. The provider test puts the global hook back to null so later tests see
 * the default scale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "base/CTool.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

namespace {

// Hands the CString's bytes over as std::string, so EXPECT_EQ compares byte by byte and prints
// readable strings on failure.
std::string Bytes(const CString& s) { return s.str(); }

TEST(CToolNumbers, IntToText) {
    // Zero gives empty text, not "0", while INT_MIN, whose magnitude fits in no int, still comes
    // out whole.
    EXPECT_EQ(CTool::IntToText(0), "");
    EXPECT_EQ(CTool::IntToText(-5), "-5");
    EXPECT_EQ(CTool::IntToText(1234567), "1234567");
    EXPECT_EQ(CTool::IntToText(INT_MIN), "-2147483648");
}

TEST(CToolNumbers, FormatDecimal) {
    // Two decimals at least, more when the stored value has them: the text is
    // the shortest one that reads back as the same double, so no export or
    // view ever changes a value.
    struct Case {
        double value;
        // Selects dot separators every three digits in the integer part; the decimal separator is
        // always a comma.
        bool group;
        const char* expected;
    } cases[] = {
        {12.5, false, "12,50"},
        {0.0, false, "0,00"},
        {-0.0, false, "0,00"},
        {3, false, "3,00"},
        {0.19, false, "0,19"},
        {17.779, false, "17,779"},  // was rounded to 17,78
        {0.0004, false, "0,0004"},  // was 0,00
        {1e-7, false, "0,0000001"},
        {2.675, false, "2,675"},  // lies just below ...,675 in binary; still written as read
        {-2.675, false, "-2,675"},
        {-2.5, false, "-2,50"},
        {0.1 + 0.2, false, "0,30000000000000004"},  // a computed double: its own digits
        {0.3, false, "0,30"},
        {1234.567, false, "1234,567"},
        {123456789.12, false, "123456789,12"},
        {1e15, false, "1000000000000000,00"},
        {1e21, false, "1000000000000000000000,00"},  // never in exponent form
        {0.1234567890123456, false, "0,1234567890123456"},
        {5678.5, false, "5678,50"},
        {5678.5, true, "5.678,50"},
        {-2345678.891, true, "-2.345.678,891"},
        {999.999, true, "999,999"},
        {1234567.5, true, "1.234.567,50"},
        {-0.0004, true, "-0,0004"},
    };
    // Negative zero prints as 0,00 without a sign, yet -0.0004 keeps its minus in both plain and
    // grouped form.
    for (const auto& c : cases)
        EXPECT_EQ(Bytes(CTool::FormatDecimal(c.value, c.group)), c.expected) << c.value << " group " << c.group;

    // what a catalogue or an edit stored comes out with its own digits and reads back the same
    for (const char* text : {"17.779", "0.0004", "12.50", "0.30", "1e-7", "17,7790", "99999999.999", "-0,015", "0.1",
                             "1.005", "4503599627370497.5"}) {
        // Each text is parsed, shown plain and grouped, and parsed again; both must give the
        // identical double. This means grouping dots in shown text must read back as separators,
        // not as a decimal point.
        double v = CTool::ParseDecimal(text);
        CString shown = CTool::FormatDecimal(v, false);
        EXPECT_EQ(CTool::ParseDecimal(shown), v) << text << " -> " << shown.c_str();
        EXPECT_EQ(CTool::ParseDecimal(CTool::FormatDecimal(v, true)), v) << text;
    }
    // Trailing zeros past the second decimal are dropped: 17.7790 parses to the same double as
    // 17.779 and shows as 17,779.
    EXPECT_EQ(CTool::FormatDecimal(CTool::ParseDecimal("17.7790"), false), "17,779");
    // A comma in the input reads like a point, and the three decimals survive the trip.
    EXPECT_EQ(CTool::FormatDecimal(CTool::ParseDecimal("1,005"), false), "1,005");
}

TEST(CToolNumbers, GroupThousands) {
    struct Case {
        const char* text;
        // Digits after the comma; 0 means the text has no comma at all.
        int decimals;
        const char* expected;
    } cases[] = {
        {"2345678,89", 2, "2.345.678,89"},
        {"-5678,00", 2, "-5.678,00"},
        {"-123,45", 2, "-123,45"},
        {"5678", 0, "5.678"},
        {"123456", 0, "123.456"},
        {"1234567", 0, "1.234.567"},
        {"-1234567,5", 1, "-1.234.567,5"},
        {"123", 0, "123"},
        {"", 2, ""},
        {"5", 2, "5"},  // shorter than its decimals: left alone
    };
    // The comma and its decimals are passed over, then a dot goes in every three digits from the
    // right. The minus sign does not count as a digit: -5678,00 gets one dot and -123,45 none.
    for (const auto& c : cases) EXPECT_EQ(CTool::GroupThousands(c.text, c.decimals), c.expected) << c.text;
}

TEST(CToolNumbers, ParseDecimal) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"5.678,56", 5678.56}, {"5.678", 5.678}, {"1.5", 1.5},         {"12,5", 12.5},
        {"abc", 0.0},          {"", 0.0},        {"  3,25 EUR", 3.25}, {"1.234.567,891", 1234567.891},
        {"-0,5", -0.5},        {"1,2,3", 1.0},  // only the last comma becomes a point
    };
    // With a comma present, the dots are dropped as separators; without one, a single dot is the
    // decimal point, so 5.678 stays 5.678. Leading blanks and trailing text are skipped, and text
    // with no number gives 0. For 1,2,3 the last comma turns into a point, giving 1,2.3, and
    // reading stops at the remaining comma, so the result is 1.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(CTool::ParseDecimal(c.text), c.expected) << c.text;
}

TEST(CToolText, SplitToken) {
    struct Case {
        const char* source;
        const char* token;
        const char* rest;
    } cases[] = {
        {"7.3.2011", "7", "3.2011"}, {"2011", "2011", ""}, {"7.", "7", ""}, {".5", "", "5"}, {"", "", ""},
    };
    // The token is the text before the first separator. Source keeps only what follows, with the
    // separator dropped; with no separator the whole text is the token and source ends empty.
    for (const auto& c : cases) {
        CString source(c.source);
        EXPECT_EQ(CTool::SplitToken(source, '.'), c.token) << c.source;
        EXPECT_EQ(source, c.rest) << c.source;
    }
}

TEST(CToolText, FindWithOptions) {
    struct Case {
        const char* text;
        const char* search;
        int start;
        bool matchCase, wholeWord;
        int expected;
    } cases[] = {
        {"Kabel, rot", "kabel", 0, false, true, 0},
        {"Kabel, rot", "kabel", 0, true, true, -1},
        {"Kabelrolle", "kabel", 0, false, true, -1},
        {"Kabelrolle", "kabel", 0, false, false, 0},
        {"Kabelrolle (Kabel)", "kabel", 0, false, true, 12},  // whole word found after a partial hit
        {"Kabel Kabel", "Kabel", 1, true, false, 6},
        {"Kabel", "Kabel", -1, true, false, -1},
        {"Kabel", "Kabel", 6, true, false, -1},
        {"Kabel\r\nrot", "rot", 0, false, true, 7},
        {"\"Öl\" und ÄRGER", "ärger", 0, false, true, 9},  // Windows-1252 case table
        {"\"Öl\" und ÄRGER", "öl", 0, false, true, 1},
    };
    for (const auto& c : cases) {
        // the German samples go through the same conversion as the program's literals
        CString text = cp::Utf8ToAnsi(c.text), search = cp::Utf8ToAnsi(c.search);
        // Results are byte offsets in the converted text. ÄRGER starts at 9 because each umlaut is
        // one byte there, where UTF-8 would put it at 10. A start below 0 or past the end returns
        // -1, and CR LF bounds a whole word like a blank.
        EXPECT_EQ(CTool::FindWithOptions(text, search, c.start, c.matchCase, c.wholeWord), c.expected)
            << c.text << " / " << c.search;
    }
}

TEST(CToolEncoding, DecodeCharRefs) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"&#x20AC;", "\x80"},
        {"&#252;", "\xFC"},
        {"Gr&#xF6;&#xdf;e",
         "Gr\xF6\xDF"
         "e"},
        {"&#2345678;", "&#2345678;"},  // more than five characters: no reference
        {"&#0;", ""},
        {"&#X41;", ""},      // an upper-case X reads as a decimal number, 0
        {"&#65536;", ""},    // beyond 16 bits
        {"&#0;&#65;", "A"},  // the reference right after a vanished one
        {"a&#0;&#0;&#252;b",
         "a\xFC"
         "b"},
        {"&#x3C;tag&#x3e;", "<tag>"},
        {"&#x60;", "'"},  // the back-quote is shown as an apostrophe
        {"&#96;", "`"},
        {"Tom&#38;Jerry", "Tom&Jerry"},
        {"&#38;#65;", "&#65;"},  // no second decoding
        {"&#x4E2D;", "?"},       // no Windows-1252 form
        {"&#12x;", "\x0C"},      // decimal reading stops at the first non-digit
        {"& and &# and &#65", "& and &# and &#65"},
        {"", ""},
    };
    // A value with a Windows-1252 form becomes that one byte, and a value without one becomes ?.
    // Zero or anything past 16 bits removes the reference entirely. A reference missing its
    // semicolon, a lone & and a lone &# stay as typed.
    for (const auto& c : cases) EXPECT_EQ(Bytes(CTool::DecodeCharRefs(c.text)), c.expected) << c.text;
}

TEST(CToolEncoding, Utf8ToAnsiKeepsCharactersWhole) {
    EXPECT_EQ(Bytes(CTool::Utf8ToAnsi("Gr\xC3\xBC\xC3\x9F"
                                      "e \xE2\x82\xAC")),
              "Gr\xFC\xDF"
              "e \x80");
    // a two-byte character across the old 50,000-byte cut
    std::string utf8(49999, 'a');
    utf8 += "\xC3\xBC";
    utf8 += std::string(60000, 'b');
    CString ansi = CTool::Utf8ToAnsi(CString(utf8));
    // The converted text must be 49999 + 1 + 60000 = 110000 bytes. The two-byte sequence at index
    // 49999 becomes one byte at that same index, and the run of b begins right after it at 50000.
    ASSERT_EQ(ansi.GetLength(), 49999 + 1 + 60000);
    EXPECT_EQ(static_cast<unsigned char>(ansi[49999]), 0xFC);
    EXPECT_EQ(ansi[50000], 'b');
}

TEST(CToolEncoding, DetectEncoding) {
    struct Case {
        std::string text;
        const char* expected;
    } cases[] = {
        {"Gr\xF6\xDF"
         "e \xC4pfel",
         "ANSI"},
        {"Gr\x94\xE1"
         "e \x8E"
         "pfel",
         "OEM"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xC3\x84pfel \xC3\xBC",
         "UTF-8"},
        {"\xFF\xFE"
         "a b c",
         "UTF-16"},
        {"\xEF\xBB\xBF\xF6\xF6\xF6\xF6\xF6", "UTF-8"},  // the byte-order mark wins over the counts
        {"plain text", "keep"},
        {"x\xF6\x94", "keep"},  // one each: no rule
    };
    for (const auto& c : cases) {
        CString result = "keep";
        // True with a readable text even when no rule fires; result is only written when one does.
        EXPECT_TRUE(CTool::DetectEncoding(CString(c.text), &result));
        EXPECT_EQ(result, c.expected) << c.text;
    }
    CString result = "keep";
    // Two bytes are too short to judge: false, and result keeps its value; a null result pointer
    // also gives false.
    EXPECT_FALSE(CTool::DetectEncoding("\xEF\xBB", &result));
    EXPECT_EQ(result, "keep");
    EXPECT_FALSE(CTool::DetectEncoding("long enough", nullptr));
}

TEST(CToolDates, ConvertDateMask) {
    struct Case {
        const char* value;
        const char* source;
        const char* target;
        const char* expected;
    } cases[] = {
        {"2011-03-07", "JJJJ-MM-TT", "TT.MM.JJJJ", "07.03.2011"},
        {"07.03.11", "TT.MM.JJ", "JJJJ-MM-TT", "2011-03-07"},
        {"07.03.75", "TT.MM.JJ", "JJJJ-MM-TT", "1975-03-07"},
        {"07.03.50", "TT.MM.JJ", "JJJJ-MM-TT", "1950-03-07"},
        {"07.03.49", "TT.MM.JJ", "JJJJ-MM-TT", "2049-03-07"},
        {"07.03", "TT.MM", "TT.MM.JJJJ", "07.03."},  // no year: the J's vanish
        {"7.3.11", "TT.MM.JJ", "JJJJ-MM-TT", "2011-03-07"},
        {"7.3.2011", "TT.MM.JJJJ", "JJJJ-MM-TT", "2011-03-07"},
        {"7.3.11", "TT.MM.JJJJ", "JJJJ-MM-TT", "2011-03-07"},
        {"7.3", "TT.MM.JJJJ", "JJJJ-MM-TT", "2000-03-07"},
        {"2011-3-7", "JJJJ-MM-TT", "TT.MM.JJJJ", "2011-3-7"},  // other shape, mask without dots
        {"2011-03-07", "jjjj-mm-tt", "tt.mm.jjjj", "07.03.2011"},
        {"07.03.2011", "TT.MM.JJJJ", "JJ/MM/TT", "11/03/07"},
        {"", "TT.MM.JJJJ", "JJJJ-MM-TT", ""},
        {"07.03.2011", "", "JJJJ-MM-TT", "07.03.2011"},
        {"07.03.2011", "TT.MM.JJJJ", "", "07.03.2011"},
    };
    // J, M and T mark year, month and day, in either case. A two-digit year of 50 or more goes to
    // the 1900s and one below 50 to the 2000s: 75 gives 1975, 49 gives 2049. A missing year
    // becomes 2000 when the source mask has a year, and unpadded day and month are padded with
    // dotted masks. An empty value or mask returns the value as given.
    for (const auto& c : cases)
        EXPECT_EQ(CTool::ConvertDateMask(c.value, c.source, c.target), c.expected)
            << c.value << " " << c.source << " -> " << c.target;
}

TEST(CToolMisc, StepNumbers) {
    struct Case {
        void (*call)();
        int step;
    } cases[] = {
        {[] { CTool::FormatDecimal(1.0, false); }, 9200},
        {[] { CTool::IntToText(1); }, 9203},
        {[] { CTool::ParseDecimal("1"); }, 9205},
        {[] {
             CString r;
             CTool::DetectEncoding("abc", &r);
         },
         9223},
    };
    for (const auto& c : cases) {
        // Resetting to 0 first means the value read afterwards can only come from the call itself.
        SetCheckpoint(0);
        c.call();
        EXPECT_EQ(g_nCheckpoint.load(), c.step);
    }
}

TEST(CToolMisc, DpiScaleComesFromTheInstalledProvider) {
    EXPECT_EQ(CTool::GetDpiScale(), 1.0);
    g_fnDpiScaleProvider = [] { return 1.5; };
    EXPECT_EQ(CTool::GetDpiScale(), 1.5);
    g_fnDpiScaleProvider = [] { return 0.75; };
    // With no provider the scale is 1.0 and a provider's 1.5 is passed on, but 0.75 also gives
    // 1.0, so scales below 1 are not used.
    EXPECT_EQ(CTool::GetDpiScale(), 1.0);
    // Clearing the global hook keeps the provider from reaching other tests.
    g_fnDpiScaleProvider = nullptr;
}

TEST(CToolMisc, TheSettingsFolderIsTheUserFolder) {
    EXPECT_EQ(CTool::GetAppDataFolder(true), paths::UserFolder());
    // Without the flag the folder must already exist on disk.
    EXPECT_TRUE(paths::DirectoryExists(CTool::GetAppDataFolder(false)));
}

}  // namespace
