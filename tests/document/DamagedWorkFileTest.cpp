// A work file the program saved, damaged afterwards byte by byte: opened in the
// window or by a job it is refused with the message of a file of the wrong
// format, and nothing the jobs would write is touched.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/CQuirvelDoc.h"
#include "model/FakeTree.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

using Kind = ScriptedUi::Kind;

// Runs the jobs as the program does at start, with a tree to fill.
int RunJobs(const std::vector<std::string>& args) {
    FakeTree tree;
    CQuirvelDoc doc(args);
    doc.SetCatalogTree(&tree);
    doc.RebuildCatalogTree();
    doc.RunJobs();
    doc.SetCatalogTree(nullptr);
    return doc.BatchExitCode();
}

// Where the fields of the file's head lie, found from the format itself: the
// version word, the BMEcat version and the picture folder (texts with the
// archive's length prefix), the node count, then the root's record.
struct Layout {
    size_t count = 0;       // the node count
    size_t secondNode = 0;  // the record of the node behind the root
};

size_t TextEnd(const std::string& b, size_t at) {
    const auto byte = [&](size_t i) { return size_t(uint8_t(b.at(i))); };
    if (byte(at) < 255) return at + 1 + byte(at);
    const size_t len16 = byte(at + 1) | byte(at + 2) << 8;
    if (len16 < 0xFFFE) return at + 3 + len16;
    size_t len32 = 0;
    for (int i = 0; i < 4; ++i) len32 |= byte(at + 3 + size_t(i)) << (8 * i);
    return at + 7 + len32;
}

int32_t Int32At(const std::string& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void SetInt32(std::string& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }

Layout LayoutOf(const std::string& b) {
    Layout l;
    l.count = TextEnd(b, TextEnd(b, 4));
    // the root: level, type, name "Katalog", check state, empty parent id,
    // then its product with every text empty and every list without entries
    const size_t emptyProduct = 1 + 22 + 4 + (2 + 4 + 4 + 3 * 8) + 4 + 4 + 2 + (2 + 2 + 4 + 8 + 3 * 8 + 2 + 2 + 4) + 4;
    l.secondNode = l.count + 4 + (4 + 4 + 8 + 4 + 1) + emptyProduct;
    return l;
}

}  // namespace

TEST(DamagedWorkFile, IsRefusedAndEveryTargetKept) {
    const std::string dir = testenv::MakeTempDir("damaged");
    setenv("PELMORA_USER_DIR", (dir + "/user").c_str(), 1);
    const std::string good = dir + "/gut.pmw";
    ASSERT_EQ(RunJobs({"/in:bmecat:" PELMORA_SOURCE_DIR "/res/sample_catalog.xml", "/out:pmw:" + good,
                       "/out:error:" + dir + "/laden.log", "/auto"}),
              0);
    const std::string bytes = testenv::ReadFile(good);

    // the offsets are right: the root where the format puts it, and behind
    // it a group or an article at level 1 with its empty name
    const Layout at = LayoutOf(bytes);
    const int32_t count = Int32At(bytes, at.count);
    ASSERT_GT(count, 3);
    ASSERT_EQ(Int32At(bytes, at.count + 4), 0);
    ASSERT_EQ(Int32At(bytes, at.count + 8), 1);
    ASSERT_EQ(bytes.substr(at.count + 12, 8), "\x07Katalog");
    ASSERT_EQ(Int32At(bytes, at.secondNode), 1);
    const int32_t secondType = Int32At(bytes, at.secondNode + 4);
    ASSERT_TRUE(secondType == 2 || secondType == 3) << secondType;
    ASSERT_EQ(bytes[at.secondNode + 8], '\0');

    auto withCount = [&](int32_t value) {
        std::string b = bytes;
        SetInt32(b, at.count, value);
        return b;
    };
    auto withLevel = [&](size_t node, int32_t value) {
        std::string b = bytes;
        SetInt32(b, node, value);
        return b;
    };
    struct Case {
        std::string what, bytes;
    } cases[] = {
        {"count " + std::to_string(count) + " -> 3", withCount(3)},
        {"count -> -1", withCount(-1)},
        {"count -> INT_MIN", withCount(INT32_MIN)},
        {"count -> 0", withCount(0)},
        {"count one too few", withCount(count - 1)},
        {"one byte appended", bytes + '\0'},
        {"1 MB of junk appended", bytes + std::string(1 << 20, 'x')},
        {"a second copy appended", bytes + bytes},
        {"level 2^31-1 behind the root", withLevel(at.secondNode, INT32_MAX)},
        {"level 1,000,000 behind the root", withLevel(at.secondNode, 1000000)},
        {"level 2 behind the root", withLevel(at.secondNode, 2)},
        {"level 0 behind the root", withLevel(at.secondNode, 0)},
        {"level -1 behind the root", withLevel(at.secondNode, -1)},
        {"the root at level 1", withLevel(at.count + 4, 1)},
    };

    const std::string bad = dir + "/kaputt.pmw", target = dir + "/T.pmw", csv = dir + "/T.csv", log = dir + "/f.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testenv::WriteFile(bad, c.bytes);
        testenv::WriteFile(target, bytes);
        testenv::WriteFile(csv, "Inhalt");
        EXPECT_EQ(
            RunJobs({"/in:pmw:" + bad, "/out:pmw:" + target, "/out:csv:tab:" + csv, "/out:error:" + log, "/auto"}), 1);
        EXPECT_TRUE(testenv::ReadFile(target) == bytes) << "the work file was replaced";
        EXPECT_EQ(testenv::ReadFile(csv), "Inhalt");
        const std::string text = testenv::ReadFile(log);
        EXPECT_NE(text.find("(E:201)\nDie Datei hat nicht das korrekte Format"), std::string::npos) << text;
        EXPECT_NE(text.find("FEHLER: Der Auftrag '/in:pmw:" + bad + "' ist fehlgeschlagen."), std::string::npos)
            << text;

        // in the window: the same message, and the catalogue shown stays
        ScopedUi<ScriptedUi> ui;
        FakeTree tree;
        CQuirvelDoc doc;
        doc.SetCatalogTree(&tree);
        doc.RebuildCatalogTree();
        ASSERT_TRUE(doc.OnOpenDocument(good.c_str()));
        const int nodes = doc.Catalogue().NodeCount();
        EXPECT_FALSE(doc.OnOpenDocument(bad.c_str()));
        EXPECT_EQ(doc.Catalogue().NodeCount(), nodes);
        auto boxes = ui->CallsOf(Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.Left(8), "(E:201)\n");
        EXPECT_TRUE(ui->CallsOf(Kind::Error).empty());
        doc.SetCatalogTree(nullptr);
    }

    // the undamaged file loads and saves as before, byte for byte
    EXPECT_EQ(RunJobs({"/in:pmw:" + good, "/out:pmw:" + target, "/auto"}), 0);
    EXPECT_TRUE(testenv::ReadFile(target) == bytes);
}
