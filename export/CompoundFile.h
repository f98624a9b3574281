#pragma once
// The container of an .xls workbook and the little byte writers around it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CFile.h"

namespace excel {

// Little-endian values appended to a byte vector.
class Bytes {
public:
    std::vector<unsigned char>& v;
    explicit Bytes(std::vector<unsigned char>& out) : v(out) {}
    void U8(unsigned x) { v.push_back((unsigned char)(x & 0xFF)); }
    void U16(unsigned x) {
        U8(x);
        U8(x >> 8);
    }
    void U32(uint32_t x) {
        U16(x & 0xFFFF);
        U16(x >> 16);
    }
    void F64(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        U32(uint32_t(bits));
        U32(uint32_t(bits >> 32));
    }
    void Raw(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        v.insert(v.end(), b, b + n);
    }
    void Zeros(size_t n) { v.insert(v.end(), n, 0); }
    void PutU32At(size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + size_t(i)] = (unsigned char)(x >> (8 * i));
    }
};

// Buffered writing into a file.
class BufferedOut {
public:
    explicit BufferedOut(CFile& file) : m_file(file) { m_buf.reserve(kSize); }
    void Put(const void* data, size_t n) {
        const char* p = static_cast<const char*>(data);
        while (n) {
            size_t k = std::min(n, kSize - m_buf.size());
            m_buf.insert(m_buf.end(), p, p + k);
            p += k;
            n -= k;
            if (m_buf.size() == kSize) Flush();
        }
    }
    void Zeros(size_t n) {
        static const char zeros[4096] = {};
        while (n) {
            size_t k = std::min(n, sizeof zeros);
            Put(zeros, k);
            n -= k;
        }
    }
    void U32(uint32_t x) {
        unsigned char b[4] = {(unsigned char)x, (unsigned char)(x >> 8), (unsigned char)(x >> 16),
                              (unsigned char)(x >> 24)};
        Put(b, 4);
    }
    void Flush() {
        if (!m_buf.empty()) m_file.Write(m_buf.data(), unsigned(m_buf.size()));
        m_buf.clear();
    }

private:
    static constexpr size_t kSize = 1 << 20;
    CFile& m_file;
    std::vector<char> m_buf;
};

// A compound file (version 3, 512-byte sectors) holding the one stream
// "Workbook": the header, the stream's sectors, one directory sector, the FAT,
// and DIFAT sectors when the FAT needs more than the 109 places of the header.
// The layout follows from the stream's size alone, so the header goes out
// first and the stream can be written straight behind it.
class CompoundFile {
public:
    explicit CompoundFile(uint32_t streamSize);

    // The header; the stream's bytes follow it directly.
    void WriteHeader(BufferedOut& out) const;
    // After the stream's bytes: the rest of its last sector, the directory,
    // the FAT and the DIFAT.
    void WriteTrailer(BufferedOut& out) const;

private:
    static constexpr uint32_t kSector = 512, kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD,
                              kDifSect = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
    uint32_t m_size;
    uint32_t m_nStream = 0, m_nFat = 1, m_nDifat = 0;
    uint32_t m_dir = 0, m_firstFat = 0, m_firstDifat = 0;
};

}  // namespace excel
