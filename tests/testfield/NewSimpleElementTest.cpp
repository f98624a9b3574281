// A new simple element of an article is a member of its element class and one
// row of the article table, nothing else. This program is built with
// PELMORA_TEST_FIELD, which adds exactly these two: the member m_strTestField of
// C_BME_Product_Details and the row TEST_FIELD after PRODUCT_CATEGORY (marked
// for editing and export, search number 32, from work-file format 8). The
// tests show the reader, the article view, the search, the article export and
// the work file taking the element up.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/SearchRun.h"
#include "export/ArticleExport.h"
#include "export/CModulCSV.h"
#include "model/DetailGrids.h"
#include "model/catalogue.h"
#include "platform/CFile.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"
#include "support/ScriptedUi.h"
#include "support/TestEnv.h"

namespace {

CSet* AddNode(CSetCtrl& c, int type, int level) {
    CSet tmp;
    tmp.Clear();
    tmp.m_nType = type;
    tmp.SetLevel(level);
    tmp.SetCheck(1);
    if (type == NODE_ROOT) tmp.m_strName = "Katalog";
    return c.AppendNodeCopy(nullptr, &tmp);
}

CSet* AddArticle(CSetCtrl& c, const char* pid, const char* testField) {
    if (!c.Head()) AddNode(c, NODE_ROOT, 0);
    CSet* a = AddNode(c, NODE_ARTICLE, 1);
    a->m_product.m_strSupplierPid = pid;
    a->m_product.m_details.m_strProductCategory = "Kategorie";
    a->m_product.m_details.m_strTestField = testField;
    return a;
}

int RowOf(const CGridCtrl& grid, const char* key) {
    for (int r = 1; r < grid.GetRowCount(); ++r)
        if (grid.GetItemText(r, COL_KEY) == key) return r;
    return -1;
}

}  // namespace

// Outside the element class and the table nothing names the element: the
// build flag stands only around the member and the row.
TEST(NewSimpleElement, OnlyTheElementClassAndTheTableKnowIt) {
    std::vector<std::string> places;
    for (const char* folder : {"platform", "base", "model", "reader", "export", "app", "views", "dialogs"}) {
        std::filesystem::path root = std::filesystem::path(PELMORA_SOURCE_DIR) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            for (size_t at = text.str().find("PELMORA_TEST_FIELD"); at != std::string::npos;
                 at = text.str().find("PELMORA_TEST_FIELD", at + 1))
                places.push_back(std::filesystem::relative(e.path(), PELMORA_SOURCE_DIR).string());
        }
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<std::string>{"model/ArticleFields.h", "model/ProductElements.h"}));
}

TEST(NewSimpleElement, TheReaderReadsIt) {
    ScopedUi<ScriptedUi> ui;
    std::string path = testenv::MakeTempDir("testfield") + "/katalog.xml";
    testenv::WriteFile(path,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BMECAT version=\"2005\">\n<T_NEW_CATALOG>\n"
                       "<PRODUCT>\n<SUPPLIER_PID>A-1</SUPPLIER_PID>\n<PRODUCT_DETAILS>\n"
                       "<DESCRIPTION_SHORT>Kabel</DESCRIPTION_SHORT>\n<TEST_FIELD>erste</TEST_FIELD>\n"
                       "<TEST_FIELD>zweite</TEST_FIELD>\n</PRODUCT_DETAILS>\n</PRODUCT>\n"
                       "</T_NEW_CATALOG>\n</BMECAT>\n");
    CSetCtrl catalog;
    AddNode(catalog, NODE_ROOT, 0);
    CString messages;
    CBMECatRead reader;
    ASSERT_EQ(reader.ReadCatalog(CString(path), &catalog, &messages), 1);
    EXPECT_EQ(messages, "");  // no "not allowed" message: the element is known
    CSet* a = catalog.FindArticleByPid("A-1");
    ASSERT_TRUE(a);
    // a text element read twice adds a line, as every text field of the details does
    EXPECT_EQ(a->m_product.m_details.m_strTestField, "erste\r\nzweite");
}

TEST(NewSimpleElement, TheArticleViewShowsAndStoresIt) {
    CGridCtrl grid;
    CTreeColumn tree;
    CSetCtrl catalog;
    ArticleGrid view(grid, tree, catalog);
    int modified = 0;
    view.m_fnSetModified = [&] { ++modified; };
    view.SetupGrid();
    CSet* a = AddArticle(catalog, "A-1", "alt");
    catalog.SetCurrent(a);
    view.FillArticleGrid(-1);

    // a row of its own right after the product category; the rows after it moved on by one
    ASSERT_EQ(grid.GetRowCount(), 1 + 56);
    int row = RowOf(grid, "TEST_FIELD");
    EXPECT_EQ(row, RowOf(grid, "PRODUCT_CATEGORY") + 1);
    EXPECT_EQ(grid.GetItemText(row, COL_CAPTION), "Testfeld");
    EXPECT_EQ(grid.GetItemText(row, COL_VALUE), "alt");
    EXPECT_EQ(RowOf(grid, "MIME_INFO"), 26);

    ASSERT_TRUE(grid.IsCellEditable(row, COL_VALUE));
    grid.SetItemText(row, COL_VALUE, "neu");
    EXPECT_EQ(view.WriteBackArticleField(row), 1);
    EXPECT_EQ(a->m_product.m_details.m_strTestField, "neu");
    EXPECT_EQ(modified, 1);
}

TEST(NewSimpleElement, TheSearchFindsAndReplacesIt) {
    EXPECT_EQ(kSearchFieldCount, 33);
    EXPECT_EQ(SearchFieldCaption(32), "Testfeld");
    EXPECT_STREQ(SearchFieldKey(32), "TEST_FIELD");
    EXPECT_TRUE(IsReplaceableSearchField(32));

    CSetCtrl catalog;
    CSet* a = AddArticle(catalog, "A-1", "Kupfer Kupfer");
    a->m_product.m_orderDetails.m_strOrderUnit = "Kupfer";
    CSearchState s;
    s.m_strSearch = "Kupfer";
    s.m_strReplace = "Messing";
    std::vector<SearchHit> hits = FindSearchHits(*a, s);
    // in the view's order: after the details, before the order unit
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], (SearchHit{32, 0, 0, 6}));
    EXPECT_EQ(hits[1], (SearchHit{32, 0, 7, 6}));
    EXPECT_STREQ(SearchFieldKey(hits[2].field), "ORDER_UNIT");

    EXPECT_TRUE(ReplaceSearchHit(catalog, a->m_product, hits[1], s));
    EXPECT_EQ(a->m_product.m_details.m_strTestField, "Kupfer Messing");

    // only the chosen fields
    for (int& f : s.m_abSearchField) f = 0;
    s.m_abSearchField[32] = 1;
    EXPECT_EQ(FindSearchHits(*a, s).size(), 1u);
}

TEST(NewSimpleElement, TheArticleExportWritesItsColumn) {
    ScopedUi<ScriptedUi> ui;
    CSetCtrl catalog;
    AddArticle(catalog, "A-1", "Wert; mit Trenner");
    CBMECatData fields;
    ArticleExportContext ctx;
    ctx.catalog = &catalog;
    ctx.fields = &fields;
    ctx.batch = true;
    std::string path = testenv::MakeTempDir("testfield") + "/artikel.csv";
    ctx.batchPath = path.c_str();
    ArticleExportOutcome out = ExportArticles(ctx);
    ASSERT_EQ(out.result, ArticleExportResult::Written);
    CModulCSV columns;
    columns.Reset();
    AddArticleColumns(columns, ArticleLayout());
    EXPECT_EQ(columns.GetColumnCount(), 34 + 12);

    std::string text = testenv::ReadFile(path);
    std::string header = text.substr(0, text.find("\r\n"));
    EXPECT_NE(header.find("\"Produktkategorie\";\"Testfeld\";\"Bestellkonditionen\""), std::string::npos) << header;
    EXPECT_NE(text.find("\"Kategorie\";\"Wert; mit Trenner\";"), std::string::npos) << text;
}

TEST(NewSimpleElement, TheWorkFileKeepsIt) {
    // the row came with format 8, so the program writes format 8
    EXPECT_EQ(WORKFILE_VERSION, 8u);
    CSetCtrl catalog;
    AddArticle(catalog, "A-1", "bleibt");
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        StoreWorkFile(ar, catalog);
    }
    CSetCtrl back;
    {
        CMemFile in(mem.Data());
        CArchive ar(&in, CArchive::load);
        ASSERT_EQ(LoadWorkFile(ar, back), WorkFileResult::ok);
    }
    CSet* a = back.FindArticleByPid("A-1");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->m_product.m_details.m_strTestField, "bleibt");
    EXPECT_EQ(a->m_product.m_details.m_strProductCategory, "Kategorie");
}
