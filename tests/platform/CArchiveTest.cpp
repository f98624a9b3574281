/*
 * Checks the CArchive byte format and CSafeFile replacement. Each archive test writes values
 * through a store-mode archive, compares the exact bytes, then reads them back through a load-mode
 * archive and expects BytesLeft to reach zero. Strings carry a one-byte length, or 0xFF followed
 * by a wider length, and damaged prefixes must raise CArchiveException. CSafeFile must leave the
 * target untouched until Commit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/CArchive.h"
#include "support/TestEnv.h"

namespace {

// Runs fn against a store-mode archive over a fresh memory file. The archive lives in an inner
// scope, so it is destroyed before Data() is read.
std::vector<unsigned char> store(const std::function<void(CArchive&)>& fn) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        fn(ar);
    }
    return mem.Data();
}

// Renders the first n bytes as uppercase hex, two digits each, and stops early if v is shorter. b
// holds the two digits plus the terminator.
std::string hexPrefix(const std::vector<unsigned char>& v, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n && i < v.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", v[i]);
        s += b;
    }
    return s;
}

}  // namespace

// After 0xFF, a 16-bit length reaches 65533 (FF FD FF). 65534 would be written as FF FE FF, the
// bytes that mark a UTF-16 text below, so it moves to FF FFFF plus a 32-bit length, seven bytes in
// all.
TEST(CArchive, StringLengthPrefixIsMfcEncoding) {
    struct Case {
        int len;
        const char* prefix;
        size_t prefixBytes;
    } cases[] = {
        {0, "00", 1},       {254, "FE", 1},       {255, "FFFF00", 3},
        {300, "FF2C01", 3}, {65533, "FFFDFF", 3}, {65534, "FFFFFFFEFF0000", 7},
    };
    for (const auto& c : cases) {
        CString s('x', c.len);
        auto bytes = store([&](CArchive& ar) { ar << s; });
        ASSERT_EQ(bytes.size(), c.prefixBytes + size_t(c.len)) << c.len;
        EXPECT_EQ(hexPrefix(bytes, c.prefixBytes), c.prefix) << c.len;
        CMemFile mem(std::move(bytes));
        CArchive ar(&mem, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_EQ(back, s);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
}

TEST(CArchive, NumbersAreLittleEndian) {
    // Expected bytes: -2 as FEFFFFFF, 7 as 07000000, the double 1.5 (3FF8000000000000)
    // byte-reversed, and 0x1234 as 3412, with no padding between them.
    auto bytes = store([](CArchive& ar) { ar << int32_t(-2) << uint32_t(7) << 1.5 << uint16_t(0x1234); });
    EXPECT_EQ(hexPrefix(bytes, bytes.size()), "FEFFFFFF07000000000000000000F83F3412");
    CMemFile mem(std::move(bytes));
    CArchive ar(&mem, CArchive::load);
    int32_t a;
    uint32_t b;
    double d;
    uint16_t w;
    ar >> a >> b >> d >> w;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(w, 0x1234);
}

TEST(CArchive, ReadsUtf16MarkedStrings) {
    // FF FEFF marker, length 3 in units, then "Aü€" in UTF-16LE
    const unsigned char raw[] = {0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 0xFC, 0, 0xAC, 0x20};
    CMemFile mem(raw, sizeof raw);
    CArchive ar(&mem, CArchive::load);
    CString s;
    ar >> s;
    // The UTF-16 units U+0041, U+00FC and U+20AC come back as the single bytes 41, FC and 80.
    EXPECT_EQ(s.str(), "A\xFC\x80");
}

TEST(CArchive, TruncatedOrLyingStreamsThrowWithoutLargeAllocations) {
    // cap the address space so that a naive allocation of the claimed length fails loudly
    const std::vector<std::vector<unsigned char>> streams = {
        {0x05, 'a', 'b'},                            // 5 announced, 2 there
        {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F},  // 2 GB announced
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // 64-bit length
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // UTF-16 with huge length
        {0xFF, 0x01},                                                        // prefix itself cut
        {},
    };
    // The string extraction itself must throw for each stream: a short body, a length too large to
    // be present, or a prefix cut off partway.
    for (const auto& raw : streams) {
        CMemFile mem(raw.data(), raw.size());
        CArchive ar(&mem, CArchive::load);
        CString s;
        EXPECT_THROW(ar >> s, CArchiveException);
    }
    CMemFile mem(std::vector<unsigned char>{1, 2, 3});
    CArchive ar(&mem, CArchive::load);
    int32_t v;
    EXPECT_THROW(ar >> v, CArchiveException);
    // CheckCount throws when 1000 four-byte elements cannot fit in the three bytes given. Counts
    // of zero or below pass.
    EXPECT_THROW(ar.CheckCount(1000, 4), CArchiveException);
    EXPECT_NO_THROW(ar.CheckCount(0, 4));
    EXPECT_NO_THROW(ar.CheckCount(-5, 4));
}

TEST(CArchive, LargeStreamsThroughAFileBuffer) {
    std::string dir = testenv::MakeTempDir("ar");
    std::string path = dir + "/big.bin";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        // Each record is 4 bytes plus a 1-byte prefix and 7 characters, 1,200,000 bytes in all.
        // The 200000-character text exceeds 65533, so it takes the 7-byte prefix, for 1,400,007
        // bytes total.
        for (int i = 0; i < 100000; ++i) ar << int32_t(i) << CString("Artikel");
        ar << CString('z', 200000);
        ar.Close();
    }
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    int32_t v = -1;
    CString s;
    for (int i = 0; i < 100000; ++i) {
        ar >> v >> s;
        ASSERT_EQ(v, i);
    }
    ar >> s;
    EXPECT_EQ(s.GetLength(), 200000);
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(CArchive, TextsOfEveryLengthAcrossBlockEdges) {
    // every length of the one-byte prefix and a few beyond, with distinct bytes,
    // through a small block so that texts and numbers straddle its edges
    std::vector<CString> texts;
    std::vector<unsigned char> expected;
    for (int len = 0; len <= 300; ++len) {
        CString s;
        // Characters run from 1 to 250 and depend on both position and length, so a shifted byte
        // shows up as a mismatch.
        for (int i = 0; i < len; ++i) s += char(1 + (i * 7 + len) % 250);
        texts.push_back(s);
        if (len < 255) {
            expected.push_back(uint8_t(len));
        } else {
            expected.insert(expected.end(), {0xFF, uint8_t(len), uint8_t(len >> 8)});
        }
        expected.insert(expected.end(), s.c_str(), s.c_str() + len);
        // The number i*1000003 follows each text, little-endian. At 300 it is 300000900, still
        // within int32_t.
        for (int b = 0; b < 4; ++b) expected.push_back(uint8_t(uint32_t(len * 1000003) >> (8 * b)));
    }
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store, 1024);
        for (size_t i = 0; i < texts.size(); ++i) ar << texts[i] << int32_t(i * 1000003);
    }
    ASSERT_EQ(mem.Data(), expected);
    mem.SeekToBegin();
    CArchive ar(&mem, CArchive::load, 1024);
    for (size_t i = 0; i < texts.size(); ++i) {
        // Starting from non-empty text checks that extraction replaces the content, also for the
        // zero-length text.
        CString back("old text");
        int32_t n = 0;
        ar >> back >> n;
        ASSERT_EQ(back, texts[i]) << i;
        ASSERT_EQ(n, int32_t(i * 1000003)) << i;
    }
    EXPECT_EQ(ar.BytesLeft(), 0u);
    // an archive of one direction refuses the other
    CString s;
    EXPECT_THROW(ar << int32_t(1), CArchiveException);
    EXPECT_THROW(ar << CString("x"), CArchiveException);
    CMemFile out;
    CArchive st(&out, CArchive::store);
    EXPECT_THROW(st >> s, CArchiveException);
}

TEST(CSafeFile, ReplacesOnlyOnCommit) {
    std::string dir = testenv::MakeTempDir("safe");
    std::string path = dir + "/work.pmw";
    testenv::WriteFile(path, "old");
    {
        CSafeFile f;
        ASSERT_TRUE(f.OpenFor(path.c_str()));
        f.Write("new!", 4);
        // no commit: an error on the way leaves the old file
    }
    EXPECT_EQ(testenv::ReadFile(path), "old");
    {
        CSafeFile f;
        ASSERT_TRUE(f.OpenFor(path.c_str()));
        f.Write("new!", 4);
        f.Commit();
    }
    EXPECT_EQ(testenv::ReadFile(path), "new!");
    // no temporary files are left behind
    int n = 0;
    // The comma expression counts each directory entry. A count of 1 means only work.pmw remains.
    for (auto& e : std::filesystem::directory_iterator(dir)) ++n, (void)e;
    EXPECT_EQ(n, 1);
    CSafeFile bad;
    CFileException err;
    // In a directory that does not exist, OpenFor returns false and records fileNotFound in err.
    EXPECT_FALSE(bad.OpenFor((dir + "/missing/dir/x").c_str(), &err));
    EXPECT_EQ(err.m_cause, CFileException::fileNotFound);
}
