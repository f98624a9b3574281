#pragma once
// The catalogue in memory: a doubly linked list of CSet nodes in the pre-order
// of the catalogue tree (a node's children are the nodes that follow it with a
// greater level), plus the catalogue header. The check-box tree is a view of
// this list and points back into it through CSet::m_hItem.

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <variant>
#include <vector>

#include "model/HeaderElements.h"
#include "model/ProductElements.h"
#include "platform/CArchive.h"
#include "platform/CString.h"
#include "platform/TextArena.h"
#include "platform/Types.h"

// Node types (CSet::m_nType).
enum : int32_t {
    NODE_ROOT = 1,           // the single root "Katalog", level 0
    NODE_GROUP = 2,          // a catalogue group; owns a C_BME_Class_Group
    NODE_ARTICLE = 3,        // an article; m_product holds its data
    NODE_EXTRA_BASE = 1000,  // above: extra nodes, never linked into the list
};

constexpr int MAX_EXTRA_NODES = 50;

// Handle of the node's item in the catalogue tree; opaque to the model.
using HTREEITEM = void*;

class CSetCtrl;

class CSet {
public:
    CSet() = default;
    CSet(const CSet& o);
    CSet& operator=(const CSet& o);
    // Not virtual, like the element classes it holds: nothing derives from
    // them, and a table pointer in each would cost every node of a large
    // catalogue memory for nothing.
    ~CSet();
    // A node made in its list's arena is only destroyed by delete, never
    // freed: whoever deletes a node need not know where it was made.
    static void operator delete(CSet* p, std::destroying_delete_t) noexcept;
    // Its own allocation to go with its own delete: in the heap, or in place
    // (the list's arena), each with what gives the memory back when the
    // constructor throws. The heap one is not inline, so that an optimising
    // compiler sees it, not the global new, paired with the delete above.
    static void* operator new(std::size_t nSize);
    static void* operator new(std::size_t, void* pWhere) noexcept { return pWhere; }
    static void operator delete(void* p) noexcept { ::operator delete(p); }
    static void operator delete(void*, void*) noexcept {}
    void Serialize(CArchive& ar, int nVersion);

    // Level 0, type 0, no tree item, empty name and parent id, checked, product
    // cleared, group cleared when there is one.
    void Clear();
    // GROUP_ID of the group the reader hung the node under (or meant to: a
    // map or PARENT_ID naming a group that is not there leaves the node where
    // it stands, with that id). Where the node stands is its level's business;
    // the parent id decides nothing of it.
    const CString& GetParentId() const { return m_strParentId; }
    void SetParentId(const CString& strParentId);
    // Article: SUPPLIER_PID, blank, DESCRIPTION_SHORT. Group: id, blank, name.
    // Anything else: empty.
    CString GetNodeText() const;

    // The neighbours in the list the node is linked into: null in front of
    // the head and behind the tail. Only the list links and unlinks nodes.
    CSet* Prev() const { return m_pPrev; }
    CSet* Next() const { return m_pNext; }
    // 0 root, 1 below it, ... A node's subtree is the nodes behind it with a
    // greater level, so MoveNodeToGroup's remembered walks rely on the levels:
    // a level changes only through SetLevel, which tells the list the node is
    // linked into.
    int32_t GetLevel() const { return m_nLevel; }
    void SetLevel(int32_t nLevel);

private:
    CSet* m_pPrev = nullptr;  // see Prev
    CSet* m_pNext = nullptr;  // see Next
    int32_t m_nLevel = 0;     // see GetLevel

public:
    HTREEITEM m_hItem = nullptr;  // the node's tree item, null while it has none
    int32_t m_nType = 0;          // NODE_*

private:
    // Next to the type: the selection count reads both of every node.
    int32_t m_nCheck = 1;  // see GetCheck
    // What the node adds to its list's counts (kCounted* bits of CSetCtrl):
    // recorded when it was counted, so that taking it out is exact.
    uint8_t m_nCounted = 0;
    // Made in its list's arena (by AppendNodeCopy or a load): destroyed in
    // place, never freed (see operator delete); its memory goes with the arena.
    bool m_bInArena = false;

public:
    CString m_strName;                      // item text on insertion ("Katalog" for the root)
    C_BME_Product m_product;                // article data; filled only in article nodes
    C_BME_Class_Group* m_pGroup = nullptr;  // owned; group nodes only

    // The check mark: 0 unchecked, 1 checked, 2 partly checked. It changes
    // only through SetCheck (also inside this class), which keeps the
    // selection count of the list the node is linked into.
    int GetCheck() const { return m_nCheck; }
    void SetCheck(int nCheck);
    // An article with a check mark, checked or partly checked: what the
    // exports write.
    bool IsCheckedArticle() const { return m_nType == NODE_ARTICLE && m_nCheck != 0; }

private:
    CString m_strParentId;  // see GetParentId

    friend class CSetCtrl;
    friend class CSetCtrlLinks;  // tests that change the links behind the list's back
    // The list this node is linked into (set and cleared by CSetCtrl), so that
    // RemoveNode knows a member without walking the list.
    CSetCtrl* m_pOwnerList = nullptr;
    // What the remembered group walks of MoveNodeToGroup know of this node,
    // valid while m_nWalkEpoch is the list's current one (see CSetCtrl::Indexes).
    uint32_t m_nWalkEpoch = 0;
    int32_t m_nWalkInner = 0;    // highest group level in force where a walk goes on behind the node
    uint32_t m_nWalkAnchor = 0;  // first walk that ends at the node (0: none)
};

enum class WorkFileResult : int;
struct ArticleField;

// A value for a field of an article, of the field's FieldType (Text, Integer, Decimal).
using FieldValue = std::variant<CString, int32_t, double>;

// The nodes of a list in list order, at most `count` of them from `head`,
// for range-for. The body may change a node but not unlink it.
class NodeRange {
public:
    class iterator {
    public:
        iterator(CSet* p, int left) : m_p(left > 0 ? p : nullptr), m_nLeft(left) {}
        CSet& operator*() const { return *m_p; }
        CSet* operator->() const { return m_p; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return m_p == other.m_p; }

    private:
        CSet* m_p;
        int m_nLeft;
    };
    NodeRange(CSet* head, int count) : m_pHead(head), m_nCount(count) {}
    iterator begin() const { return iterator(m_pHead, m_nCount); }
    iterator end() const { return iterator(nullptr, 0); }

private:
    CSet* m_pHead;
    int m_nCount;
};

// The nodes below a node in list order: those that follow it with a greater
// level, up to the first that is not deeper (the subtree without its top),
// for range-for. The body may change a node but not unlink one or change the
// level of one still ahead.
class SubtreeRange {
public:
    class iterator {
    public:
        iterator(CSet* p, int32_t nTopLevel) : m_p(p), m_nTopLevel(nTopLevel) {}
        CSet& operator*() const { return *m_p; }
        CSet* operator->() const { return m_p; }
        iterator& operator++() {
            m_p = Below(m_p->Next(), m_nTopLevel);
            return *this;
        }
        bool operator==(const iterator& other) const { return m_p == other.m_p; }

    private:
        CSet* m_p;
        int32_t m_nTopLevel;
    };
    explicit SubtreeRange(const CSet* pTop) : m_pTop(pTop) {}
    iterator begin() const {
        return m_pTop ? iterator(Below(m_pTop->Next(), m_pTop->GetLevel()), m_pTop->GetLevel()) : end();
    }
    iterator end() const { return iterator(nullptr, 0); }

private:
    static CSet* Below(CSet* p, int32_t nTopLevel) { return p && p->GetLevel() > nTopLevel ? p : nullptr; }
    const CSet* m_pTop;
};

// Where CSetCtrl::MoveNode links a node relative to its target.
enum class NodeMove {
    Before,         // in front of the target
    After,          // right behind the target
    BehindSubtree,  // behind the last node of the target's subtree
};

class CSetCtrl {
public:
    CSetCtrl();
    virtual ~CSetCtrl();
    CSetCtrl(const CSetCtrl&) = delete;
    CSetCtrl& operator=(const CSetCtrl&) = delete;

    // The catalogue part of the work file (the format version word is written
    // and checked by the caller, see model/WorkFile.h). Loading appends to the
    // list; it reads into a separate list first and changes nothing when the
    // stream turns out broken (the archive exception passes through). A node
    // list that is no tree (the first node not at level 0, a later one below
    // 1 or more than one level deeper than the node before it) is broken too.
    virtual void Serialize(CArchive& ar, int nVersion);

    // Every node of the list in list order: for (CSet& node : catalog.Nodes()).
    NodeRange Nodes() const { return NodeRange(m_pHead, m_nCount); }
    // The nodes below pNode (none for null): for (CSet& node : CSetCtrl::Subtree(group)).
    static SubtreeRange Subtree(const CSet* pNode) { return SubtreeRange(pNode); }
    CSet* Head() const { return m_pHead; }  // null for an empty list
    CSet* Tail() const { return m_pTail; }
    int NodeCount() const { return m_nCount; }    // the nodes linked into the list, root included
    CSet* Current() const { return m_pCurrent; }  // the node of the detail views, or null
    // The node nIndex steps after the head; null outside 0 .. m_nCount-1. Walks
    // from the last position asked for, so visiting every index in turn is linear.
    CSet* GetNodeAt(int nIndex);
    // New node: cleared, the data of pSource (none: stays cleared), linked
    // behind pAfter (behind the tail for null). Returns the node. It is made
    // in the list's arena: RemoveNode destroys it in place, and its memory
    // goes with the arena on ClearNodes.
    CSet* AppendNodeCopy(CSet* pAfter, const CSet* pSource);
    // Takes a node of the list out of its place, alone (its descendants stay
    // where they are), and links it in again relative to pTarget, which is
    // looked at once the node is out (BehindSubtree: the target's subtree as
    // it stands without the node). The counts stay; the remembered lookups
    // are forgotten.
    void MoveNode(CSet* pNode, CSet* pTarget, NodeMove where);
    // The last node of pNode's subtree: pNode itself when no node behind it
    // has a greater level.
    static CSet* LastOfSubtree(CSet* pNode);
    // The node pNode hangs under: the nearest one in front of it with a
    // smaller level; null for none.
    static CSet* ParentOf(const CSet* pNode);
    // Unlinks and deletes one node (not its descendants). Clears m_pCurrent when
    // that node is removed.
    BOOL RemoveNode(CSet* pNode);
    // Every list and extra node, then the text arena; keeps version, header,
    // picture folder.
    BOOL ClearNodes();
    void ClearHeader();  // version empty, header cleared, no current node
    // First node from the head whose SUPPLIER_PID equals strPid (byte comparison).
    CSet* FindArticleByPid(CString strPid);
    // Hangs pNode behind the subtree of the group with that GROUP_ID, one level
    // below it: the first group in list order that carries the id, its subtree
    // being the nodes deeper than it that follow (a further group with the id
    // among them takes over with its own level), the list taken without pNode.
    // Only pNode moves; whatever stood below it stays where it is. So a node
    // hung again goes behind its new group as a node hung the first time does.
    // 0 (nothing changed) for an empty id, a null node or no such group.
    BOOL MoveNodeToGroup(CSet* pNode, CString strGroupId);
    // Hangs each of the groups, with its whole subtree, under the group its
    // parent id names (the first other group in list order that carries it):
    // behind the parent's own children, in the order given, levels following.
    // Every other node keeps the parent its level gives it. A group stays where
    // it is when its parent id is empty or its own id. Where the parent ids
    // close a circle, the group of it read first (readOrder: the groups of the
    // list in the order read) stays at the top: in its place if it is one of
    // the groups to hang, else in the place of the circle's group to hang
    // that stands above it; without a read order the first group of the
    // circle in the order given stays. Settled groups leave the vector; those
    // whose parent no group of the list carries stay in it. One pass over the
    // list, only when a group moves. Returns the number of groups moved.
    int HangGroupsUnderParents(std::vector<CSet*>& groups, const std::vector<CSet*>& readOrder = {});
    // Stores a value into the member that a row of the article table reaches
    // in holder, a part of an article of this list (an edit in the article
    // view, a replacement of the search). A value of another type than the
    // row's stores nothing and gives false. A row marked FIELD_INDEXED keeps
    // the lookup by article number in step with the new value.
    bool StoreArticleField(const ArticleField& row, void* holder, const FieldValue& value);
    // Recomputes the check state of every group and of the root from below.
    BOOL UpdateCheckStates();

    // The articles of the list and those of them that carry a check mark
    // (checked or partly checked), kept as nodes are linked, unlinked,
    // assigned and change their marks, so that asking costs no walk. A node
    // linked in is counted when the counts are next asked for (its type is
    // set after it was appended).
    int GetArticleCount();
    int GetCheckedArticleCount();

    int GetMaxFeaturesPerBlock();
    int GetMaxPriceCount();
    int GetMaxMimeCount();
    int GetMaxPackingUnitCount();
    int GetMaxSurchargeCount();

    // FindArticleByPid, MoveNodeToGroup and GetNodeAt keep indexes (a table of
    // article numbers, a table of group ids, where the subtree of each group that
    // nodes were hung under ends, the last position asked for). They follow every
    // change made through this class and through CSet (parent id, level,
    // assignment, Clear) and pick up the keys of newly appended nodes when they are next
    // used. Code that changes the SUPPLIER_PID (other than through
    // StoreArticleField) or the group id of a node that a lookup has already
    // seen calls this before the next lookup.
    void InvalidateIndexes();

    // Makes another node (or none) the node of the detail views. Before it
    // changes, m_fnBeforeCurrentChange runs: the windows store an edit that is
    // still open into the node it was typed for. Every change of m_pCurrent,
    // also the clearing of the list, goes through here.
    void SetCurrent(CSet* pNode);
    std::function<void()> m_fnBeforeCurrentChange;

    // Where code that fills this list's nodes stores their texts
    // (CString::AssignIn): the texts live until ClearNodes or the list's end.
    // Only texts of list and extra nodes go here; the header and the
    // version survive ClearNodes and stay heap strings.
    CTextArena& TextArena() { return m_textArena; }

    CSet* m_apExtra[MAX_EXTRA_NODES] = {};  // owned
    int32_t m_nExtraCount = 0;
    CString m_strVersion;  // version attribute of BMECAT
    C_BME_Header m_header;
    C_BME_Class_System m_classSystem;
    // Where the pictures of the catalogue are: the folder of the source file,
    // with trailing separator (MIME_ROOT lies below it), then each folder the
    // user showed for a missing picture, after a '\n' each. Kept so in the
    // work file; a catalogue read anew has its own folder only.
    CString m_strPictureFolder;

private:
    // The links: read through Head, Tail, NodeCount, Current and the ranges,
    // changed only by this class.
    CSet* m_pHead = nullptr;
    CSet* m_pTail = nullptr;
    int32_t m_nCount = 0;
    CSet* m_pCurrent = nullptr;  // node of the detail view; not owned; changed by SetCurrent

    friend class CSet;           // a listed node reports changes of its keyed fields
    friend class CSetCtrlLinks;  // tests that change the links behind the list's back
    friend WorkFileResult LoadWorkFile(CArchive& ar, CSetCtrl& catalog, uint32_t* pVersion);
    struct Indexes;
    Indexes& Idx();
    void LinkAfter(CSet* pAfter, CSet* pNode);  // null: behind the tail
    void Unlink(CSet* pNode);
    bool Contains(const CSet* pNode);
    // Append: the nodes read go behind those there are. WorkFile: the stream
    // is a whole work file, which ends with the header, and its nodes replace
    // those there were.
    enum class CatalogLoad { Append, WorkFile };
    void LoadCatalog(CArchive& ar, int nVersion, CatalogLoad how);
    void StoreCatalog(CArchive& ar, int nVersion);
    CSet* FindGroup(const CString& strGroupId, const CSet* pExclude);
    void LevelChanging(CSet* pNode);     // the remembered walks that may rely on its level go
    // After pNode was put (or left) behind pAfter with its final level: keeps
    // the remembered walks that now run over it, or forgets them all. Returns
    // whether pNode lies inside a remembered walk.
    bool PlacedInWalks(CSet* pAfter, CSet* pNode);
    // selection count (see GetArticleCount)
    static uint8_t CountBits(const CSet* pNode);
    void CountIn(CSet* pNode);   // adds a node's bits and records them in it
    void CountOut(CSet* pNode);  // takes its recorded bits away
    void Recount(CSet* pNode);   // after a change of its type or mark
    void SettleCounts();         // counts the nodes linked since the last question

    std::unique_ptr<Indexes> m_pIndexes;
    CTextArena m_textArena;  // released by ClearNodes, after the nodes
    bool m_bChangingCurrent = false;
    int32_t m_nArticles = 0;
    int32_t m_nCheckedArticles = 0;
    std::vector<CSet*> m_uncounted;  // linked, not yet counted (kCountPending set)
};

inline NodeRange::iterator& NodeRange::iterator::operator++() {
    m_p = --m_nLeft > 0 ? m_p->Next() : nullptr;
    return *this;
}
