#pragma once
// Mechanics shared by every repeated BMEcat element.
//
// A repeated element is kept as a self-headed list: the owner embeds the head,
// which is at the same time element 0, and every further element is a separate
// object of the same class chained through m_pNext. The head carries the count.
// Walking the chain by index would make filling and reading a list quadratic, so
// once a list holds a second element the head also keeps a small array of the
// pointers to elements 1 .. n-1: appending and GetAt are O(1), and lists of zero
// or one element allocate nothing.
//
// Elements may live in the catalogue's arena (AppendBlank with an arena): such
// an element is destroyed in place and its memory goes with the arena. The
// index marks them (low bit of the pointer), so a list may mix both kinds;
// the index itself is made in the arena while the list's elements go there.
//
// T derives from CElementList<T> and provides
//   void CopyFields(const T& src);   element fields, nested lists deeply
//   void BlankFields();              texts empty, numbers 0, nested lists Reset
//   void SerializeElement(CArchive& ar, int nVersion);  one record
//   static size_t MinRecordBytes(int nVersion);         lower bound of one record

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/CArchive.h"
#include "platform/TextArena.h"
#include "platform/Types.h"

template <class T>
class CElementList {
public:
    T* m_pNext = nullptr;  // next element; null at the last element
    int32_t m_nCount = 0;  // on the head: number of elements; 0 on every other element

private:
    bool m_bIndexInArena = false;  // m_pIndex lies in an arena: never freed (beside the count: no room of its own)

public:
    // Element i: the head for 0; null when i is negative or not below the count.
    T* GetAt(int i) {
        if (i < 0 || i >= m_nCount) return nullptr;
        if (i == 0) return self();
        if (!m_pIndex || uint32_t(i - 1) >= m_pIndex->size) return nullptr;
        return Untag(items()[i - 1]);
    }
    const T* GetAt(int i) const { return const_cast<CElementList*>(this)->GetAt(i); }

    // Appends a copy of the element's fields (nested lists deeply); 0 for null.
    BOOL Add(const T* pElement) {
        if (!pElement) return FALSE;
        T* p = AppendBlank();
        if (p != pElement) p->CopyFields(*pElement);
        return TRUE;
    }

    // Deletes the elements from the last down to the second, blanks the head and
    // sets the count to 0.
    BOOL RemoveAll() {
        for (int i = m_nCount - 1; i > 0; --i) RemoveAt(i);
        RemoveAt(0);
        if (m_nCount != 0) {
            // only a head whose count disagrees with its chain gets here
            FreeChain();
            m_nCount = 0;
        }
        self()->BlankFields();
        return m_nCount == 0;
    }

    void Reset() {
        RemoveAll();
        m_pNext = nullptr;
    }

    // Appends a blank element and returns it: the head itself on an empty list.
    // Loading reads each record straight into the element this gives. With an
    // arena, a further element is made in it (only for lists that die before
    // the arena is released: those of the nodes of the arena's CSetCtrl).
    T* AppendBlank(CTextArena* pArena = nullptr) { return Append(pArena, 0); }

protected:
    // AppendBlank, with the index made for `expected` further elements at
    // once when it is first needed (a load knows the count of its list).
    T* Append(CTextArena* pArena, uint32_t expected) {
        if (m_nCount <= 0) {
            FreeChain();
            self()->BlankFields();
            m_pNext = nullptr;
            m_nCount = 1;
            return self();
        }
        T* last = GetAt(m_nCount - 1);
        if (!last) last = self();  // cannot happen while the index is intact
        // a new element is blank as made: texts empty, numbers 0, lists empty
        T* p = pArena ? new (pArena->Allocate(sizeof(T))) T : new T;
        PushIndex(p, pArena, expected);
        p->m_pNext = last->m_pNext;  // null: last is the tail
        last->m_pNext = p;
        ++m_nCount;
        return p;
    }

protected:
    CElementList() = default;
    // The derived class copies fields and calls CopyTailFrom; links are never shared.
    CElementList(const CElementList&) {}
    CElementList& operator=(const CElementList&) { return *this; }
    ~CElementList() { FreeChain(); }

    // The derived class's assignment: its elements go, then src's fields and
    // further elements are copied.
    void AssignFrom(const T& src) {
        if (self() == &src) return;
        RemoveAll();
        self()->CopyFields(src);
        CopyTailFrom(src);
    }

    // After the head's fields were copied from src's head: copy src's further
    // elements. The count ends as the number of elements actually copied.
    void CopyTailFrom(const T& src) {
        if (src.m_nCount <= 0) {
            m_nCount = 0;
            return;
        }
        m_nCount = 1;
        for (int i = 1; i < src.m_nCount; ++i) {
            const T* s = src.GetAt(i);
            if (!s) break;
            T* p = AppendBlank();
            p->CopyFields(*s);
        }
    }

    // Removes element i: for i above 0 unlinks and deletes it; for 0 blanks the
    // head and sets the count to 0 when it was 1.
    BOOL RemoveAt(int i) {
        if (i < 0 || i >= m_nCount) return FALSE;
        if (i == 0) {
            if (m_nCount != 1) return FALSE;
            self()->BlankFields();
            m_pNext = nullptr;
            m_nCount = 0;
            return TRUE;
        }
        T* prev = GetAt(i - 1);
        T* p = GetAt(i);
        if (!prev || !p) return FALSE;
        prev->m_pNext = p->m_pNext;
        T* tagged = items()[i - 1];
        EraseIndex(uint32_t(i - 1));
        Destroy(tagged);
        --m_nCount;
        return TRUE;
    }

    // Writes the count and every element; an element the count promises but the
    // chain does not hold is written blank, so count and records always agree.
    void SerializeList(CArchive& ar, int nVersion) {
        if (ar.IsStoring()) {
            int32_t n = m_nCount > 0 ? m_nCount : 0;
            ar << n;
            for (int i = 0; i < n; ++i) {
                T* p = GetAt(i);
                if (p) {
                    p->SerializeElement(ar, nVersion);
                } else {
                    T blank;
                    blank.BlankFields();
                    blank.SerializeElement(ar, nVersion);
                }
            }
        } else {
            int32_t n = 0;
            ar >> n;
            if (n <= 0) return;
            ar.CheckCount(n, T::MinRecordBytes(nVersion));
            // a catalogue load makes the elements where it keeps their texts
            for (int32_t i = 0; i < n; ++i) Append(ar.GetTextArena(), uint32_t(n - 1))->SerializeElement(ar, nVersion);
        }
    }

private:
    struct IndexHeader {
        uint32_t size;
        uint32_t cap;
    };
    T* self() { return static_cast<T*>(this); }
    T** items() { return reinterpret_cast<T**>(m_pIndex + 1); }
    static T* Untag(T* p) { return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(1)); }
    // Deletes an element of the index; one made in an arena is only destroyed.
    static void Destroy(T* tagged) noexcept {
        if (reinterpret_cast<uintptr_t>(tagged) & 1) Untag(tagged)->~T();
        else delete tagged;
    }

    // The index of a list whose elements go to an arena is made there too: no
    // heap block per list. One it outgrows is given back to the arena, for
    // the same list of the next article (a load knows the size at once).
    void PushIndex(T* p, CTextArena* pArena, uint32_t expected) {
        T* tagged = pArena ? reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) | 1) : p;
        if (!m_pIndex || m_pIndex->size == m_pIndex->cap) {
            const uint32_t cap = m_pIndex ? m_pIndex->cap * 2 : (expected > 4 ? expected : 4);
            const size_t bytes = sizeof(IndexHeader) + sizeof(T*) * cap;
            void* mem = nullptr;
            try {
                if (pArena) mem = pArena->AllocateReused(bytes);
                else if (m_bIndexInArena || !m_pIndex) mem = std::malloc(bytes);
                else mem = std::realloc(m_pIndex, bytes);  // moves the entries itself
            } catch (const std::bad_alloc&) {
                mem = nullptr;
            }
            if (!mem) {
                Destroy(tagged);
                throw std::bad_alloc();
            }
            auto* index = static_cast<IndexHeader*>(mem);
            if (!m_pIndex) {
                index->size = 0;
            } else if (pArena || m_bIndexInArena) {
                index->size = m_pIndex->size;
                std::memcpy(index + 1, items(), sizeof(T*) * m_pIndex->size);
                if (!m_bIndexInArena) std::free(m_pIndex);
                else if (pArena) pArena->GiveBack(m_pIndex, sizeof(IndexHeader) + sizeof(T*) * m_pIndex->cap);
            }
            index->cap = cap;
            m_pIndex = index;
            m_bIndexInArena = pArena != nullptr;
        }
        items()[m_pIndex->size++] = tagged;
    }
    void EraseIndex(uint32_t k) {
        T** it = items();
        for (uint32_t j = k + 1; j < m_pIndex->size; ++j) it[j - 1] = it[j];
        --m_pIndex->size;
    }
    // Deletes the further elements and the index (never follows m_pNext, so an
    // element that is not a head frees nothing but itself).
    void FreeChain() noexcept {
        if (!m_pIndex) return;
        T** it = items();
        for (uint32_t j = m_pIndex->size; j > 0; --j) Destroy(it[j - 1]);
        if (!m_bIndexInArena) std::free(m_pIndex);
        m_pIndex = nullptr;
        m_bIndexInArena = false;
        m_pNext = nullptr;
    }

    IndexHeader* m_pIndex = nullptr;  // head only: elements 1 .. n-1
};
