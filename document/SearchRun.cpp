/*
 * Searches the catalogue's articles and replaces text in them, and keeps the search dialog's
 * presets in the user's search settings file. ForEachSearchValue lists an article's searched
 * values in a fixed order, and FindSearchHits numbers each occurrence as a (field, valueIndex,
 * pos, length) hit in that order. RunSearch walks the nodes and resumes from the position stored
 * in CSearchState (m_nNextNode, m_nNextHit). It caches the current node's hits together with a
 * signature of the options, so a later call can continue where the previous one stopped. Between
 * nodes it pumps events and gives up when the catalogue is replaced or shortened.
 */
#include "document/SearchRun.h"

#include <chrono>
#include <optional>

#include "base/CIniEx.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "model/CSet.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/UiServices.h"

namespace {

// Calls f(field, valueIndex, row, holder) for every searched value of the
// article in the order of the article view's search: the fields the article
// has once in table order, then those of the repeated elements, element by
// element (depth first). holder is the object that holds the row's field.
template <class F>
void ForEachSearchValue(const C_BME_Product& cp, const int* selected, F&& f) {
    C_BME_Product& p = const_cast<C_BME_Product&>(cp);  // only read
    // The loop advances by kArticleFieldNext rather than by i + 1. The repeated elements' rows are
    // visited in the second pass below.
    for (int i = 0; i < kArticleFieldCount; i = kArticleFieldNext[size_t(i)]) {
        const ArticleField& row = kArticleFields[i];
        if (row.search >= 0 && selected[row.search]) f(int(row.search), 0, row, ArticlePart(p, row.holder));
    }
    // counts numbers each search field's values across all elements of the article. If the first
    // and third elements carry the field, their values get the indices 0 and 1. A field held once
    // always gets index 0.
    int counts[kSearchFieldCount] = {};
    ForEachArticleElement(p, [&](int start, void* element, int, int) {
        // Rows are taken from just after the list's start row up to the next list start or end.
        // The rows of a nested list are therefore left to that list's own element callback.
        for (int j = start + 1; kArticleFields[j].kind != KIND_LIST_START && kArticleFields[j].kind != KIND_LIST_END;
             ++j) {
            const ArticleField& row = kArticleFields[j];
            if (row.search >= 0 && selected[row.search]) f(int(row.search), counts[row.search]++, row, element);
        }
    });
}

// Calls f with the text the article view shows for the field (a text field's
// own text, not a copy).
template <class F>
void WithShownText(const ArticleField& row, const void* holder, F&& f) {
    // A text field without its own shown form is handed over as a reference to the stored CString.
    // Every other field is passed as its formatted text.
    if (row.type == FieldType::Text && !row.shown) f(*static_cast<const CString*>(FieldAddress(row, holder)));
    else f(FieldShownText(row, holder));
}

// A replaced text as a value of the field's type; none when a number field
// would not hold it.
std::optional<FieldValue> ReplacedValue(const ArticleField& row, const CString& text) {
    if (row.type == FieldType::Text) return text;
    double value = 0;
    // Number fields parse the text in German notation. Any text that does not parse gives no
    // value, and so does any field type other than Text, Decimal or Integer.
    if (!ParseGermanNumber(text, value)) return std::nullopt;
    if (row.type == FieldType::Decimal) return value;
    // An Integer field takes only whole values; a value with a fraction, such as 12.5, gives no
    // value.
    if (row.type != FieldType::Integer || value != double(int32_t(value))) return std::nullopt;
    return int32_t(value);
}

bool SearchOptionsOf(const CSearchState& s, bool& matchCase, bool& wholeWord) {
    matchCase = s.m_bMatchCase != 0;
    wholeWord = s.m_bWholeWord != 0;
    // An empty search text returns false, so FindSearchHits then finds nothing.
    return !s.m_strSearch.IsEmpty();
}

bool InScope(const CSet& node, int scope) {
    // A partly checked node has a mark that is neither 0 nor 1, so it falls within both the
    // checked scope and the unchecked scope.
    if (scope == SCOPE_CHECKED) return node.GetCheck() != 0;
    if (scope == SCOPE_UNCHECKED) return node.GetCheck() != 1;
    return true;
}

// The hit still stands where it was found (the article may have been edited
// while the run waited).
bool HitStillThere(const CSet& node, const SearchHit& hit, const CSearchState& s) {
    CString text;
    if (!GetSearchValueText(node.m_product, hit.field, hit.valueIndex, text)) return false;
    // Only the start position is compared, on the text as it reads now under the current options.
    for (int pos : FindOccurrences(text, s.m_strSearch, s.m_bMatchCase != 0, s.m_bWholeWord != 0))
        if (pos == hit.pos) return true;
    return false;
}

// What the numbered hits depend on besides the article.
CString HitsSignature(const CSearchState& s) {
    CString sig;
    // Match case on, whole word off, scope 2, three fields set 1, 1, 0 and the search "Bolt" give
    // "102|110|Bolt".
    sig.Format("%d%d%d|", s.m_bMatchCase ? 1 : 0, s.m_bWholeWord ? 1 : 0, s.m_nScope);
    for (int f : s.m_abSearchField) sig += f ? '1' : '0';
    return sig + "|" + s.m_strSearch;
}

// After a replacement of hits[j]: that hit goes, and the later hits of the
// same value are found again behind the replacement.
void FollowReplacement(const CSet& node, CSearchState& s, size_t j) {
    SearchHit done = s.m_hits[j];
    size_t end = j + 1;
    // The hits of one value lie next to each other because FindSearchHits emits them value by
    // value, so [j, end) holds the replaced hit and the later hits in the same value.
    while (end < s.m_hits.size() && s.m_hits[end].field == done.field && s.m_hits[end].valueIndex == done.valueIndex)
        ++end;
    std::vector<SearchHit> again;
    CString text;
    if (GetSearchValueText(node.m_product, done.field, done.valueIndex, text)) {
        // The search resumes behind the inserted text, so matches inside the replacement are not
        // found again. Replacing "a" by "aa" at position 3 makes the search resume at position 5.
        int from = done.pos + s.m_strReplace.GetLength();
        for (int pos : FindOccurrences(text, s.m_strSearch, s.m_bMatchCase != 0, s.m_bWholeWord != 0))
            if (pos >= from) again.push_back({done.field, done.valueIndex, pos, s.m_strSearch.GetLength()});
    }
    s.m_hits.erase(s.m_hits.begin() + long(j), s.m_hits.begin() + long(end));
    // The new hits take the place of the old ones at j, so index j now names the following hit.
    // The hits of other values keep their positions, because their text did not change.
    s.m_hits.insert(s.m_hits.begin() + long(j), again.begin(), again.end());
}

}  // namespace

// ---- fields and state --------------------------------------------------------------------------

CString SearchFieldCaption(int field) {
    const ArticleField* row = ArticleSearchField(field);
    return row ? CString(row->searchCaption) : CString();
}

const char* SearchFieldKey(int field) {
    const ArticleField* row = ArticleSearchField(field);
    return row ? row->name : "";
}

bool IsReplaceableSearchField(int field) {
    const ArticleField* row = ArticleSearchField(field);
    return row && row->Has(FIELD_EDIT);
}

CSearchState::CSearchState() {
    // Every search field starts switched on.
    for (int& f : m_abSearchField) f = 1;
}

void CSearchState::ResetSearch() {
    m_nFound = 0;
    m_nReplaced = 0;
    m_nNextNode = 0;
    m_nNextHit = 0;
    m_nLastNode = 0;
    m_nLastHit = 0;
    m_nNodeHits = 0;
    m_hits.clear();
    m_pHitsNode = nullptr;
    m_hitsSignature.Empty();
    // -1 names no node, so an invert hit even in node 0 still acts.
    m_nInvertedNode = -1;
}

// ---- hits ---------------------------------------------------------------------------------------

std::vector<int> FindOccurrences(const CString& text, const CString& search, bool matchCase, bool wholeWord) {
    std::vector<int> out;
    // An empty search text, or a text shorter than the search, gives no positions.
    if (search.IsEmpty() || text.GetLength() < search.GetLength()) return out;
    CString t(text), s(search);
    // Without match case, both copies are lowered, and the search below then runs case-sensitively
    // on the lowered copies.
    if (!matchCase) {
        t.MakeLower();
        s.MakeLower();
    }
    for (int pos = CTool::FindWithOptions(t, s, 0, true, wholeWord); pos >= 0;
         pos = CTool::FindWithOptions(t, s, pos + 1, true, wholeWord))
        out.push_back(pos);
    return out;
}

bool GetSearchValueText(const C_BME_Product& product, int field, int valueIndex, CString& text) {
    // Only the requested field is selected. The value index is then counted exactly as in
    // FindSearchHits, so a hit's (field, valueIndex) leads back to the same value. A field outside
    // the range of search fields gives false.
    int selected[kSearchFieldCount] = {};
    if (field < 0 || field >= kSearchFieldCount) return false;
    selected[field] = 1;
    bool found = false;
    ForEachSearchValue(product, selected, [&](int, int index, const ArticleField& row, const void* holder) {
        if (index == valueIndex && !found) {
            text = FieldShownText(row, holder);
            found = true;
        }
    });
    return found;
}

std::vector<SearchHit> FindSearchHits(const CSet& node, const CSearchState& state) {
    std::vector<SearchHit> hits;
    bool matchCase, wholeWord;
    if (!SearchOptionsOf(state, matchCase, wholeWord) || !InScope(node, state.m_nScope)) return hits;
    // The options and the scope are checked first. Within an article, the hits come out value by
    // value and, within a value, by position.
    if (node.m_nType != NODE_ARTICLE) return hits;  // roots and groups carry an empty article
    int length = state.m_strSearch.GetLength();
    ForEachSearchValue(node.m_product, state.m_abSearchField,
                       [&](int field, int index, const ArticleField& row, const void* holder) {
                           WithShownText(row, holder, [&](const CString& text) {
                               for (int pos : FindOccurrences(text, state.m_strSearch, matchCase, wholeWord))
                                   hits.push_back({field, index, pos, length});
                           });
                       });
    return hits;
}

bool ReplaceSearchHit(CSetCtrl& catalog, C_BME_Product& product, const SearchHit& hit, const CSearchState& state) {
    // Only fields marked FIELD_EDIT can be replaced; any other hit is refused before anything is
    // looked up.
    if (!IsReplaceableSearchField(hit.field)) return false;
    int selected[kSearchFieldCount] = {};
    selected[hit.field] = 1;
    const ArticleField* row = nullptr;
    void* holder = nullptr;
    ForEachSearchValue(product, selected, [&](int, int index, const ArticleField& r, const void* h) {
        if (index == hit.valueIndex && !row) {
            row = &r;
            holder = const_cast<void*>(h);
        }
    });
    if (!row) return false;
    CString text = FieldShownText(*row, holder);
    int len = state.m_strSearch.GetLength();
    // A hit that no longer fits the value's current text is refused.
    if (hit.pos < 0 || hit.pos + len > text.GetLength()) return false;
    std::optional<FieldValue> value =
        ReplacedValue(*row, text.Left(hit.pos) + state.m_strReplace + text.Mid(hit.pos + len));
    // The result is false when the new text does not fit a number field, and also when
    // StoreArticleField does not store the value.
    return value && catalog.StoreArticleField(*row, holder, *value);
}

// ---- the run ------------------------------------------------------------------------------------

void RunSearch(CSetCtrl& catalog, CSearchState& s, const SearchRunHooks& hooks) {
    if (s.m_bRunning) return;  // a button pressed while a run pumps events
    // A catalogue that holds only its root has nothing to search, and the run ends as any ended
    // run does, with m_bStop set.
    if (catalog.NodeCount() <= 1) {
        s.m_bStop = 1;
        Ui().AfxMessageBox("Keine Artikel zur Suche vorhanden.", MB_OK);
        return;
    }
    s.m_bRunning = true;
    // Once the run has returned none goes on, so "Suche abbrechen" closes the
    // dialog, except while the run of a replacement's following hit is posted.
    struct Running {
        CSearchState& s;
        bool followUpPosted = false;
        ~Running() {
            s.m_bRunning = false;
            if (!followUpPosted) s.m_bStop = 1;
        }
    } running{s};
    BusyGuard busy;

    if (s.m_nMode == REPLACE_NEXT) {
        // the replacement is made at the hit the user sees
        s.m_nNextNode = s.m_nLastNode;
        s.m_nNextHit = s.m_nLastHit;
    }

    // the run ends when the catalogue is replaced or shortened under it
    const CSet* head = catalog.Head();
    // These two values are taken once, so that the pumps below can tell when the catalogue was
    // swapped or lost nodes.
    const int count = catalog.NodeCount();
    using Clock = std::chrono::steady_clock;
    // The clock starts a second in the past, so the first node already pumps events.
    Clock::time_point lastPump = Clock::now() - std::chrono::seconds(1);

    for (int i = s.m_nNextNode; i < catalog.NodeCount(); ++i) {
        // Events are pumped at most every 30 ms. While they run, the user may edit articles,
        // change the search or press stop.
        if (Clock::now() - lastPump >= std::chrono::milliseconds(30)) {
            if (hooks.pumpMessages) hooks.pumpMessages();
            lastPump = Clock::now();
            if (catalog.Head() != head || catalog.NodeCount() < count) {
                // The position refers to the old catalogue, so the state is reset and the run
                // returns without a message.
                s.ResetSearch();
                return;
            }
        }
        // Stop is checked after the pump, so a stop press handled during the pump ends the run at
        // this node.
        if (s.m_bStop) {
            Ui().AfxMessageBox("Suche wurde vom Anwender abgebrochen.", MB_OK);
            return;
        }
        CSet* node = catalog.GetNodeAt(i);
        if (!node) break;
        // A node with a negative level, or with a type outside the range from root to article, is
        // skipped, and the cached hits are dropped with it.
        if (node->GetLevel() < 0 || node->m_nType < NODE_ROOT || node->m_nType > NODE_ARTICLE) {
            s.m_nNextHit = 0;
            s.m_pHitsNode = nullptr;
            continue;
        }
        CString signature = HitsSignature(s);
        if (s.m_pHitsNode != node || s.m_hitsSignature != signature) {
            // numbered on entering a node, and again when the search changed
            // while the run waited at a hit
            s.m_hits = FindSearchHits(*node, s);
            s.m_pHitsNode = node;
            s.m_hitsSignature = signature;
            // A stored next hit beyond the new list starts the node again at 0. A stored next hit
            // equal to the list's size means the node is already done.
            if (s.m_nNextHit > int(s.m_hits.size())) s.m_nNextHit = 0;
        }
        s.m_nNodeHits = int(s.m_hits.size());

        for (int j = s.m_nNextHit; j < s.m_nNodeHits;) {
            // Every hit is checked against the article's current text before it is used, and the
            // node is numbered again when the hit has moved.
            if (!HitStillThere(*node, s.m_hits[size_t(j)], s)) {
                // the article changed since its hits were numbered
                s.m_hits = FindSearchHits(*node, s);
                s.m_nNodeHits = int(s.m_hits.size());
                if (j >= s.m_nNodeHits) break;
            }
            // The position is saved before the action, so a SEARCH_NEXT return resumes at j + 1,
            // while the last position remembers the shown hit for REPLACE_NEXT.
            s.m_nNextNode = i;
            s.m_nNextHit = j + 1;
            s.m_nLastNode = i;
            s.m_nLastHit = j;
            s.m_bShowHit = 1;
            s.m_shownHit = s.m_hits[size_t(j)];

            // Invert acts only once per node; m_nInvertedNode keeps the node's later hits from
            // flipping the mark back. A partly checked node becomes unchecked.
            if (s.m_nAction == ACTION_SELECT || s.m_nAction == ACTION_DESELECT ||
                (s.m_nAction == ACTION_INVERT && s.m_nInvertedNode != i)) {
                int check = s.m_nAction == ACTION_SELECT     ? 1
                            : s.m_nAction == ACTION_DESELECT ? 0
                            : node->GetCheck() == 0          ? 1
                                                             : 0;
                if (s.m_nAction == ACTION_INVERT) s.m_nInvertedNode = i;
                node->SetCheck(check);
                if (hooks.checkChanged) hooks.checkChanged(*node);
            }

            bool replaced = false;
            if ((s.m_nMode == REPLACE_NEXT || s.m_nMode == REPLACE_ALL) &&
                ReplaceSearchHit(catalog, node->m_product, s.m_hits[size_t(j)], s)) {
                replaced = true;
                // The shown hit takes the replacement's length, so the view marks the inserted
                // text.
                s.m_shownHit.length = s.m_strReplace.GetLength();
                FollowReplacement(*node, s, size_t(j));
                ++s.m_nReplaced;
                // FollowReplacement placed the following hit at index j, so the next position
                // steps back by one: after replacing hit 2, the old hit 3 becomes hit 2.
                --s.m_nNextHit;
                s.m_nNodeHits = int(s.m_hits.size());
                if (hooks.markModified) hooks.markModified();
                // Only REPLACE_ALL counts a replacement as found. For REPLACE_NEXT, the line below
                // makes the found count at least 1.
                if (s.m_nMode == REPLACE_ALL) ++s.m_nFound;
            } else {
                ++s.m_nFound;  // found, not replaced
            }
            if (hooks.showNode) hooks.showNode(*node);

            if (s.m_nMode == REPLACE_NEXT) {
                // The mode switches to SEARCH_NEXT, and the following hit is shown by a new run
                // posted from here. followUpPosted keeps m_bStop clear, so the dialog stays open.
                s.m_nMode = SEARCH_NEXT;
                if (s.m_nFound == 0) s.m_nFound = 1;
                if (hooks.postNextSearch) {
                    running.followUpPosted = true;
                    hooks.postNextSearch();
                }
                return;
            }
            // SEARCH_NEXT stops at every hit, while REPLACE_ALL and the other modes walk on.
            if (s.m_nMode == SEARCH_NEXT) return;
            j = replaced ? j : j + 1;  // after a replacement the same index names the following hit
        }
        // The node is done, so the next node starts from its first hit and numbers its hits
        // afresh.
        s.m_nNextHit = 0;
        s.m_pHitsNode = nullptr;
    }

    CString text;
    text.Format("Ende des Katalogs wurde erreicht.\r\n%d Stellen wurden gefunden.\r\n%d Stellen wurden ersetzt.",
                s.m_nFound, s.m_nReplaced);
    Ui().AfxMessageBox(text, MB_OK);
    // The tree is synchronised only when replacements were made or an action (m_nAction above 0)
    // may have changed marks.
    if ((s.m_nReplaced > 0 || s.m_nAction > 0) && hooks.syncTreeSelection) hooks.syncTreeSelection();
    // Reaching the end resets the state, so the next run starts from the first node.
    s.ResetSearch();
}

// ---- "suche.ini" --------------------------------------------------------------------------------

namespace {
using settings::Id;

void RemoveNoCase(std::vector<CString>& list, const CString& text) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->CompareNoCase(text) == 0) {
            list.erase(it);
            return;
        }
}
}  // namespace

bool LoadSearchPresets(CSearchState& s, std::vector<CString>& searchList, std::vector<CString>& replaceList) {
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(kSearchSettingsFile);
    if (!ini->IsOpen()) return false;
    searchList.clear();
    replaceList.clear();
    CString value;
    // Each list holds at most 10 entries. A missing index is skipped, so the lists come out
    // without gaps.
    for (int i = 0; i < 10; ++i) {
        if (settings::GetText(*ini, Id::SearchText, value, i)) searchList.push_back(value);
        if (settings::GetText(*ini, Id::ReplaceText, value, i)) replaceList.push_back(value);
    }
    int v = 0;
    for (int i = 0; i < kSearchFieldCount; ++i)
        if (settings::GetInt(*ini, Id::SearchField, v, i)) s.m_abSearchField[i] = v != 0 ? 1 : 0;
    if (settings::GetInt(*ini, Id::SearchMatchCase, v)) s.m_bMatchCase = v;
    if (settings::GetInt(*ini, Id::SearchWholeWord, v)) s.m_bWholeWord = v;
    // A stored action or scope outside its range is ignored, and the current value is kept.
    if (settings::GetInt(*ini, Id::SearchAction, v) && v >= ACTION_NONE && v <= ACTION_INVERT) s.m_nAction = v;
    if (settings::GetInt(*ini, Id::SearchScope, v) && v >= SCOPE_ALL && v <= SCOPE_UNCHECKED) s.m_nScope = v;
    return true;
}

bool SaveSearchPresets(const CSearchState& s, std::vector<CString>& searchList, std::vector<CString>& replaceList) {
    // The current texts are taken out of the caller's lists, even when the file cannot be opened.
    // They are then written at index 0, so each appears only once and stands at the top.
    RemoveNoCase(searchList, s.m_strSearch);
    RemoveNoCase(replaceList, s.m_strReplace);
    std::shared_ptr<CIniEx> ini = CIniEx::SharedUserFile(kSearchSettingsFile);
    if (!ini->IsOpen()) return false;
    settings::SetText(*ini, Id::SearchText, s.m_strSearch, 0);
    settings::SetText(*ini, Id::ReplaceText, s.m_strReplace, 0);
    for (int i = 1; i < 10; ++i) {
        size_t n = size_t(i - 1);
        // Indices 1 to 9 take the first nine remaining entries. Unused indices get an empty text,
        // which clears entries from an earlier save.
        settings::SetText(*ini, Id::SearchText, n < searchList.size() ? searchList[n] : CString(), i);
        settings::SetText(*ini, Id::ReplaceText, n < replaceList.size() ? replaceList[n] : CString(), i);
    }
    for (int i = 0; i < kSearchFieldCount; ++i) settings::SetBool(*ini, Id::SearchField, s.m_abSearchField[i] != 0, i);
    settings::SetInt(*ini, Id::SearchMatchCase, s.m_bMatchCase);
    settings::SetInt(*ini, Id::SearchWholeWord, s.m_bWholeWord);
    settings::SetInt(*ini, Id::SearchAction, s.m_nAction);
    settings::SetInt(*ini, Id::SearchScope, s.m_nScope);
    // written at once: the history survives a program that ends abnormally
    ini->WriteFile();
    return true;
}
