#include "platform/TextArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kFirstBlock = size_t(256) << 10;  // a small catalogue stays small
constexpr size_t kBlockStep = size_t(2) << 20;     // blocks from then on, and the rounding of big pieces
constexpr size_t kMaxBlock = size_t(32) << 20;

// A fresh mapping of `size` bytes, given back whole by munmap. (Asking for
// transparent huge pages here made a first read of a large catalogue about
// a quarter slower: each fault then clears 2 MB.)
void* MapBlock(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace

void CTextArena::FreeTable::operator()(SharedSlot* p) const noexcept { std::free(p); }

bool CTextArena::MakeSharedTable() noexcept {
    m_pShared.reset(static_cast<SharedSlot*>(std::calloc(size_t(1) << m_nSharedBits, sizeof(SharedSlot))));
    return m_pShared != nullptr;
}

void* CTextArena::AllocateSlow(Cursor& c, size_t bytes, size_t offset) {
    size_t size = m_nextSize ? m_nextSize : kFirstBlock;
    const size_t need = sizeof(Block) + offset + bytes;
    const bool oversized = need > size;
    if (oversized) size = (need + kBlockStep - 1) & ~(kBlockStep - 1);
    void* mem = MapBlock(size);
    if (!mem) throw std::bad_alloc();
    Block* b = static_cast<Block*>(mem);
    b->size = size;
    b->next = m_pBlocks;
    m_pBlocks = b;
    m_reserved += size;
    m_used += bytes;
    char* data = reinterpret_cast<char*>(b + 1) + offset;  // the block header keeps data on the 8-byte grid
    if (oversized && c.end - c.pos > 64) return data;      // a big piece alone: the cursor keeps its room
    c.pos = data + bytes;
    c.end = reinterpret_cast<char*>(b) + size;
    if (!oversized) m_nextSize = std::min(kMaxBlock, size < kBlockStep ? kBlockStep : size * 2);
    return data;
}

void CTextArena::Release() noexcept {
    for (Block* b = m_pBlocks; b;) {
        Block* next = b->next;
        munmap(b, b->size);
        b = next;
    }
    m_pBlocks = nullptr;
    m_pShared.reset();
    m_nSharedBits = kSharedBits;
    m_objects = Cursor();
    m_texts = Cursor();
    m_repeated = Cursor();
    m_used = m_reserved = 0;
    m_nextSize = 0;
}

void CTextArena::Adopt(CTextArena& other) noexcept {
    if (&other == this || !other.m_pBlocks) return;
    // other's blocks join ours; our cursors keep serving, and take over
    // other's where we have none yet
    Block* last = other.m_pBlocks;
    while (last->next) last = last->next;
    last->next = m_pBlocks;
    m_pBlocks = other.m_pBlocks;
    if (!m_objects.pos) m_objects = other.m_objects;
    if (!m_texts.pos) m_texts = other.m_texts;
    if (!m_repeated.pos) m_repeated = other.m_repeated;
    m_nextSize = std::max(m_nextSize, other.m_nextSize);
    m_used += other.m_used;
    m_reserved += other.m_reserved;
    other.m_pBlocks = nullptr;
    other.m_pShared.reset();  // our own table serves on
    other.m_objects = Cursor();
    other.m_texts = Cursor();
    other.m_repeated = Cursor();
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
