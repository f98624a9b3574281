#include "model/CSet.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/CatalogProgress.h"
#include "model/WorkFile.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"

// ============================================================================
// CSet
// ============================================================================

CSet::CSet(const CSet& o)
    : m_nLevel(o.m_nLevel),
      m_nType(o.m_nType),
      m_strName(o.m_strName),
      m_product(o.m_product),
      m_strParentId(o.m_strParentId),
      m_nCheck(o.m_nCheck) {
    if (o.m_nType == NODE_GROUP) m_pGroup = o.m_pGroup ? new C_BME_Class_Group(*o.m_pGroup) : new C_BME_Class_Group;
}

CSet& CSet::operator=(const CSet& o) {
    if (this == &o) return *this;
    delete m_pGroup;
    m_pGroup = nullptr;
    m_nLevel = o.m_nLevel;
    m_nType = o.m_nType;
    m_strName = o.m_strName;
    m_nCheck = o.m_nCheck;
    m_product = o.m_product;
    m_strParentId = o.m_strParentId;
    if (o.m_nType == NODE_GROUP) m_pGroup = o.m_pGroup ? new C_BME_Class_Group(*o.m_pGroup) : new C_BME_Class_Group;
    return *this;
}

CSet::~CSet() { delete m_pGroup; }

void CSet::Clear() {
    m_nLevel = 0;
    m_nType = 0;
    m_hItem = nullptr;
    m_strName.Empty();
    m_strParentId.Empty();
    m_nCheck = 1;
    m_product.Clear();
    if (m_pGroup) m_pGroup->Clear();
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
// Indexes of CSetCtrl
// ============================================================================

namespace {

uint64_t HashKey(std::string_view s) {
    // FNV-1a: stable, cheap, good enough for short article numbers and ids
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h | 1;  // 0 marks a free slot
}

// Open-addressing table from key hash to node. A node is entered under the key
// it had when it was entered; lookups compare the node's current key, so an
// entry whose node was edited is noticed and the table rebuilt.
class KeyTable {
public:
    struct Entry {
        uint64_t hash;
        CSet* node;
    };

    void Clear() {
        m_slots.clear();
        m_used = 0;
    }
    void Insert(uint64_t h, CSet* node) {
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        size_t mask = m_slots.size() - 1;
        size_t i = size_t(h) & mask;
        while (m_slots[i].hash) i = (i + 1) & mask;
        m_slots[i] = {h, node};
        ++m_used;
    }
    // Calls f(node) for every entry with hash h.
    template <class F>
    void ForEach(uint64_t h, F&& f) const {
        if (m_slots.empty()) return;
        size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask; m_slots[i].hash; i = (i + 1) & mask)
            if (m_slots[i].hash == h) f(m_slots[i].node);
    }

private:
    void Grow() {
        std::vector<Entry> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, Entry{0, nullptr});
        m_used = 0;
        for (const Entry& e : old)
            if (e.hash) Insert(e.hash, e.node);
    }
    std::vector<Entry> m_slots;
    size_t m_used = 0;
};

// One lazily built index: which nodes carry a key, valid together with the
// nodes appended since it was built (entered when it is next used).
struct KeyIndex {
    bool built = false;
    KeyTable table;
    std::vector<CSet*> pending;

    void Invalidate() {
        built = false;
        table.Clear();
        pending.clear();
        pending.shrink_to_fit();
    }
};

const CString* PidOf(const CSet* p) { return &p->m_product.m_strSupplierPid; }
const CString* GroupIdOf(const CSet* p) {
    return (p->m_nType == NODE_GROUP && p->m_pGroup) ? &p->m_pGroup->m_strGroupId : nullptr;
}

}  // namespace

struct CSetCtrl::Indexes {
    // GetNodeAt remembers where it was; any change of links moves the serial on
    uint64_t serial = 1;
    uint64_t cursorSerial = 0;
    int cursorIndex = 0;
    CSet* cursorNode = nullptr;

    KeyIndex pids;
    KeyIndex groups;

    // Where MoveNodeToGroup hung the last node under each group id. The reader
    // hangs thousands of articles into one group; walking the group's whole
    // subtree every time would make that quadratic. The next node hung under
    // the same group continues the walk behind the last one, which is where
    // the full walk would get to, as long as the list changed only by
    // appending at the tail and by MoveNodeToGroup itself. Anything else
    // forgets them.
    struct Hang {
        CSet* group;  // the group the walk started from
        CSet* last;   // the node hung last under it
        int level;    // the group level the walk ended with
    };
    std::unordered_map<std::string, Hang> hangs;
    std::unordered_map<const CSet*, std::string> hangOf;  // last node -> its group id
    bool keepHangs = false;

    void ForgetHangs() {
        hangs.clear();
        hangOf.clear();
    }
    void Changed() {
        ++serial;
        if (!keepHangs) ForgetHangs();
    }
    void InvalidateKeys() {
        pids.Invalidate();
        groups.Invalidate();
        ForgetHangs();
    }
    void Appended(CSet* p) {
        if (pids.built) pids.pending.push_back(p);
        if (groups.built) groups.pending.push_back(p);
    }
};

CSetCtrl::Indexes& CSetCtrl::Idx() {
    if (!m_pIndexes) m_pIndexes = std::make_unique<Indexes>();
    return *m_pIndexes;
}

void CSetCtrl::InvalidateIndexes() {
    Indexes& ix = Idx();
    ix.Changed();
    ix.InvalidateKeys();
}

namespace {

using KeyOf = const CString* (*)(const CSet*);

// Enters the nodes of one list (or the pending ones) into the index; pKeep is
// left pending because its key may still be in the making.
void EnterNodes(KeyIndex& ix, KeyOf keyOf, const std::vector<CSet*>& nodes, const CSet* pKeep,
                std::vector<CSet*>& keep) {
    for (CSet* p : nodes) {
        if (p == pKeep) {
            keep.push_back(p);
            continue;
        }
        const CString* k = keyOf(p);
        if (k && !k->IsEmpty()) ix.table.Insert(HashKey(k->view()), p);
    }
}

}  // namespace

// The first node in list order whose key equals strKey, apart from pExclude:
// a literal walk when the index cannot answer alone (several nodes carry the
// key, or an entry turns out stale).
static CSet* IndexedFind(CSetCtrl& ctrl, KeyIndex& ix, KeyOf keyOf, const CString& strKey, const CSet* pExclude) {
    auto walk = [&]() -> CSet* {
        CSet* p = ctrl.m_pHead;
        for (int i = 0; i < ctrl.m_nCount && p; ++i, p = p->m_pNext) {
            if (p == pExclude) continue;
            const CString* k = keyOf(p);
            if (k && *k == strKey) return p;
        }
        return nullptr;
    };
    if (strKey.IsEmpty()) return walk();

    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<CSet*> keep;
        if (!ix.built) {
            ix.Invalidate();
            std::vector<CSet*> all;
            all.reserve(size_t(std::max(ctrl.m_nCount, 0)));
            CSet* p = ctrl.m_pHead;
            for (int i = 0; i < ctrl.m_nCount && p; ++i, p = p->m_pNext) all.push_back(p);
            EnterNodes(ix, keyOf, all, pExclude, keep);
            ix.built = true;
        } else if (!ix.pending.empty()) {
            std::vector<CSet*> pending;
            pending.swap(ix.pending);
            EnterNodes(ix, keyOf, pending, pExclude, keep);
        }
        ix.pending.insert(ix.pending.end(), keep.begin(), keep.end());

        uint64_t h = HashKey(strKey.view());
        CSet* found = nullptr;
        int matches = 0;
        bool stale = false;
        ix.table.ForEach(h, [&](CSet* p) {
            const CString* k = keyOf(p);
            if (!k || *k != strKey) {
                stale = true;  // edited since it was entered (or a hash collision)
                return;
            }
            if (p == pExclude) return;
            if (matches++ == 0) found = p;
        });
        if (stale) {
            ix.Invalidate();
            continue;
        }
        // the pending node kept back may carry the key as well
        for (CSet* p : ix.pending) {
            if (p == pExclude) continue;
            const CString* k = keyOf(p);
            if (k && *k == strKey && p != found) {
                if (matches++ == 0) found = p;
            }
        }
        if (matches <= 1) return found;
        return walk();  // the list order decides between several
    }
    return walk();
}

// ============================================================================
// CSetCtrl
// ============================================================================

CSetCtrl::CSetCtrl() = default;

CSetCtrl::~CSetCtrl() { ClearNodes(); }

CSet* CSetCtrl::GetNextNode(CSet* pNode) {
    SetCheckpoint(4125);
    return pNode ? pNode->m_pNext : nullptr;
}

CSet* CSetCtrl::GetNodeAt(int nIndex) {
    SetCheckpoint(4126);
    if (nIndex < 0 || nIndex >= m_nCount || !m_pHead) return nullptr;
    SetCheckpoint(4127);
    Indexes& ix = Idx();
    // start from the nearest known place: head, tail or the last position asked for
    int from = 0;
    CSet* p = m_pHead;
    if (ix.cursorSerial == ix.serial && ix.cursorNode && std::abs(nIndex - ix.cursorIndex) < nIndex) {
        from = ix.cursorIndex;
        p = ix.cursorNode;
    }
    if (m_pTail && (m_nCount - 1 - nIndex) < std::abs(nIndex - from)) {
        // walk back from the tail
        int i = m_nCount - 1;
        p = m_pTail;
        while (p && i > nIndex) {
            p = p->m_pPrev;
            --i;
        }
    } else if (nIndex >= from) {
        for (int i = from; p && i < nIndex; ++i) p = p->m_pNext;
    } else {
        for (int i = from; p && i > nIndex; --i) p = p->m_pPrev;
    }
    if (p) {
        ix.cursorSerial = ix.serial;
        ix.cursorIndex = nIndex;
        ix.cursorNode = p;
    }
    return p;
}

void CSetCtrl::CopyNode(const CSet* pSource, CSet* pTarget) {
    SetCheckpoint(4117);
    if (!pSource || !pTarget) return;
    pTarget->m_pPrev = pSource->m_pPrev;
    pTarget->m_pNext = pSource->m_pNext;
    *pTarget = *pSource;
    if (m_pIndexes) m_pIndexes->InvalidateKeys();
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
    Idx().Changed();
}

void CSetCtrl::Unlink(CSet* pNode) {
    if (pNode->m_pPrev) pNode->m_pPrev->m_pNext = pNode->m_pNext;
    else m_pHead = pNode->m_pNext;
    if (pNode->m_pNext) pNode->m_pNext->m_pPrev = pNode->m_pPrev;
    else m_pTail = pNode->m_pPrev;
    pNode->m_pPrev = pNode->m_pNext = nullptr;
    pNode->m_pOwnerList = nullptr;
    Idx().Changed();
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
    CSet* p = new CSet;
    SetCheckpoint(4121);
    p->Clear();
    SetCheckpoint(4122);
    if (pSource) *p = *pSource;  // CopyNode without touching the indexes: the node is new
    SetCheckpoint(4123);
    // a node behind the tail lands inside no group's subtree
    Indexes& ix = Idx();
    ix.keepHangs = !pAfter || pAfter == m_pTail;
    LinkAfter(pAfter, p);
    ix.keepHangs = false;
    ++m_nCount;
    SetCheckpoint(4124);
    Idx().Appended(p);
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
    if (m_pCurrent == pNode) m_pCurrent = nullptr;
    Idx().InvalidateKeys();
    SetCheckpoint(4115);
    delete pNode;
    SetCheckpoint(4116);
    return TRUE;
}

BOOL CSetCtrl::ClearNodes() {
    SetCheckpoint(4108);
    CSet* p = m_pHead;
    while (p) {
        CSet* next = p->m_pNext;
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
    m_pCurrent = nullptr;
    m_nExtraCount = 0;
    if (m_pIndexes) {
        m_pIndexes->Changed();
        m_pIndexes->InvalidateKeys();
    }
    return TRUE;
}

void CSetCtrl::ClearHeader() {
    SetCheckpoint(4181);
    m_strVersion.Empty();
    m_header.Clear();
    m_pCurrent = nullptr;
}

CSet* CSetCtrl::FindArticleByPid(CString strPid) {
    SetCheckpoint(4128);
    CSet* p = IndexedFind(*this, Idx().pids, PidOf, strPid, nullptr);
    SetCheckpoint(4129);
    return p;
}

CSet* CSetCtrl::FindGroup(const CString& strGroupId, const CSet* pExclude) {
    return IndexedFind(*this, Idx().groups, GroupIdOf, strGroupId, pExclude);
}

BOOL CSetCtrl::MoveNodeToGroup(CSet* pNode, CString strGroupId) {
    if (strGroupId.IsEmpty() || !pNode) return FALSE;
    // The node itself is never its own anchor: a group whose PARENT_ID is its
    // own GROUP_ID would otherwise be linked behind itself.
    CSet* anchor = FindGroup(strGroupId, pNode);
    if (!anchor) return FALSE;
    CSet* const group = anchor;
    int groupLevel = anchor->m_nLevel;
    const int oldLevel = pNode->m_nLevel;
    Indexes& ix = Idx();
    std::string key(strGroupId.view());
    // Continue behind the node hung last under this group. A node that hangs
    // nowhere yet (level 1 or less, not a group) cannot stand inside the part
    // of the subtree that is skipped.
    auto h = ix.hangs.find(key);
    if (h != ix.hangs.end() && h->second.group == group && oldLevel <= 1 && pNode->m_nType != NODE_GROUP &&
        h->second.last != pNode && h->second.last->m_nLevel == h->second.level + 1) {
        anchor = h->second.last;
        groupLevel = h->second.level;
    }
    // Walk on behind the group's subtree: nodes already hung under this id and
    // anything deeper than the group belong to it. The walk is bounded by the
    // node count like every walk over the list.
    CSet* p = anchor->m_pNext;
    bool bPlain = true;  // no second group of this id, no node that belongs only by its parent id
    for (int steps = 0; p && steps < m_nCount; ++steps, p = p->m_pNext) {
        if (p == pNode) break;
        if (p->m_nType == NODE_GROUP && p->m_pGroup && p->m_pGroup->m_strGroupId == strGroupId) {
            anchor = p;
            groupLevel = p->m_nLevel;
            bPlain = false;
            continue;
        }
        if (p->m_nLevel <= groupLevel) {
            if (p->m_strParentId != strGroupId) break;
            bPlain = false;
        }
        anchor = p;
    }
    bool bMoved = false;
    if (anchor->m_pNext != pNode) {
        if (!Contains(pNode)) return FALSE;  // only nodes of this list can be hung
        ix.keepHangs = true;
        Unlink(pNode);
        LinkAfter(anchor, pNode);
        ix.keepHangs = false;
        bMoved = true;
    }
    pNode->m_nLevel = groupLevel + 1;

    if (pNode->m_nType == NODE_GROUP || (!bMoved && oldLevel > 1)) {
        // A new group may carry the id of a group whose subtree it now stands
        // in; a node that hung somewhere and changes its level in place may
        // end another group's subtree early.
        ix.ForgetHangs();
        return TRUE;
    }
    auto o = ix.hangOf.find(pNode);
    if (o != ix.hangOf.end()) {
        ix.hangs.erase(o->second);
        ix.hangOf.erase(o);
    }
    auto old = ix.hangs.find(key);
    if (old != ix.hangs.end()) {
        ix.hangOf.erase(old->second.last);
        ix.hangs.erase(old);
    }
    // Behind a second group of the same id, or past a node that belongs to the
    // group only by its parent id, nodes hung elsewhere can end the walk
    // early: such a group is walked in full each time.
    if (bPlain) {
        ix.hangs[key] = {group, pNode, groupLevel};
        ix.hangOf[pNode] = key;
    }
    return TRUE;
}

// ---- check states -------------------------------------------------------------

namespace {

int CloseState(int full, int partial, int total) {
    if (full == 0 && partial == 0) return 0;
    if (full == total && partial == 0) return 1;
    return 2;
}

}  // namespace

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
            if (current) current->m_nCheck = CloseState(full, partial, total);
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
    if (root) root->m_nCheck = CloseState(full, partial, total);
    return TRUE;
}

// ---- maxima ----------------------------------------------------------------------

namespace {

template <class F>
int MaxOver(CSetCtrl& ctrl, F&& value) {
    int best = 0;
    CSet* p = ctrl.m_pHead;
    for (int i = 0; i < ctrl.m_nCount && p; ++i, p = p->m_pNext) best = std::max(best, value(*p));
    return best;
}

}  // namespace

int CSetCtrl::GetMaxFeatureBlockCount() {
    return MaxOver(*this, [](CSet& n) { return int(n.m_product.m_features.m_nCount); });
}

int CSetCtrl::GetMaxFeaturesPerBlock() {
    return MaxOver(*this, [](CSet& n) {
        int best = 0;
        C_BME_Product_Features& blocks = n.m_product.m_features;
        for (int b = 0; b < blocks.m_nCount; ++b)
            if (const C_BME_Product_Features* f = blocks.GetAt(b)) best = std::max(best, int(f->m_featureList.m_nCount));
        return best;
    });
}

int CSetCtrl::GetMaxPriceCount() {
    return MaxOver(*this, [](CSet& n) {
        int sum = 0;
        C_BME_Product_Price_Details& blocks = n.m_product.m_priceDetails;
        for (int b = 0; b < blocks.m_nCount; ++b)
            if (const C_BME_Product_Price_Details* d = blocks.GetAt(b)) sum += std::max(0, int(d->m_priceList.m_nCount));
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

int CSetCtrl::GetMaxGroupLevel() {
    return MaxOver(*this, [](CSet& n) { return n.m_nType == NODE_GROUP ? int(n.m_nLevel) : 0; });
}

// ---- work file ---------------------------------------------------------------------

namespace {

// Fewest bytes one node record can take in a file of that version: level, type,
// name, check state, parent id and the product record with empty texts and lists.
size_t MinNodeBytes(int nVersion) {
    size_t product = 1                                   // SUPPLIER_PID
                     + (nVersion >= 6 ? 22 : 20)         // details
                     + 4                                 // feature blocks
                     + 2 + 4 + 4 + 3 * 8                 // order details
                     + 4 + 4                             // price details, MIME
                     + 2                                 // logistic details
                     + 2 + 2 + 4 + 8 + (nVersion >= 7 ? 24 : 0) + 2 + 2 + 4  // UDX
                     + (nVersion >= 3 ? 4 : 0);          // references
    return 4 + 4 + 1 + 4 + 1 + product;
}

bool IsNamedFile(CArchive& ar) { return ar.GetFile() && !ar.GetFile()->GetFilePath().IsEmpty(); }

}  // namespace

void CSetCtrl::Serialize(CArchive& ar, int nVersion) {
    SetCheckpoint(4130);
    if (ar.IsStoring()) StoreCatalog(ar, nVersion);
    else LoadCatalog(ar, nVersion);
}

void CSetCtrl::StoreCatalog(CArchive& ar, int nVersion) {
    {
        CatalogProgress progress(IsNamedFile(ar) ? "Daten werden in Datei gespeichert "
                                                 : "Daten werden in UnDo-Puffer gespeichert ");
        int32_t count = m_nCount > 0 ? m_nCount : 0;
        ar << m_strVersion << m_strPictureFolder << count;
        CSet* p = m_pHead;
        for (int32_t i = 0; i < count; ++i) {
            if (p) {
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

void CSetCtrl::LoadCatalog(CArchive& ar, int nVersion) {
    // Everything is read into a list of its own first; the catalogue changes
    // only once the whole stream was read.
    CString strVersion, strFolder = m_strPictureFolder;
    CSet* first = nullptr;
    CSet* last = nullptr;
    int32_t read = 0;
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
        for (int32_t i = 0; i < count; ++i) {
            CSet* p = new CSet;
            p->m_pPrev = last;
            if (last) last->m_pNext = p;
            else first = p;
            last = p;
            ++read;
            p->Serialize(ar, nVersion);
            p->m_hItem = nullptr;
            if (i % 100 == 0) progress.SetPos(int(int64_t(i) * 100 / count));
        }
    }
    SetCheckpoint(4131);
    header.Serialize(ar, nVersion);

    // success: append the nodes behind the tail
    for (CSet* p = first; p; p = p->m_pNext) p->m_pOwnerList = this;
    if (first) {
        first->m_pPrev = m_pTail;
        if (m_pTail) m_pTail->m_pNext = first;
        else m_pHead = first;
        m_pTail = last;
        m_nCount += read;
    }
    first = nullptr;  // owned by the list now
    m_strVersion = strVersion;
    m_strPictureFolder = strFolder;
    m_header = header;
    m_pCurrent = nullptr;
    InvalidateIndexes();
}

void CSetCtrl::TakeCatalogFrom(CSetCtrl& other) {
    ClearNodes();
    m_pHead = other.m_pHead;
    m_pTail = other.m_pTail;
    m_nCount = other.m_nCount;
    for (CSet* p = m_pHead; p; p = p->m_pNext) p->m_pOwnerList = this;
    for (int i = 0; i < MAX_EXTRA_NODES; ++i) {
        m_apExtra[i] = other.m_apExtra[i];
        other.m_apExtra[i] = nullptr;
    }
    m_nExtraCount = other.m_nExtraCount;
    m_pCurrent = nullptr;
    m_strVersion = other.m_strVersion;
    m_strPictureFolder = other.m_strPictureFolder;
    m_header = other.m_header;
    other.m_pHead = other.m_pTail = nullptr;
    other.m_nCount = 0;
    other.m_nExtraCount = 0;
    other.m_pCurrent = nullptr;
    other.InvalidateIndexes();
    InvalidateIndexes();
}
