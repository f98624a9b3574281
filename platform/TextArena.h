#pragma once
// Storage for the texts of one catalogue, and for its nodes and their parts:
// big blocks taken from the system and handed out front to back, never freed
// one by one. A catalogue holds millions of short texts and elements; one heap
// block each costs an allocation, its bookkeeping and fresh pages touched all
// over the heap, and closing the catalogue leaves the heap fragmented. The
// arena packs them, and Release gives every block back to the system at once.
//
// A CString stored here (CString::AssignIn) marks itself as an arena text: it
// never frees or changes that memory, and every copy, move or change of it
// makes a heap copy first. So a text lives exactly as long as its arena, and
// only strings whose owner dies with the arena (the nodes of a CSetCtrl) may
// be stored in it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class CTextArena {
public:
    CTextArena();
    ~CTextArena();
    CTextArena(const CTextArena&) = delete;
    CTextArena& operator=(const CTextArena&) = delete;

    // `bytes` of memory aligned to 8, valid until Release. Throws
    // std::bad_alloc when the system has none.
    void* Allocate(size_t bytes) { return Take(m_objects, bytes); }
    // The same for the records a walk visits one after another (the nodes of
    // a list): packed apart from their parts, so that the walk touches
    // nothing else.
    void* AllocateRecord(size_t bytes) { return Take(m_records, bytes); }
    // The same, taken first from the pieces of that size given back
    // (GiveBack). For the indexes of element lists: one outgrows its room a
    // few times while a catalogue is read, and each article's lists do so at
    // the same sizes, so the room one article left behind serves the next.
    void* AllocateReused(size_t bytes) {
        bytes = (bytes + 7) & ~size_t(7);
        for (Reusable& r : m_reusable)
            if (r.bytes == bytes && r.first) {
                void* p = r.first;
                r.first = *static_cast<void**>(p);
                return p;
            }
        return Allocate(bytes);
    }
    // Gives a piece of `bytes` from Allocate or AllocateReused back for
    // AllocateReused. Kept only while it lies in the block now being filled
    // (so surely in this arena) and a few sizes are being kept; otherwise it
    // simply stays unused until Release.
    void GiveBack(void* p, size_t bytes) noexcept {
        bytes = (bytes + 7) & ~size_t(7);
        char* c = static_cast<char*>(p);
        if (c < m_objects.blockBegin || c >= m_objects.pos) return;
        for (Reusable& r : m_reusable)
            if (r.bytes == bytes || r.bytes == 0) {
                r.bytes = bytes;
                *static_cast<void**>(p) = r.first;
                r.first = p;
                return;
            }
    }

    // The same for a text (CString puts its length first, so that the text
    // itself lies 4 bytes off the grid, which tells CString's arena texts).
    // Texts are packed in blocks of their own.
    void* AllocateText(size_t bytes) { return Take(m_texts, bytes); }
    // The same for the copies of texts that turned out to repeat (see
    // SharedSlot): they are packed apart from the rest, so that the few
    // hundred kilobytes a whole catalogue refers to over and over stay in
    // the processor's cache instead of lying scattered among other texts.
    void* AllocateRepeated(size_t bytes) { return Take(m_repeated, bytes); }

    // Gives every block back to the system: every text stored here is gone.
    void Release() noexcept;
    // Takes over other's blocks (other ends empty), so that texts stored there
    // live as long as this arena: for nodes read into a list of their own and
    // then spliced into this arena's list.
    void Adopt(CTextArena& other) noexcept;

    // Equal short texts of a catalogue (units, currencies, codes, many
    // feature values) are kept once: texts here never change, so they can be
    // shared. A small table remembers the latest text of each slot; a text
    // that misses is simply stored anew, so the table stays the same size
    // however many distinct texts there are. Only texts of up to
    // kShareLimit bytes take part: they fit in two words with their length,
    // so a lookup is two compares, cheap enough for a read that has millions
    // of them (longer texts repeat less and cost more to compare).
    static constexpr size_t kShareLimit = 15;
    struct SharedSlot {
        uint64_t low;   // the text's first 8 bytes
        uint64_t high;  // the next 7 and its length in the top byte
        char* text;     // as CString keeps it, after its 4-byte length; bit 1
                        // set: repeated once; bit 0 set: the copy among the
                        // repeated texts
    };
    // The slot for s (at most kShareLimit bytes), or null (no table: nothing
    // is shared). found: slot->text has exactly s's bytes; otherwise the
    // caller stores s anew and puts its text in the slot.
    SharedSlot* FindShared(std::string_view s, bool& found) noexcept {
        uint64_t w[2];
        Words(s, w);
        if (!m_pShared && !MakeSharedTable()) return nullptr;
        const uint64_t h = (w[0] ^ (w[1] * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
        SharedSlot* slot = &m_pShared[h >> (64 - m_nSharedBits)];
        found = slot->low == w[0] && slot->high == w[1] && slot->text;
        slot->low = w[0];
        slot->high = w[1];
        return slot;
    }
    // s (at most kShareLimit bytes) as two little-endian words padded with
    // zeros, its length in the top byte. Loaded in whole words that overlap
    // instead of copied into a buffer: reading a word back from a buffer
    // written byte by byte stalls the processor, on every text of a load.
    static void Words(std::string_view s, uint64_t w[2]) noexcept {
        const unsigned char* d = reinterpret_cast<const unsigned char*>(s.data());
        const size_t n = s.size();
        auto load = [](const unsigned char* p, auto word) {
            __builtin_memcpy(&word, p, sizeof word);
            return uint64_t(word);
        };
        w[0] = w[1] = 0;
        if (n >= 8) {
            w[0] = load(d, uint64_t());
            // bytes 8 .. n-1: the last eight, shifted down past those already in w[0]
            if (n > 8) w[1] = load(d + n - 8, uint64_t()) >> (8 * (16 - n));
        } else if (n >= 4) {
            w[0] = load(d, uint32_t()) | (load(d + n - 4, uint32_t()) << (8 * (n - 4)));
        } else if (n > 0) {
            w[0] = uint64_t(d[0]) | (uint64_t(d[n / 2]) << (8 * (n / 2))) | (uint64_t(d[n - 1]) << (8 * (n - 1)));
        }
        w[1] |= uint64_t(n) << 56;
    }

    // A table of 4,096 slots instead (before the first text is stored): for
    // a work-file load, which has nothing else to do than store texts and
    // spends a third of its time looking in a table that no longer fits the
    // cache. It shares fewer texts: the catalogue takes some 3 % more memory.
    void UseSmallShareTable() noexcept {
        if (!m_pShared) m_nSharedBits = 12;
    }

    // From now on a thread of its own makes the room ahead of each kind of
    // piece ready while this thread fills it: for a load, which fills
    // hundreds of megabytes as fast as it can read. Off with false (also by
    // Release and Adopt): the thread ends.
    void MakeReadyAhead(bool on);

    bool IsEmpty() const noexcept { return m_pBlocks == nullptr; }
    // Bytes handed out, and bytes taken from the system.
    size_t BytesUsed() const noexcept { return m_used; }
    size_t BytesReserved() const noexcept { return m_reserved; }
    // The memory lies in one of the arena's blocks (walks the blocks: for checks).
    bool Contains(const void* p) const noexcept;

private:
    struct Block {
        Block* next;
        size_t size;  // of the whole mapping, this header included
    };
    // Where one kind of piece is handed out: the free room of its newest block.
    struct Cursor {
        char* blockBegin = nullptr;  // where the block's pieces begin
        char* pos = nullptr;
        char* end = nullptr;       // end of the room made ready (see AllocateSlow)
        char* blockEnd = nullptr;  // end of the block
    };
    void* Take(Cursor& c, size_t bytes) {
        bytes = (bytes + 7) & ~size_t(7);  // keeps the cursor on the grid
        if (size_t(c.end - c.pos) >= bytes) {
            void* p = c.pos;
            c.pos += bytes;
            m_used += bytes;
            return p;
        }
        return AllocateSlow(c, bytes);
    }
    void* AllocateSlow(Cursor& c, size_t bytes);
    struct Helper;
    std::unique_ptr<Helper> m_pHelper;  // see MakeReadyAhead; null while off

    // 16,384 slots (384 KB): a larger table finds more repeats, which the peak memory
    // of a large catalogue needs; a smaller one is faster to fill.
    static constexpr unsigned kSharedBits = 14;
    unsigned m_nSharedBits = kSharedBits;
    bool MakeSharedTable() noexcept;
    struct FreeTable {
        void operator()(SharedSlot* p) const noexcept;
    };

    Block* m_pBlocks = nullptr;                          // every block, newest first
    std::unique_ptr<SharedSlot[], FreeTable> m_pShared;  // kSharedSlots texts, made on first use (FindShared)
    Cursor m_objects;
    Cursor m_records;
    // pieces given back, by size: a chain through their first word
    struct Reusable {
        size_t bytes = 0;  // 0: unused
        void* first = nullptr;
    };
    Reusable m_reusable[8];
    Cursor m_texts;
    Cursor m_repeated;
    size_t m_used = 0;
    size_t m_reserved = 0;
    size_t m_nextSize = 0;  // size of the next regular block
};
