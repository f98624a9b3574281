#pragma once
// The MFC archive encoding, byte for byte: little-endian numbers and the MFC
// string length prefix (with the UTF-16 marker accepted on reading). Works over
// any CFile (a disk file or a CMemFile) through a buffer of large blocks; the
// frequent operations (numbers, short texts) are inline copies into or out of
// it, since a catalogue is millions of them. Every length read is checked
// against the bytes left in the file, so a broken or lying stream throws
// CArchiveException instead of allocating gigabytes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Exceptions.h"
#include "platform/TextArena.h"

namespace archive_detail {
// Copies a text of fewer than 255 bytes. Texts in a catalogue are mostly a few
// bytes long; a general copy of an unknown length costs more in start-up than
// the copy itself, so short ones are copied in at most two overlapping moves
// that never touch a byte outside either range.
template <size_t N>
inline void Move(unsigned char* to, const char* from) {
    unsigned char b[N];
    std::memcpy(b, from, N);
    std::memcpy(to, b, N);
}
inline void CopyShort(unsigned char* to, const char* from, size_t n) {
    if (n >= 16) {
        // 16-byte moves, the last one overlapping the one before
        for (size_t i = 0; i + 16 < n; i += 16) Move<16>(to + i, from + i);
        Move<16>(to + n - 16, from + n - 16);
    } else if (n >= 8) {
        Move<8>(to, from);
        Move<8>(to + n - 8, from + n - 8);
    } else if (n >= 4) {
        Move<4>(to, from);
        Move<4>(to + n - 4, from + n - 4);
    } else if (n > 0) {
        to[0] = static_cast<unsigned char>(from[0]);
        to[n / 2] = static_cast<unsigned char>(from[n / 2]);
        to[n - 1] = static_cast<unsigned char>(from[n - 1]);
    }
}
}  // namespace archive_detail

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // bufSize: the block in which the file is read or written.
    CArchive(CFile* file, Mode mode, unsigned bufSize = 256 * 1024);
    ~CArchive();  // flushes a storing archive (errors ignored; call Close to see them)
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    CFile* GetFile() const { return m_file; }

    void Flush();
    void Close();  // flushes; the file stays open

    // Raw bytes. Read throws CArchiveException(endOfFile) when fewer are left.
    void Write(const void* data, size_t n) {
        if (size_t(m_wEnd - m_wPos) >= n) {
            std::memcpy(m_wPos, data, n);
            m_wPos += n;
        } else {
            writeSlow(data, n);
        }
    }
    void Read(void* data, size_t n) {
        if (size_t(m_rEnd - m_rPos) >= n) {
            std::memcpy(data, m_rPos, n);
            m_rPos += n;
        } else {
            readSlow(data, n);
        }
    }
    // Bytes that can still be read (file length minus what was consumed).
    uint64_t BytesLeft() const { return uint64_t(m_rEnd - m_rPos) + m_left; }

    CArchive& operator<<(uint8_t v) { return putLE(v); }
    CArchive& operator<<(uint16_t v) { return putLE(v); }
    CArchive& operator<<(int16_t v) { return putLE(uint16_t(v)); }
    CArchive& operator<<(int32_t v) { return putLE(uint32_t(v)); }
    CArchive& operator<<(uint32_t v) { return putLE(v); }
    CArchive& operator<<(int64_t v) { return putLE(uint64_t(v)); }
    CArchive& operator<<(uint64_t v) { return putLE(v); }
    CArchive& operator<<(double v) { return putLE(std::bit_cast<uint64_t>(v)); }
    CArchive& operator<<(float v) { return putLE(std::bit_cast<uint32_t>(v)); }
    CArchive& operator<<(const CString& s) {
        // the common case, a short text with room in the buffer, in one step
        const size_t len = size_t(s.GetLength());
        if (len < 255 && size_t(m_wEnd - m_wPos) > len) {
            *m_wPos = static_cast<unsigned char>(len);
            archive_detail::CopyShort(m_wPos + 1, s.c_str(), len);
            m_wPos += len + 1;
            return *this;
        }
        return writeString(s);
    }

    CArchive& operator>>(uint8_t& v) { return getLE(v); }
    CArchive& operator>>(uint16_t& v) { return getLE(v); }
    CArchive& operator>>(int16_t& v) { return getLE(v); }
    CArchive& operator>>(int32_t& v) { return getLE(v); }
    CArchive& operator>>(uint32_t& v) { return getLE(v); }
    CArchive& operator>>(int64_t& v) { return getLE(v); }
    CArchive& operator>>(uint64_t& v) { return getLE(v); }
    CArchive& operator>>(double& v) {
        uint64_t bits;
        getLE(bits);
        v = std::bit_cast<double>(bits);
        return *this;
    }
    CArchive& operator>>(float& v) {
        uint32_t bits;
        getLE(bits);
        v = std::bit_cast<float>(bits);
        return *this;
    }
    CArchive& operator>>(CString& s) {
        // the common case, a short text whole in the buffer, in one step
        if (m_rPos < m_rEnd) {
            const size_t len = *m_rPos;
            if (len < 255 && size_t(m_rEnd - m_rPos) > len) {
                std::string_view text(reinterpret_cast<const char*>(m_rPos + 1), len);
                m_rPos += len + 1;
                // most fields of a catalogue are empty, and so is the string
                // of a node being loaded: nothing to do then
                if (len == 0) {
                    if (!s.IsEmpty()) s.Empty();
                } else if (m_pTextArena) {
                    s.AssignIn(*m_pTextArena, text);
                } else {
                    s = text;
                }
                return *this;
            }
        }
        return readString(s);
    }

    // Where texts read are stored (CString::AssignIn) instead of heap blocks
    // of their own; null: heap strings. Only for strings that die with the
    // arena: the nodes a catalogue load reads.
    CTextArena* GetTextArena() const { return m_pTextArena; }
    // Sets the arena for its lifetime, also when a read throws.
    class TextArenaScope {
    public:
        TextArenaScope(CArchive& ar, CTextArena* arena) : m_ar(ar), m_prev(ar.m_pTextArena) { ar.m_pTextArena = arena; }
        ~TextArenaScope() { m_ar.m_pTextArena = m_prev; }
        TextArenaScope(const TextArenaScope&) = delete;
        TextArenaScope& operator=(const TextArenaScope&) = delete;

    private:
        CArchive& m_ar;
        CTextArena* m_prev;
    };

    // The MFC string length prefix alone.
    void WriteStringLength(uint64_t len, bool unicode = false);
    uint64_t ReadStringLength(bool& unicode);

    // A count read from the stream (list sizes): throws when even count records of
    // minBytesEach bytes cannot be left in the file.
    void CheckCount(int64_t count, size_t minBytesEach) {
        if (count <= 0) return;
        if (minBytesEach == 0) minBytesEach = 1;
        if (uint64_t(count) > BytesLeft() / minBytesEach) throwEof();
    }

private:
    // Numbers are little-endian in the stream; the byte loops compile to plain
    // loads and stores on a little-endian machine.
    template <class T>
    CArchive& putLE(T v) {
        using U = std::make_unsigned_t<T>;
        if (size_t(m_wEnd - m_wPos) >= sizeof(T)) {
            for (size_t i = 0; i < sizeof(T); ++i) m_wPos[i] = static_cast<unsigned char>(U(v) >> (8 * i));
            m_wPos += sizeof(T);
        } else {
            unsigned char b[sizeof(T)];
            for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(U(v) >> (8 * i));
            writeSlow(b, sizeof(T));
        }
        return *this;
    }
    template <class T>
    CArchive& getLE(T& v) {
        using U = std::make_unsigned_t<T>;
        unsigned char b[sizeof(T)];
        const unsigned char* p = m_rPos;
        if (size_t(m_rEnd - m_rPos) >= sizeof(T)) {
            m_rPos += sizeof(T);
        } else {
            readSlow(b, sizeof(T));
            p = b;
        }
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i) u = U(u | U(U(p[i]) << (8 * i)));
        v = T(u);
        return *this;
    }
    void writeSlow(const void* data, size_t n);
    void readSlow(void* data, size_t n);
    CArchive& writeString(const CString& s);
    CArchive& readString(CString& s);
    void fill();
    [[noreturn]] void throwEof() const;

    CFile* m_file;
    Mode m_mode;
    std::vector<unsigned char> m_buf;
    // Storing: bytes pending lie in [m_buf, m_wPos), room up to m_wEnd. Loading:
    // bytes not yet consumed lie in [m_rPos, m_rEnd). The pair of the other
    // mode stays null, so that its fast path always falls through to the slow
    // one, which throws.
    unsigned char* m_wPos = nullptr;
    unsigned char* m_wEnd = nullptr;
    const unsigned char* m_rPos = nullptr;
    const unsigned char* m_rEnd = nullptr;
    uint64_t m_left = 0;  // bytes not yet pulled from the file (loading)
    CTextArena* m_pTextArena = nullptr;
};
