// The texts the reader stores in the catalogue's arena, through what replaces
// or copies the nodes afterwards: the work-file load of undo (which clears the
// list and with it the arena), a load that breaks off, copies of nodes.
#include <gtest/gtest.h>

#include <vector>

#include "model/WorkFile.h"
#include "reader/ReaderTestSupport.h"

namespace {

std::vector<unsigned char> Store(CSetCtrl& c) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        StoreWorkFile(ar, c);
    }
    return mem.Data();
}

void Load(const std::vector<unsigned char>& bytes, CSetCtrl& c) {
    CMemFile mem(bytes);
    CArchive ar(&mem, CArchive::load);
    LoadWorkFile(ar, c);
}

}  // namespace

TEST(ReaderArena, TextsReadSurviveUndoLoadsAndCopies) {
    readertest::Outcome o = readertest::ReadPath(readertest::Fixture("catalog_2005.xml"));
    ASSERT_EQ(o.result, 1) << o.Messages();
    CSetCtrl& c = *o.catalog;
    CSet* article = o.Article("A-100");
    ASSERT_TRUE(article);
    EXPECT_TRUE(article->m_product.m_strSupplierPid.InArena());
    EXPECT_FALSE(c.TextArena().IsEmpty());
    const std::vector<unsigned char> read = Store(c);
    CSet copy(*article);

    // a load that breaks off changes nothing: the arena's texts stay as read
    std::vector<unsigned char> cut(read.begin(), read.begin() + long(read.size() / 2));
    EXPECT_THROW(Load(cut, c), CArchiveException);
    EXPECT_EQ(Store(c), read);

    // the undo load replaces the nodes: the old arena goes, the new texts stay
    Load(read, c);
    EXPECT_EQ(Store(c), read);
    EXPECT_EQ(copy.GetNodeText(), o.Article("A-100")->GetNodeText());
    Load(Store(c), c);
    EXPECT_EQ(Store(c), read);
}

// Equal texts of different articles share one arena copy, on reading and on
// loading; editing the text of one article changes only that article.
TEST(ReaderArena, EqualTextsOfArticlesAreSharedAndEditedAlone) {
    auto product = [](const char* pid) {
        return std::string("<PRODUCT>\n<SUPPLIER_PID>") + pid +
               "</SUPPLIER_PID>\n<PRODUCT_DETAILS>\n<DESCRIPTION_SHORT>Kabel</DESCRIPTION_SHORT>\n"
               "</PRODUCT_DETAILS>\n<PRODUCT_ORDER_DETAILS>\n<ORDER_UNIT>C62</ORDER_UNIT>\n"
               "<CONTENT_UNIT>C62</CONTENT_UNIT>\n</PRODUCT_ORDER_DETAILS>\n</PRODUCT>\n";
    };
    readertest::Outcome o = readertest::ReadBytes(readertest::InNewCatalog(product("A") + product("B")));
    ASSERT_EQ(o.result, 1) << o.Messages();
    CSetCtrl& c = *o.catalog;
    auto text = [&](const char* pid) -> CString& { return o.Article(pid)->m_product.m_details.m_strDescriptionShort; };
    auto unit = [&](const char* pid) -> CString& { return o.Article(pid)->m_product.m_orderDetails.m_strOrderUnit; };
    ASSERT_TRUE(o.Article("A") && o.Article("B"));
    // a repeat shares the first place of the text; later repeats a packed copy
    auto contentUnit = [&](const char* pid) -> CString& {
        return o.Article(pid)->m_product.m_orderDetails.m_strContentUnit;
    };
    EXPECT_EQ(text("A").c_str(), text("B").c_str());
    EXPECT_EQ(unit("A").c_str(), contentUnit("A").c_str());
    EXPECT_EQ(unit("B").c_str(), contentUnit("B").c_str());
    EXPECT_EQ(unit("B"), "C62");

    CSet copyOfB(*o.Article("B"));
    text("A") += " rot";
    unit("B").MakeLower();
    EXPECT_EQ(text("A"), "Kabel rot");
    EXPECT_EQ(text("B"), "Kabel");
    EXPECT_EQ(unit("A"), "C62");
    EXPECT_EQ(unit("B"), "c62");
    EXPECT_EQ(copyOfB.m_product.m_orderDetails.m_strOrderUnit, "C62");

    // the undo load keeps the edits apart and shares again what is equal
    const std::vector<unsigned char> edited = Store(c);
    Load(edited, c);
    EXPECT_EQ(Store(c), edited);
    EXPECT_EQ(text("A"), "Kabel rot");
    EXPECT_EQ(text("B"), "Kabel");
    EXPECT_EQ(unit("A"), "C62");
    EXPECT_EQ(unit("A").c_str(), contentUnit("A").c_str());
    EXPECT_EQ(unit("B"), "c62");

    c.ClearNodes();
    EXPECT_EQ(copyOfB.m_product.m_details.m_strDescriptionShort, "Kabel");
}

// The nodes the reader appends are made in the catalogue's arena too: one
// removed is destroyed in place, a copy of one (as drag and drop makes it)
// outlives its source, and once the list is cleared the same catalogue
// object reads the file again to the same catalogue.
TEST(ReaderArena, NodesReadLiveInTheArenaThroughRemovalCopiesAndAReread) {
    const std::string path = readertest::Fixture("catalog_2005.xml");
    readertest::Outcome o = readertest::ReadPath(path);
    ASSERT_EQ(o.result, 1) << o.Messages();
    CSetCtrl& c = *o.catalog;
    ASSERT_GT(o.Count(NODE_GROUP), 0);
    for (CSet& node : c.Nodes()) EXPECT_TRUE(c.TextArena().Contains(&node)) << node.GetNodeText().c_str();
    const std::vector<unsigned char> read = Store(c);

    CSet* article = o.Article("A-100");
    ASSERT_TRUE(article);
    const CString text = article->GetNodeText();
    CSet* copy = c.AppendNodeCopy(nullptr, article);
    ASSERT_TRUE(c.RemoveNode(article));
    EXPECT_EQ(c.FindArticleByPid("A-100"), copy);
    EXPECT_EQ(copy->GetNodeText(), text);
    ASSERT_TRUE(c.RemoveNode(copy));

    c.ClearNodes();
    c.ClearHeader();  // as a new document starts: a header read adds to what is there
    EXPECT_TRUE(c.TextArena().IsEmpty());
    readertest::AddRoot(c);
    CBMECatRead reader;
    CString messages;
    ASSERT_EQ(reader.ReadCatalog(CString(path), &c, &messages), 1) << messages.c_str();
    EXPECT_EQ(Store(c), read);
}
