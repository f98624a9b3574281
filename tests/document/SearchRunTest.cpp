// Counting, showing and replacing search hits over small catalogues, and the
// search settings file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/CIniEx.h"
#include "document/SearchRun.h"
#include "model/CatalogFixture.h"
#include "model/catalogue.h"
#include "platform/Ansi.h"
#include "platform/UiServices.h"
#include "support/ScriptedUi.h"

namespace {

using fixture::AddNode;

CSet* Article(CSetCtrl& c, const char* pid, const char* shortText, int check = 1) {
    CSet* a = AddNode(c, NODE_ARTICLE, 1, check);
    a->m_product.m_strSupplierPid = pid;
    a->m_product.m_details.m_strDescriptionShort = shortText;
    return a;
}

void AddFeature(C_BME_Product& p, const char* name, const char* value) {
    if (p.m_features.m_nCount == 0) p.m_features.AppendBlank();
    C_BME_Feature f;
    f.BlankFields();
    f.m_strFName = name;
    f.m_strFValue = value;
    p.m_features.GetAt(0)->m_featureList.Add(&f);
}

void AddPrice(C_BME_Product& p, const char* type, double amount) {
    if (p.m_priceDetails.m_nCount == 0) p.m_priceDetails.AppendBlank();
    C_BME_Product_Price pr;
    pr.BlankFields();
    pr.m_strPriceType = type;
    pr.m_dPriceAmount = amount;
    p.m_priceDetails.GetAt(0)->m_priceList.Add(&pr);
}

CSearchState State(const char* search, bool matchCase = false, bool wholeWord = false, int scope = SCOPE_ALL) {
    CSearchState s;
    s.m_strSearch = search;
    s.m_bMatchCase = matchCase;
    s.m_bWholeWord = wholeWord;
    s.m_nScope = scope;
    return s;
}

TEST(SearchRun, CountTable) {
    CSetCtrl c;
    CSet* root = AddNode(c, NODE_ROOT, 0);
    CSet* a = Article(c, "K-1", "Kabel kabel");
    a->m_product.m_details.m_strDescriptionLong = "Kabelkanal, (Kabel)";
    a->m_product.m_details.m_strKeyword = "KABEL";
    AddFeature(a->m_product, "Kabeltyp", "NYM kabel");
    AddFeature(a->m_product, "Farbe", "aaaa");
    AddPrice(a->m_product, "net_list", 12.5);
    AddPrice(a->m_product, "net_customer", 1234.5);
    CSet* g = AddNode(c, NODE_GROUP, 1);
    g->m_pGroup->m_strGroupName = "Kabel";

    struct Case {
        const char* search;
        bool matchCase, wholeWord;
        int count;
    };
    for (Case k : {Case{"kabel", false, false, 7},  // short 2, long 2, keyword, feature name and value
                   Case{"kabel", true, false, 2},   // the lower-case ones only
                   Case{"kabel", false, true, 5},   // not inside Kabelkanal or Kabeltyp; "(Kabel)" is a word
                   Case{"aa", false, false, 3},     // overlapping: aaaa holds three
                   Case{"aaa", false, true, 0}, Case{"12,50", false, false, 1},       // prices as the view shows them
                   Case{"1234,50", false, false, 1}, Case{"1.234", false, false, 0},  // no grouping in the view
                   Case{"net_", false, false, 2}, Case{"", false, false, 0}}) {
        CSearchState s = State(k.search, k.matchCase, k.wholeWord);
        EXPECT_EQ(FindSearchHits(*a, s).size(), size_t(k.count)) << k.search << " case " << k.matchCase << " word " << k.wholeWord;
        EXPECT_EQ(FindSearchHits(*root, s).size(), 0u);
        EXPECT_EQ(FindSearchHits(*g, s).size(), 0u);  // groups carry an empty article
    }

    // only the chosen fields
    CSearchState s = State("kabel");
    for (int& f : s.m_abSearchField) f = 0;
    s.m_abSearchField[12] = 1;  // feature names
    EXPECT_EQ(FindSearchHits(*a, s).size(), 1u);

    // scope against the check state: a partly checked node fits both
    struct ScopeCase {
        int check, scope, count;
    };
    for (ScopeCase k : {ScopeCase{1, SCOPE_CHECKED, 7}, ScopeCase{0, SCOPE_CHECKED, 0}, ScopeCase{2, SCOPE_CHECKED, 7},
                        ScopeCase{1, SCOPE_UNCHECKED, 0}, ScopeCase{0, SCOPE_UNCHECKED, 7},
                        ScopeCase{2, SCOPE_UNCHECKED, 7}, ScopeCase{0, SCOPE_ALL, 7}}) {
        a->SetCheck(k.check);
        EXPECT_EQ(FindSearchHits(*a, State("kabel", false, false, k.scope)).size(), size_t(k.count))
            << "check " << k.check << " scope " << k.scope;
    }
}

TEST(SearchRun, HitsFollowTheArticleViewsRows) {
    CSetCtrl c;
    AddNode(c, NODE_ROOT, 0);
    CSet* a = Article(c, "x", "x");
    a->m_product.m_orderDetails.m_strOrderUnit = "x";
    AddFeature(a->m_product, "x", "x");
    AddPrice(a->m_product, "x", 0);
    AddFeature(a->m_product, "y", "x");
    std::vector<SearchHit> hits = FindSearchHits(*a, State("x"));
    std::vector<std::pair<std::string, int>> order;
    for (const SearchHit& h : hits) order.emplace_back(SearchFieldKey(h.field), h.valueIndex);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{{"SUPPLIER_PID", 0},
                                                               {"DESCRIPTION_SHORT", 0},
                                                               {"ORDER_UNIT", 0},
                                                               {"FNAME", 0},
                                                               {"FVALUE", 0},
                                                               {"FVALUE", 1},
                                                               {"PRICE_TYPE", 0}}));
    EXPECT_EQ(SearchFieldCaption(19), "Preiswährung"_ansi);
}

// A run with recording hooks; mode "replace" goes on with find-next as the
// dialog's posted message does.
struct Runner {
    CSetCtrl c;
    CSearchState s;
    std::vector<std::string> shown;  // "pid:field:pos"
    int modified = 0, synced = 0, posted = 0;
    std::function<void()> onPump;

    SearchRunHooks Hooks() {
        SearchRunHooks h;
        h.pumpMessages = [this] {
            if (onPump) onPump();
        };
        h.showNode = [this](CSet& n) {
            shown.push_back(n.m_product.m_strSupplierPid.str() + ":" + SearchFieldKey(s.m_shownHit.field) + ":" +
                            std::to_string(s.m_shownHit.pos));
        };
        h.markModified = [this] { ++modified; };
        h.syncTreeSelection = [this] { ++synced; };
        h.postNextSearch = [this] { ++posted; };
        return h;
    }
    // A button press: the dialog sets the mode, clears the stop flag and posts the run.
    void Press(int mode) {
        s.m_nMode = mode;
        s.m_bStop = 0;
        RunSearch(c, s, Hooks());
        if (posted) {
            posted = 0;
            RunSearch(c, s, Hooks());
        }
    }
};

std::string LastBox(ScriptedUi& ui) {
    auto boxes = ui.CallsOf(ScriptedUi::Kind::MessageBox);
    return boxes.empty() ? std::string() : boxes.back().text.str();
}

TEST(SearchRun, FindNextWalksHitByHitThenReportsTheEnd) {
    ScopedUi<ScriptedUi> ui;
    Runner r;
    AddNode(r.c, NODE_ROOT, 0);
    Article(r.c, "A", "rot und rot");
    Article(r.c, "B", "blau");
    Article(r.c, "C", "rotbraun");
    r.s.m_strSearch = "rot";
    for (int i = 0; i < 3; ++i) r.Press(SEARCH_NEXT);
    EXPECT_EQ(r.shown,
              (std::vector<std::string>{"A:DESCRIPTION_SHORT:0", "A:DESCRIPTION_SHORT:8", "C:DESCRIPTION_SHORT:0"}));
    EXPECT_TRUE(ui->Calls().empty());
    r.Press(SEARCH_NEXT);
    EXPECT_EQ(LastBox(*ui),
              "Ende des Katalogs wurde erreicht.\r\n3 Stellen wurden gefunden.\r\n0 Stellen wurden ersetzt.");
    EXPECT_EQ(r.s.m_nNextNode, 0);  // reset for the next run
    EXPECT_EQ(r.s.m_bStop, 1);      // no run goes on: "Suche abbrechen" closes the dialog
    EXPECT_EQ(r.synced, 0);

    // empty search text: to the end with nothing found; no articles at all: its own message
    r.s.m_strSearch.Empty();
    r.Press(SEARCH_ALL);
    EXPECT_EQ(LastBox(*ui),
              "Ende des Katalogs wurde erreicht.\r\n0 Stellen wurden gefunden.\r\n0 Stellen wurden ersetzt.");
    Runner empty;
    AddNode(empty.c, NODE_ROOT, 0);
    empty.Press(SEARCH_ALL);
    EXPECT_EQ(LastBox(*ui), "Keine Artikel zur Suche vorhanden.");
}

TEST(SearchRun, ReplaceRightAfterOpeningReplacesTheFirstHitAndShowsTheNext) {
    ScopedUi<ScriptedUi> ui;
    Runner r;
    AddNode(r.c, NODE_ROOT, 0);
    CSet* a = Article(r.c, "A", "alt alt");
    r.s.m_strSearch = "alt";
    r.s.m_strReplace = "neu";
    r.Press(REPLACE_NEXT);
    EXPECT_EQ(a->m_product.m_details.m_strDescriptionShort, "neu alt");
    EXPECT_EQ(r.shown, (std::vector<std::string>{"A:DESCRIPTION_SHORT:0", "A:DESCRIPTION_SHORT:4"}));
    EXPECT_EQ(r.modified, 1);
    r.Press(REPLACE_NEXT);  // replaces the hit shown
    EXPECT_EQ(a->m_product.m_details.m_strDescriptionShort, "neu neu");
    // the hit shown after the first replacement was found, then replaced too
    EXPECT_EQ(LastBox(*ui),
              "Ende des Katalogs wurde erreicht.\r\n2 Stellen wurden gefunden.\r\n2 Stellen wurden ersetzt.");
    EXPECT_EQ(r.synced, 1);
}

TEST(SearchRun, ReplaceAllReplacesEachCountedHitOnce) {
    ScopedUi<ScriptedUi> ui;
    Runner r;
    AddNode(r.c, NODE_ROOT, 0);
    CSet* a = Article(r.c, "P", "a b a");
    a->m_product.m_details.m_strKeyword = "aa";
    AddFeature(a->m_product, "a", "");  // found, not replaced: the article does not keep feature edits
    CSet* b = Article(r.c, "B", "xa");
    AddPrice(b->m_product, "net", 12.5);
    r.s.m_strSearch = "a";
    r.s.m_strReplace = "aa";  // the replacement holds the search text
    r.Press(REPLACE_ALL);
    EXPECT_EQ(a->m_product.m_details.m_strDescriptionShort, "aa b aa");
    EXPECT_EQ(a->m_product.m_details.m_strKeyword, "aaaa");
    EXPECT_EQ(a->m_product.m_features.GetAt(0)->m_featureList.GetAt(0)->m_strFName, "a");
    EXPECT_EQ(b->m_product.m_details.m_strDescriptionShort, "xaa");
    EXPECT_EQ(LastBox(*ui),
              "Ende des Katalogs wurde erreicht.\r\n6 Stellen wurden gefunden.\r\n5 Stellen wurden ersetzt.");
    EXPECT_EQ(r.modified, 5);

    // prices: stored when the result is a number, found otherwise
    r.s.m_strSearch = "12";
    r.s.m_strReplace = "13";
    r.Press(REPLACE_ALL);
    EXPECT_DOUBLE_EQ(b->m_product.m_priceDetails.GetAt(0)->m_priceList.GetAt(0)->m_dPriceAmount, 13.5);
    r.s.m_strSearch = ",";
    r.s.m_strReplace = "x";
    r.Press(REPLACE_ALL);
    EXPECT_DOUBLE_EQ(b->m_product.m_priceDetails.GetAt(0)->m_priceList.GetAt(0)->m_dPriceAmount, 13.5);
    EXPECT_EQ(LastBox(*ui),
              "Ende des Katalogs wurde erreicht.\r\n1 Stellen wurden gefunden.\r\n0 Stellen wurden ersetzt.");

    // an article number that changed is found by its new number
    r.s.m_strSearch = "B";
    r.s.m_strReplace = "Q";
    r.s.m_bMatchCase = 1;
    r.Press(REPLACE_ALL);
    EXPECT_EQ(r.c.FindArticleByPid("Q"), b);
}

TEST(SearchRun, ActionsAndScope) {
    ScopedUi<ScriptedUi> ui;
    Runner r;
    AddNode(r.c, NODE_ROOT, 0);
    CSet* a = Article(r.c, "A", "x x x", 1);
    CSet* b = Article(r.c, "B", "x", 0);
    r.s.m_strSearch = "x";
    r.s.m_nAction = ACTION_INVERT;
    r.Press(SEARCH_ALL);
    EXPECT_EQ(a->GetCheck(), 0);  // three hits, inverted once
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(r.synced, 1);

    // only unchecked articles: A (now unchecked) is searched, B (now checked) is not
    r.shown.clear();
    r.s.m_nAction = ACTION_SELECT;
    r.s.m_nScope = SCOPE_UNCHECKED;
    r.Press(SEARCH_ALL);
    EXPECT_EQ(r.shown.size(), 3u);
    EXPECT_EQ(a->GetCheck(), 1);
}

TEST(SearchRun, InvertingTurnsEachArticleOnceAPass) {
    // replacing numbers an article's hits anew after each replacement, so its
    // first hit comes up again: the article must not be inverted again
    for (int mode : {REPLACE_ALL, REPLACE_NEXT, SEARCH_ALL, SEARCH_NEXT}) {
        ScopedUi<ScriptedUi> ui;
        Runner r;
        AddNode(r.c, NODE_ROOT, 0);
        CSet* two = Article(r.c, "A", "rot rot", 1);
        CSet* three = Article(r.c, "B", "rot rot rot", 0);
        CSet* one = Article(r.c, "C", "rot", 1);
        r.s.m_strSearch = "rot";
        r.s.m_strReplace = "blau";
        r.s.m_nAction = ACTION_INVERT;
        // button presses until the end of the catalogue
        for (int i = 0; i < 20 && LastBox(*ui).empty(); ++i) r.Press(mode);
        ASSERT_EQ(LastBox(*ui).substr(0, 33), "Ende des Katalogs wurde erreicht.") << mode;
        EXPECT_EQ(two->GetCheck(), 0) << mode;
        EXPECT_EQ(three->GetCheck(), 1) << mode;
        EXPECT_EQ(one->GetCheck(), 0) << mode;
        // the next pass inverts again
        bool replaced = mode == REPLACE_ALL || mode == REPLACE_NEXT;
        r.s.m_strSearch = r.s.m_strReplace = replaced ? "blau" : "rot";
        ui->Clear();
        r.Press(REPLACE_ALL);
        EXPECT_EQ(two->GetCheck(), 1) << mode;
        EXPECT_EQ(three->GetCheck(), 0) << mode;
    }
}

TEST(SearchRun, StopKeepsThePositionAndAChangedCatalogueEndsTheRun) {
    ScopedUi<ScriptedUi> ui;
    Runner r;
    AddNode(r.c, NODE_ROOT, 0);
    for (const char* pid : {"A", "B", "C"}) Article(r.c, pid, "x");
    r.s.m_strSearch = "x";
    r.Press(SEARCH_NEXT);
    r.onPump = [&] { r.s.m_bStop = 1; };  // "Suche abbrechen" during the next run
    r.Press(SEARCH_ALL);
    EXPECT_EQ(LastBox(*ui), "Suche wurde vom Anwender abgebrochen.");
    EXPECT_EQ(r.s.m_nNextNode, 1);
    EXPECT_EQ(r.s.m_nNextHit, 1);

    // a catalogue loaded while the run handles events: the run ends, nothing is touched
    ui->Clear();
    r.shown.clear();
    r.onPump = [&] {
        r.c.ClearNodes();
        AddNode(r.c, NODE_ROOT, 0);
        Article(r.c, "N", "x");
    };
    r.Press(SEARCH_ALL);
    EXPECT_TRUE(r.shown.empty());
    EXPECT_TRUE(ui->Calls().empty());
    EXPECT_EQ(r.s.m_nNextNode, 0);
}

TEST(SearchRun, PresetsWrittenAndReadBack) {
    CSearchState s;
    EXPECT_EQ(s.m_nScope, SCOPE_ALL);
    std::vector<CString> searches = {"Kabel", "ROHR", "Dose"}, replaces = {"x"};
    s.m_strSearch = "rohr";  // stands in the history in another case: moves to the front
    s.m_strReplace = "y";
    s.m_abSearchField[3] = 0;
    s.m_bMatchCase = 1;
    s.m_bWholeWord = 1;
    s.m_nAction = ACTION_DESELECT;
    s.m_nScope = SCOPE_CHECKED;
    ASSERT_TRUE(SaveSearchPresets(s, searches, replaces));
    EXPECT_EQ(searches, (std::vector<CString>{"Kabel", "Dose"}));

    CIniEx disk;
    ASSERT_TRUE(disk.Open(CIniEx::SharedUserFile("suche.ini")->GetPath(), FALSE, FALSE));
    EXPECT_EQ(disk.GetRawValue("preset", "search_0"), "rohr");
    EXPECT_EQ(disk.GetRawValue("preset", "search_2"), "Dose");
    EXPECT_EQ(disk.GetRawValue("preset", "search_9"), "");
    EXPECT_EQ(disk.GetRawValue("preset", "select_3"), "0");
    EXPECT_EQ(disk.GetRawValue("preset", "sel_only"), "1");

    CSearchState t;
    std::vector<CString> s2, r2;
    ASSERT_TRUE(LoadSearchPresets(t, s2, r2));
    EXPECT_EQ(s2, (std::vector<CString>{"rohr", "Kabel", "Dose"}));
    EXPECT_EQ(r2, (std::vector<CString>{"y", "x"}));
    EXPECT_EQ(t.m_abSearchField[3], 0);
    EXPECT_EQ(t.m_abSearchField[4], 1);
    EXPECT_EQ(t.m_bMatchCase, 1);
    EXPECT_EQ(t.m_bWholeWord, 1);
    EXPECT_EQ(t.m_nAction, ACTION_DESELECT);
    EXPECT_EQ(t.m_nScope, SCOPE_CHECKED);

    // ten entries at most
    std::vector<CString> many;
    for (int i = 0; i < 12; ++i) many.push_back(CString("h") + char('a' + i));
    s.m_strSearch = "neu";
    ASSERT_TRUE(SaveSearchPresets(s, many, r2));
    ASSERT_TRUE(LoadSearchPresets(t, s2, r2));
    ASSERT_EQ(s2.size(), 10u);
    EXPECT_EQ(s2.front(), "neu");
    EXPECT_EQ(s2.back(), "hi");
}

}  // namespace
