// The catalogue node (CSet) and its list (CSetCtrl): linking, counts, check
// states, the catalogue part of the work file. The list's lookups and what
// they remember are in model/NodeIndexes.cpp.

#include "model/CSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "base/CProgressWnd.h"
#include "model/ArticleFields.h"
#include "model/NodeIndexes.h"
#include "model/NodeRuns.h"
#include "model/WorkFile.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

// ============================================================================
// CSet
// ============================================================================

namespace {
// CSet::m_nCounted: what a node adds to its list's selection count.
constexpr uint8_t kCountPending = 1;  // linked, counted when the counts are next asked for
constexpr uint8_t kCountArticle = 2;  // counted as an article
constexpr uint8_t kCountChecked = 4;  // counted as an article with a check mark
}  // namespace

CSet::CSet(const CSet& o)
    : m_nLevel(o.m_nLevel),
      m_nType(o.m_nType),
      m_nCheck(o.m_nCheck),
      m_strName(o.m_strName),
      m_product(o.m_product),
      m_strParentId(o.m_strParentId) {
    if (o.m_nType == NODE_GROUP) m_pGroup = o.m_pGroup ? new C_BME_Class_Group(*o.m_pGroup) : new C_BME_Class_Group;
}

CSet& CSet::operator=(const CSet& o) {
    if (this == &o) return *this;
    // every keyed field may change
    if (m_pOwnerList) m_pOwnerList->InvalidateIndexes();
    delete m_pGroup;
    m_pGroup = nullptr;
    m_nLevel = o.m_nLevel;
    m_nType = o.m_nType;
    m_strName = o.m_strName;
    m_nCheck = o.m_nCheck;
    m_product = o.m_product;
    m_strParentId = o.m_strParentId;
    if (o.m_nType == NODE_GROUP) m_pGroup = o.m_pGroup ? new C_BME_Class_Group(*o.m_pGroup) : new C_BME_Class_Group;
    if (m_pOwnerList) m_pOwnerList->Recount(this);  // type and mark may have changed
    return *this;
}

CSet::~CSet() {
    // a node deleted while still linked takes its share of the counts with it
    if (m_pOwnerList) m_pOwnerList->CountOut(this);
    delete m_pGroup;
}

void CSet::operator delete(CSet* p, std::destroying_delete_t) noexcept {
    const bool inArena = p->m_bInArena;
    p->~CSet();
    if (!inArena) ::operator delete(p);
}

void* CSet::operator new(std::size_t nSize) { return ::operator new(nSize); }

void CSet::SetCheck(int nCheck) {
    if (m_nCheck == nCheck) return;
    m_nCheck = nCheck;
    if (m_pOwnerList) m_pOwnerList->Recount(this);
}

void CSet::Clear() {
    if (m_pOwnerList) m_pOwnerList->InvalidateIndexes();
    m_nLevel = 0;
    m_nType = 0;
    m_hItem = nullptr;
    m_strName.Empty();
    m_strParentId.Empty();
    m_nCheck = 1;
    m_product.Clear();
    if (m_pGroup) m_pGroup->Clear();
    if (m_pOwnerList) m_pOwnerList->Recount(this);
}

void CSet::SetParentId(const CString& strParentId) {
    if (m_strParentId != strParentId) m_strParentId = strParentId;
}

void CSet::SetLevel(int32_t nLevel) {
    if (m_nLevel == nLevel) return;
    if (m_pOwnerList) m_pOwnerList->LevelChanging(this);
    m_nLevel = nLevel;
}

CString CSet::GetNodeText() const {
    SetCheckpoint(4004);
    CString text;
    if (m_nType == NODE_ARTICLE) {
        text = m_product.m_strSupplierPid;
        text += ' ';
        text += m_product.m_details.m_strDescriptionShort;
    } else if (m_nType == NODE_GROUP && m_pGroup) {
        text = m_pGroup->m_strGroupId;
        text += ' ';
        text += m_pGroup->m_strGroupName;
    }
    return text;
}

void CSet::Serialize(CArchive& ar, int nVersion) {
    if (ar.IsStoring()) {
        ar << m_nLevel << m_nType << m_strName << m_nCheck << m_strParentId;
        m_product.Serialize(ar, nVersion);
        if (m_nType == NODE_GROUP) {
            // a group node always has its group record, blank if it lost its data
            if (m_pGroup) m_pGroup->Serialize(ar, nVersion);
            else C_BME_Class_Group().Serialize(ar, nVersion);
        }
        return;
    }
    ar >> m_nLevel >> m_nType >> m_strName >> m_nCheck >> m_strParentId;
    m_product.Serialize(ar, nVersion);
    if (m_nType == NODE_GROUP) {
        if (!m_pGroup) m_pGroup = new C_BME_Class_Group;
        m_pGroup->Serialize(ar, nVersion);
    } else if (m_pGroup) {
        delete m_pGroup;
        m_pGroup = nullptr;
    }
}

// ============================================================================
// CSetCtrl
// ============================================================================

CSetCtrl::CSetCtrl() = default;

CSetCtrl::~CSetCtrl() {
    // the windows that kept edits for the nodes are gone by now
    m_fnBeforeCurrentChange = nullptr;
    ClearNodes();
}

void CSetCtrl::SetCurrent(CSet* pNode) {
    if (pNode == m_pCurrent) return;
    if (m_fnBeforeCurrentChange && !m_bChangingCurrent) {
        m_bChangingCurrent = true;
        try {
            m_fnBeforeCurrentChange();
        } catch (...) {
            m_bChangingCurrent = false;
            throw;
        }
        m_bChangingCurrent = false;
    }
    m_pCurrent = pNode;
}

void CSetCtrl::LinkAfter(CSet* pAfter, CSet* pNode) {
    if (!pAfter) pAfter = m_pTail;
    if (!pAfter) {
        pNode->m_pPrev = nullptr;
        pNode->m_pNext = nullptr;
        m_pHead = m_pTail = pNode;
    } else {
        pNode->m_pPrev = pAfter;
        pNode->m_pNext = pAfter->m_pNext;
        if (pAfter->m_pNext) pAfter->m_pNext->m_pPrev = pNode;
        else m_pTail = pNode;
        pAfter->m_pNext = pNode;
    }
    pNode->m_pOwnerList = this;
    pNode->m_nCounted = kCountPending;
    m_uncounted.push_back(pNode);
    Idx().Changed();
    // what the remembered walks knew of the node held where it stood before;
    // the caller decides about its new place (see PlacedInWalks)
    pNode->m_nWalkEpoch = 0;
}

void CSetCtrl::Unlink(CSet* pNode) {
    CountOut(pNode);
    if (pNode->m_pPrev) pNode->m_pPrev->m_pNext = pNode->m_pNext;
    else m_pHead = pNode->m_pNext;
    if (pNode->m_pNext) pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    else m_pTail = pNode->m_pPrev;
    CSet* pPrev = pNode->m_pPrev;
    pNode->m_pPrev = pNode->m_pNext = nullptr;
    pNode->m_pOwnerList = nullptr;
    Idx().Unlinked(pPrev, pNode);
}

bool CSetCtrl::Contains(const CSet* pNode) {
    if (!pNode) return false;
    if (pNode->m_pOwnerList == this) return true;
    // a node linked in by other means: look for it
    const CSet* p = m_pHead;
    for (int i = 0; i < m_nCount && p; ++i, p = p->m_pNext)
        if (p == pNode) return true;
    return false;
}

CSet* CSetCtrl::AppendNodeCopy(CSet* pAfter, const CSet* pSource) {
    SetCheckpoint(4120);
    // Made in the list's arena like the nodes of a load: no heap block of
    // its own, and the nodes of a catalogue read lie one after another.
    // A node as made is a cleared one already.
    CSet* p = new (m_textArena.AllocateRecord(sizeof(CSet))) CSet;
    p->m_bInArena = true;
    SetCheckpoint(4121);
    SetCheckpoint(4122);
    if (pSource) *p = *pSource;  // the data, not the links; no lookup has seen the new node
    SetCheckpoint(4123);
    LinkAfter(pAfter, p);
    ++m_nCount;
    SetCheckpoint(4124);
    Indexes& ix = Idx();
    ix.Appended(p);
    // put inside a remembered walk with its fields still to come: the walk cannot vouch for it
    if (p->m_pPrev && ix.InsideWalk(p->m_pPrev)) ix.KillWalks();
    return p;
}

BOOL CSetCtrl::RemoveNode(CSet* pNode) {
    SetCheckpoint(4112);
    if (!pNode || !Contains(pNode)) return FALSE;
    SetCheckpoint(4113);
    Unlink(pNode);
    SetCheckpoint(4114);
    --m_nCount;
    // the detail view must not keep showing a deleted node
    if (m_pCurrent == pNode) SetCurrent(nullptr);
    Idx().InvalidateKeys();
    SetCheckpoint(4115);
    delete pNode;  // an arena node is only destroyed
    SetCheckpoint(4116);
    return TRUE;
}

BOOL CSetCtrl::ClearNodes() {
    SetCheckpoint(4108);
    // an edit still open for the current node is stored while the node exists
    SetCurrent(nullptr);
    m_uncounted.clear();
    m_nArticles = m_nCheckedArticles = 0;
    CSet* p = m_pHead;
    while (p) {
        CSet* next = p->m_pNext;
        p->m_pOwnerList = nullptr;  // the counts are reset already
        delete p;
        p = next;
    }
    SetCheckpoint(4109);
    for (int i = 0; i < MAX_EXTRA_NODES; ++i) {
        delete m_apExtra[i];
        m_apExtra[i] = nullptr;
    }
    SetCheckpoint(4110);
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    m_nExtraCount = 0;
    // no node is left to refer to a text there
    m_textArena.Release();
    if (m_pIndexes) {
        m_pIndexes->Changed();
        m_pIndexes->InvalidateKeys();
    }
    return TRUE;
}

void CSetCtrl::ClearHeader() {
    SetCheckpoint(4181);
    SetCurrent(nullptr);
    m_strVersion.Empty();
    m_header.Clear();
}

int CSetCtrl::HangGroupsUnderParents(std::vector<CSet*>& groups, const std::vector<CSet*>& readOrder) {
    if (groups.empty()) return 0;
    // which group goes under which; the list order is still the one read
    struct Move {
        CSet* group;
        CSet* parent;
    };
    std::vector<Move> moves;
    std::vector<CSet*> unresolved;
    std::vector<const CSet*> involved;  // the groups to move and their parents
    for (CSet* g : groups) {
        if (!g || g->m_pOwnerList != this || g->m_nType != NODE_GROUP) continue;
        const CString& parentId = g->GetParentId();
        if (parentId.IsEmpty() || (g->m_pGroup && parentId == g->m_pGroup->m_strGroupId)) continue;
        CSet* parent = FindGroup(parentId, g);
        if (!parent) {
            unresolved.push_back(g);
            continue;
        }
        moves.push_back({g, parent});
        involved.push_back(g);
        involved.push_back(parent);
    }
    groups.swap(unresolved);
    if (moves.empty() || !m_pHead) return 0;
    // their list indexes, looked up by a binary search: no allocation per node
    std::sort(involved.begin(), involved.end());
    involved.erase(std::unique(involved.begin(), involved.end()), involved.end());
    std::vector<int> involvedAt(involved.size(), -1);
    auto slot = [&](const CSet* p) -> int* {
        auto it = std::lower_bound(involved.begin(), involved.end(), p);
        return it != involved.end() && *it == p ? &involvedAt[size_t(it - involved.begin())] : nullptr;
    };

    // The tree as the levels give it: a node's parent is the nearest node
    // before it with a smaller level.
    const size_t n = size_t(std::max(m_nCount, 0));
    std::vector<CSet*> nodes;
    nodes.reserve(n);
    std::vector<int> parentOf;
    parentOf.reserve(n);
    std::vector<int> stack;
    for (CSet* p = m_pHead; p && nodes.size() < n; p = p->m_pNext) {
        const int i = int(nodes.size());
        while (!stack.empty() && nodes[size_t(stack.back())]->m_nLevel >= p->m_nLevel) stack.pop_back();
        parentOf.push_back(stack.empty() ? -1 : stack.back());
        stack.push_back(i);
        nodes.push_back(p);
        if (int* at = slot(p)) *at = i;
    }

    // Every group under the parent its id names. Where that closes a circle
    // (a group under its own descendant, the parent ids naming each other),
    // the group of the circle read first stays at the top: the circle begins
    // there. Where that group is one of those to move, it stays where it is.
    // Where it stands below another group of the circle since an earlier
    // hang (a circle closed over two group systems), it takes the place of
    // the circle's top, the group of it to move that stands above it, and
    // that one goes under its parent with the rest. Groups that readOrder
    // does not hold count as read after those it does, in the order given.
    std::vector<int> newParent = parentOf;
    std::vector<int> order(n, -1);  // a moved node's place in moves
    std::vector<int> moved;
    for (const Move& m : moves) {
        const int g = *slot(m.group), target = *slot(m.parent);
        if (g < 0 || target < 0 || newParent[size_t(g)] == target || order[size_t(g)] >= 0) continue;
        newParent[size_t(g)] = target;
        order[size_t(g)] = int(moved.size());
        moved.push_back(g);
    }
    // A group lifted to the place of its circle's top: it stands in front of
    // that place, at that top's level.
    struct Lift {
        int place;  // the circle's top
        int node;
        int32_t level;
    };
    std::vector<Lift> lifts;
    std::vector<char> lifted;  // per node, made at the first lift
    {
        // the read order of the groups, asked for only when a circle shows
        std::vector<std::pair<const CSet*, size_t>> readRank;
        auto rankOf = [&](int i) -> size_t {
            if (readRank.empty() && !readOrder.empty()) {
                readRank.reserve(readOrder.size());
                for (size_t k = 0; k < readOrder.size(); ++k) readRank.emplace_back(readOrder[k], k);
                std::sort(readRank.begin(), readRank.end());
            }
            auto it = std::lower_bound(readRank.begin(), readRank.end(), std::make_pair(static_cast<const CSet*>(nodes[size_t(i)]), size_t(0)));
            return it != readRank.end() && it->first == nodes[size_t(i)] ? it->second : SIZE_MAX;
        };
        // 0 not looked at, 1 on the chain being followed, 2 leads to a top
        std::vector<char> state(n, 0);
        std::vector<int> chain;
        std::vector<int> at(n, -1);  // a node's place in chain
        for (int g : moved) {
            chain.clear();
            int v = g;
            for (;;) {
                while (v >= 0 && state[size_t(v)] == 0) {
                    state[size_t(v)] = 1;
                    at[size_t(v)] = int(chain.size());
                    chain.push_back(v);
                    v = newParent[size_t(v)];
                }
                if (v < 0 || state[size_t(v)] == 2) break;
                // a circle: chain[at[v]] .. the end; only moved nodes close one
                const size_t from = size_t(at[size_t(v)]);
                int readFirst = -1;
                size_t bestRank = SIZE_MAX;
                for (size_t k = from; k < chain.size(); ++k)
                    if (const size_t r = rankOf(chain[k]); r < bestRank) {
                        bestRank = r;
                        readFirst = chain[k];
                    }
                int stays = -1;
                if (readFirst >= 0 && order[size_t(readFirst)] >= 0) {
                    stays = readFirst;
                } else if (readFirst >= 0 && (lifted.empty() || !lifted[size_t(readFirst)])) {
                    // it stands below groups of the circle: the topmost of
                    // them is one to move (its parent lies outside)
                    auto inCircle = [&](int x) {
                        return x >= 0 && state[size_t(x)] == 1 && size_t(at[size_t(x)]) >= from;
                    };
                    int top = readFirst;
                    while (inCircle(parentOf[size_t(top)])) top = parentOf[size_t(top)];
                    if (top != readFirst && order[size_t(top)] >= 0) {
                        if (lifted.empty()) lifted.assign(n, 0);
                        lifted[size_t(readFirst)] = 1;
                        newParent[size_t(readFirst)] = parentOf[size_t(top)];
                        lifts.push_back({top, readFirst, nodes[size_t(top)]->m_nLevel});
                        // follow on from the lifted group, on its new parent
                        for (size_t k = size_t(at[size_t(readFirst)]); k < chain.size(); ++k)
                            state[size_t(chain[k])] = 0;
                        chain.resize(size_t(at[size_t(readFirst)]));
                        v = readFirst;
                        continue;
                    }
                }
                if (stays < 0) {
                    // no read order to go by: the first of the circle to move
                    for (size_t k = from; k < chain.size(); ++k) {
                        const int c = chain[k];
                        if (order[size_t(c)] >= 0 && (stays < 0 || order[size_t(c)] < order[size_t(stays)])) stays = c;
                    }
                }
                newParent[size_t(stays)] = parentOf[size_t(stays)];
                order[size_t(stays)] = -1;
                // follow on from the node that stays, on its old parent
                for (size_t k = size_t(at[size_t(stays)]); k < chain.size(); ++k) state[size_t(chain[k])] = 0;
                chain.resize(size_t(at[size_t(stays)]));
                v = stays;
            }
            for (int c : chain) state[size_t(c)] = 2;
        }
    }
    std::erase_if(moved, [&](int g) { return order[size_t(g)] < 0; });
    if (moved.empty() && lifts.empty()) return 0;

    // Children in list order, a lifted group in front of the place it takes,
    // the moved groups behind their new parent's own children in the order
    // they were moved; then the list in pre-order again.
    std::vector<int> firstChild(n, -1), lastChild(n, -1), nextSibling(n, -1);
    std::vector<char> isMoved(n, 0);
    for (int g : moved) isMoved[size_t(g)] = 1;
    for (const Lift& l : lifts) isMoved[size_t(l.node)] = 1;
    std::sort(lifts.begin(), lifts.end(), [](const Lift& a, const Lift& b) { return a.place < b.place; });
    std::vector<int> tops;
    auto addChild = [&](int parent, int child) {
        if (parent < 0) {
            tops.push_back(child);
            return;
        }
        if (lastChild[size_t(parent)] < 0) firstChild[size_t(parent)] = child;
        else nextSibling[size_t(lastChild[size_t(parent)])] = child;
        lastChild[size_t(parent)] = child;
    };
    auto lift = lifts.begin();
    for (size_t i = 0; i < n; ++i) {
        for (; lift != lifts.end() && lift->place == int(i); ++lift) addChild(newParent[size_t(lift->node)], lift->node);
        if (!isMoved[i]) addChild(parentOf[i], int(i));
    }
    for (int g : moved) addChild(newParent[size_t(g)], g);
    std::vector<int32_t> liftLevel;
    if (!lifts.empty()) {
        liftLevel.assign(n, 0);
        for (const Lift& l : lifts) liftLevel[size_t(l.node)] = l.level;
    }

    // A moved subtree shifts its levels by what puts the group one below its
    // new parent (a lifted one: at the level of the place it takes, when that
    // was a top); everything else keeps its level.
    std::vector<int32_t> shift(n, 0);
    CSet* prev = nullptr;
    m_pHead = nullptr;
    for (int top : tops) {
        stack.assign(1, top);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            CSet* p = nodes[size_t(i)];
            if (isMoved[size_t(i)]) {
                const int parent = newParent[size_t(i)];
                const int32_t level = parent >= 0 ? int32_t(uint32_t(nodes[size_t(parent)]->m_nLevel) + 1u)  // already placed
                                                  : liftLevel[size_t(i)];
                shift[size_t(i)] = int32_t(uint32_t(level) - uint32_t(p->m_nLevel));
            } else if (parentOf[size_t(i)] >= 0) {
                shift[size_t(i)] = shift[size_t(parentOf[size_t(i)])];
            }
            p->m_nLevel = int32_t(uint32_t(p->m_nLevel) + uint32_t(shift[size_t(i)]));
            p->m_pPrev = prev;
            if (prev) prev->m_pNext = p;
            else m_pHead = p;
            prev = p;
            // children pushed last to first, so that the first comes out first
            const size_t mark = stack.size();
            for (int c = firstChild[size_t(i)]; c >= 0; c = nextSibling[size_t(c)]) stack.push_back(c);
            std::reverse(stack.begin() + std::ptrdiff_t(mark), stack.end());
        }
    }
    prev->m_pNext = nullptr;
    m_pTail = prev;

    // positions and remembered walks no longer hold; the keys do
    Indexes& ix = Idx();
    ix.Changed();
    ix.KillWalks();
    return int(moved.size() + lifts.size());
}

// ---- check states -------------------------------------------------------------

namespace {

int CloseState(int full, int partial, int total) {
    if (full == 0 && partial == 0) return 0;
    if (full == total && partial == 0) return 1;
    return 2;
}

}  // namespace

uint8_t CSetCtrl::CountBits(const CSet* pNode) {
    if (pNode->m_nType != NODE_ARTICLE) return 0;
    return pNode->m_nCheck != 0 ? kCountArticle | kCountChecked : kCountArticle;
}

void CSetCtrl::CountIn(CSet* pNode) {
    uint8_t bits = CountBits(pNode);
    if (bits & kCountArticle) ++m_nArticles;
    if (bits & kCountChecked) ++m_nCheckedArticles;
    pNode->m_nCounted = bits;
}

void CSetCtrl::CountOut(CSet* pNode) {
    // a node not counted yet is counted first (with the others waiting), so
    // that the list of waiting nodes never holds one that is gone
    if (pNode->m_nCounted & kCountPending) SettleCounts();
    if (pNode->m_nCounted & kCountArticle) --m_nArticles;
    if (pNode->m_nCounted & kCountChecked) --m_nCheckedArticles;
    pNode->m_nCounted = 0;
}

void CSetCtrl::Recount(CSet* pNode) {
    if (pNode->m_nCounted & kCountPending) return;  // counted as it is when its turn comes
    CountOut(pNode);
    CountIn(pNode);
}

void CSetCtrl::SettleCounts() {
    for (CSet* p : m_uncounted)
        if (p->m_nCounted & kCountPending) CountIn(p);
    m_uncounted.clear();
}

int CSetCtrl::GetArticleCount() {
    SettleCounts();
    return m_nArticles;
}

int CSetCtrl::GetCheckedArticleCount() {
    SettleCounts();
    return m_nCheckedArticles;
}

BOOL CSetCtrl::UpdateCheckStates() {
    SetCheckpoint(4208);
    // Settled deepest first: in the pass for depth d every group at level d-1
    // takes its state from the groups and articles at level d that follow it up
    // to the next group at level d-1. Only the groups and articles at levels d-1
    // and d take part in that pass, so the passes work on per-level buckets
    // instead of walking the whole list once per depth.
    struct Item {
        int level;
        int pos;
        CSet* node;
    };
    std::vector<Item> items;
    CSet* root = nullptr;
    int maxLevel = 0;
    {
        CSet* p = m_pHead;
        for (int i = 0; i < m_nCount && p; ++i, p = p->m_pNext) {
            if (p->m_nType == NODE_ROOT) root = p;
            if (p->m_nType != NODE_GROUP && p->m_nType != NODE_ARTICLE) continue;
            if (p->m_nLevel < 0) continue;
            if (p->m_nLevel > maxLevel) maxLevel = p->m_nLevel;
            items.push_back({p->m_nLevel, i, p});
        }
    }
    SetCheckpoint(4209);
    if (maxLevel <= 0) return TRUE;
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.level != b.level ? a.level < b.level : a.pos < b.pos; });

    // bucket boundaries per distinct level
    std::vector<size_t> starts;  // index into items where each distinct level begins
    for (size_t i = 0; i < items.size(); ++i)
        if (i == 0 || items[i].level != items[i - 1].level) starts.push_back(i);
    auto bucketEnd = [&](size_t b) { return b + 1 < starts.size() ? starts[b + 1] : items.size(); };

    // the depths whose pass can change anything: d = g + 1 for every level g
    // that holds a group (g < maxLevel), and d = 1 for the root
    std::vector<int> depths;
    for (size_t b = 0; b < starts.size(); ++b) {
        int g = items[starts[b]].level;
        if (g >= maxLevel) continue;
        bool hasGroup = false;
        for (size_t i = starts[b]; i < bucketEnd(b) && !hasGroup; ++i) hasGroup = items[i].node->m_nType == NODE_GROUP;
        if (hasGroup) depths.push_back(g + 1);
    }
    if (depths.empty() || depths.front() != 1) depths.insert(depths.begin(), 1);
    std::sort(depths.begin(), depths.end(), std::greater<int>());
    depths.erase(std::unique(depths.begin(), depths.end()), depths.end());

    auto findBucket = [&](int level) -> std::pair<size_t, size_t> {
        auto it = std::lower_bound(starts.begin(), starts.end(), level,
                                   [&](size_t s, int lv) { return items[s].level < lv; });
        if (it == starts.end() || items[*it].level != level) return {0, 0};
        size_t b = size_t(it - starts.begin());
        return {starts[b], bucketEnd(b)};
    };

    SetCheckpoint(4210);
    int full = 0, partial = 0, total = 0;
    for (int d : depths) {
        auto [u0, u1] = findBucket(d - 1);  // candidates for the current group
        auto [c0, c1] = findBucket(d);      // nodes counted
        CSet* current = nullptr;
        full = partial = total = 0;
        auto close = [&]() {
            if (current) current->SetCheck(CloseState(full, partial, total));
        };
        size_t u = u0, c = c0;
        while (u < u1 || c < c1) {
            bool takeUpper = c >= c1 || (u < u1 && items[u].pos < items[c].pos);
            if (takeUpper) {
                CSet* g = items[u++].node;
                if (g->m_nType != NODE_GROUP) continue;
                close();
                current = g;
                full = partial = total = 0;
            } else {
                CSet* n = items[c++].node;
                ++total;
                if (n->m_nType == NODE_GROUP) {
                    if (n->m_nCheck == 1) ++full;
                    else if (n->m_nCheck == 2) ++partial;
                } else if (n->m_nCheck != 0) {
                    ++full;
                }
            }
        }
        close();
    }
    SetCheckpoint(4215);
    // the last pass was depth 1: its counters cover the level-1 nodes
    if (root) root->SetCheck(CloseState(full, partial, total));
    return TRUE;
}

// ---- maxima ----------------------------------------------------------------------

namespace {

template <class F>
int MaxOver(CSetCtrl& ctrl, F&& value) {
    int best = 0;
    for (CSet& node : ctrl.Nodes()) best = std::max(best, value(node));
    return best;
}

}  // namespace

int CSetCtrl::GetMaxFeaturesPerBlock() {
    return MaxOver(*this, [](CSet& n) {
        int best = 0;
        C_BME_Product_Features& blocks = n.m_product.m_features;
        for (int b = 0; b < blocks.m_nCount; ++b)
            if (const C_BME_Product_Features* f = blocks.GetAt(b))
                best = std::max(best, int(f->m_featureList.m_nCount));
        return best;
    });
}

int CSetCtrl::GetMaxPriceCount() {
    return MaxOver(*this, [](CSet& n) {
        int sum = 0;
        C_BME_Product_Price_Details& blocks = n.m_product.m_priceDetails;
        for (int b = 0; b < blocks.m_nCount; ++b)
            if (const C_BME_Product_Price_Details* d = blocks.GetAt(b))
                sum += std::max(0, int(d->m_priceList.m_nCount));
        return sum;
    });
}

int CSetCtrl::GetMaxMimeCount() {
    return MaxOver(*this, [](CSet& n) { return int(n.m_product.m_mime.m_nCount); });
}

int CSetCtrl::GetMaxPackingUnitCount() {
    return MaxOver(*this, [](CSet& n) { return int(n.m_product.m_udx.m_packingUnits.m_nCount); });
}

int CSetCtrl::GetMaxSurchargeCount() {
    return MaxOver(*this, [](CSet& n) { return int(n.m_product.m_udx.m_surcharges.m_nCount); });
}

// ---- work file ---------------------------------------------------------------------

namespace {

// Fewest bytes one node record can take in a file of that version: level, type,
// name, check state, parent id and the product record with empty texts and lists.
size_t MinNodeBytes(int nVersion) { return 4 + 4 + 1 + 4 + 1 + MinArticleBytes(nVersion); }

bool IsNamedFile(CArchive& ar) { return ar.GetFile() && !ar.GetFile()->GetFilePath().IsEmpty(); }

// A stream that reads to its end but cannot be a catalogue.
[[noreturn]] void ThrowDamaged(CArchive& ar) {
    throw CArchiveException(CArchiveException::badSchema, ar.GetFile() ? ar.GetFile()->GetFilePath() : CString());
}

// The progress window of saving and loading only shows the position: nothing
// is dispatched meanwhile, and the work cannot be cancelled.
class CatalogProgress {
public:
    explicit CatalogProgress(const char* title) : m_wnd(nullptr, title, FALSE) {
        m_wnd.SetProgressRange(0, 100, 1);
        m_wnd.SetWindowSize(1, 300);
    }
    void SetPos(int percent) { m_wnd.SetProgressPos(percent); }

private:
    CProgressWnd m_wnd;
};

}  // namespace

void CSetCtrl::Serialize(CArchive& ar, int nVersion) {
    SetCheckpoint(4130);
    if (ar.IsStoring()) StoreCatalog(ar, nVersion);
    else LoadCatalog(ar, nVersion, CatalogLoad::Append);
}

void CSetCtrl::StoreCatalog(CArchive& ar, int nVersion) {
    {
        CatalogProgress progress(IsNamedFile(ar) ? "Daten werden in Datei gespeichert "
                                                 : "Daten werden in UnDo-Puffer gespeichert ");
        int32_t count = m_nCount > 0 ? m_nCount : 0;
        ar << m_strVersion << m_strPictureFolder << count;
        int32_t i = 0;
        CSet* p = m_pHead;
        if (CNodeRunWriter::Worthwhile(size_t(count))) {
            // runs of nodes written on other threads, as far as the chain
            // reaches; a chain shorter than the count goes on below with
            // blank nodes
            CNodeRunWriter runs(ar, [nVersion](CArchive& out, CSet& node, CSet*) { node.Serialize(out, nVersion); });
            for (; p && i < count; p = p->m_pNext, ++i) {
                runs.Add(p);
                if (i % 100 == 0) progress.SetPos(int(int64_t(i) * 100 / count));
            }
            runs.Finish();
        }
        for (; i < count; ++i) {
            if (p) {
                // The nodes lie anywhere in the heap: fetching the next one
                // while this one is written hides most of the wait for it.
                if (p->m_pNext) {
                    const char* next = reinterpret_cast<const char*>(p->m_pNext);
                    for (size_t line = 0; line < sizeof(CSet); line += 64) __builtin_prefetch(next + line);
                }
                p->Serialize(ar, nVersion);
                p = p->m_pNext;
            } else {
                // the count promises more nodes than the chain holds: keep the
                // stream readable with blank nodes
                CSet blank;
                blank.Clear();
                blank.Serialize(ar, nVersion);
            }
            if (i % 100 == 0) progress.SetPos(int(int64_t(i) * 100 / count));
        }
    }
    SetCheckpoint(4131);
    m_header.Serialize(ar, nVersion);
}

void CSetCtrl::LoadCatalog(CArchive& ar, int nVersion, CatalogLoad how) {
    // Everything is read into a list of its own first; the catalogue changes
    // only once the whole stream was read. Then the nodes read are appended to
    // the list, or (a work file) take the place of the nodes there were.
    SetCheckpoint(4130);
    CString strVersion, strFolder = m_strPictureFolder;
    // Texts of the nodes read may be stored here: the list's own arena could
    // be released below (bReplace) while they are still needed.
    CTextArena loadArena;
    CSet* first = nullptr;
    CSet* last = nullptr;
    int32_t read = 0, articles = 0, checkedArticles = 0;
    struct Guard {
        CSet*& first;
        ~Guard() {
            while (first) {
                CSet* next = first->m_pNext;
                delete first;
                first = next;
            }
        }
    } guard{first};
    C_BME_Header header;
    {
        CatalogProgress progress(IsNamedFile(ar) ? "Daten werden aus Datei gelesen "
                                                 : "Daten werden aus UnDo-Puffer gelesen ");
        ar >> strVersion;
        if (nVersion >= 2) ar >> strFolder;
        int32_t count = 0;
        ar >> count;
        if (count > 0) ar.CheckCount(count, MinNodeBytes(nVersion));
        // the nodes' texts go to the arena; version, folder and header are
        // heap strings, since they outlive the nodes
        CArchive::TextArenaScope texts(ar, &loadArena);
        loadArena.UseSmallShareTable();
        // a large load fills step after step of the arena as fast as it reads
        if (count > 1000) loadArena.MakeReadyAhead(true);
        int32_t previousLevel = 0;
        for (int32_t i = 0; i < count; ++i) {
            // the nodes too: one block after another instead of a heap block each
            CSet* p = new (loadArena.AllocateRecord(sizeof(CSet))) CSet;
            p->m_bInArena = true;
            p->m_pOwnerList = this;
            p->m_pPrev = last;
            if (last) last->m_pNext = p;
            else first = p;
            last = p;
            ++read;
            p->Serialize(ar, nVersion);
            p->m_hItem = nullptr;
            // The list is the tree in pre-order: the root alone at level 0,
            // every other node below it and at most one level deeper than the
            // node before it. Any other level is damage (a count or a level
            // overwritten), and taking it would leave nodes outside the tree
            // and send the walks over levels that do not exist.
            const int32_t level = p->m_nLevel;
            if (i == 0 ? level != 0 : level < 1 || level > previousLevel + 1) ThrowDamaged(ar);
            previousLevel = level;
            // counted now, while the node is in the cache; the counts take
            // them only once the whole stream was read
            const uint8_t bits = CountBits(p);
            p->m_nCounted = bits;
            if (bits & kCountArticle) ++articles;
            if (bits & kCountChecked) ++checkedArticles;
            if (i % 100 == 0) progress.SetPos(int(int64_t(i) * 100 / count));
        }
        loadArena.MakeReadyAhead(false);
    }
    SetCheckpoint(4131);
    header.Serialize(ar, nVersion);
    // A work file ends with its header: bytes behind it mean that the node
    // count was lowered or something was appended, and what was read as
    // the header was not the header.
    if (how == CatalogLoad::WorkFile && ar.BytesLeft() != 0) ThrowDamaged(ar);

    if (how == CatalogLoad::WorkFile) ClearNodes();
    SetCurrent(nullptr);
    if (first) {
        first->m_pPrev = m_pTail;
        if (m_pTail) m_pTail->m_pNext = first;
        else m_pHead = first;
        m_pTail = last;
        m_nCount += read;
        m_nArticles += articles;
        m_nCheckedArticles += checkedArticles;
    }
    first = nullptr;  // owned by the list now
    m_textArena.Adopt(loadArena);
    m_strVersion = strVersion;
    m_strPictureFolder = strFolder;
    m_header = header;
    InvalidateIndexes();
}

// ---- moving and storing through the list --------------------------------------------------------

CSet* CSetCtrl::LastOfSubtree(CSet* pNode) {
    CSet* pLast = pNode;
    for (CSet& node : Subtree(pNode)) pLast = &node;
    return pLast;
}

CSet* CSetCtrl::ParentOf(const CSet* pNode) {
    CSet* p = pNode->m_pPrev;
    while (p && p->m_nLevel >= pNode->m_nLevel) p = p->m_pPrev;
    return p;
}

void CSetCtrl::MoveNode(CSet* pNode, CSet* pTarget, NodeMove where) {
    if (!pNode || !pTarget || pNode == pTarget) return;
    // out of its place; the node stays in the counts of the list
    if (pNode->m_pPrev) pNode->m_pPrev->m_pNext = pNode->m_pNext;
    else m_pHead = pNode->m_pNext;
    if (pNode->m_pNext) pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    else m_pTail = pNode->m_pPrev;
    pNode->m_pPrev = pNode->m_pNext = nullptr;

    if (where == NodeMove::Before) {
        pNode->m_pNext = pTarget;
        pNode->m_pPrev = pTarget->m_pPrev;
        if (pTarget->m_pPrev) pTarget->m_pPrev->m_pNext = pNode;
        else m_pHead = pNode;
        pTarget->m_pPrev = pNode;
    } else {
        CSet* pAfter = where == NodeMove::After ? pTarget : LastOfSubtree(pTarget);
        pNode->m_pPrev = pAfter;
        pNode->m_pNext = pAfter->m_pNext;
        if (pAfter->m_pNext) pAfter->m_pNext->m_pPrev = pNode;
        else m_pTail = pNode;
        pAfter->m_pNext = pNode;
    }
    InvalidateIndexes();
}

// The article-number index (FindArticleByPid, PidOf) keys the one row that
// carries FIELD_INDEXED.
static_assert([] {
    int rows = 0;
    bool pid = false;
    for (const ArticleField& f : kArticleFields)
        if (f.Has(FIELD_INDEXED)) {
            ++rows;
            pid = f.holder == FieldHolder::Product && std::string_view(f.name) == std::string_view("SUPPLIER_PID");
        }
    return rows == 1 && pid;
}());

bool CSetCtrl::StoreArticleField(const ArticleField& row, void* holder, const FieldValue& value) {
    if (!holder || !row.at) return false;
    void* member = row.at(holder);
    switch (row.type) {
    case FieldType::Text:
        if (!std::holds_alternative<CString>(value)) return false;
        *static_cast<CString*>(member) = std::get<CString>(value);
        break;
    case FieldType::Integer:
        if (!std::holds_alternative<int32_t>(value)) return false;
        *static_cast<int32_t*>(member) = std::get<int32_t>(value);
        break;
    case FieldType::Decimal:
        if (!std::holds_alternative<double>(value)) return false;
        *static_cast<double*>(member) = std::get<double>(value);
        break;
    default: return false;
    }
    if (row.Has(FIELD_INDEXED)) InvalidateIndexes();
    return true;
}
