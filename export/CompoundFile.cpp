/*
 * Lays out and writes a compound file whose one stream is "Workbook". The constructor fixes every
 * sector number from the stream's size alone. The caller then writes the header, the stream's own
 * bytes and finally the trailer, all with the same object. Sectors run in this order: stream,
 * directory, FAT, DIFAT.
 */
#include "export/CompoundFile.h"

namespace excel {

CompoundFile::CompoundFile(uint32_t streamSize) : m_size(streamSize) {
    m_nStream = (streamSize + kSector - 1) / kSector;
    // The FAT must also cover its own sectors and the DIFAT's, so both counts are recomputed until
    // they stop changing. Each FAT sector holds 128 places. Example: 127 stream sectors give 129
    // sectors in all, hence two FAT sectors, and the next round (130) stays at two.
    for (;;) {
        uint32_t total = m_nStream + 1 + m_nFat + m_nDifat;
        uint32_t fat = (total + 127) / 128;
        uint32_t difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
        if (fat == m_nFat && difat == m_nDifat) break;
        m_nFat = fat;
        m_nDifat = difat;
    }
    m_dir = m_nStream;
    m_firstFat = m_nStream + 1;
    m_firstDifat = m_firstFat + m_nFat;
}

void CompoundFile::WriteHeader(BufferedOut& out) const {
    std::vector<unsigned char> h;
    h.reserve(kSector);
    Bytes b(h);
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    b.Raw(kSig, 8);
    b.Zeros(16);
    b.U16(0x003E);
    b.U16(0x0003);
    b.U16(0xFFFE);
    b.U16(9);  // 512-byte sectors
    b.U16(6);  // 64-byte mini sectors
    b.Zeros(6);
    b.U32(0);
    b.U32(m_nFat);
    b.U32(m_dir);
    b.U32(0);
    b.U32(4096);
    b.U32(kEnd);  // no mini FAT
    b.U32(0);
    b.U32(m_nDifat ? m_firstDifat : kEnd);
    b.U32(m_nDifat);
    for (uint32_t i = 0; i < 109; ++i) b.U32(i < m_nFat ? m_firstFat + i : kFree);
    out.Put(h.data(), h.size());
}

void CompoundFile::WriteTrailer(BufferedOut& out) const {
    // Pads the stream to whole sectors; 1000 bytes fill two sectors and get 24 zero bytes.
    out.Zeros(size_t(m_nStream) * kSector - m_size);
    std::vector<unsigned char> d;
    Bytes b(d);
    // Each entry takes 128 bytes, so the four entries fill the one directory sector. The name goes
    // out as 16-bit characters, and its length counts the terminating zero.
    auto entry = [&](const char* name, unsigned type, uint32_t child, uint32_t start, uint32_t size) {
        size_t len = std::strlen(name);
        for (size_t i = 0; i < len; ++i) b.U16((unsigned char)name[i]);
        b.Zeros(64 - 2 * len);
        b.U16(len ? unsigned(2 * (len + 1)) : 0);
        b.U8(type);
        b.U8(type ? 1 : 0);  // black
        b.U32(kNoStream);
        b.U32(kNoStream);
        b.U32(child);
        b.Zeros(16 + 4 + 8 + 8);
        b.U32(start);
        b.U32(size);
        b.U32(0);
    };
    entry("Root Entry", 5, 1, kEnd, 0);
    entry("Workbook", 2, kNoStream, 0, m_size);
    entry("", 0, kNoStream, 0, 0);
    entry("", 0, kNoStream, 0, 0);
    out.Put(d.data(), d.size());

    const uint64_t places = uint64_t(m_nFat) * 128;
    for (uint64_t i = 0; i < places; ++i) {
        uint32_t v = kFree;
        // Stream sectors chain each to the next, and the last one ends the chain; the directory is
        // a chain of one sector.
        if (i < m_nStream) v = i + 1 < m_nStream ? uint32_t(i + 1) : kEnd;
        else if (i == m_dir) v = kEnd;
        else if (i >= m_firstFat && i < m_firstFat + m_nFat) v = kFatSect;
        else if (i >= m_firstDifat && i < m_firstDifat + m_nDifat) v = kDifSect;
        out.U32(v);
    }
    for (uint32_t k = 0; k < m_nDifat; ++k) {
        for (uint32_t j = 0; j < 127; ++j) {
            uint32_t idx = 109 + k * 127 + j;
            out.U32(idx < m_nFat ? m_firstFat + idx : kFree);
        }
        // The last place of each DIFAT sector links to the next one.
        out.U32(k + 1 < m_nDifat ? m_firstDifat + k + 1 : kEnd);
    }
}

}  // namespace excel
