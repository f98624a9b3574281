#include "platform/TextArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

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

namespace {
// Room is made ready in steps of this size: the pages of one step are taken
// from the system at once, which costs a third of taking them one by one as
// they are first touched, and at most one step is taken before it is needed.
constexpr size_t kReadyStep = size_t(256) << 10;
constexpr uintptr_t kPage = 4096;

// Makes [from, to) ready as far as the system can; returns the end made ready
// (to; the block's end on a system that cannot do it).
char* MakeReady(char* from, char* to, char* blockEnd) noexcept {
#ifdef MADV_POPULATE_WRITE
    char* first = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(from) & ~(kPage - 1));
    if (madvise(first, size_t(to - first), MADV_POPULATE_WRITE) == 0) return to;
#endif
    (void)from;
    (void)to;
    return blockEnd;
}
}  // namespace

// The thread of MakeReadyAhead: makes the ranges it is asked for ready, in
// turn. Making a range ready fills in the page tables only and never changes
// the memory, so the arena's own thread may fill pages of a range at the
// same time, or make the same range ready itself when it gets there first.
struct CTextArena::Helper {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::pair<char*, char*>> asked;
    bool stop = false;
    std::thread thread;

    Helper() : thread([this] { Run(); }) {}
    ~Helper() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            cv.notify_all();
        }
        thread.join();
    }
    void Ask(char* from, char* to) {
        if (from >= to) return;
        std::lock_guard<std::mutex> lock(mutex);
        asked.emplace_back(from, to);
        cv.notify_all();
    }
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            cv.wait(lock, [&] { return stop || !asked.empty(); });
            if (stop) return;
            auto [from, to] = asked.front();
            asked.pop_front();
            lock.unlock();
            MakeReady(from, to, to);
            lock.lock();
        }
    }
};

CTextArena::CTextArena() = default;

CTextArena::~CTextArena() { Release(); }

void CTextArena::MakeReadyAhead(bool on) {
    if (!on) {
        m_pHelper.reset();  // waits for the range in hand: the blocks must outlive it
    } else if (!m_pHelper) {
        try {
            m_pHelper = std::make_unique<Helper>();
        } catch (const std::system_error&) {
            // no thread to be had: the room is made ready as it is reached
        }
    }
}

void* CTextArena::AllocateSlow(Cursor& c, size_t bytes) {
    if (c.end && size_t(c.blockEnd - c.pos) >= bytes) {
        // the block has room beyond the part made ready: the next step of it,
        // and the helper on to the step after
        char* to = std::min(
            c.blockEnd, reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(c.pos + bytes) + kReadyStep + kPage - 1) &
                                                ~(kPage - 1)));
        if (m_pHelper) m_pHelper->Ask(to, std::min(c.blockEnd, to + kReadyStep));
        c.end = MakeReady(c.end, to, c.blockEnd);
        return Take(c, bytes);
    }
    size_t size = m_nextSize ? m_nextSize : kFirstBlock;
    const size_t need = sizeof(Block) + bytes;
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
    char* data = reinterpret_cast<char*>(b + 1);       // the block header keeps data on the 8-byte grid
    if (oversized && c.end - c.pos > 64) return data;  // a big piece alone: the cursor keeps its room
    c.blockBegin = data;
    c.pos = data + bytes;
    c.blockEnd = reinterpret_cast<char*>(b) + size;
    char* first = std::min(c.blockEnd, reinterpret_cast<char*>(b) + kReadyStep);
    if (m_pHelper) m_pHelper->Ask(first, std::min(c.blockEnd, first + kReadyStep));
    c.end = MakeReady(reinterpret_cast<char*>(b), first, c.blockEnd);
    if (c.end < c.pos) c.end = c.blockEnd;
    if (!oversized) m_nextSize = std::min(kMaxBlock, size < kBlockStep ? kBlockStep : size * 2);
    return data;
}

void CTextArena::Release() noexcept {
    m_pHelper.reset();  // before the blocks go
    for (Block* b = m_pBlocks; b;) {
        Block* next = b->next;
        munmap(b, b->size);
        b = next;
    }
    m_pBlocks = nullptr;
    m_pShared.reset();
    m_nSharedBits = kSharedBits;
    m_objects = Cursor();
    m_records = Cursor();
    m_texts = Cursor();
    m_repeated = Cursor();
    for (Reusable& r : m_reusable) r = Reusable();
    m_used = m_reserved = 0;
    m_nextSize = 0;
}

void CTextArena::Adopt(CTextArena& other) noexcept {
    if (&other == this) return;
    other.m_pHelper.reset();
    if (!other.m_pBlocks) return;
    // other's blocks join ours; our cursors keep serving, and take over
    // other's where we have none yet
    Block* last = other.m_pBlocks;
    while (last->next) last = last->next;
    last->next = m_pBlocks;
    m_pBlocks = other.m_pBlocks;
    if (!m_objects.pos) m_objects = other.m_objects;
    if (!m_records.pos) m_records = other.m_records;
    if (!m_texts.pos) m_texts = other.m_texts;
    if (!m_repeated.pos) m_repeated = other.m_repeated;
    m_nextSize = std::max(m_nextSize, other.m_nextSize);
    m_used += other.m_used;
    m_reserved += other.m_reserved;
    other.m_pBlocks = nullptr;
    other.m_pShared.reset();  // our own table serves on
    other.m_objects = Cursor();
    other.m_records = Cursor();
    other.m_texts = Cursor();
    other.m_repeated = Cursor();
    for (Reusable& r : other.m_reusable) r = Reusable();  // ours serve on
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
