#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "platform/TextArena.h"

TEST(TextArena, HandsOutAlignedMemoryAndGivesItBackWhole) {
    CTextArena a;
    EXPECT_TRUE(a.IsEmpty());
    std::vector<char*> got;
    // small pieces, one larger than any regular block, then small ones again
    for (size_t n : {1u, 3u, 8u, 13u, 100u}) got.push_back(static_cast<char*>(a.Allocate(n)));
    char* big = static_cast<char*>(a.Allocate(40u << 20));
    got.push_back(static_cast<char*>(a.Allocate(5)));
    for (char* p : got) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        EXPECT_TRUE(a.Contains(p));
    }
    std::memset(big, 'x', 40u << 20);  // all of it is there to be written
    // texts pack among themselves
    char* t1 = static_cast<char*>(a.AllocateText(13));
    char* t2 = static_cast<char*>(a.AllocateText(9));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(t1) % 8, 0u);
    EXPECT_EQ(t2, t1 + 16);
    EXPECT_TRUE(a.Contains(t2));
    EXPECT_EQ(got.back(), got[4] + 104) << "a big piece keeps the current block in use";
    EXPECT_GE(a.BytesReserved(), a.BytesUsed());
    a.Release();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.BytesUsed(), 0u);
    EXPECT_FALSE(a.Contains(got[0]));
}

// Blocks are made ready step by step as they fill (also by a helper thread
// running ahead): pieces of every size, also larger than a step, follow each
// other without overlap in every kind of room; the arena goes, or is adopted,
// while the helper runs.
TEST(TextArena, PiecesOfEverySizeNeverOverlap) {
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "made ready ahead" : "made ready as reached");
        CTextArena a;
        a.MakeReadyAhead(ahead);
        struct Piece {
            unsigned char* p;
            size_t n;
            unsigned char fill;
        };
        std::vector<Piece> pieces;
        uint32_t x = 12345;
        for (int i = 0; i < 3000; ++i) {
            x = x * 1103515245u + 12345u;
            // mostly small, now and then up to 600 KB
            const size_t n = (x >> 8) % 16 == 0 ? size_t((x >> 12) % (600u << 10)) + 1 : size_t((x >> 12) % 300) + 1;
            auto* p = static_cast<unsigned char*>(i % 3 == 0 ? a.Allocate(n) : a.AllocateText(n));
            const unsigned char fill = static_cast<unsigned char>(i);
            std::memset(p, fill, n);
            pieces.push_back({p, n, fill});
        }
        for (const Piece& piece : pieces) {
            ASSERT_TRUE(a.Contains(piece.p) && a.Contains(piece.p + piece.n - 1));
            for (size_t k = 0; k < piece.n; k += 997) ASSERT_EQ(piece.p[k], piece.fill);
            ASSERT_EQ(piece.p[piece.n - 1], piece.fill);
        }
        CTextArena list;
        list.Adopt(a);
        EXPECT_EQ(pieces.front().p[0], pieces.front().fill);
        a.MakeReadyAhead(ahead);
        a.Allocate(100);
        a.Release();
        EXPECT_TRUE(a.IsEmpty());
    }
}

TEST(TextArena, AdoptKeepsTheOtherArenasMemory) {
    CTextArena list, loaded;
    CString mine, theirs;
    mine.AssignIn(list, "aus der Liste");
    theirs.AssignIn(loaded, "nachgeladen");
    const void* p = theirs.c_str();
    list.Adopt(loaded);
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_TRUE(list.Contains(p));
    loaded.Release();  // nothing left to give back
    EXPECT_EQ(theirs, "nachgeladen");
    CString more;
    more.AssignIn(list, "weiter");  // the list's own block keeps serving
    EXPECT_EQ(mine, "aus der Liste");
    EXPECT_EQ(more, "weiter");
}

// An arena text is never written to or freed: whatever would change it, and
// every copy, move or swap, works on a heap copy while the arena keeps the
// original bytes.
TEST(TextArena, ArenaTextIsCopiedBeforeAnyChange) {
    struct Case {
        const char* what;
        std::function<void(CString&)> op;
        const char* want;
    };
    const std::vector<Case> cases = {
        {"SetAt", [](CString& s) { s.SetAt(0, 'k'); }, "kabel  "},
        {"MakeUpper", [](CString& s) { s.MakeUpper(); }, "KABEL  "},
        {"MakeLower", [](CString& s) { s.MakeLower(); }, "kabel  "},
        {"Replace char", [](CString& s) { s.Replace('a', 'o'); }, "Kobel  "},
        {"Replace text", [](CString& s) { s.Replace("bel", "BEL"); }, "KaBEL  "},
        {"Remove", [](CString& s) { s.Remove(' '); }, "Kabel"},
        {"Insert", [](CString& s) { s.Insert(1, "-"); }, "K-abel  "},
        {"Delete", [](CString& s) { s.Delete(0, 2); }, "bel  "},
        {"TrimRight", [](CString& s) { s.TrimRight(); }, "Kabel"},
        {"TrimLeft char", [](CString& s) { s.TrimLeft('K'); }, "abel  "},
        {"Truncate", [](CString& s) { s.Truncate(3); }, "Kab"},
        {"Append", [](CString& s) { s += "rolle"; }, "Kabel  rolle"},
        {"Append itself", [](CString& s) { s.Append(s.c_str() + 1, 2); }, "Kabel  ab"},
        {"AppendFormat", [](CString& s) { s.AppendFormat("%d", 7); }, "Kabel  7"},
        {"GetBuffer", [](CString& s) { s.GetBuffer(2)[0] = 'X'; }, "Xabel  "},
        {"GetBufferSetLength", [](CString& s) { s.GetBufferSetLength(2)[1] = 'X'; }, "KX"},
        {"ReleaseBuffer", [](CString& s) { s.ReleaseBuffer(1); }, "K"},
        {"assign shorter", [](CString& s) { s = "ab"; }, "ab"},
        {"assign itself", [](CString& s) { s = s.Mid(1); }, "abel  "},
        {"Empty", [](CString& s) { s.Empty(); }, ""},
    };
    for (const Case& c : cases) {
        CTextArena arena;
        CString s;
        s.AssignIn(arena, "Kabel  ");
        ASSERT_TRUE(s.InArena()) << c.what;
        const char* stored = s.c_str();
        c.op(s);
        EXPECT_EQ(s, c.want) << c.what;
        EXPECT_FALSE(s.InArena()) << c.what;
        EXPECT_STREQ(stored, "Kabel  ") << c.what << " wrote into the arena";
    }

    // reading and no-op changes keep the arena text as it is
    CTextArena arena;
    CString s;
    s.AssignIn(arena, "abc");
    s.Replace('x', 'y');
    s.Remove('x');
    s.Trim();
    s.Delete(1, 0);
    s.Truncate(9);
    EXPECT_TRUE(s.InArena());
    EXPECT_EQ(s.Mid(1), "bc");
    EXPECT_FALSE(s.Mid(0).InArena()) << "a whole-string Mid is a copy";
}

TEST(TextArena, CopiesMovesAndSwapsOfArenaTextsOutliveTheArena) {
    CString copied, moved, assigned, swapped("heap"), stdSwapped, fromVector;
    CString other("bleibt");
    std::vector<CString> v;
    CTextArena arena;
    {
        CString a, b, c, d, e, f;
        for (CString* s : {&a, &b, &c, &d, &e, &f}) s->AssignIn(arena, "Arenatext");
        copied = a;
        moved = CString(std::move(b));
        assigned = std::move(c);
        swap(swapped, d);
        std::swap(stdSwapped, e);
        v.push_back(std::move(f));
        v.reserve(100);  // the vector moves its element
        EXPECT_TRUE(b.IsEmpty()) << "a moved-from string is empty";
        EXPECT_EQ(d, "heap");
        EXPECT_FALSE(d.InArena());
    }
    // Its pages are unmapped: a text left there would fault when read. One
    // still held may be replaced or destroyed, which never reads it.
    CString late, gone;
    late.AssignIn(arena, "spät");
    gone.AssignIn(arena, "weg");
    arena.Release();
    late = "neu";
    EXPECT_EQ(late, "neu");
    for (const CString* s : {&copied, &moved, &assigned, &swapped, &stdSwapped, &v[0]}) {
        EXPECT_EQ(*s, "Arenatext");
        EXPECT_FALSE(s->InArena());
    }
    EXPECT_EQ(other, "bleibt");
}

TEST(TextArena, EqualShortTextsShareOneCopyUntilTheArenaGoes) {
    CTextArena arena;
    const std::string longText(CTextArena::kShareLimit + 1, 'x');
    CString a, b, c, d, e, f, g;
    a.AssignIn(arena, "Kabel");
    b.AssignIn(arena, "Kabel");  // the first repeat shares the first place
    c.AssignIn(arena, "Kabe");   // a shorter text is another text
    d.AssignIn(arena, longText);
    e.AssignIn(arena, longText);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_NE(b.c_str(), c.c_str());
    EXPECT_EQ(c, "Kabe");
    EXPECT_NE(d.c_str(), e.c_str()) << "long texts are stored each on its own";
    f.AssignIn(arena, "Kabel");  // the second repeat: a copy among the repeated texts
    const size_t used = arena.BytesUsed();
    g.AssignIn(arena, "Kabel");
    EXPECT_EQ(f, "Kabel");
    EXPECT_EQ(g.c_str(), f.c_str()) << "every later repeat shares the copy";
    EXPECT_EQ(arena.BytesUsed(), used);
    // texts of every length up to the limit, each as the words that tell them apart
    for (size_t n = 1; n <= CTextArena::kShareLimit; ++n) {
        const std::string text = std::string("0123456789abcdef").substr(0, n), other = text.substr(0, n - 1) + "#";
        CString x, y, z, third, fourth;
        x.AssignIn(arena, text);
        y.AssignIn(arena, text);
        z.AssignIn(arena, other);
        third.AssignIn(arena, text);
        fourth.AssignIn(arena, text);
        EXPECT_EQ(y.c_str(), x.c_str()) << n;
        EXPECT_EQ(fourth.c_str(), third.c_str()) << n;
        EXPECT_EQ(fourth, text) << n;
        EXPECT_NE(z.c_str(), y.c_str()) << n;
        EXPECT_EQ(z, other) << n;
    }

    // a change of one of them is a heap copy of its own
    a += " rot";
    EXPECT_EQ(a, "Kabel rot");
    EXPECT_EQ(b, "Kabel");
    EXPECT_EQ(f, "Kabel");

    // a released arena forgets its texts: the same text is stored anew
    for (CString* s : {&b, &c, &d, &e, &f}) s->Empty();
    arena.Release();
    CString again;
    again.AssignIn(arena, "Kabel");
    EXPECT_EQ(again, "Kabel");
    EXPECT_TRUE(arena.Contains(again.c_str()));

    // texts of an adopted arena stay readable; the list's own keep being shared
    CTextArena loaded;
    CString fromLoad, twice;
    twice.AssignIn(arena, "Kabel");
    fromLoad.AssignIn(loaded, "Kabel");
    arena.Adopt(loaded);
    CString more[2];
    for (CString& m : more) m.AssignIn(arena, "Kabel");
    EXPECT_EQ(twice.c_str(), again.c_str());
    EXPECT_EQ(more[1].c_str(), more[0].c_str());
    EXPECT_TRUE(arena.Contains(more[0].c_str()));
    EXPECT_EQ(fromLoad, "Kabel");
    EXPECT_TRUE(arena.Contains(fromLoad.c_str()));
}

// A piece given back serves the next request of its size; one of an earlier
// block (or of another arena) is never handed out again.
TEST(TextArena, PiecesGivenBackServeTheNextOfTheirSize) {
    CTextArena a;
    void* first = a.AllocateReused(72);
    void* other = a.AllocateReused(40);
    a.GiveBack(first, 72);
    EXPECT_NE(a.AllocateReused(40), other);
    EXPECT_EQ(a.AllocateReused(72), first);
    EXPECT_NE(a.AllocateReused(72), first) << "handed out once only";

    CTextArena b;
    b.GiveBack(other, 40);  // not b's: ignored
    EXPECT_FALSE(a.Contains(b.AllocateReused(40)));
    for (int i = 0; i < 100; ++i) a.Allocate(4096);  // the first block is full: a second one is filled
    a.GiveBack(other, 40);
    for (int i = 0; i < 4; ++i) EXPECT_NE(a.AllocateReused(40), other);
}
