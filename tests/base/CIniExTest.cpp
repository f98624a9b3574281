#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "base/CIniEx.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/base/fixtures/" + name; }

// A settings file with the given bytes in a fresh folder.
std::string MakeIni(const std::string& bytes, const char* name = "test.ini") {
    std::string path = testenv::MakeTempDir("ini") + "/" + name;
    testenv::WriteFile(path, bytes);
    return path;
}

}  // namespace

TEST(CIniEx, WritesBackWhatItReadByteForByte) {
    std::string path = testenv::MakeTempDir("ini") + "/roundtrip.ini";
    fs::copy_file(Fixture("roundtrip.ini"), path);
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        EXPECT_FALSE(ini.IsModified());
        // the first section of a name is the one used, in it the last key of a name
        int level = 0;
        EXPECT_TRUE(ini.GetValueInt("einstellungen", "anzeige_bis_ebene", level));
        EXPECT_EQ(level, 5);
        ini.SetValue("EINSTELLUNGEN", "A", "3");  // replaces the second a
        ini.SetValue("window", "cy", "80");       // appended at the end of [Window]
        ini.SetValue("neu", "k", "v");            // a new section goes to the end
        CString umlaut;
        EXPECT_TRUE(ini.GetValue("einstellungen",
                                 "GR\xD6\xDF"
                                 "E",
                                 umlaut));  // case-blind over Windows-1252
        EXPECT_EQ(umlaut, "gro\xDF");
    }  // the destructor writes
    EXPECT_EQ(testenv::ReadFile(path), testenv::ReadFile(Fixture("roundtrip_written.ini")));

    // and a file the program wrote reads back to exactly the same file
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        ini.SetValue("neu", "k", "w");
        ini.SetValue("neu", "k", "v");
    }
    EXPECT_EQ(testenv::ReadFile(path), testenv::ReadFile(Fixture("roundtrip_written.ini")));
}

TEST(CIniEx, GetsFollowTheStoredText) {
    std::string path = MakeIni(
        "[s]\r\ncx=120\r\nempty=\r\nx = 5\r\nabc\r\na=1\r\na=2\r\nn=  42abc\r\nneg=-7\r\nbig=99999999999\r\n"
        "small=-99999999999\r\nu=4294967295\r\nminus=-1\r\nb2=2\r\nb0=0\r\nja=ja\r\nt=Zeile 1\rZeile 2\r\n");
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str()));

    struct IntCase {
        const char* section;
        const char* key;
        int value;
        bool found;
    } ints[] = {
        {"s", "cx", 120, true},   {"S", "CX", 120, true}, {"s", "missing", 0, false},  {"nosection", "cx", 0, false},
        {"s", "empty", 0, false}, {"s", "x", 0, false},   {"s", "abc", 0, false},      {"s", "a", 2, true},
        {"s", "n", 42, true},     {"s", "neg", -7, true}, {"s", "big", INT_MAX, true}, {"s", "small", INT_MIN, true},
        {"s", "ja", 0, true},
    };
    for (const auto& c : ints) {
        int v = -1;
        EXPECT_EQ(ini.GetValueInt(c.section, c.key, v) != FALSE, c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }

    CString text;
    EXPECT_TRUE(ini.GetValue("s", "x ", text));  // blanks around '=' belong to key and value
    EXPECT_EQ(text, " 5");
    EXPECT_TRUE(ini.GetValue("s", "t", text));  // a stored CR reads as a line break
    EXPECT_EQ(text, "Zeile 1\r\nZeile 2");
    text = "stale";
    EXPECT_FALSE(ini.GetValue("s", "missing", text));
    EXPECT_EQ(text, "");

    unsigned u = 0;
    EXPECT_TRUE(ini.GetValueUInt("s", "u", u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_TRUE(ini.GetValueUInt("s", "minus", u));
    EXPECT_EQ(u, 4294967295u);

    bool b = false;
    EXPECT_TRUE(ini.GetValueBool("s", "b2", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ini.GetValueBool("s", "b0", b));
    EXPECT_FALSE(b);
    EXPECT_FALSE(ini.GetValueBool("s", "missing", b));
    EXPECT_FALSE(b);
}

TEST(CIniEx, SetsMarkModifiedOnlyForRealChanges) {
    std::string path = MakeIni("[s]\r\nk=abc\r\n");
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str()));
    ini.SetValue("S", "K", "abc");
    EXPECT_FALSE(ini.IsModified());
    // a change of letter case alone is a change and must reach the file
    ini.SetValue("S", "K", "ABC");
    EXPECT_TRUE(ini.IsModified());
    EXPECT_TRUE(ini.WriteFile());
    EXPECT_EQ(testenv::ReadFile(path), "[s]\r\nk=ABC\r\n");  // the key keeps its spelling
}

TEST(CIniEx, LineBreaksOfEveryKindStayOnOneLine) {
    std::string path = MakeIni("");
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        ini.SetValue("s", "t", "a\r\nb\nc\rd");
        ini.SetValue("s", "end", "x\r\n");
        EXPECT_EQ(ini.GetRawValue("s", "t"), "a\rb\rc\rd");
        ini.SetValueUInt("s", "u", 4000000000u);
        ini.SetValueInt("s", "i", -5);
        ini.SetValueBool("s", "b", true);
    }
    EXPECT_EQ(testenv::ReadFile(path), "[s]\r\nt=a\rb\rc\rd\r\nend=x\r\r\nu=4000000000\r\ni=-5\r\nb=1\r\n");
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str()));
    CString v;
    ini.GetValue("s", "t", v);
    EXPECT_EQ(v, "a\r\nb\r\nc\r\nd");
    ini.GetValue("s", "end", v);  // trailing white space does not survive a read
    EXPECT_EQ(v, "x");
    unsigned u = 0;
    ini.GetValueUInt("s", "u", u);
    EXPECT_EQ(u, 4000000000u);
}

TEST(CIniEx, WritesOnlyWhenChangedAndOnlyWithAutoSave) {
    std::string path = MakeIni("a=1\r\n");
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        testenv::WriteFile(path, "changed elsewhere\n");
        EXPECT_TRUE(ini.WriteFile());  // nothing changed here: the file is left alone
    }
    EXPECT_EQ(testenv::ReadFile(path), "changed elsewhere\n");
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str(), /*autoSave=*/false));
        ini.SetValue("s", "k", "v");
    }
    EXPECT_EQ(testenv::ReadFile(path), "changed elsewhere\n");

    // the file is replaced through a temporary file that does not stay behind
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        ini.SetValue("s", "k", "v");
        EXPECT_TRUE(ini.WriteFile());
        EXPECT_TRUE(ini.IsModified());  // stays flagged: the destructor writes again
    }
    auto entries = fs::directory_iterator(fs::path(path).parent_path());
    EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), 1);
}

TEST(CIniEx, WritingThroughALinkKeepsTheLink) {
    std::string dir = testenv::MakeTempDir("ini");
    testenv::WriteFile(dir + "/real.ini", "a=1\r\n");
    fs::create_symlink(dir + "/real.ini", dir + "/link.ini");
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open((dir + "/link.ini").c_str()));
        ini.SetValue("s", "k", "v");
    }
    EXPECT_TRUE(fs::is_symlink(dir + "/link.ini"));
    EXPECT_EQ(testenv::ReadFile(dir + "/real.ini"), "a=1\r\n[s]\r\nk=v\r\n");
}

TEST(CIniEx, FailedOpenLeavesAnEmptyObject) {
    std::string dir = testenv::MakeTempDir("ini");
    struct Case {
        std::string path;
        bool create;
        const char* error;
    } cases[] = {
        {dir + "/missing/x.ini", true, "Error-Code: 2"},
        {dir + "/absent.ini", false, "Error-Code: 2"},
        {dir, true, "Error-Code: 5"},  // a folder
    };
    for (const auto& c : cases) {
        CIniEx ini;
        EXPECT_FALSE(ini.Open(c.path.c_str(), true, c.create)) << c.path;
        EXPECT_FALSE(ini.IsOpen());
        EXPECT_EQ(ini.GetErrorText(), c.error) << c.path;
        ini.SetValue("s", "k", "v");  // memory only
        CString v;
        EXPECT_TRUE(ini.GetValue("s", "k", v));
        EXPECT_FALSE(ini.WriteFile());
    }
    EXPECT_FALSE(fs::exists(dir + "/absent.ini"));
    EXPECT_FALSE(fs::exists(dir + "/missing"));
}

// A settings file that may be read but not written gives its values; what is
// changed stays in memory and the file stays as it is.
TEST(CIniEx, AReadOnlyFileIsReadAndLeftAsItIs) {
    std::string path = MakeIni("[s]\r\nk=7\r\n");
    fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(path.c_str()));
        int v = 0;
        EXPECT_TRUE(ini.GetValueInt("s", "k", v));
        EXPECT_EQ(v, 7);
        ini.SetValueInt("s", "k", 8);
        EXPECT_FALSE(ini.WriteFile());
    }
    EXPECT_EQ(testenv::ReadFile(path), "[s]\r\nk=7\r\n");
}

TEST(CIniEx, OpeningAnotherFileWritesTheFirst) {
    std::string first = MakeIni("a=1\r\n", "first.ini");
    std::string second = MakeIni("[b]\r\nk=2\r\n", "second.ini");
    CIniEx ini;
    ASSERT_TRUE(ini.Open(first.c_str()));
    ini.SetValue("s", "k", "1");
    ASSERT_TRUE(ini.Open(second.c_str()));
    EXPECT_EQ(testenv::ReadFile(first), "a=1\r\n[s]\r\nk=1\r\n");
    CString v;
    EXPECT_FALSE(ini.GetValue("s", "k", v));  // nothing of the first file is left
    EXPECT_TRUE(ini.GetValue("b", "k", v));
}

TEST(CIniEx, UserFileIsSeededFromTheProgramFolder) {
    CString user = paths::UserFolder(true), program = paths::ProgramFolder();
    std::string seed = "[einstellungen]\r\nanzeige_bis_ebene=3\r\n";
    testenv::WriteFile(paths::Join(program, "seeded.ini").str(), seed);
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(CIniEx::PrepareUserFile("seeded.ini")));
        EXPECT_EQ(ini.GetPath(), paths::Join(user, "seeded.ini"));
        int level = 0;
        EXPECT_TRUE(ini.GetValueInt("einstellungen", "anzeige_bis_ebene", level));
        EXPECT_EQ(level, 3);
        ini.SetValueInt("einstellungen", "anzeige_bis_ebene", 7);
    }
    // the user's change stays with the user; the installed file is untouched
    EXPECT_EQ(testenv::ReadFile(paths::Join(user, "seeded.ini").str()), "[einstellungen]\r\nanzeige_bis_ebene=7\r\n");
    EXPECT_EQ(testenv::ReadFile(paths::Join(program, "seeded.ini").str()), seed);
    {
        CIniEx ini;  // an existing user file is not seeded again
        ASSERT_TRUE(ini.Open(CIniEx::PrepareUserFile("seeded.ini")));
        int level = 0;
        ini.GetValueInt("einstellungen", "anzeige_bis_ebene", level);
        EXPECT_EQ(level, 7);
    }

    // an installation keeps its seeds in the data folder
    testenv::WriteFile(paths::Join(paths::DataFolder(), "data.ini").str(), "[s]\r\nk=aus res\r\n");
    {
        CIniEx ini;
        ASSERT_TRUE(ini.Open(CIniEx::PrepareUserFile("data.ini")));
        CString v;
        EXPECT_TRUE(ini.GetValue("s", "k", v));
        EXPECT_EQ(v, "aus res");
    }

    // neither file there: an empty file is created in the user folder
    CIniEx ini;
    ASSERT_TRUE(ini.Open(CIniEx::PrepareUserFile("fresh.ini")));
    EXPECT_TRUE(paths::FileExists(paths::Join(user, "fresh.ini")));
    EXPECT_EQ(testenv::ReadFile(paths::Join(user, "fresh.ini").str()), "");
}

TEST(CIniEx, OneSharedObjectPerFile) {
    std::string dir = testenv::MakeTempDir("ini");
    std::string path = dir + "/main.ini";
    testenv::WriteFile(path, "[window]\r\nSplitterPos=100\r\n");
    {
        auto frame = CIniEx::Shared(path.c_str());
        auto doc = CIniEx::Shared((dir + "/./sub/../main.ini").c_str());
        fs::create_directory(dir + "/sub");
        ASSERT_TRUE(frame->IsOpen());
        EXPECT_EQ(frame.get(), doc.get());
        // the frame and the document each change their own keys; neither loses the other's
        frame->SetValueInt("window", "SplitterPos", 250);
        doc->SetValueInt("einstellungen", "undo_ebenen", 3);
        frame.reset();
        int pos = 0;
        doc->GetValueInt("window", "SplitterPos", pos);
        EXPECT_EQ(pos, 250);
    }
    EXPECT_EQ(testenv::ReadFile(path), "[window]\r\nSplitterPos=250\r\n[einstellungen]\r\nundo_ebenen=3\r\n");

    // once every user let go, the next one reads the file anew
    testenv::WriteFile(path, "[window]\r\nSplitterPos=5\r\n");
    auto again = CIniEx::Shared(path.c_str());
    int pos = 0;
    again->GetValueInt("window", "SplitterPos", pos);
    EXPECT_EQ(pos, 5);

    // the per-user file is shared the same way
    auto a = CIniEx::SharedUserFile("shared.ini");
    auto b = CIniEx::Shared(paths::Join(paths::UserFolder(), "shared.ini"));
    EXPECT_EQ(a.get(), b.get());

    // a failed open is handed out but not kept: the next call tries again
    auto failed = CIniEx::Shared((dir + "/later/x.ini").c_str());
    EXPECT_FALSE(failed->IsOpen());
    fs::create_directory(dir + "/later");
    auto retried = CIniEx::Shared((dir + "/later/x.ini").c_str());
    EXPECT_NE(failed.get(), retried.get());
    EXPECT_TRUE(retried->IsOpen());
}

TEST(CIniEx, LookupStaysFastForBigFiles) {
    // A column profile of a wide export: one section with very many keys, all
    // of one length. Looked up by name, the 400,000 reads and writes take a
    // second or so; a lookup that compared the name with each key in turn
    // would make 4 x 10^10 comparisons, minutes even at a few nanoseconds
    // each.
    const int n = 200000;
    auto key = [](const char* prefix, int i) {
        std::string digits = std::to_string(i);
        return prefix + std::string(6 - digits.size(), '0') + digits;
    };
    std::string text = "[spalten]\r\n";
    for (int i = 0; i < n; ++i) text += key("Pos.: Spalte ", i) + "=" + std::to_string(i) + "\r\n";
    std::string path = MakeIni(text);
    CIniEx ini;
    ASSERT_TRUE(ini.Open(path.c_str()));
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
        int v = 0;
        ini.GetValueInt("SPALTEN", key("pos.: spalte ", i).c_str(), v);
        sum += v;
        ini.SetValueInt("spalten", key("Pos.: Spalte ", i).c_str(), v + 1);
    }
    EXPECT_EQ(sum, (long long)n * (n - 1) / 2);
}
