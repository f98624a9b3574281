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
