#pragma once
// Search and replace over the articles of the catalogue, without a window.
//
// CSearchState holds what the search dialog and the run share: the options,
// the history position and the counters. The run walks the catalogue from the
// position, numbers the hits of each article, applies the action and has each
// hit shown; replacing writes into the article.
//
// Every hit is found by one occurrence function over the texts the article
// view shows (decimals as the view formats them), in the order of the view's
// rows and with the whole-word rule, so the n-th hit counted is the n-th hit
// shown and replaced. Only fields the article keeps as typed (the article
// texts, price type and amount) are replaced; hits in the others are found.

#include <functional>
#include <vector>

#include "base/Settings.h"
#include "model/ArticleFields.h"
#include "platform/CString.h"

class CSet;
class CSetCtrl;
class CIniEx;

// The searched fields are the rows of the article table with a search number;
// the number is also the field's place in the dialog and in "suche.ini".
inline constexpr int kSearchFieldCount = kArticleSearchFieldCount;

// Caption of a field (Windows-1252) and the element name of its grid rows.
CString SearchFieldCaption(int field);
const char* SearchFieldKey(int field);
// Hits in this field can be replaced (the article keeps the text).
bool IsReplaceableSearchField(int field);

// Where a hit stands: the field, which of the field's values (the n-th grid
// row with the field's key, from 0) and the position in the shown text.
struct SearchHit {
    int field = -1;
    int valueIndex = 0;
    int pos = -1;
    int length = 0;
    bool operator==(const SearchHit&) const = default;
};

enum SearchMode { SEARCH_NEXT = 1, SEARCH_ALL = 2, REPLACE_NEXT = 3, REPLACE_ALL = 4 };
enum SearchAction { ACTION_NONE = 0, ACTION_SELECT = 1, ACTION_DESELECT = 2, ACTION_INVERT = 3 };
enum SearchScope { SCOPE_ALL = 0, SCOPE_CHECKED = 1, SCOPE_UNCHECKED = 2 };

class CSearchState {
public:
    CSearchState();
    virtual ~CSearchState() = default;

    // Position and counters back to the start of the catalogue.
    void ResetSearch();

    int m_bMatchCase = 0;
    int m_nNextNode = 0;  // index of the node where the run continues
    int m_nNextHit = 0;   // hits of that node shown already; the next one shown has this index
    int m_nLastNode = 0;  // node of the hit shown last
    int m_nLastHit = 0;   // index of the hit shown last
    int m_nNodeHits = 0;  // hits of node m_nNextNode
    int m_bShowHit = 0;   // a hit waits to be shown by the article view
    int m_bStop = 1;      // stop request; set again when a run returns
    int m_nMode = SEARCH_NEXT;
    int m_abSearchField[kSearchFieldCount];
    int m_nFound = 0;
    int m_nReplaced = 0;
    int m_nAction = ACTION_NONE;
    int m_nScope = SCOPE_ALL;
    CString m_strSearch;
    CString m_strReplace;
    int m_bWholeWord = 0;

    // The hit shown last, for the article view to focus.
    SearchHit m_shownHit;

    // The hits of the node being worked on. They follow the replacements made
    // in it, so that a replacement's own text is never taken for a later hit.
    std::vector<SearchHit> m_hits;
    const CSet* m_pHitsNode = nullptr;
    CString m_hitsSignature;  // search text and options the hits were numbered with
    // The node "Selektion invertieren" turned last: an article is turned once
    // as the search passes it, however often its first hit comes up again
    // (a replacement numbers the remaining hits anew from 0).
    int m_nInvertedNode = -1;
    bool m_bRunning = false;
};

// Positions of every occurrence of search in text, each search starting one
// character after the previous occurrence (overlapping occurrences count).
// Empty for an empty search text.
std::vector<int> FindOccurrences(const CString& text, const CString& search, bool matchCase, bool wholeWord);

// The text the article view shows for one value of a field (valueIndex as in
// SearchHit); false when the article has no such value.
bool GetSearchValueText(const C_BME_Product& product, int field, int valueIndex, CString& text);

// Every hit of a node in the order of the article view's rows; none when the
// search text is empty or the scope leaves the node out. Roots and groups
// carry an empty article.
std::vector<SearchHit> FindSearchHits(const CSet& node, const CSearchState& state);

// Replaces the hit's occurrence by the replacement in the article, one of the
// catalogue's (which keeps its article-number lookup in step). False (and
// nothing changed) when the field is not replaceable, the hit is no longer
// there, or a price would not be a number afterwards.
bool ReplaceSearchHit(CSetCtrl& catalog, C_BME_Product& product, const SearchHit& hit, const CSearchState& state);

// What the run needs from the program around it.
struct SearchRunHooks {
    // Handles pending window events (buttons of the dialog, the close box).
    std::function<void()> pumpMessages;
    // Shows the node in its detail view as the current node; the article view
    // focuses state.m_shownHit while m_bShowHit is set.
    std::function<void(CSet& node)> showNode;
    // The node's check mark changed; its tree item follows.
    std::function<void(CSet& node)> checkChanged;
    // An article was changed by a replacement.
    std::function<void()> markModified;
    // Group marks and tree texts brought in line at the end of a run.
    std::function<void()> syncTreeSelection;
    // Mode "replace": shows the following hit at once (a new find-next run,
    // started after this one has returned).
    std::function<void()> postNextSearch;
};

// One run in state.m_nMode from the position: stops at the next hit (find
// next, replace), at the end of the catalogue, on a stop request, or when the
// catalogue was replaced or shortened while events were handled.
void RunSearch(CSetCtrl& catalog, CSearchState& state, const SearchRunHooks& hooks);

// "suche.ini", section "preset": the histories (most recent first), the
// field choice and the options. Load appends the stored non-empty history
// entries to the lists and reads the options into the state; false when the
// file cannot be opened (nothing read).
bool LoadSearchPresets(CSearchState& state, std::vector<CString>& searchList, std::vector<CString>& replaceList);
// Takes the current texts out of the lists (whole entry, ignoring case) and
// writes them in front of the lists' entries, with the options; false when the
// file cannot be opened (nothing written; the lists are changed all the same).
bool SaveSearchPresets(const CSearchState& state, std::vector<CString>& searchList, std::vector<CString>& replaceList);
inline constexpr const char* kSearchSettingsFile = settings::kSearchFile;
