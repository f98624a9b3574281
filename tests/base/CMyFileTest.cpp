#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/CMyFile.h"
#include "platform/Checkpoint.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"

namespace {

std::string NewFile(const std::string& bytes, const std::string& hint = "f") {
    std::string path = testenv::MakeTempDir(hint) + "/data.txt";
    testenv::WriteFile(path, bytes);
    return path;
}

struct Read {
    std::string text;
    int lines;  // m_nLines after the call
};

enum class Method { LineAny, Piece };

std::vector<Read> ReadAll(const std::string& path, Method method) {
    CMyFile f;
    EXPECT_TRUE(f.OpenRead(path.c_str()));
    std::vector<Read> out;
    while (!f.m_bEof) {
        CString s = method == Method::LineAny ? f.ReadLineAny() : f.ReadPiece("UTF-8");
        out.push_back({s.str(), f.m_nLines});
        if (out.size() > 100000) break;
    }
    f.Close();
    return out;
}

std::vector<std::string> Texts(const std::vector<Read>& reads) {
    std::vector<std::string> t;
    for (const auto& r : reads) t.push_back(r.text);
    return t;
}

// ---------------------------------------------------------------------------
// The reading rules written out the slow way, on a zero-filled 64 KB buffer
// whose rest moves up whenever bytes are taken out. The class must give the
// same texts and line numbers for any input.
class ReferenceReader {
public:
    explicit ReferenceReader(std::string data) : m_data(std::move(data)), m_buf(65536 + 2, 0) {}
    bool eof = false;
    int lines = 0;

    std::string Piece() {
        Refill();
        std::string piece;
        int p = 0;
        // a CR that ended the last piece was a line break: an LF that opens
        // this one is the rest of that CR LF
        const bool afterCr = m_endedOnCr;
        m_endedOnCr = false;
        const bool lastIsCr = m_fill > 0 && m_buf[m_fill - 1] == '\r';
        while (p < m_fill) {
            if (m_buf[p] == '\r' && m_buf[p + 1] == '\n') {
                Remove(p, 2);
                ++lines;
                Break(piece);
                if (p >= m_fill) break;
            }
            if (m_buf[p + 1] == '\n') {
                ++lines;
                if (m_buf[p] == '>') {
                    piece += '>';
                    m_inTag = false;
                    Take(p + 1);
                    return piece;
                }
                Remove(p + 1, 1);
                if (m_buf[p] != '\r') Append(piece, m_buf[p], afterCr && p == 0);  // CR + removed LF: one break
                Break(piece);
                ++p;
                continue;
            }
            if (m_buf[p] == '>') {
                piece += '>';
                m_inTag = false;
                Take(p + 1);
                return piece;
            }
            Append(piece, m_buf[p], afterCr && p == 0);
            ++p;
        }
        m_endedOnCr = lastIsCr;
        Take(m_fill);
        return piece;
    }

    std::string LineAny() {
        Refill();
        std::string line;
        int i = 0;
        for (; i < m_fill; ++i) {
            if (m_buf[i] == '\r' && m_buf[i + 1] == '\n') {
                line = Text(i);
                Take(i + 2);
                ++lines;
                return line;
            }
            if (m_buf[i] == '\n' || m_buf[i] == '\r') {
                line = Text(i);
                Take(i + 1);
                ++lines;
                return line;
            }
        }
        line = Text(m_fill);
        Take(m_fill);
        ++lines;
        return line;
    }

private:
    void Refill() {
        m_lastRead = 32768;
        if (m_fill < 32768) {
            size_t n = std::min<size_t>(32768, m_data.size() - m_pos);
            std::copy_n(m_data.data() + m_pos, n, m_buf.begin() + m_fill);
            m_pos += n;
            m_fill += int(n);
            m_lastRead = int(n);
        }
    }
    void Remove(int at, int count) {
        std::copy(m_buf.begin() + at + count, m_buf.begin() + m_fill, m_buf.begin() + at);
        std::fill(m_buf.begin() + m_fill - count, m_buf.begin() + m_fill, 0);
        m_fill -= count;
    }
    void Take(int count) {
        Remove(0, count);
        if (m_fill == 0 && m_lastRead < 32768) eof = true;
    }
    std::string Text(int len) {
        std::string s(m_buf.begin(), m_buf.begin() + len);
        for (char& c : s)
            if (c == '\0') c = ' ';
        return s;
    }
    void Break(std::string& piece) { piece += m_inTag ? " " : "\r\n"; }
    // restOfCrLf: the LF that opens a piece behind one that ended on a CR
    void Append(std::string& piece, char c, bool restOfCrLf) {
        if (c == '\n') {
            if (!restOfCrLf) Break(piece);
            return;
        }
        if (c == '\r') {  // a CR alone
            ++lines;
            return Break(piece);
        }
        if (c == '<') m_inTag = true;
        piece += c == '\0' ? ' ' : c;
    }

    std::string m_data;
    size_t m_pos = 0;
    std::vector<char> m_buf;
    int m_fill = 0;
    int m_lastRead = 32768;
    bool m_inTag = false;
    bool m_endedOnCr = false;
};

std::vector<Read> ReadAllReference(const std::string& data, Method method) {
    ReferenceReader r(data);
    std::vector<Read> out;
    while (!r.eof) {
        std::string s = method == Method::LineAny ? r.LineAny() : r.Piece();
        out.push_back({s, r.lines});
    }
    return out;
}

// ---------------------------------------------------------------------------

TEST(CMyFileOpen, EmptyFile) {
    for (Method m : {Method::LineAny, Method::Piece}) {
        auto reads = ReadAll(NewFile(""), m);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].text, "");
    }
}

TEST(CMyFileOpen, MissingFile) {
    CMyFile f;
    std::string path = testenv::MakeTempDir("missing") + "/none.xml";
    EXPECT_FALSE(f.OpenRead(path.c_str()));
    EXPECT_EQ(f.m_bEof, 1);
    EXPECT_EQ(f.ReadPiece(), "");  // a careless caller gets nothing, not a crash
    EXPECT_EQ(f.Close(), TRUE);
}

TEST(CMyFileOpen, StepNumbers) {
    std::string path = NewFile("abc");
    CMyFile f;
    f.OpenRead(path.c_str());
    EXPECT_EQ(g_nCheckpoint.load(), 9500);
    f.GetLength();
    EXPECT_EQ(g_nCheckpoint.load(), 9502);
    bool complete = false;
    f.ReadLineView(complete);
    EXPECT_EQ(g_nCheckpoint.load(), 9519);
    f.Close();
    EXPECT_EQ(g_nCheckpoint.load(), 9501);
}

TEST(CMyFileWrite, AppendCreatesAndExtends) {
    std::string dir = testenv::MakeTempDir("append");
    std::string path = dir + "/log.txt";
    {
        CMyFile f;
        ASSERT_TRUE(f.OpenWrite(path.c_str(), 1));  // missing: created
        f.WriteLine("eins");
        f.Close();
    }
    {
        CMyFile f;
        ASSERT_TRUE(f.OpenWrite(path.c_str(), 1));
        f.Write("zwei");
        f.Write("");
        EXPECT_EQ(f.m_nLines, 2);  // the empty text writes nothing but counts
        f.Close();
    }
    EXPECT_EQ(testenv::ReadFile(path), "eins\r\nzwei");
}

TEST(CMyFileWrite, ReplaceKeepsTheOldFileUntilClose) {
    std::string dir = testenv::MakeTempDir("replace");
    std::string path = dir + "/out.csv";
    testenv::WriteFile(path, "old content that is longer");
    {
        CMyFile f;
        ASSERT_TRUE(f.OpenWrite(path.c_str(), 0));
        f.WriteLine("neu");
        EXPECT_EQ(testenv::ReadFile(path), "old content that is longer");
        f.Close();
    }
    EXPECT_EQ(testenv::ReadFile(path), "neu\r\n");

    // an export that fails half-way leaves the old file
    try {
        CMyFile f;
        f.OpenWrite(path.c_str(), 0);
        f.WriteLine("halb");
        throw std::runtime_error("export failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testenv::ReadFile(path), "neu\r\n");

    // without Close and without an error the file is put in place at the end
    {
        CMyFile f;
        f.OpenWrite(path.c_str(), 0);
        f.Write("fertig");
    }
    EXPECT_EQ(testenv::ReadFile(path), "fertig");

    // no temporary file is left behind
    int entries = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' || std::string(e->d_name).size() > 2) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 1);
}

TEST(CMyFileWrite, ReplaceThroughLinksAndDevices) {
    std::string dir = testenv::MakeTempDir("links");
    testenv::WriteFile(dir + "/real.csv", "alt");
    ASSERT_EQ(symlink("real.csv", (dir + "/link.csv").c_str()), 0);
    CMyFile f;
    ASSERT_TRUE(f.OpenWrite((dir + "/link.csv").c_str(), 0));
    f.Write("neu");
    f.Close();
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testenv::ReadFile(dir + "/real.csv"), "neu");

    // a device is written into, never replaced by a file
    ASSERT_TRUE(f.OpenWrite("/dev/null", 0));
    f.WriteLine("weg");
    f.Close();
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    if (geteuid() != 0) {  // root may write anything
        testenv::WriteFile(dir + "/ro.csv", "bleibt");
        chmod((dir + "/ro.csv").c_str(), 0444);
        EXPECT_FALSE(f.OpenWrite((dir + "/ro.csv").c_str(), 0));
        EXPECT_EQ(testenv::ReadFile(dir + "/ro.csv"), "bleibt");
    }
}

TEST(CMyFileWrite, FailuresAreReported) {
    CMyFile f;
    EXPECT_FALSE(f.OpenWrite((testenv::MakeTempDir("nodir") + "/missing/x.csv").c_str(), 0));
    EXPECT_FALSE(f.OpenWrite((testenv::MakeTempDir("nodir") + "/missing/x.csv").c_str(), 1));

    if (access("/dev/full", W_OK) == 0) {
        ASSERT_TRUE(f.OpenWrite("/dev/full", 1));
        EXPECT_THROW(f.WriteLine("kein Platz"), CFileException);
        f.Close();
    }
}

TEST(CMyFileRead, LineAnyEndings) {
    struct Case {
        std::string data;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n\nc", {"a", "b", "", "c"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\nx", {"", "x"}},
        {"a\0b\n", {"a b"}},
    };
    cases[4].data = std::string("a\0b\n", 4);
    for (const auto& c : cases) EXPECT_EQ(Texts(ReadAll(NewFile(c.data), Method::LineAny)), c.lines) << c.data;
}

TEST(CMyFileRead, PiecesOfCrLfAndLfFiles) {
    // both files give the same pieces; the counter moves at different pieces
    // because an LF after '>' is counted with the piece it follows
    std::vector<std::string> pieces{"<A>", "\r\n<B>", "x\r\ny</B>", "\r\n"};
    auto crlf = ReadAll(NewFile("<A>\r\n<B>x\r\ny</B>\r\n"), Method::Piece);
    EXPECT_EQ(Texts(crlf), pieces);
    EXPECT_EQ((std::vector<int>{crlf[0].lines, crlf[1].lines, crlf[2].lines, crlf[3].lines}),
              (std::vector<int>{0, 1, 2, 3}));
    auto lf = ReadAll(NewFile("<A>\n<B>x\ny</B>\n"), Method::Piece);
    EXPECT_EQ(Texts(lf), pieces);
    EXPECT_EQ((std::vector<int>{lf[0].lines, lf[1].lines, lf[2].lines, lf[3].lines}), (std::vector<int>{1, 1, 3, 3}));
}

TEST(CMyFileRead, PieceLineBreaks) {
    struct Case {
        std::string data;
        std::string firstPiece;
        int lines;
    } cases[] = {
        // inside a tag a break separates attributes
        {"<ARTICLE\r\n mode=\"new\">", "<ARTICLE  mode=\"new\">", 1},
        {"<ARTICLE\nmode=\"new\">", "<ARTICLE mode=\"new\">", 1},
        {"<A\n\nb=\"1\">", "<A  b=\"1\">", 1},  // the second LF is not counted
        // in text a break stays, as CR LF
        {"Zeile eins\nZeile zwei</D>", "Zeile eins\r\nZeile zwei</D>", 1},
        {"eins\r\n\r\nzwei<", "eins\r\n\r\nzwei<", 2},
        {"eins\n\nzwei<", "eins\r\n\r\nzwei<", 1},
        // a CR alone is a line break as CR LF is (files with old Mac line ends)
        {"a\rb>", "a\r\nb>", 1},
        {"<A\rb=\"1\">", "<A b=\"1\">", 1},
        {"a\r\rb>", "a\r\n\r\nb>", 2},
        {std::string("a\0b>", 4), "a b>", 0},
    };
    for (const auto& c : cases) {
        auto reads = ReadAll(NewFile(c.data), Method::Piece);
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads[0].text, c.firstPiece) << c.data;
        EXPECT_EQ(reads.back().lines, c.lines) << c.data;
    }
}

// A piece without '>' ends where the read data ends; a CR LF cut there is
// still one line break.
TEST(CMyFileRead, CrLfCutWhereTheReadDataEnds) {
    // "<P>" comes off the first 32 KB block; the next piece takes the rest of
    // it and the second block, which ends between the CR and the LF
    const std::string text(65536 - 1 - 3, 'x');
    auto reads = ReadAll(NewFile("<P>" + text + "\r\ny</P>"), Method::Piece);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_TRUE(reads[1].text == text + "\r\n");
    EXPECT_EQ(reads[2].text, "y</P>");
    EXPECT_EQ(reads[2].lines, 1);
}

TEST(CMyFileRead, LongStretchWithoutTagEnd) {
    std::string text(100000, 'x');
    for (size_t i = 70; i < text.size(); i += 71) text[i] = ' ';
    std::string data = "<P>" + text + "</P>";
    auto reads = ReadAll(NewFile(data), Method::Piece);
    ASSERT_GE(reads.size(), 4u);
    EXPECT_EQ(reads[0].text, "<P>");
    std::string joined;
    for (size_t i = 1; i < reads.size(); ++i) {
        EXPECT_LE(reads[i].text.size(), 65535u);
        EXPECT_EQ(reads[i].text.back() == '>', i + 1 == reads.size()) << i;
        joined += reads[i].text;
    }
    EXPECT_EQ(joined, text + "</P>");
}

TEST(CMyFileRead, Percent) {
    CMyFile f;
    ASSERT_TRUE(f.OpenRead(NewFile("").c_str()));
    EXPECT_EQ(f.GetLength(), 0);
    EXPECT_EQ(f.GetPercent(), 0);
    f.Close();

    ASSERT_TRUE(f.OpenRead(NewFile(std::string(100000, 'a')).c_str()));
    EXPECT_EQ(f.GetLength(), 100000);
    EXPECT_EQ(f.GetPercent(), 0);
    f.ReadLineAny();  // the position is that of the last 32 KB read
    EXPECT_EQ(f.GetPercent(), 32);
    while (!f.m_bEof) f.ReadLineAny();
    EXPECT_EQ(f.GetPercent(), 100);
    f.Close();
}

TEST(CMyFileRead, PercentOfFilesBeyondTwoGigabytes) {
    std::string path = testenv::MakeTempDir("big") + "/sparse.xml";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const off_t size = off_t(3) << 30;
    if (ftruncate(fd, size) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    close(fd);
    CMyFile f;
    ASSERT_TRUE(f.OpenRead(path.c_str()));
    EXPECT_EQ(f.GetLength(), INT_MAX);
    for (int i = 0; i < 2; ++i) f.ReadPiece();  // two 32 KB reads
    EXPECT_EQ(f.GetPercent(), 0);
    f.Close();
}

// Random files, heavy in the bytes that matter and long enough to cross many
// refills, read by the class and by the slow rules.
TEST(CMyFileRead, MatchesTheBufferRulesOnRandomFiles) {
    std::mt19937 rng(20240611);
    const char alphabet[] = {'a', 'b', ' ', '<', '>', '\r', '\n', '\0', '/', '='};
    for (int round = 0; round < 60; ++round) {
        size_t size = (round % 6 == 0) ? rng() % 64 : 20000 + rng() % 180000;
        // some files have long stretches without '>', some short pieces
        int weightGt = round % 3 == 0 ? 0 : (round % 3 == 1 ? 1 : 8);
        std::string data(size, 'a');
        for (auto& c : data) {
            unsigned r = rng() % 100;
            if (r < 60u) c = alphabet[rng() % 3];
            else if (r < 60u + unsigned(weightGt)) c = '>';
            else c = alphabet[rng() % sizeof alphabet];
            if (weightGt == 0 && c == '>') c = 'a';
        }
        std::string path = NewFile(data, "rnd");
        for (Method m : {Method::Piece, Method::LineAny}) {
            auto got = ReadAll(path, m);
            auto want = ReadAllReference(data, m);
            ASSERT_EQ(got.size(), want.size()) << "round " << round << " method " << int(m);
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].text, want[i].text) << "round " << round << " method " << int(m) << " read " << i;
                ASSERT_EQ(got[i].lines, want[i].lines) << "round " << round << " method " << int(m) << " read " << i;
            }
        }
    }
}

}  // namespace

TEST(CMyFileRead, CsvLinesEndAtCrLfOrLf) {
    // lines, each as its parts joined, and whether every part but the last was incomplete
    auto lines = [](const std::string& bytes) {
        CMyFile f;
        EXPECT_TRUE(f.OpenRead(NewFile(bytes).c_str()));
        std::vector<std::string> out;
        while (!f.m_bEof && out.size() < 100) {
            std::string line;
            bool complete = false;
            do line += std::string(f.ReadLineView(complete));
            while (!complete);
            out.push_back(line);
        }
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(lines("a\r\nb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(lines("a\rb\n\nc\r\n"), (V{"a\rb", "", "c"}));  // a lone CR stays
    EXPECT_EQ(lines(std::string("x\0y\n", 4)), (V{"x y"}));
    EXPECT_EQ(lines(""), (V{""}));
    // a CR LF split between two reads is one line end; a line longer than the
    // buffer comes back whole from its parts
    std::string first(32767, 'a');
    EXPECT_EQ(lines(first + "\r\nb"), (V{first, "b"}));
    std::string longLine(200000, 'z');
    EXPECT_EQ(lines(longLine + "\nb\n"), (V{longLine, "b"}));
}
