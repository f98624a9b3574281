#include "platform/TextArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kFirstBlock = size_t(256) << 10;  // a small catalogue stays small
constexpr size_t kMaxBlock = size_t(32) << 20;

// A fresh mapping of `size` bytes; from 2 MB on it is aligned to a huge page
// and the kernel is asked to back it with huge pages, so that filling it
// faults once per 2 MB rather than once per 4 KB.
void* MapBlock(size_t size) {
    if (size < kHugePage) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
    if (aligned > start) munmap(raw, aligned - start);
    uintptr_t tail = aligned + size;
    uintptr_t rawEnd = start + span;
    if (rawEnd > tail) munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* CTextArena::AllocateSlow(size_t bytes) {
    size_t size = m_nextSize ? m_nextSize : kFirstBlock;
    const size_t need = bytes + sizeof(Block);
    const bool oversized = need > size;
    if (oversized) size = (need + kHugePage - 1) & ~(kHugePage - 1);
    void* mem = MapBlock(size);
    if (!mem) throw std::bad_alloc();
    Block* b = static_cast<Block*>(mem);
    b->size = size;
    m_reserved += size;
    char* data = reinterpret_cast<char*>(b + 1);
    if (oversized && m_pBlocks && m_end - m_pos > 64) {
        // a big text gets a block of its own behind the current one, whose
        // free room stays in use
        b->next = m_pBlocks->next;
        m_pBlocks->next = b;
        m_used += bytes;
        return data;
    }
    b->next = m_pBlocks;
    m_pBlocks = b;
    m_pos = data + bytes;
    m_end = reinterpret_cast<char*>(b) + size;
    m_used += bytes;
    if (!oversized) m_nextSize = std::min(kMaxBlock, size < kHugePage ? kHugePage : size * 2);
    return data;
}

void CTextArena::Release() noexcept {
    for (Block* b = m_pBlocks; b;) {
        Block* next = b->next;
        munmap(b, b->size);
        b = next;
    }
    m_pBlocks = nullptr;
    m_pos = m_end = nullptr;
    m_used = m_reserved = 0;
    m_nextSize = 0;
}

void CTextArena::Adopt(CTextArena& other) noexcept {
    if (&other == this || !other.m_pBlocks) return;
    // other's blocks go behind ours: our newest block keeps serving
    Block* last = other.m_pBlocks;
    while (last->next) last = last->next;
    if (m_pBlocks) {
        last->next = m_pBlocks->next;
        m_pBlocks->next = other.m_pBlocks;
    } else {
        last->next = nullptr;
        m_pBlocks = other.m_pBlocks;
        m_pos = other.m_pos;
        m_end = other.m_end;
        m_nextSize = other.m_nextSize;
    }
    m_used += other.m_used;
    m_reserved += other.m_reserved;
    other.m_pBlocks = nullptr;
    other.m_pos = other.m_end = nullptr;
    other.m_used = other.m_reserved = 0;
    other.m_nextSize = 0;
}

bool CTextArena::Contains(const void* p) const noexcept {
    const char* c = static_cast<const char*>(p);
    for (const Block* b = m_pBlocks; b; b = b->next) {
        const char* begin = reinterpret_cast<const char*>(b);
        if (c >= begin && c < begin + b->size) return true;
    }
    return false;
}
