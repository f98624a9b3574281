// The detail views' grids without a window: rows, texts, branches, write-back,
// the reference jump, kept expansion and scrolling; the header and group views.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/SearchRun.h"
#include "model/DetailGrids.h"
#include "model/WorkFile.h"
#include "platform/Ansi.h"
#include "platform/Paths.h"
#include "platform/PictureFile.h"
#include "support/AddressElements.h"
#include "support/RecordingProgressBackend.h"
#include "support/TestEnv.h"

namespace {

// A display that shows rows up to a given one and records what it was asked.
struct FakeDisplay : IGridDisplay {
    // Row the display reports as the last one fully in sight; it stays -1 until a test sets it,
    // and RememberKeepKey reads the key of this row.
    int lastUnobstructed = -1;
    // Every row passed to EnsureVisible, in call order; the tests read back() to see the last row
    // the logic scrolled to.
    std::vector<int> ensured;
    int changes = 0;
    // Counts GridChanged calls.
    void GridChanged() override { ++changes; }
    // Only the row is recorded; the column argument is ignored.
    void EnsureVisible(int row, int) override { ensured.push_back(row); }
    int GetLastUnobstructedRow() override { return lastUnobstructed; }
};

// Appends a parentless article node at level 1 with the given supplier number and short
// description, and returns the node appended to c so tests can fill in more of its product.
CSet* AddArticle(CSetCtrl& c, const char* pid, const char* descr) {
    CSet* p = c.AppendNodeCopy(nullptr, nullptr);
    p->m_nType = NODE_ARTICLE;
    p->SetLevel(1);
    p->m_product.m_strSupplierPid = pid;
    p->m_product.m_details.m_strDescriptionShort = descr;
    return p;
}

// Each inner vector must hold four texts in this order: name, value, unit and value details,
// because f[0] to f[3] are read without a size check. Every block gets the same reference system
// name; an empty list gives a block with no features.
void AddFeatureBlock(C_BME_Product& p, std::vector<std::vector<const char*>> features) {
    C_BME_Product_Features* block = p.m_features.AppendBlank();
    block->m_strReferenceFeatureSystemName = "ETIM-7.0";
    for (const auto& f : features) {
        C_BME_Feature* ft = block->m_featureList.AppendBlank();
        ft->m_strFName = f[0];
        ft->m_strFValue = f[1];
        ft->m_strFUnit = f[2];
        ft->m_strFValueDetails = f[3];
    }
}

// Appends one price with the given amount, currency and price type to an existing price block and
// returns it, so a test can add several prices to one block.
C_BME_Product_Price* AddPrice(C_BME_Product_Price_Details* block, double amount, const char* currency,
                              const char* type) {
    C_BME_Product_Price* pr = block->m_priceList.AppendBlank();
    pr->m_dPriceAmount = amount;
    pr->m_strPriceCurrency = currency;
    pr->m_strPriceType = type;
    return pr;
}

// The members are built in declaration order. grid, tree, catalog and display come before logic,
// so the references and pointer handed to ArticleGrid in the constructor already point at built
// objects. data is used only for FindFieldId to turn a key into its table row.
class ArticleGridTest : public ::testing::Test {
protected:
    ArticleGridTest() : logic(grid, tree, catalog) {
        // The display is attached before SetupGrid, so every visibility request from setup and
        // later fills reaches the fake.
        grid.SetDisplay(&display);
        // Each call the logic makes to mark the document changed raises modified, so tests can
        // count write-backs that stored something.
        logic.m_fnSetModified = [this] { ++modified; };
        logic.SetupGrid();
    }

    // Makes node current and fills the article view from it; Show(nullptr) shows the view with no
    // article current.
    void Show(CSet* node) {
        catalog.SetCurrent(node);
        logic.FillArticleGrid(-1);
    }
    // Scans from row `from` (by default 1, which skips the title row 0) and returns the first row
    // whose key column equals key, or -1. Passing the previous hit plus one finds the next row of
    // a repeated key such as REFERENCE or PRICE_AMOUNT.
    int RowOf(const char* key, int from = 1) const {
        for (int r = from; r < grid.GetRowCount(); ++r)
            if (grid.GetItemText(r, COL_KEY) == key) return r;
        return -1;
    }
    CString Value(const char* key) const { return grid.GetItemText(RowOf(key), COL_VALUE); }
    // Stands in for a finished user edit: puts the text in the value cell and then asks the logic
    // to store that row into the model, the same two steps the grid would trigger.
    void Edit(int row, const char* text) {
        grid.SetItemText(row, COL_VALUE, text);
        logic.WriteBackArticleField(row);
    }

    CGridCtrl grid;
    CTreeColumn tree;
    CSetCtrl catalog;
    FakeDisplay display;
    ArticleGrid logic;
    CBMECatData data;
    int modified = 0;
};

// The lookup by article number, once it has answered, follows a number
// stored through the article view and through the search's replacement: a
// new number is found, the old one no longer, and of two equal numbers the
// first in the list wins.
TEST_F(ArticleGridTest, ArticleNumberLookupFollowsEveryStoredNumber) {
    // Runs one match-case replace-all over the whole catalogue with default hooks and the stop
    // flag cleared, so every occurrence of search in the article texts is replaced.
    auto replaceAll = [](CSetCtrl& c, const char* search, const char* replacement) {
        CSearchState s;
        s.m_strSearch = search;
        s.m_strReplace = replacement;
        s.m_bMatchCase = 1;
        s.m_nMode = REPLACE_ALL;
        s.m_bStop = 0;
        RunSearch(c, s, SearchRunHooks());
    };
    struct Case {
        const char* what;
        // Called after the lookup has already answered for the old numbers, so each case checks
        // that the stored change reaches the lookup.
        std::function<void()> store;  // gives A-1 its new number
        const char* number;           // A-1's new number
    };
    // In the second case A-1 takes B-1, the number b already has; a was appended first, so
    // FindArticleByPid("B-1") must return a. In the last case only A-1 contains "A-", so replacing
    // it with "B-" also gives a the number B-1.
    const std::vector<Case> cases = {
        {"typed into the article view", [this] { Edit(RowOf("SUPPLIER_PID"), "A-2"); }, "A-2"},
        {"typed, the number of a later article", [this] { Edit(RowOf("SUPPLIER_PID"), "B-1"); }, "B-1"},
        {"replaced by the search", [&] { replaceAll(catalog, "A-1", "Q-7"); }, "Q-7"},
        {"replaced by the search, part of the number", [&] { replaceAll(catalog, "A-", "B-"); }, "B-1"},
    };
    // Every case rebuilds the catalogue from a root and two articles, so the numbers stored by one
    // case do not leak into the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        catalog.ClearNodes();
        CSet* root = catalog.AppendNodeCopy(nullptr, nullptr);
        root->m_nType = NODE_ROOT;
        CSet* a = AddArticle(catalog, "A-1", "Kabel");
        CSet* b = AddArticle(catalog, "B-1", "Rohr");
        Show(a);
        // the lookup has seen the old numbers
        ASSERT_EQ(catalog.FindArticleByPid("A-1"), a);
        ASSERT_EQ(catalog.FindArticleByPid("B-1"), b);

        k.store();
        ASSERT_EQ(a->m_product.m_strSupplierPid, k.number);
        EXPECT_EQ(catalog.FindArticleByPid(k.number), a);
        EXPECT_EQ(catalog.FindArticleByPid("A-1"), nullptr);
        // When a's new number is B-1, both articles carry it and the lookup returns a, so b is
        // checked only for the other numbers.
        if (CString(k.number) != "B-1") {
            EXPECT_EQ(catalog.FindArticleByPid("B-1"), b);
        }
    }
}

// With no lists expanded, row 0 is the title row and each root field sits at the row equal to its
// table id, so the table id doubles as the grid row.
TEST_F(ArticleGridTest, PlainArticleShowsTheRootRowsAtTheirTableIds) {
    CSet* a = AddArticle(catalog, "4711", "Kabel");
    a->m_product.m_orderDetails.m_strOrderUnit = "C62";
    Show(a);

    // 56 rows: the title row plus the 55 root fields of the product table.
    ASSERT_EQ(grid.GetRowCount(), 56);  // header row and 55 fields
    int n = 0;
    int depth = 0;
    // depth counts the LIST_START and LIST_END markers around nested rows. Only rows at depth 0
    // are root rows, and only they are checked and counted against the 55.
    for (const FieldTableRow& row : g_productFieldTable) {
        if (row.m_nKind == KIND_LIST_START) ++depth;
        else if (row.m_nKind == KIND_LIST_END) --depth;
        else if (depth == 0) {
            ++n;
            SCOPED_TRACE(row.m_strName.str());
            EXPECT_EQ(grid.GetItemText(row.m_nId, COL_KEY), row.m_strName);
            EXPECT_EQ(grid.GetItemText(row.m_nId, COL_NUMBER), CString(std::to_string(row.m_nId)));
            EXPECT_EQ(grid.GetItemText(row.m_nId, COL_CAPTION), row.m_strCaption);
            // Rows of the group kind show their value in the group colour; every other root row
            // keeps the default colour.
            EXPECT_EQ(grid.GetCell(row.m_nId, COL_VALUE)->m_crFgClr,
                      row.m_nKind == KIND_GROUP ? kGroupFieldColour : CLR_DEFAULT);
            EXPECT_EQ(grid.GetCell(row.m_nId, COL_VALUE)->m_nFormat, 0x814u);
        }
    }
    EXPECT_EQ(n, 55);
    EXPECT_EQ(grid.GetItemText(0, COL_CAPTION), "Feldname");
    EXPECT_EQ(Value("SUPPLIER_PID"), "4711");
    EXPECT_EQ(Value("PRODUCT_DETAILS"), "Kabel");
    EXPECT_EQ(Value("PRODUCT_ORDER_DETAILS"), "C62");
    EXPECT_EQ(Value("MIME_INFO"), "Anzahl: 0");
    EXPECT_EQ(Value("PRODUCT_REFERENCE"), "Anzahl: 0");
    // integers 0 show nothing, decimals two places with a comma
    EXPECT_EQ(Value("NO_CU_PER_OU"), "");
    EXPECT_EQ(Value("QUANTITY_MIN"), "0,00");
    // A plain article with no lists adds no section keys.
    EXPECT_EQ(logic.m_sectionKeys.size(), 0u);
}

// One block with two features adds 14 rows: the block row, its three reference rows, and five rows
// per feature (FEATURE plus FNAME, FVALUE, FUNIT and FVALUE_DETAILS), 1 + 3 + 2 × 5 = 14.
TEST_F(ArticleGridTest, FeatureBlockWithTwoFeaturesMovesLaterRowsByFourteen) {
    CSet* a = AddArticle(catalog, "1", "A");
    AddFeatureBlock(a->m_product, {{"Farbe", "rot", "", ""}, {"Breite", "12", "mm", "netto"}});
    Show(a);

    ASSERT_EQ(grid.GetRowCount(), 56 + 14);
    // The block's rows begin just after PRODUCT_CATEGORY's table row.
    const int first = data.FindFieldId("PRODUCT_CATEGORY") + 1;
    std::vector<std::string> keys;
    for (int r = first; r < first + 14; ++r) keys.push_back(grid.GetItemText(r, COL_KEY).str());
    EXPECT_EQ(keys, (std::vector<std::string>{"PRODUCT_FEATURES", "REFERENCE_FEATURE_SYSTEM_NAME",
                                              "REFERENCE_FEATURE_GROUP_ID", "REFERENCE_FEATURE_GROUP_NAME", "FEATURE",
                                              "FNAME", "FVALUE", "FUNIT", "FVALUE_DETAILS", "FEATURE", "FNAME",
                                              "FVALUE", "FUNIT", "FVALUE_DETAILS"}));
    // The block row shows its 1-based number with a dot. Each FEATURE row sums up its feature as
    // "name: value unit, details"; with an empty unit and no details, "Farbe: rot " keeps the
    // space after the value.
    EXPECT_EQ(grid.GetItemText(first, COL_VALUE), "1.");
    EXPECT_EQ(grid.GetItemText(first + 4, COL_VALUE), "Farbe: rot ");
    EXPECT_EQ(grid.GetItemText(first + 9, COL_VALUE), "Breite: 12 mm, netto");
    // every later root row moved by 14 and is numbered by its new place
    EXPECT_EQ(RowOf("MIME_INFO"), data.FindFieldId("MIME_INFO") + 14);
    // END was row 55; with 14 rows inserted it is row 69, and its number column shows the new row,
    // not the table id.
    EXPECT_EQ(RowOf("END"), 55 + 14);
    EXPECT_EQ(grid.GetItemText(RowOf("END"), COL_NUMBER), "69");
    // the rows remember which block and feature they came from
    EXPECT_EQ(logic.m_rowPriceDetail[size_t(first + 10)], 0);
    EXPECT_EQ(logic.m_rowPrice[size_t(first + 10)], 1);
    // outline: features hang below their block
    EXPECT_EQ(tree.GetLevel(first), 1);
    EXPECT_EQ(tree.GetLevel(first + 4), 2);
    EXPECT_EQ(tree.GetLevel(first + 5), 3);
}

TEST_F(ArticleGridTest, PricesMimeAndReferences) {
    // This article exists only so that reference B-2 can be resolved to it; a is appended second,
    // so the lookup has to search past the first node.
    CSet* other = AddArticle(catalog, "B-2", "Dose");
    CSet* a = AddArticle(catalog, "A-1", "Kabel");
    C_BME_Product& p = a->m_product;
    AddPrice(p.m_priceDetails.AppendBlank(), 12.5, "EUR", "net_list");
    C_BME_Mime* m = p.m_mime.AppendBlank();
    m->m_strMimeType = "text/plain";
    m->m_strMimeSource = "Hinweis";
    C_BME_Product_Reference* r1 = p.m_references.AppendBlank();
    r1->m_strProdIdTo = "B-2";
    r1->m_strReferenceType = "accessories";
    C_BME_Product_Reference* r2 = p.m_references.AppendBlank();
    r2->m_strProdIdTo = "X-9";
    // The third reference keeps an empty target number, so it resolves to no article and shows an
    // empty value.
    C_BME_Product_Reference* r3 = p.m_references.AppendBlank();  // names no article

    // Records every progress window opened while it lives; Show builds the reference rows inside
    // its scope.
    ScopedRecordingProgress progress;
    Show(a);

    // The price row sums up its single price as amount with a comma decimal, currency, and the
    // price type in parentheses.
    EXPECT_EQ(Value("PRODUCT_PRICE"), "12,50 EUR (net_list)");
    EXPECT_EQ(Value("PRICE_AMOUNT"), "12,50");
    EXPECT_EQ(Value("DAILY_PRICE"), "");
    EXPECT_EQ(Value("MIME"), "Hinweis");
    EXPECT_EQ(Value("MIME_ORDER"), "");
    EXPECT_EQ(Value("MIME_INFO"), "Anzahl: 1");
    EXPECT_EQ(Value("PRODUCT_REFERENCE"), "Anzahl: 3");
    int ref = RowOf("REFERENCE");
    // A reference whose number belongs to an article shows that article's short description in <<<
    // >>>; X-9 matches nothing and shows the number alone.
    EXPECT_EQ(grid.GetItemText(ref, COL_VALUE), "B-2 <<<Dose>>>");
    EXPECT_EQ(grid.GetItemText(RowOf("REFERENCE", ref + 1), COL_VALUE), "X-9");
    EXPECT_EQ(grid.GetItemText(RowOf("REFERENCE", RowOf("REFERENCE", ref + 1) + 1), COL_VALUE), "");
    EXPECT_EQ(Value("REFERENCE_QUANTITY"), "");
    // END stays the last row after all the inserted list rows.
    EXPECT_EQ(RowOf("END"), grid.GetRowCount() - 1);
    // the progress window of the references
    ASSERT_EQ(progress->titles.size(), 1u);
    EXPECT_EQ(progress->titles[0], "Artikelverweise werden aufgebaut ");
    EXPECT_EQ(progress->texts, (std::vector<CString>{"0 von 3 Artikel zugeordnet"}));
    EXPECT_EQ(progress->destroyed, 1);
    (void)other;
    (void)r3;
}

// No article current (a new or newly loaded catalogue, a group): nothing of
// the article shown before stays, and no value takes an edit.
TEST_F(ArticleGridTest, WithoutAnArticleTheValuesAreEmptyAndTakeNoEdit) {
    // The same article is shown before and after, so the test proves that the empty view leaves
    // nothing behind and does not lock the cells for good.
    CSet* a = AddArticle(catalog, "A-1", "Kabel");
    Show(a);
    ASSERT_TRUE(grid.IsCellEditable(RowOf("DESCRIPTION_SHORT"), COL_VALUE));
    // With no current article every value cell is emptied and made read-only, down to the last
    // row.
    Show(nullptr);
    for (int r = 1; r < grid.GetRowCount(); ++r) {
        EXPECT_EQ(grid.GetItemText(r, COL_VALUE), "") << r;
        EXPECT_FALSE(grid.IsCellEditable(r, COL_VALUE)) << r;
    }
    Show(a);
    EXPECT_EQ(Value("DESCRIPTION_SHORT"), "Kabel");
    EXPECT_TRUE(grid.IsCellEditable(RowOf("DESCRIPTION_SHORT"), COL_VALUE));
}

// Decimals keep every digit they store but show at least two places: 17.779 shows three places,
// 0.0004 four, and 2.5 shows as 2,50.
TEST_F(ArticleGridTest, DecimalsShowEveryStoredDigit) {
    CSet* a = AddArticle(catalog, "A-1", "Kabel");
    C_BME_Product& p = a->m_product;
    AddPrice(p.m_priceDetails.AppendBlank(), 17.779, "EUR", "net_list");
    p.m_udx.m_logisticDetails.m_dNetweight = 0.0004;
    p.m_orderDetails.m_dQuantityMin = 2.5;
    Show(a);
    EXPECT_EQ(Value("PRODUCT_PRICE"), "17,779 EUR (net_list)");
    EXPECT_EQ(Value("PRICE_AMOUNT"), "17,779");
    EXPECT_EQ(Value("UDX.EDXF.NETWEIGHT"), "0,0004");
    EXPECT_EQ(Value("QUANTITY_MIN"), "2,50");
    // writing the shown text back leaves the amount as it was
    Edit(RowOf("PRICE_AMOUNT"), Value("PRICE_AMOUNT").c_str());
    EXPECT_EQ(p.m_priceDetails.GetAt(0)->m_priceList.GetAt(0)->m_dPriceAmount, 17.779);
}

// OnGridBeginLabelEdit returns true to let an edit start and false to veto it. On a REFERENCE row
// whose number names an article, it makes that article current and refills instead of editing.
TEST_F(ArticleGridTest, ReferenceJumpShowsTheOtherArticleAndVetoesTheEdit) {
    CSet* b = AddArticle(catalog, "B-2", "Dose");
    CSet* a = AddArticle(catalog, "A-1", "Kabel");
    a->m_product.m_references.AppendBlank()->m_strProdIdTo = "B-2";
    a->m_product.m_references.AppendBlank()->m_strProdIdTo = "X-9";
    Show(a);

    int second = RowOf("REFERENCE", RowOf("REFERENCE") + 1);
    // X-9 names no article, so this reference row opens for editing like any other value and the
    // current article stays a.
    EXPECT_TRUE(logic.OnGridBeginLabelEdit(second));  // no article of that number: the edit may start
    EXPECT_EQ(catalog.Current(), a);
    EXPECT_TRUE(logic.OnGridBeginLabelEdit(RowOf("DESCRIPTION_SHORT")));

    // Jumping to B-2 vetoes the edit and shows b. b has no references, so no REFERENCE row
    // remains, and since nothing was stored, modified stays 0.
    EXPECT_FALSE(logic.OnGridBeginLabelEdit(RowOf("REFERENCE")));
    EXPECT_EQ(catalog.Current(), b);
    EXPECT_EQ(Value("SUPPLIER_PID"), "B-2");
    EXPECT_EQ(RowOf("REFERENCE"), -1);
    EXPECT_EQ(modified, 0);
}

// The first block has one price and the second block two, so the three PRICE_AMOUNT rows map to
// block 0 price 0, block 1 price 0 and block 1 price 1.
TEST_F(ArticleGridTest, WriteBackStoresKeptFieldsAndMarksModified) {
    CSet* a = AddArticle(catalog, "A-1", "Kabel");
    C_BME_Product& p = a->m_product;
    AddPrice(p.m_priceDetails.AppendBlank(), 1, "EUR", "net_list");
    C_BME_Product_Price_Details* second = p.m_priceDetails.AppendBlank();
    AddPrice(second, 2, "EUR", "net_list");
    AddPrice(second, 3, "EUR", "net_customer");
    AddFeatureBlock(p, {{"Farbe", "rot", "", ""}});
    Show(a);

    Edit(RowOf("DESCRIPTION_SHORT"), "Kabel NYM");
    EXPECT_EQ(p.m_details.m_strDescriptionShort, "Kabel NYM");
    // The PRODUCT_DETAILS summary row is refreshed from the new short description right after the
    // write-back.
    EXPECT_EQ(Value("PRODUCT_DETAILS"), "Kabel NYM");
    EXPECT_EQ(modified, 1);

    // the second price of the second block
    int row = RowOf("PRICE_AMOUNT", RowOf("PRICE_AMOUNT", RowOf("PRICE_AMOUNT") + 1) + 1);
    // The input uses a dot as the thousands separator and a comma as the decimal mark, so
    // "5.678,56" stores 5678.56. The cell then shows it without the separator, and the other two
    // amounts stay unchanged.
    Edit(row, "5.678,56");
    EXPECT_DOUBLE_EQ(second->m_priceList.GetAt(1)->m_dPriceAmount, 5678.56);
    EXPECT_DOUBLE_EQ(second->m_priceList.GetAt(0)->m_dPriceAmount, 2);
    EXPECT_DOUBLE_EQ(p.m_priceDetails.GetAt(0)->m_priceList.GetAt(0)->m_dPriceAmount, 1);
    EXPECT_EQ(grid.GetItemText(row, COL_VALUE), "5678,56");
    // The second VALID_START_DATE row belongs to the second price block, so the date lands in that
    // block only.
    Edit(RowOf("VALID_START_DATE", RowOf("VALID_START_DATE") + 1), "2024-01-01");
    EXPECT_EQ(second->m_strValidStartDate, "2024-01-01");
    // Three stored edits (description, amount, date) make three modified calls.
    EXPECT_EQ(modified, 3);

    // a new article number is found by the next lookup
    Edit(RowOf("SUPPLIER_PID"), "A-2");
    EXPECT_EQ(catalog.FindArticleByPid("A-2"), a);
    EXPECT_EQ(catalog.FindArticleByPid("A-1"), nullptr);

    // values that are not kept cannot be edited at all
    struct Case {
        const char* key;
        bool editable;
    };
    for (Case c : {Case{"DESCRIPTION_SHORT", true}, Case{"PRICE_AMOUNT", true}, Case{"PRICE_TYPE", true},
                   Case{"FNAME", false}, Case{"PRODUCT_DETAILS", false}, Case{"PRICE_CURRENCY", false},
                   Case{"MIME_INFO", false}, Case{"ORDER_UNIT", false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(grid.IsCellEditable(RowOf(c.key), COL_VALUE), c.editable);
        EXPECT_FALSE(grid.IsCellEditable(RowOf(c.key), COL_CAPTION));
        EXPECT_FALSE(grid.IsCellEditable(RowOf(c.key), COL_KEY));
    }
}

// Expansion is remembered by row key, not by row number or article, so a branch kept open in one
// article opens the branch of the same name in the next.
TEST_F(ArticleGridTest, ExpandedBranchesStayExpandedByName) {
    CSet* a = AddArticle(catalog, "A", "a");
    AddFeatureBlock(a->m_product, {{"x", "1", "", ""}});
    CSet* b = AddArticle(catalog, "B", "b");
    AddFeatureBlock(b->m_product, {{"y", "2", "", ""}, {"z", "3", "", ""}});
    CSet* c = AddArticle(catalog, "C", "c");
    AddFeatureBlock(c->m_product, {});

    Show(a);
    // The outline call stands in for the view's first initial update and leaves every branch
    // expanded.
    tree.TreeDisplayOutline(255);  // what the first initial update does
    Show(b);
    int block = RowOf("PRODUCT_FEATURES");
    EXPECT_TRUE(tree.IsBranchExpanded(block));
    EXPECT_TRUE(tree.IsBranchExpanded(RowOf("FEATURE")));
    EXPECT_NE(grid.GetRowHeight(RowOf("FNAME")), 0);  // shown

    // Collapsing a branch hides its child rows by giving them a height of 0.
    tree.TreeToggle(RowOf("FEATURE"));  // the user collapses the first feature
    EXPECT_EQ(grid.GetRowHeight(RowOf("FNAME")), 0);  // hidden
    // b still had its second FEATURE branch open, so FEATURE counts as expanded and a's only
    // feature opens.
    Show(a);
    // one feature branch of the previous article was still expanded
    EXPECT_TRUE(tree.IsBranchExpanded(RowOf("FEATURE")));
    // Once a's only FEATURE is collapsed, no open FEATURE branch is left to remember, so b's first
    // FEATURE comes up closed while its block stays open.
    tree.TreeToggle(RowOf("FEATURE"));
    Show(b);
    EXPECT_FALSE(tree.IsBranchExpanded(RowOf("FEATURE")));
    EXPECT_TRUE(tree.IsBranchExpanded(RowOf("PRODUCT_FEATURES")));
    // c's block has no features, so it adds only the block row and its three reference rows: 56 +
    // 4.
    Show(c);
    EXPECT_TRUE(tree.IsBranchExpanded(RowOf("PRODUCT_FEATURES")));
    EXPECT_EQ(grid.GetRowCount(), 56 + 4);
}

// RememberKeepKey stores the key of the last fully visible row, and the next fill scrolls to the
// row of that key in the new article.
TEST_F(ArticleGridTest, KeepsTheLastShownFieldInSight) {
    CSet* a = AddArticle(catalog, "A", "a");
    CSet* b = AddArticle(catalog, "B", "b");
    AddFeatureBlock(b->m_product, {{"y", "2", "", ""}});
    Show(a);
    // The first fill scrolls to row 1, SUPPLIER_PID.
    EXPECT_EQ(display.ensured.back(), 1);  // SUPPLIER_PID at construction

    display.lastUnobstructed = RowOf("ORDER_UNIT");
    logic.RememberKeepKey();
    EXPECT_EQ(logic.m_strKeepKey, "ORDER_UNIT");
    Show(b);
    EXPECT_EQ(display.ensured.back(), RowOf("ORDER_UNIT"));
    // b's one-feature block puts 1 + 3 + 5 = 9 rows above ORDER_UNIT, so the scroll target moves
    // from its table row to table row + 9.
    EXPECT_EQ(display.ensured.back(), data.FindFieldId("ORDER_UNIT") + 9);
}

// A fill asked for while the reference progress window handles events waits
// for the running fill, and then shows the node current at that time.
TEST_F(ArticleGridTest, RefillDuringTheReferencePumpRunsAfterTheFill) {
    CSet* b = AddArticle(catalog, "B", "b");
    CSet* a = AddArticle(catalog, "A", "a");
    // Twenty-five references give the progress window repeated event handling while the rows are
    // built, and each pump is a point where a nested fill can be asked for.
    for (int i = 0; i < 25; ++i) a->m_product.m_references.AppendBlank()->m_strProdIdTo = "B";

    // Wraps the recording backend so that a test hook runs before every event pump the progress
    // window makes.
    struct PumpingBackend : RecordingProgressBackend {
        using RecordingProgressBackend::RecordingProgressBackend;
        std::function<void()> onPump;
        bool Pump(bool esc) override {
            if (onPump) onPump();
            return RecordingProgressBackend::Pump(esc);
        }
    };
    auto record = std::make_shared<ProgressRecord>();
    int pumps = 0;
    // While progress lives, progress windows get their backend from this factory. It is reset
    // before the checks, so no later window uses the lambdas, which capture locals by reference.
    auto progress = std::make_unique<CProgressWnd::Installation>([&] {
        auto be = std::make_unique<PumpingBackend>(record);
        be->onPump = [&] {
            // On the second pump the current node changes to b and a fill is asked for while a's
            // fill is still running. In that state the logic must refuse to start an edit and
            // store nothing, returning 0.
            if (++pumps == 2) {  // the user picks another article meanwhile
                catalog.SetCurrent(b);
                logic.FillArticleGrid(-1);
                EXPECT_FALSE(logic.OnGridBeginLabelEdit(1));
                EXPECT_EQ(logic.WriteBackArticleField(1), 0);
            }
        };
        return be;
    });
    Show(a);
    progress.reset();

    // After a's fill ends, the deferred fill shows b: 56 plain rows, no section keys and no
    // modified call.
    EXPECT_EQ(pumps, 3);
    EXPECT_EQ(Value("SUPPLIER_PID"), "B");
    EXPECT_EQ(grid.GetRowCount(), 56);
    EXPECT_EQ(logic.m_sectionKeys.size(), 0u);
    EXPECT_EQ(modified, 0);
}

// image and html MIME entries get picture rows; an rtf text entry gets a plain, empty value. The
// cell's data folder is the picture folder joined with MIME_ROOT, with the backslash turned into a
// slash and a trailing slash added.
TEST_F(ArticleGridTest, PictureRowsAndHtmlPages) {
    catalog.m_strPictureFolder = "/data/cat/";
    catalog.m_header.m_catalog.m_strMimeRoot = "bilder\\";
    CSet* a = AddArticle(catalog, "A", "a");
    C_BME_Mime* pic = a->m_product.m_mime.AppendBlank();
    pic->m_strMimeType = "image/jpeg";
    pic->m_strMimeSource = "Foto.JPG";
    pic->m_nMimeOrder = 2;
    C_BME_Mime* page = a->m_product.m_mime.AppendBlank();
    page->m_strMimeType = "text/html";
    page->m_strMimeSource = "<p>Gr&#252;n</p>";
    C_BME_Mime* other = a->m_product.m_mime.AppendBlank();
    other->m_strMimeType = "text/rtf";
    other->m_strMimeSource = "{\\rtf}";
    Show(a);

    // Two picture rows: the jpeg first, then the html page, in MIME order.
    ASSERT_EQ(logic.m_pictureRows.size(), 2u);
    int row = logic.m_pictureRows[0];
    const CGridCell* cell = grid.GetCell(row, COL_VALUE);
    ASSERT_TRUE(cell->IsPicture());
    EXPECT_EQ(cell->m_strFileName, "Foto.JPG");
    EXPECT_EQ(cell->GetDataFolder(), "/data/cat/bilder/");
    EXPECT_EQ(grid.GetItemText(row, COL_CAPTION), "Dokument");
    EXPECT_EQ(grid.GetItemText(row, COL_KEY), "");
    EXPECT_EQ(grid.GetRow(row)->height, kPictureRowHeight);
    // The row six below the picture row shows the MIME order 2 set above.
    EXPECT_EQ(grid.GetItemText(row + 6, COL_VALUE), "2");

    int html = logic.m_pictureRows[1];
    CString path = grid.GetCell(html, COL_VALUE)->m_strFileName;
    // The html source is written to a file whose name carries the page's index in m_htmlFiles
    // (here 1). It starts with a charset meta line and CRLF, and its numeric character reference
    // becomes a single byte of that charset.
    EXPECT_EQ(path, logic.m_htmlFiles[1]);
    EXPECT_EQ(paths::FileName(path), "TEMP1.HTML");
    EXPECT_EQ(testenv::ReadFile(path.str()), "<meta charset=\"windows-1252\">\r\n<p>Gr\xFCn</p>");
    struct stat st;
    ASSERT_EQ(::stat(paths::DirName(path).c_str(), &st), 0);
    // The folder holding the written page is readable and writable by its owner only (mode 0700).
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(grid.GetItemText(html + 2, COL_VALUE), "<p>Gr\xFCn</p>");
    // another text kind shows no value and no picture
    int rtf = RowOf("MIME", html + 1);
    EXPECT_FALSE(grid.GetCell(rtf, COL_VALUE)->IsPicture());
    EXPECT_EQ(grid.GetItemText(rtf, COL_VALUE), "");
}

// The user shows the file of a missing picture, wherever it lies: below a
// folder ending in MIME_ROOT or not, the name's own folders or the file alone.
// That picture is then found, the picture found before is still found where it
// was, and the work file of the catalogue finds both again. The files lie
// where each case puts them; the cells are asked what they find.
TEST(ArticlePictures, FileShownForAMissingPictureIsFoundAndTheOthersStay) {
    // The catalogue folder holds Bilder/da.jpg while MIME_ROOT is "bilder", so the found path
    // "Bilder/da.jpg" shows that the lookup does not depend on the case of MIME_ROOT.
    const std::string root = testenv::MakeTempDir("pictures");
    const std::string catalogue = root + "/katalog/";
    ::mkdir(catalogue.c_str(), 0755);
    ::mkdir((catalogue + "Bilder").c_str(), 0755);
    testenv::WriteFile(catalogue + "Bilder/da.jpg", "x");
    struct Case {
        const char* name;  // MIME_SOURCE of the missing picture
        const char* file;  // where the user has it, below a folder of the case's own
    } cases[] = {
        {"fehlt.jpg", "downloads/fehlt.jpg"},              // a folder without MIME_ROOT
        {"fehlt.jpg", "stick/bilder/fehlt.jpg"},           // a folder ending in MIME_ROOT
        {"Fotos\\fehlt.jpg", "stick/fotos/fehlt.jpg"},     // the name's own folder, another case
        {"Fotos\\fehlt.jpg", "downloads/fehlt.jpg"},       // the file alone
        {"C:\\Bilder\\fehlt.jpg", "downloads/fehlt.jpg"},  // a Windows path of the maker's
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.file);
        // Each case puts its file below a numbered folder of its own, so a file shown in an
        // earlier case cannot satisfy a later one.
        const std::string own = root + "/" + testenv::Numbered("case", ++n) + "/";
        const std::string shown = own + c.file;
        std::filesystem::create_directories(std::filesystem::path(shown).parent_path());

        // what the cells of the article find: the path of the file, or "" for none
        auto found = [](CSetCtrl& catalog) {
            CGridCtrl grid;
            CTreeColumn tree;
            ArticleGrid logic(grid, tree, catalog);
            logic.SetupGrid();
            catalog.SetCurrent(catalog.FindArticleByPid("A"));
            logic.FillArticleGrid(-1);
            std::vector<std::string> paths;
            for (int row : logic.m_pictureRows) {
                const CGridCell* cell = grid.GetCell(row, COL_VALUE);
                picture::Location l = picture::Locate(cell->m_strFileName, cell->GetDataFolder());
                paths.push_back(l.found ? l.path.str() : "");
            }
            return paths;
        };

        CSetCtrl catalog;
        catalog.m_strPictureFolder = catalogue.c_str();
        catalog.m_header.m_catalog.m_strMimeRoot = "bilder";
        // The work-file round trip below needs the catalogue to begin with a root node.
        catalog.AppendNodeCopy(nullptr, nullptr)->m_nType = NODE_ROOT;  // a work file starts at its root
        CSet* a = AddArticle(catalog, "A", "a");
        // da.jpg comes first, so m_pictureRows[1] is always the missing picture.
        for (const char* name : {"da.jpg", c.name}) {
            C_BME_Mime* m = a->m_product.m_mime.AppendBlank();
            m->m_strMimeType = "image/jpeg";
            m->m_strMimeSource = name;
        }
        // Before the user shows the file, only da.jpg is found.
        ASSERT_EQ(found(catalog), (std::vector<std::string>{catalogue + "Bilder/da.jpg", ""}));

        // the file dialog of the missing picture's cell, answered with the file
        testenv::WriteFile(shown, "x");
        CGridCtrl grid;
        CTreeColumn tree;
        ArticleGrid logic(grid, tree, catalog);
        int modified = 0;
        logic.m_fnSetModified = [&modified] { ++modified; };
        logic.SetupGrid();
        catalog.SetCurrent(a);
        logic.FillArticleGrid(-1);
        const int row = logic.m_pictureRows.at(1);
        // Stands in for the file dialog: the missing picture's cell gets the folder derived from
        // its MIME name and the chosen file, and the write-back stores it into the catalogue.
        grid.GetCell(row, COL_VALUE)->SetDataFolder(picture::FolderForChosenFile(c.name, shown.c_str()));
        EXPECT_EQ(logic.WriteBackArticleField(row), 1);
        EXPECT_EQ(modified, 1);
        const std::vector<std::string> both{catalogue + "Bilder/da.jpg", shown};
        EXPECT_EQ(found(catalog), both);

        // the work file, read into another catalogue
        CMemFile mem;
        {
            CArchive ar(&mem, CArchive::store);
            StoreWorkFile(ar, catalog);
            ar.Close();
        }
        // Detach hands the stored buffer to back, which the load archive then reads from the
        // start.
        CMemFile back(mem.Detach());
        CArchive ar(&back, CArchive::load);
        CSetCtrl again;
        ASSERT_EQ(LoadWorkFile(ar, again), WorkFileResult::ok);
        EXPECT_EQ(found(again), both);
    }
}

// The catalogue's own folder has MIME_ROOT below it, the folders the user
// showed do not; a folder is added once, and never one looked in already.
TEST(ArticlePictures, PictureFoldersAddEachFolderOnce) {
    // Folders are a newline-separated list. MIME_ROOT, with its backslash turned into a slash and
    // a trailing slash added, is joined only to the first folder, and an empty MIME_ROOT leaves
    // that folder as it is.
    EXPECT_EQ(ArticleGrid::PictureCellFolders("/k/", "Bilder\\"), "/k/Bilder/");
    EXPECT_EQ(ArticleGrid::PictureCellFolders("/k/", ""), "/k/");
    EXPECT_EQ(ArticleGrid::PictureCellFolders("/k/\n/d/\n/e/", "bilder"), "/k/bilder/\n/d/\n/e/");
    struct Case {
        const char* folders;
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"/k/", "/d/", "/k/\n/d/"},
        {"/k/\n/d/", "/e/", "/k/\n/d/\n/e/"},
        {"/k/\n/d/", "/d/", "/k/\n/d/"},
        {"/k/", "/k/bilder/", "/k/"},  // where the catalogue's pictures are looked for already
        {"/k/", "", "/k/"},
        {"/k/", "/k/bilder/\n/d/", "/k/"},  // never more than one folder at a time
    };
    // A chosen folder is appended once. Nothing is appended when the chosen folder is already in
    // the list, is the first folder plus MIME_ROOT, is empty, or holds more than one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(ArticleGrid::WithChosenPictureFolder(c.folders, "bilder", c.chosen), c.expected);
    }
}

// Above 300 pixels a third each for caption and value; a narrower pane keeps
// every column inside it (the value wraps), down to the smallest widths.
TEST(DetailColumnWidths, ThirdsAboveThreeHundredPixelsAndNeverWiderThanThePane) {
    // In every case but the last, the four widths add up to the pane width less 20: 30 + 310 + 620
    // + 20 = 980 for 1000, and 30 + 300 + 530 + 20 = 880 for 900. At 200 caption and value stay at
    // 100 each.
    struct Case {
        int width;
        int expected[4];
    } cases[] = {{1000, {30, 310, 620, 20}}, {973, {30, 301, 602, 20}}, {970, {30, 300, 600, 20}},
                 {900, {30, 300, 530, 20}},  {500, {30, 215, 215, 20}}, {200, {30, 100, 100, 20}}};
    for (const Case& c : cases) {
        int w[4];
        DetailColumnWidths(c.width, w);
        EXPECT_EQ(std::vector<int>(w, w + 4), std::vector<int>(c.expected, c.expected + 4)) << c.width;
    }
}

// ---- header and group views -------------------------------------------------------------------

TEST(HeaderGrid, ShowsTheSixtyNineHeaderRows) {
    // The header view has a title row and 69 table rows, numbered 1 to 69. With an empty catalogue
    // every value is empty except PRICE_FACTOR, a decimal that shows "0,00", and no header value
    // is editable.
    CGridCtrl grid;
    CTreeColumn tree;
    CSetCtrl catalog;
    HeaderGrid logic(grid, tree, catalog);
    logic.SetupGrid();
    logic.FillHeaderGrid(-1);

    ASSERT_EQ(grid.GetRowCount(), 70);
    for (int r = 1; r <= 69; ++r) {
        SCOPED_TRACE(g_headerFieldTable[r - 1].m_strName.str());
        EXPECT_EQ(grid.GetItemText(r, COL_NUMBER), CString(std::to_string(r)));
        EXPECT_EQ(grid.GetItemText(r, COL_CAPTION), g_headerFieldTable[r - 1].m_strCaption);
        EXPECT_EQ(grid.GetItemText(r, COL_VALUE), r == 17 ? "0,00" : "");  // PRICE_FACTOR
        EXPECT_FALSE(grid.IsCellEditable(r, COL_VALUE));
    }

    catalog.m_strVersion = "2005";
    catalog.m_header.m_buyer.m_strBuyerName = "Einkauf GmbH";
    catalog.m_header.m_supplier.m_address.m_strName = "Lieferant AG";
    // The _ansi literal turns the source text into the program's single-byte encoding, so the
    // stored and expected city compare byte for byte.
    catalog.m_header.m_supplier.m_address.m_strCity = "Köln"_ansi;
    catalog.m_header.m_catalog.m_dPriceFactor = 1.5;
    catalog.m_header.m_etim.m_strVersion = "4.0";
    logic.FillHeaderGrid(-1);
    // A default header object serves only to turn a key into its row through FindFieldId.
    auto value = [&](const char* key) { return grid.GetItemText(CBMECatHeader().FindFieldId(key), COL_VALUE); };
    EXPECT_EQ(value("BMECAT version"), "2005");
    EXPECT_EQ(value("BUYER"), "Einkauf GmbH");
    // Keys starting with an underscore are the supplier's address rows, so _CITY shows the
    // supplier city; CITY is the buyer's and stays empty.
    EXPECT_EQ(value("_ADDRESS"), "Lieferant AG");
    EXPECT_EQ(value("_CITY"), "Köln"_ansi);
    EXPECT_EQ(value("CITY"), "");
    EXPECT_EQ(value("PRICE_FACTOR"), "1,50");
    // The group row ETIM shows the same version as its VERSION row.
    EXPECT_EQ(value("ETIM"), "4.0");
    EXPECT_EQ(value("VERSION"), "4.0");
    EXPECT_EQ(grid.GetCell(CBMECatHeader().FindFieldId("BUYER"), COL_VALUE)->m_crFgClr, kGroupFieldColour);
}

// Every element of the header filled with a text of its own: each row shows
// the value of its own element, a group the value of the element it stands for.
TEST(HeaderGrid, EveryRowShowsTheValueOfItsOwnElement) {
    CGridCtrl grid;
    CTreeColumn tree;
    CSetCtrl catalog;
    HeaderGrid logic(grid, tree, catalog);
    logic.SetupGrid();

    // Each element is given its own key as its text, so a row that shows its own key proves it
    // reads the right element.
    C_BME_Header& h = catalog.m_header;
    C_BME_Catalog& c = h.m_catalog;
    catalog.m_strVersion = "BMECAT version";
    h.m_strGeneratorInfo = "GENERATOR_INFO";
    CString* const texts[] = {&c.m_strLanguage,
                              &c.m_strCatalogId,
                              &c.m_strCatalogVersion,
                              &c.m_strCatalogName,
                              &c.m_strDate,
                              &c.m_strTime,
                              &c.m_strTimezone,
                              &c.m_strTerritory,
                              &c.m_strCurrency,
                              &c.m_strMimeRoot,
                              &c.m_strPriceFlag,
                              &c.m_strValidStartDate,
                              &c.m_strValidEndDate,
                              &c.m_strProductType,
                              &c.m_strCountryOfOrigin,
                              &h.m_buyer.m_strBuyerId,
                              &h.m_buyer.m_strBuyerName,
                              &h.m_supplier.m_strSupplierId,
                              &h.m_supplier.m_strSupplierName,
                              &h.m_etim.m_strVersion};
    const char* const names[] = {"LANGUAGE",       "CATALOG_ID",   "CATALOG_VERSION",   "CATALOG_NAME",
                                 "DATE",           "TIME",         "TIMEZONE",          "TERRITORY",
                                 "CURRENCY",       "MIME_ROOT",    "PRICE_FLAG",        "VALID_START_DATE",
                                 "VALID_END_DATE", "PRODUCT_TYPE", "COUNTRY_OF_ORIGIN", "BUYER_ID",
                                 "BUYER_NAME",     "SUPPLIER_ID",  "SUPPLIER_NAME",     "VERSION"};
    static_assert(std::size(texts) == std::size(names));
    for (size_t i = 0; i < std::size(texts); ++i) *texts[i] = names[i];
    c.m_dPriceFactor = 2.5;
    // Each address element gets its name for the buyer and the name with a "_" prefix for the
    // supplier, matching the keys of the supplier's address rows.
    for (const auto& [member, name] : testref::kAddressElements) {
        h.m_buyer.m_address.*member = name;
        h.m_supplier.m_address.*member = CString("_") + name;
    }
    logic.FillHeaderGrid(-1);

    // These rows do not show their own key: a group row shows the element it stands for, HEADER
    // shows nothing, and PRICE_FACTOR shows 2.5 as "2,50".
    const std::map<std::string, std::string> shows = {
        {"HEADER", ""},          {"CATALOG", "CATALOG_NAME"}, {"DATETIME", "DATE"},          {"PRICE_FACTOR", "2,50"},
        {"BUYER", "BUYER_NAME"}, {"ADDRESS", "NAME"},         {"SUPPLIER", "SUPPLIER_NAME"}, {"_ADDRESS", "_NAME"},
        {"ETIM", "VERSION"}};
    for (int r = 1; r <= 69; ++r) {
        std::string key = g_headerFieldTable[size_t(r - 1)].m_strName.c_str();
        auto group = shows.find(key);
        EXPECT_EQ(std::string(grid.GetItemText(r, COL_VALUE).c_str()), group != shows.end() ? group->second : key)
            << key;
    }
}

// A click on a title sorts the rows by that column and returns true. A second click on the same
// column reverses the order, and a refill puts the rows back in table order and outline levels.
TEST(HeaderGrid, TitleClicksSortByValueAndRefillRestoresTheTableOrder) {
    CGridCtrl grid;
    CTreeColumn tree;
    CSetCtrl catalog;
    HeaderGrid logic(grid, tree, catalog);
    logic.SetupGrid();
    catalog.m_header.m_catalog.m_strLanguage = "deu";
    catalog.m_header.m_catalog.m_strCurrency = "EUR";
    logic.FillHeaderGrid(-1);

    // After the first click, the 66 empty values come first, then "0,00", "EUR" and "deu", ending
    // at row 69.
    EXPECT_TRUE(grid.OnHeaderClick(COL_VALUE));
    EXPECT_EQ(grid.GetItemText(69, COL_VALUE), "deu");
    EXPECT_EQ(grid.GetItemText(68, COL_VALUE), "EUR");
    EXPECT_EQ(grid.GetItemText(67, COL_VALUE), "0,00");
    // The second click reverses the order, so the filled values now come first.
    EXPECT_TRUE(grid.OnHeaderClick(COL_VALUE));
    EXPECT_EQ(grid.GetItemText(1, COL_VALUE), "deu");
    EXPECT_EQ(grid.GetItemText(2, COL_VALUE), "EUR");
    // Numbers sort by value, so 9 comes before 10, which a text sort would put the other way
    // round.
    EXPECT_TRUE(grid.OnHeaderClick(COL_NUMBER));  // numbers numerically, ascending again
    EXPECT_EQ(grid.GetItemText(9, COL_NUMBER), "9");
    EXPECT_EQ(grid.GetItemText(10, COL_NUMBER), "10");

    // The refill after a value sort restores LANGUAGE's value "deu" to its table row 5.
    grid.OnHeaderClick(COL_VALUE);
    logic.FillHeaderGrid(-1);
    for (int r = 1; r <= 69; ++r) EXPECT_EQ(tree.GetLevel(r), g_headerFieldTable[r - 1].m_nLevel) << r;
    EXPECT_EQ(grid.GetItemText(5, COL_VALUE), "deu");
}

// GroupFields is loaded from and stored into only a group node. On an article node both calls
// return false and the fields keep what they held, and a store returns true only when a field
// differs from the node.
TEST(GroupFields, LoadFromGroupsOnlyAndStoreChanges) {
    CSetCtrl catalog;
    CSet* g = catalog.AppendNodeCopy(nullptr, nullptr);
    g->m_nType = NODE_GROUP;
    g->m_pGroup = new C_BME_Class_Group;
    g->m_pGroup->m_strGroupId = "G1";
    g->m_pGroup->m_strGroupName = "Kabel";
    CSet* a = AddArticle(catalog, "A", "a");

    GroupFields f;
    catalog.SetCurrent(g);
    ASSERT_TRUE(f.LoadFromCurrent(catalog));
    EXPECT_EQ(f.m_strGroupName, "Kabel");
    catalog.SetCurrent(a);
    EXPECT_FALSE(f.LoadFromCurrent(catalog));
    EXPECT_EQ(f.m_strGroupId, "G1");  // an article leaves the fields as they were
    EXPECT_FALSE(f.StoreIntoCurrent(catalog));

    // Moving an article finds its target group by group id.
    EXPECT_TRUE(catalog.MoveNodeToGroup(a, "G1"));
    catalog.SetCurrent(g);
    EXPECT_FALSE(f.StoreIntoCurrent(catalog));  // nothing changed
    f.m_strGroupName = "Leitungen";
    f.m_strGroupId = "G2";
    EXPECT_TRUE(f.StoreIntoCurrent(catalog));
    EXPECT_EQ(g->m_pGroup->m_strGroupName, "Leitungen");
    // After the store, the node text is rebuilt as id, a space, then name.
    EXPECT_EQ(g->GetNodeText(), "G2 Leitungen");
    // the moved id is what the group lookup finds now
    CSet* n = AddArticle(catalog, "N", "n");
    // The old id no longer finds the group and the new one does, so the group lookup follows the
    // stored id.
    EXPECT_FALSE(catalog.MoveNodeToGroup(n, "G1"));
    EXPECT_TRUE(catalog.MoveNodeToGroup(n, "G2"));
}

}  // namespace
