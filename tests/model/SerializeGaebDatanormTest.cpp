// The GAEB/Datanorm intermediate file and the record blocks of a drag: the
// record layout of both versions, the mapping of group and article fields,
// the file of the checked items, reading files and blocks back (also damaged
// ones), inserting records into the catalogue, and the blocks of a drag.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "model/FakeTree.h"
#include "model/SerializeGaebDatanorm.h"
#include "model/TreeSelection.h"
#include "model/WorkFile.h"
#include "platform/CFile.h"
#include "platform/TextArena.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"
#include "support/WorkFileLoad.h"

namespace {

// The records of a dragged block or a file's bytes.
std::vector<GdzRecord> ReadGdzBlock(const std::vector<unsigned char>& block) {
    CMemFile mem(block.data(), block.size());
    CArchive ar(&mem, CArchive::load);
    return ReadGdzRecords(ar);
}

using Bytes = std::vector<unsigned char>;
using Kind = ScriptedUi::Kind;

Bytes Store(const std::function<void(CArchive&)>& write) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        write(ar);
    }
    return mem.Data();
}

Bytes RecordBytes(GdzRecord r, int version = 2) {
    return Store([&](CArchive& ar) { r.Serialize(ar, version); });
}

Bytes FileBytes(const std::string& path) {
    std::string s = testenv::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

CSet* Node(CSetCtrl& list, int type, int level, const char* key, int check = 1) {
    CSet proto;
    proto.Clear();
    proto.m_nType = type;
    proto.SetLevel(level);
    proto.SetCheck(check);
    proto.m_strName = key;  // the fake tree finds items by name
    if (type == NODE_GROUP) {
        proto.m_pGroup = new C_BME_Class_Group;
        proto.m_pGroup->m_strGroupId = key;
        proto.m_pGroup->m_strGroupName = CString("Gruppe ") + key;
    } else if (type == NODE_ARTICLE) {
        proto.m_product.m_strSupplierPid = key;
        proto.m_product.m_details.m_strDescriptionShort = CString("Artikel ") + key;
    } else {
        proto.m_strName = "Katalog";
    }
    return list.AppendNodeCopy(nullptr, &proto);
}

// An article with every field the records carry, and some they do not.
void FillArticle(C_BME_Product& p) {
    p.m_strSupplierPid = "NYM-3X1.5";
    C_BME_Product_Details& d = p.m_details;
    d.m_strDescriptionShort = "Mantelleitung 3x1,5";
    d.m_strDescriptionLong = "Mantelleitung NYM-J\r\ngrau, Ring 50 m";
    d.m_strEan = "4001234567890";
    d.m_strGtin = "04001234567890";
    d.m_strManufacturerName = "Kabelwerk";
    d.m_strManufacturerPid = "KW-315";
    d.m_strManufacturerTypeDescr = "NYM-J";
    d.m_strSupplierAltPid = "ALT-1";
    d.m_strErpGroupSupplier = "WG 12";
    d.m_strKeyword = "not carried";
    p.m_orderDetails.m_strOrderUnit = "RG";
    p.m_orderDetails.m_strContentUnit = "MTR";
    p.m_orderDetails.m_nNoCuPerOu = 50;
    p.m_orderDetails.m_nPriceQuantity = 100;
    p.m_orderDetails.m_dQuantityMin = 1.5;
    p.m_orderDetails.m_dQuantityInterval = 0.5;
    C_BME_Product_Price_Details* block = p.m_priceDetails.AppendBlank();
    block->m_nDailyPrice = 1;
    for (int i = 0; i < 5; ++i) {
        C_BME_Product_Price* price = block->m_priceList.AppendBlank();
        price->m_dPriceAmount = 10.25 * (i + 1);
        price->m_strPriceType = i % 2 ? "net_list" : "gros_list";
        price->m_strPriceCurrency = i == 3 ? "CHF" : "EUR";
    }
    p.m_udx.m_strManufacturerAcronym = "KW";
    p.m_udx.m_discountGroup.m_strDiscountGroupManufacturer = "RG1";
    p.m_udx.m_discountGroup.m_strDiscountGroupSupplier = "RG2";
    p.m_udx.m_logisticDetails.m_dNetweight = 4.2;
    p.m_udx.m_logisticDetails.m_dNetlength = 50;
    p.m_udx.m_logisticDetails.m_dNetwidth = 0.3;
    p.m_udx.m_logisticDetails.m_dNetdepth = 0.25;
}

// The outline of a list: "name/level" of every node, names as the records give them back.
std::string Outline(CSetCtrl& list) {
    std::string out;
    for (CSet* p = list.Head(); p; p = p->Next()) {
        std::string name = p->m_nType == NODE_GROUP     ? p->m_pGroup->m_strGroupId.str()
                           : p->m_nType == NODE_ARTICLE ? p->m_product.m_strSupplierPid.str()
                                                        : p->m_strName.str();
        out += (out.empty() ? "" : " ") + name + "/" + std::to_string(p->GetLevel());
    }
    return out;
}

std::vector<GdzRecord> ReadFile(const std::string& path) {
    CFile file(path.c_str(), CFile::modeRead);
    CArchive ar(&file, CArchive::load);
    return ReadGdzRecords(ar);
}

// A drag's data as a drop target sees it: the blocks put in, each optional.
class Blocks : public ITransferSource, public ITransferData {
public:
    bool SetBlock(int format, Bytes block) override {
        blocks[format] = std::move(block);
        return true;
    }
    bool IsAvailable(int format) const override { return blocks.count(format) != 0; }
    bool GetBlock(int format, Bytes& block) override {
        if (!IsAvailable(format)) return false;
        block = blocks[format];
        return true;
    }
    void ReleaseBlock(int format) override { released.push_back(format); }
    std::map<int, Bytes> blocks;
    std::vector<int> released;
};

Bytes SenderBlock(int32_t pid) {
    return Store([&](CArchive& ar) { ar << pid; });
}

}  // namespace

// ---- records ---------------------------------------------------------------------------------------

// Version 2 writes all 48 fields; a version-1 record is the same without the
// fields 42 to 48, which a version-1 reader leaves empty and 0.
TEST(GdzRecord, VersionOneAndTwoRecords) {
    EXPECT_EQ(RecordBytes(GdzRecord()).size(), GdzRecord::MinBytes(2));
    EXPECT_EQ(GdzRecord::MinBytes(1), 97u);
    EXPECT_EQ(GdzRecord::MinBytes(2), 139u);

    CSet node;
    node.Clear();
    node.m_nType = NODE_ARTICLE;
    node.SetLevel(2);
    FillArticle(node.m_product);
    GdzRecord full;
    full.FillFrom(node);
    Bytes v2 = RecordBytes(full);

    // the same article without the version-2 fields, cut after field 41
    GdzRecord older = full;
    older.m_strGtin.Empty();
    older.m_strManufacturerAcronym.Empty();
    older.m_dNetWeight = older.m_dNetLength = older.m_dNetWidth = older.m_dNetDepth = older.m_dQuantityInterval = 0;
    Bytes v1 = RecordBytes(older);
    v1.resize(v1.size() - (1 + 5 * 8 + 1));

    GdzRecord read = full;  // filled before: reading must empty the missing fields
    CMemFile mem(v1);
    CArchive ar(&mem, CArchive::load);
    read.Serialize(ar, 1);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(RecordBytes(read), RecordBytes(older));
    EXPECT_TRUE(read.m_strGtin.IsEmpty());
    EXPECT_EQ(read.m_dNetDepth, 0);

    GdzRecord again;
    CMemFile mem2(v2);
    CArchive ar2(&mem2, CArchive::load);
    again.Serialize(ar2, 2);
    EXPECT_EQ(RecordBytes(again), v2);
    EXPECT_EQ(again.m_strGtin, "04001234567890");
    EXPECT_EQ(again.m_strManufacturerAcronym, "KW");
}

// A node made from a record gives the same record back: each mapped field
// goes there and back. Fields the record does not carry stay empty.
TEST(GdzRecord, MappingOfArticlesGroupsAndRoot) {
    CSet article;
    article.Clear();
    article.m_nType = NODE_ARTICLE;
    article.SetLevel(3);
    article.SetCheck(0);
    article.SetParentId("11");
    FillArticle(article.m_product);

    GdzRecord r;
    r.FillFrom(article);
    EXPECT_EQ(r.m_strNumber, "NYM-3X1.5");
    EXPECT_EQ(r.m_strShortText, "Mantelleitung 3x1,5");
    EXPECT_EQ(r.m_strParentId, "11");
    EXPECT_EQ(r.m_nDailyPrice, 1);
    EXPECT_EQ(r.m_dPrice[3], 41.0);
    EXPECT_EQ(r.m_strPriceCurrency[3], "CHF");
    EXPECT_EQ(r.m_nHasPrice[3], 1) << "four prices fit, the fifth does not";

    CTextArena texts;  // the node's texts go there, as those of a node in a list
    CSet back;
    back.Clear();
    r.FillNodeIn(back, texts);
    back.SetLevel(3);
    EXPECT_EQ(back.m_nType, NODE_ARTICLE);
    EXPECT_EQ(back.GetCheck(), 0);
    EXPECT_EQ(back.GetParentId(), "11");
    EXPECT_EQ(back.m_product.m_details.m_strDescriptionLong, "Mantelleitung NYM-J\r\ngrau, Ring 50 m");
    EXPECT_EQ(back.m_product.m_priceDetails.GetAt(0)->m_priceList.m_nCount, 4);
    EXPECT_TRUE(back.m_product.m_details.m_strKeyword.IsEmpty());
    GdzRecord again;
    again.FillFrom(back);
    EXPECT_EQ(RecordBytes(again), RecordBytes(r));

    // an article without prices gets no price block
    CSet plain;
    plain.Clear();
    plain.m_nType = NODE_ARTICLE;
    plain.m_product.m_strSupplierPid = "X";
    r.FillFrom(plain);
    back.Clear();
    r.FillNodeIn(back, texts);
    EXPECT_EQ(back.m_product.m_priceDetails.m_nCount, 0);

    CSet group;
    group.Clear();
    group.m_nType = NODE_GROUP;
    group.SetLevel(1);
    group.SetCheck(2);
    group.m_pGroup = new C_BME_Class_Group;
    group.m_pGroup->m_strGroupId = "11";
    group.m_pGroup->m_strGroupName = "Mantelleitungen";
    group.m_pGroup->m_strGroupDescription = "innen";
    group.m_pGroup->m_strGroupOrder = "3";
    group.SetParentId("10");
    r.FillFrom(group);
    EXPECT_EQ(r.m_nType, NODE_GROUP);
    EXPECT_EQ(r.m_strNumber, "11");
    EXPECT_EQ(r.m_strEan, "3") << "a group's order travels in the EAN field";
    back.Clear();
    r.FillNodeIn(back, texts);
    ASSERT_NE(back.m_pGroup, nullptr);
    EXPECT_EQ(back.m_pGroup->m_strGroupDescription, "innen");
    EXPECT_EQ(back.GetCheck(), 2);
    EXPECT_EQ(back.GetParentId(), "10");
    again.FillFrom(back);
    again.m_nLevel = 1;
    EXPECT_EQ(RecordBytes(again), RecordBytes(r));

    CSet root;
    root.Clear();
    root.m_nType = NODE_ROOT;
    root.m_strName = "Katalog";
    r.FillFrom(root);
    EXPECT_EQ(r.m_strNumber, "Katalog");
}

// ---- the file -------------------------------------------------------------------------------------

// The root and three articles, two of them checked: the root is partly
// checked and counts, the unchecked article does not.
TEST(GdzFile, WritesTheRootAndTheCheckedItemsInTreeOrder) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    Node(list, NODE_ARTICLE, 1, "a1", 1);
    Node(list, NODE_ARTICLE, 1, "a2", 0);
    Node(list, NODE_ARTICLE, 1, "a3", 1);
    list.UpdateCheckStates();
    FakeTree tree;
    BuildTreeView(list, &tree, 9);
    ASSERT_EQ(list.Head()->GetCheck(), 2);

    std::string path = testenv::MakeTempDir("gdz") + "/drei.gdz";
    CSerializeGaebDatanorm s;
    EXPECT_EQ(s.WriteGdzFile(path.c_str(), &tree, list.Head()->m_hItem), 3);
    Bytes bytes = FileBytes(path);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes({2, 0, 0, 0, 3, 0, 0, 0}));
    std::vector<GdzRecord> records = ReadFile(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].m_nType, NODE_ROOT);
    EXPECT_EQ(records[0].m_nCheck, 2);
    EXPECT_EQ(records[1].m_strNumber, "a1");
    EXPECT_EQ(records[2].m_strNumber, "a3");

    // a partly checked group counts and is written; below an unchecked one nothing
    CSetCtrl groups;
    Node(groups, NODE_ROOT, 0, "R");
    Node(groups, NODE_GROUP, 1, "G1");
    Node(groups, NODE_ARTICLE, 2, "b1", 1);
    Node(groups, NODE_ARTICLE, 2, "b2", 0);
    Node(groups, NODE_GROUP, 1, "G2");
    Node(groups, NODE_ARTICLE, 2, "c1", 0);
    groups.UpdateCheckStates();
    FakeTree tree2;
    BuildTreeView(groups, &tree2, 0);  // collapsed: the items count all the same
    EXPECT_EQ(s.WriteGdzFile(path.c_str(), &tree2, groups.Head()->m_hItem), 3);
    records = ReadFile(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].m_strNumber, "G1");
    EXPECT_EQ(records[1].m_nCheck, 2);
    EXPECT_EQ(records[2].m_strNumber, "b1");

    // the file replaced the first one through a temporary file beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_EQ(s.WriteGdzFile((path + "/nicht/da.gdz").c_str(), &tree2, groups.Head()->m_hItem), -1);
}

// Writing a catalogue, reading the file and inserting its records below the
// root of an empty catalogue gives a catalogue that writes the same file.
TEST(GdzFile, WriteAndReadGiveEveryRecordBack) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    Node(list, NODE_GROUP, 1, "G1");
    CSet* a1 = Node(list, NODE_ARTICLE, 2, "a1");
    FillArticle(a1->m_product);
    a1->SetParentId("G1");
    Node(list, NODE_GROUP, 2, "G3")->SetParentId("G1");
    Node(list, NODE_ARTICLE, 3, "c1", 1)->SetParentId("G3");
    Node(list, NODE_GROUP, 1, "G2", 1);
    Node(list, NODE_ARTICLE, 2, "b1", 1)->SetParentId("G2");
    list.Head()->Next()->Next()->m_product.m_strSupplierPid = "a1";
    list.UpdateCheckStates();
    FakeTree tree;
    BuildTreeView(list, &tree, 9);
    std::string dir = testenv::MakeTempDir("gdz");
    CSerializeGaebDatanorm s;
    ASSERT_EQ(s.WriteGdzFile((dir + "/eins.gdz").c_str(), &tree, list.Head()->m_hItem), 7);

    CSetCtrl read;
    Node(read, NODE_ROOT, 0, "R");
    FakeTree tree2;
    BuildTreeView(read, &tree2, 9);
    std::vector<GdzRecord> records = ReadFile(dir + "/eins.gdz");
    EXPECT_EQ(ImportGdzRecords(read, nullptr, read.Head(), records), 6) << "the root's record is not imported";
    EXPECT_EQ(Outline(read), "Katalog/0 G1/1 a1/2 G3/2 c1/3 G2/1 b1/2");
    EXPECT_EQ(read.FindArticleByPid("c1"), read.GetNodeAt(4)) << "the article numbers are found";
    EXPECT_EQ(read.GetNodeAt(4)->GetParentId(), "G3");
    BuildTreeView(read, &tree2, 9);
    ASSERT_EQ(s.WriteGdzFile((dir + "/zwei.gdz").c_str(), &tree2, read.Head()->m_hItem), 7);
    EXPECT_EQ(FileBytes(dir + "/zwei.gdz"), FileBytes(dir + "/eins.gdz"));
}

// The bytes of a file are pinned: a catalogue with every kind of node and
// text lengths across the length prefix's steps (empty, short, 254/255 bytes,
// beyond 64 KB) writes the same file, the same drag block and the same file
// again when its texts come from a work file (kept in the text arena).
TEST(GdzFile, BytesStayTheSame) {
    auto fnv = [](const Bytes& b) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    CSet* g1 = Node(list, NODE_GROUP, 1, "G1");
    g1->m_pGroup->m_strGroupDescription = CString('d', 254);
    g1->m_pGroup->m_strGroupOrder = "7";
    FillArticle(Node(list, NODE_ARTICLE, 2, "a1")->m_product);
    CSet* a2 = Node(list, NODE_ARTICLE, 2, "a2", 0);
    a2->SetParentId("G1");
    C_BME_Product_Price_Details* block = a2->m_product.m_priceDetails.AppendBlank();
    block->m_priceList.AppendBlank()->m_dPriceAmount = -0.5;
    CSet* a3 = Node(list, NODE_ARTICLE, 2, "a3");
    a3->m_product.m_details.m_strDescriptionLong = CString('l', 255);
    a3->m_product.m_udx.m_strManufacturerAcronym = CString('m', 70000);
    a3->m_product.m_priceDetails.AppendBlank()->m_nDailyPrice = 1;  // a daily price without prices
    a3->m_product.m_orderDetails.m_nNoCuPerOu = -3;
    Node(list, NODE_GROUP, 1, "G2", 2);
    Node(list, NODE_ARTICLE, 2, "b1")->SetParentId("G2");
    list.Head()->Next()->Next()->m_product.m_strSupplierPid = "a1";
    FakeTree tree;
    BuildTreeView(list, &tree, 9);

    std::string dir = testenv::MakeTempDir("gdz");
    CSerializeGaebDatanorm s;
    ASSERT_EQ(s.WriteGdzFile((dir + "/baum.gdz").c_str(), &tree, list.Head()->m_hItem), 6) << "all but a2";
    ASSERT_EQ(s.WriteGdzFile((dir + "/liste.gdz").c_str(), list.Head()), 6);
    Bytes file = FileBytes(dir + "/baum.gdz");
    EXPECT_EQ(file.size(), 71588u);
    EXPECT_EQ(fnv(file), 971023459618277015u);
    EXPECT_EQ(FileBytes(dir + "/liste.gdz"), file);

    // a pipe cannot go back to the head: the same bytes arrive there
    const std::string fifo = dir + "/pipe.gdz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    // a write end of the test's own, so that the reader sees no end before the writer came
    const int holdOpen = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(holdOpen, 0);
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
    Bytes piped;
    std::thread reader([&] {
        unsigned char buf[4096];
        ssize_t n;
        while ((n = ::read(readEnd, buf, sizeof buf)) > 0) piped.insert(piped.end(), buf, buf + n);
    });
    int written = 0;
    EXPECT_NO_THROW(written = s.WriteGdzFile(fifo.c_str(), list.Head()));
    ::close(holdOpen);
    reader.join();
    EXPECT_EQ(written, 6);
    ::close(readEnd);
    EXPECT_EQ(piped, file);

    ScopedUi<ScriptedUi> ui;
    TreeSelection selection;
    selection.SelectSubtree(tree, list.Head()->m_hItem, FALSE);
    Blocks blocks;
    ASSERT_TRUE(s.CacheTransferData(&blocks, selection, &tree, selection.GetFirstSelectedItem()));
    EXPECT_EQ(fnv(blocks.blocks[CF_ARTICLE_RECORDS]), 14035993829716551327u);

    // read and imported (the records' texts kept only while they are read),
    // the nodes give the same records back
    CSetCtrl imported;
    Node(imported, NODE_ROOT, 0, "R");
    {
        CFile in((dir + "/baum.gdz").c_str(), CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        ASSERT_EQ(ReadAndImportGdz(ar, imported, nullptr, imported.Head()), 5);
    }
    ASSERT_EQ(s.WriteGdzFile((dir + "/importiert.gdz").c_str(), imported.Head()), 6);
    // (but for the parent ids, which name the group each node hangs under now:
    // a1 and a3 carried none)
    std::vector<GdzRecord> original = ReadGdzBlock(file), again = ReadFile(dir + "/importiert.gdz");
    std::vector<std::string> parents;
    for (size_t i = 1; i < original.size(); ++i) {
        parents.push_back(again[i].m_strParentId.str());
        again[i].m_strParentId = original[i].m_strParentId;
        EXPECT_EQ(RecordBytes(again[i]), RecordBytes(original[i])) << i;
    }
    EXPECT_EQ(parents, (std::vector<std::string>{"", "G1", "G1", "", "G2"}));

    SaveWorkFileAs((dir + "/katalog.pmw").c_str(), list);
    CSetCtrl loaded;
    ASSERT_EQ(LoadWorkFileFrom((dir + "/katalog.pmw").c_str(), loaded), WorkFileResult::ok);
    FakeTree tree2;
    BuildTreeView(loaded, &tree2, 9);
    ASSERT_EQ(s.WriteGdzFile((dir + "/geladen.gdz").c_str(), &tree2, loaded.Head()->m_hItem), 6);
    EXPECT_EQ(FileBytes(dir + "/geladen.gdz"), file);
}

// A catalogue of many records (written in runs of nodes) gives a file of
// every checked node in list order, as its records one by one give it.
TEST(GdzFile, ManyRecordsComeInListOrder) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    for (int i = 0; i < 3000; ++i) {
        CSet* a = Node(list, NODE_ARTICLE, 1, ("A-" + std::to_string(i)).c_str(), i % 7 ? 1 : 0);
        if (i % 5 == 0) a->m_product.m_details.m_strDescriptionLong = CString('x', i % 400);
    }
    std::vector<CSet*> checked;
    for (CSet* p = list.Head(); p; p = p->Next())
        if (p->GetCheck() != 0) checked.push_back(p);
    Bytes expected = Store([&](CArchive& ar) {
        ar << int32_t(2) << int32_t(checked.size());
        for (CSet* p : checked) {
            GdzRecord r;
            r.FillFrom(*p);
            r.Serialize(ar, 2);
        }
    });
    std::string path = testenv::MakeTempDir("gdz") + "/viele.gdz";
    CSerializeGaebDatanorm s;
    EXPECT_EQ(s.WriteGdzFile(path.c_str(), list.Head()), int(checked.size()));
    EXPECT_TRUE(FileBytes(path) == expected);
}

// A file or block that is cut short, has an unknown version, counts more
// records than it can hold or holds a record of a type that is neither root,
// group nor article reads nothing: it throws before anything is kept.
TEST(GdzFile, DamagedFilesAreRefusedWhole) {
    GdzRecord a;
    a.m_nType = NODE_ARTICLE;
    a.m_strNumber = "X-1";
    a.m_strLongText = CString('x', 300);
    // a version-1 record is a version-2 one without the fields 42 to 48 (empty here)
    const Bytes v1 = [&] {
        Bytes b = RecordBytes(a);
        b.resize(b.size() - (GdzRecord::MinBytes(2) - GdzRecord::MinBytes(1)));
        return b;
    }();
    auto file = [&](int32_t version, int32_t count, int records) {
        Bytes b = Store([&](CArchive& ar) {
            ar << version << count;
            if (version != 1)
                for (int i = 0; i < records; ++i) a.Serialize(ar, version);
        });
        if (version == 1)
            for (int i = 0; i < records; ++i) b.insert(b.end(), v1.begin(), v1.end());
        return b;
    };
    Bytes good = file(2, 2, 2);
    ASSERT_EQ(ReadGdzBlock(good).size(), 2u);
    // a second record of the given type: what is neither root, group nor
    // article has no place in the tree the records describe
    auto secondOfType = [&](int32_t type) {
        GdzRecord other = a;
        other.m_nType = type;
        return Store([&](CArchive& ar) {
            ar << int32_t(2) << int32_t(2);
            a.Serialize(ar, 2);
            other.Serialize(ar, 2);
        });
    };
    for (int type : {NODE_ROOT, NODE_GROUP, NODE_ARTICLE})
        EXPECT_EQ(ReadGdzBlock(secondOfType(type)).size(), 2u) << "type " << type;
    EXPECT_EQ(ReadGdzBlock(file(1, 1, 1)).size(), 1u) << "version 1";
    EXPECT_EQ(ReadGdzBlock(file(2, 0, 0)).size(), 0u) << "no records";

    for (size_t cut = 0; cut < good.size(); ++cut) {
        Bytes shorter(good.begin(), good.begin() + long(cut));
        EXPECT_THROW(ReadGdzBlock(shorter), CArchiveException) << "cut at " << cut;
    }
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"version 0", file(0, 1, 1)},
        {"version 3", file(3, 1, 1)},
        {"version -1", file(-1, 1, 1)},
        {"a negative count", file(2, -1, 0)},
        {"more records counted than there are", file(2, 3, 2)},
        {"a count far beyond the bytes", file(2, 0x7FFFFFFF, 1)},
        {"fewer records counted than there are", file(2, 1, 2)},
        {"no record counted, one there", file(2, 0, 1)},
        {"bytes behind the last record",
         [&] {
             Bytes b = good;
             b.insert(b.end(), 100, 0x5A);
             return b;
         }()},
        {"a record of type 0", secondOfType(0)},
        {"a record of type 4", secondOfType(4)},
        {"a record of an extra node's type", secondOfType(NODE_EXTRA_BASE + 2)},
        {"a record of a negative type", secondOfType(-2)},
        {"one byte behind the last record",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
    };
    for (const Case& c : cases) EXPECT_THROW(ReadGdzBlock(c.bytes), CArchiveException) << c.what;

    // a text whose length says 2 GB
    Bytes huge = file(2, 1, 0);
    const unsigned char head[] = {3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F};
    huge.insert(huge.end(), std::begin(head), std::end(head));
    huge.resize(huge.size() + 200);  // enough bytes for the record's other fields
    EXPECT_THROW(ReadGdzBlock(huge), CArchiveException);
}

// ---- inserting records -------------------------------------------------------------------------------

TEST(GdzImport, RecordsKeepTheirShapeBelowTheTarget) {
    auto rec = [](int type, int level, const char* key) {
        GdzRecord r;
        r.m_nType = type;
        r.m_nLevel = level;
        r.m_nCheck = 1;
        r.m_strNumber = key;
        return r;
    };
    struct Case {
        const char* what;
        const char* target;
        std::vector<GdzRecord> records;
        int inserted;
        const char* outline;
        const char* tree;
    } cases[] = {
        {"a block of a group with its articles, dragged from deep down",
         "G2",
         {rec(NODE_GROUP, 4, "N"), rec(NODE_ARTICLE, 5, "n1"), rec(NODE_ARTICLE, 5, "n2"), rec(NODE_ARTICLE, 4, "m")},
         4,
         "Katalog/0 G1/1 a1/2 G2/1 b1/2 N/2 n1/3 n2/3 m/2 G4/1",
         "Katalog:0 G1:1 a1:2 G2:1 b1:2 N:2 n1:3 n2:3 m:2 G4:1"},
        {"records dropped on an article go behind it",
         "a1",
         {rec(NODE_ARTICLE, 2, "x1"), rec(NODE_ARTICLE, 2, "x2")},
         2,
         "Katalog/0 G1/1 a1/2 x1/2 x2/2 G2/1 b1/2 G4/1",
         "Katalog:0 G1:1 a1:2 x1:2 x2:2 G2:1 b1:2 G4:1"},
        {"no record deeper than one below the one before, none above the first",
         "G1",
         {rec(NODE_GROUP, 3, "x1"), rec(NODE_ARTICLE, 7, "x2"), rec(NODE_ARTICLE, 1, "x3")},
         3,
         "Katalog/0 G1/1 a1/2 x1/2 x2/3 x3/2 G2/1 b1/2 G4/1",
         "Katalog:0 G1:1 a1:2 x1:2 x2:3 x3:2 G2:1 b1:2 G4:1"},
        {"nothing goes under an article: a deeper group goes beside it, its own records under it",
         "G2",
         {rec(NODE_ARTICLE, 3, "x1"), rec(NODE_GROUP, 4, "N"), rec(NODE_ARTICLE, 5, "n1"), rec(NODE_ARTICLE, 7, "y"),
          rec(NODE_ARTICLE, 4, "m"), rec(NODE_GROUP, 3, "P"), rec(NODE_ARTICLE, 4, "p1")},
         7,
         "Katalog/0 G1/1 a1/2 G2/1 b1/2 x1/2 N/2 n1/3 y/3 m/2 P/2 p1/3 G4/1",
         "Katalog:0 G1:1 a1:2 G2:1 b1:2 x1:2 N:2 n1:3 y:3 m:2 P:2 p1:3 G4:1"},
        {"dropped on an article, a deeper group goes beside it too",
         "a1",
         {rec(NODE_ARTICLE, 2, "x1"), rec(NODE_GROUP, 3, "N"), rec(NODE_ARTICLE, 4, "n1")},
         3,
         "Katalog/0 G1/1 a1/2 x1/2 N/2 n1/3 G2/1 b1/2 G4/1",
         "Katalog:0 G1:1 a1:2 x1:2 N:2 n1:3 G2:1 b1:2 G4:1"},
        {"the root's records and records of unknown types are left out",
         "Katalog",
         {rec(NODE_ROOT, 0, "Katalog"), rec(7, 1, "?"), rec(NODE_GROUP, 1, "N"), rec(NODE_ARTICLE, 2, "n1")},
         2,
         "Katalog/0 G1/1 a1/2 G2/1 b1/2 G4/1 N/1 n1/2",
         "Katalog:0 G1:1 a1:2 G2:1 b1:2 G4:1 N:1 n1:2"},
        {"nothing to insert", "G2", {}, 0, "Katalog/0 G1/1 a1/2 G2/1 b1/2 G4/1", "Katalog:0 G1:1 a1:2 G2:1 b1:2 G4:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSetCtrl list;
        Node(list, NODE_ROOT, 0, "R");
        Node(list, NODE_GROUP, 1, "G1");
        Node(list, NODE_ARTICLE, 2, "a1");
        Node(list, NODE_GROUP, 1, "G2");
        Node(list, NODE_ARTICLE, 2, "b1");
        Node(list, NODE_GROUP, 1, "G4");
        FakeTree tree;
        BuildTreeView(list, &tree, 9);
        CSet* target = tree.GetItemData(tree.Find(c.target));
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(ImportGdzRecords(list, &tree, target, c.records), c.inserted);
        EXPECT_EQ(Outline(list), c.outline);
        // the items stand where the nodes do; a rebuild from the list looks the same
        for (CSet* p = list.Head(); p; p = p->Next())
            if (p->m_nType != NODE_ROOT)
                p->m_strName = p->m_nType == NODE_GROUP ? p->m_pGroup->m_strGroupId : p->m_product.m_strSupplierPid;
        EXPECT_EQ(tree.Outline(), c.tree);
        FakeTree rebuilt;
        BuildTreeView(list, &rebuilt, 9);
        EXPECT_EQ(rebuilt.Outline(), c.tree);
    }
}

// A chain of records deeper than the tree shows keeps its shape below the
// target, whatever depth the target has: the catalogue holds the nodes one
// below the other, and the tree shows what a rebuild from the list shows.
TEST(GdzImport, DeepRecordsKeepTheirLevels) {
    std::vector<GdzRecord> records;
    for (int level = 1; level <= 25; ++level) {
        GdzRecord r;
        r.m_nType = level < 25 ? NODE_GROUP : NODE_ARTICLE;
        r.m_nLevel = level;
        r.m_strNumber = testenv::Numbered("k", level).c_str();
        records.push_back(r);
    }
    struct Case {
        const char* target;
        int firstLevel;  // of the first record's node
    } cases[] = {{"G1", 2}, {"D20", 21}, {"a21", 21}, {"Katalog", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CSetCtrl list;
        Node(list, NODE_ROOT, 0, "R");
        Node(list, NODE_GROUP, 1, "G1");
        for (int level = 2; level <= 20; ++level) Node(list, NODE_GROUP, level, testenv::Numbered("D", level).c_str());
        Node(list, NODE_ARTICLE, 21, "a21");
        Node(list, NODE_GROUP, 1, "G4");
        FakeTree tree;
        BuildTreeView(list, &tree, 99);
        ASSERT_EQ(ImportGdzRecords(list, &tree, tree.GetItemData(tree.Find(c.target)), records), 25);
        std::vector<int> levels, expected;
        for (CSet* p = list.Head(); p; p = p->Next()) {
            if (p->m_nType == NODE_GROUP && p->m_pGroup->m_strGroupId.Left(1) == "k") levels.push_back(p->GetLevel());
            if (p->m_nType == NODE_ARTICLE && p->m_product.m_strSupplierPid.Left(1) == "k")
                levels.push_back(p->GetLevel());
            if (p->m_nType != NODE_ROOT)
                p->m_strName = p->m_nType == NODE_GROUP ? p->m_pGroup->m_strGroupId : p->m_product.m_strSupplierPid;
        }
        for (int i = 0; i < 25; ++i) expected.push_back(c.firstLevel + i);
        EXPECT_EQ(levels, expected);
        EXPECT_EQ(int(tree.items.size()), list.NodeCount());
        const std::string shown = tree.Outline();
        FakeTree rebuilt;
        BuildTreeView(list, &rebuilt, 99);
        EXPECT_EQ(shown, rebuilt.Outline());
    }
}

// Each inserted node names the group it hangs under, not the one of the tree
// its record came from: the target group, the group of the article it was
// dropped on, a group inserted with it, none below the root. A work file
// keeps those ids.
TEST(GdzImport, InsertedNodesNameTheGroupTheyHangUnder) {
    auto rec = [](int type, int level, const char* key, const char* parent) {
        GdzRecord r;
        r.m_nType = type;
        r.m_nLevel = level;
        r.m_strNumber = key;
        r.m_strParentId = parent;
        return r;
    };
    const std::vector<GdzRecord> records = {rec(NODE_ARTICLE, 2, "x1", "20"), rec(NODE_GROUP, 2, "N", "20"),
                                            rec(NODE_ARTICLE, 3, "n1", "99"), rec(NODE_ARTICLE, 4, "n2", "n1")};
    struct Case {
        const char* target;
        const char* parents;  // of x1, N, n1, n2
    } cases[] = {
        {"G1", "G1/G1/N/N"},
        {"b1", "G2/G2/N/N"},  // beside the article, under its group
        {"Katalog", "//N/N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CSetCtrl list;
        Node(list, NODE_ROOT, 0, "R");
        Node(list, NODE_GROUP, 1, "G1");
        Node(list, NODE_ARTICLE, 2, "a1")->SetParentId("G1");
        Node(list, NODE_GROUP, 1, "G2");
        Node(list, NODE_ARTICLE, 2, "b1")->SetParentId("G2");
        FakeTree tree;
        BuildTreeView(list, &tree, 9);
        ASSERT_EQ(ImportGdzRecords(list, &tree, tree.GetItemData(tree.Find(c.target)), records), 4);
        // the parent ids of the inserted nodes, in list order
        auto parents = [](CSetCtrl& l) {
            std::string out;
            bool first = true;
            for (CSet* p = l.Head(); p; p = p->Next()) {
                const CString key =
                    p->m_nType == NODE_GROUP ? p->m_pGroup->m_strGroupId : p->m_product.m_strSupplierPid;
                if (key != "x1" && key != "N" && key != "n1" && key != "n2") continue;
                if (!first) out += '/';
                out += p->GetParentId().str();
                first = false;
            }
            return out;
        };
        EXPECT_EQ(parents(list), c.parents);

        const std::string path = testenv::MakeTempDir("gdz") + "/eingefuegt.pmw";
        SaveWorkFileAs(path.c_str(), list);
        CSetCtrl loaded;
        ASSERT_EQ(LoadWorkFileFrom(path.c_str(), loaded), WorkFileResult::ok);
        EXPECT_EQ(parents(loaded), c.parents);
    }
}

// A drag of an article and, Ctrl held, a deeper group elsewhere gives a block
// of the article with the group's subtree behind it: inserted, the group
// stands beside the article.
TEST(GdzImport, DraggedArticleAndDeeperGroupStandSideBySide) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    Node(list, NODE_GROUP, 1, "G1");
    Node(list, NODE_ARTICLE, 2, "a1");
    Node(list, NODE_GROUP, 1, "G2");
    Node(list, NODE_GROUP, 2, "G3");
    Node(list, NODE_ARTICLE, 3, "c1");
    Node(list, NODE_GROUP, 1, "G4");
    FakeTree tree;
    BuildTreeView(list, &tree, 9);
    ScopedUi<ScriptedUi> ui;
    TreeSelection selection;
    selection.SelectSubtree(tree, tree.Find("a1"), FALSE);
    selection.SelectSubtree(tree, tree.Find("G3"), FALSE);
    CSerializeGaebDatanorm s;
    Blocks blocks;
    ASSERT_TRUE(s.CacheTransferData(&blocks, selection, &tree, selection.GetFirstSelectedItem()));
    const std::vector<GdzRecord> records = ReadGdzBlock(blocks.blocks[CF_ARTICLE_RECORDS]);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(ImportGdzRecords(list, &tree, tree.GetItemData(tree.Find("G4")), records), 3);
    EXPECT_EQ(Outline(list), "Katalog/0 G1/1 a1/2 G2/1 G3/2 c1/3 G4/1 a1/2 G3/2 c1/3");
    EXPECT_EQ(list.Tail()->GetParentId(), "G3");
    EXPECT_EQ(list.Tail()->Prev()->GetParentId(), "G4");
}

// An imported article with the number of one already there comes behind it:
// the number still finds the first.
TEST(GdzImport, ArticleNumberIndexKeepsFirstMatch) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    CSet* first = Node(list, NODE_ARTICLE, 1, "A-1");
    EXPECT_EQ(list.FindArticleByPid("A-1"), first);
    GdzRecord r;
    r.m_nType = NODE_ARTICLE;
    r.m_nLevel = 1;
    r.m_strNumber = "A-1";
    GdzRecord other = r;
    other.m_strNumber = "A-2";
    EXPECT_EQ(ImportGdzRecords(list, nullptr, list.Head(), {r, other}), 2);
    EXPECT_EQ(list.FindArticleByPid("A-1"), first);
    ASSERT_NE(list.FindArticleByPid("A-2"), nullptr);
    EXPECT_EQ(list.FindArticleByPid("A-2"), list.Tail());
    EXPECT_EQ(list.NodeCount(), 4);
}

// ---- the blocks of a drag ----------------------------------------------------------------------------

// The record limit: 1500 selected items with a limit of 1000 give a message
// with both numbers and a block of 1000 records; exactly 1000 no message.
TEST(GdzTransfer, RecordLimitOfADrag) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    for (int i = 0; i < 1500; ++i) Node(list, NODE_ARTICLE, 1, ("A-" + std::to_string(i)).c_str());
    FakeTree tree;
    BuildTreeView(list, &tree, 9);

    for (int selected : {1500, 1000}) {
        SCOPED_TRACE(selected);
        ScopedUi<ScriptedUi> ui;
        TreeSelection selection;
        // the items from the last upwards, so the order of the selection is not the tree's
        CSet* p = list.Tail();
        for (int i = 0; i < selected; ++i, p = p->Prev()) selection.SelectSubtree(tree, p->m_hItem, FALSE);
        CSerializeGaebDatanorm s;
        s.m_nRecordLimit = 1000;
        Blocks blocks;
        EXPECT_TRUE(s.CacheTransferData(&blocks, selection, &tree, selection.GetFirstSelectedItem()));
        std::vector<ScriptedUi::Call> boxes = ui->CallsOf(Kind::MessageBox);
        if (selected > 1000) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text,
                      "Achtung: Es werden max. 1000 Artikel (statt 1500) in den Zwischenspeicher kopiert.");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        Bytes block = blocks.blocks[CF_ARTICLE_RECORDS];
        ASSERT_GE(block.size(), 8u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 8), Bytes({2, 0, 0, 0, 0xE8, 3, 0, 0}));
        std::vector<GdzRecord> records = ReadGdzBlock(block);
        ASSERT_EQ(records.size(), 1000u);
        EXPECT_EQ(records.front().m_strNumber, "A-1499") << "in the order of the selection";
        EXPECT_EQ(records.back().m_strNumber, "A-500");
    }
}

// A drag carries only records a drop target takes: an extra node goes as the
// ordinary node it stands for, an item without a node not at all.
TEST(GdzTransfer, ADragCarriesOnlyRecordsThatReadBack) {
    CSetCtrl list;
    Node(list, NODE_ROOT, 0, "R");
    Node(list, NODE_ARTICLE, 1, "a1");
    FakeTree tree;
    BuildTreeView(list, &tree, 9);
    CSet extra;
    extra.Clear();
    extra.m_nType = NODE_EXTRA_BASE + NODE_ARTICLE;
    extra.m_product.m_strSupplierPid = "X-1";
    HTREEITEM hExtra = InsertNodeIntoTree(list, &tree, list.Head()->m_hItem, &extra, FALSE, FALSE);
    ASSERT_NE(hExtra, nullptr);
    HTREEITEM hBare = tree.InsertItem("ohne Knoten", 0, 0, nullptr, TVI_LAST);
    TreeSelection selection;
    for (HTREEITEM h : {list.GetNodeAt(1)->m_hItem, hExtra, hBare}) selection.SelectSubtree(tree, h, FALSE);
    ScopedUi<ScriptedUi> ui;
    CSerializeGaebDatanorm s;
    Blocks blocks;
    ASSERT_TRUE(s.CacheTransferData(&blocks, selection, &tree, selection.GetFirstSelectedItem()));
    const std::vector<GdzRecord> records = ReadGdzBlock(blocks.blocks[CF_ARTICLE_RECORDS]);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].m_nType, NODE_ARTICLE);
    EXPECT_EQ(records[1].m_strNumber, "X-1");
}

TEST(GdzTransfer, SenderProcessTellsOwnDragsFromOthers) {
    CSerializeGaebDatanorm s;
    Blocks own;
    EXPECT_TRUE(s.CacheSenderProcess(&own));
    EXPECT_EQ(own.blocks[CF_SENDER_PROCESS], SenderBlock(CurrentProcessId()));
    EXPECT_TRUE(s.IsFromOwnProcess(&own));

    struct Case {
        const char* what;
        bool present;
        Bytes block;
        BOOL own;
    } cases[] = {
        {"another instance", true, SenderBlock(CurrentProcessId() + 1), FALSE},
        {"no sender block", false, {}, FALSE},
        {"a block too short for an id", true, {1, 2}, FALSE},
        {"this process", true, SenderBlock(CurrentProcessId()), TRUE},
    };
    for (const Case& c : cases) {
        Blocks data;
        if (c.present) data.blocks[CF_SENDER_PROCESS] = c.block;
        EXPECT_EQ(s.IsFromOwnProcess(&data), c.own) << c.what;
    }

    Blocks records;
    EXPECT_FALSE(s.HasArticleData(&records));
    records.blocks[CF_ARTICLE_RECORDS] = {};
    EXPECT_TRUE(s.HasArticleData(&records));
    EXPECT_TRUE(s.FreeTransferData(&records));
    EXPECT_EQ(records.released, std::vector<int>({CF_ARTICLE_RECORDS, CF_SENDER_PROCESS}));
    EXPECT_STREQ(TransferFormatName(CF_ARTICLE_RECORDS), "application/x-pelmora-article-records");
    EXPECT_STREQ(TransferFormatName(CF_SENDER_PROCESS), "application/x-pelmora-sender-process");
}
