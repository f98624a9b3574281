#pragma once
// The MFC archive encoding, byte for byte: little-endian numbers and the MFC
// string length prefix (with the UTF-16 marker accepted on reading). Works over
// any CFile (a disk file or a CMemFile) through a 64 KB buffer. Every length read
// is checked against the bytes left in the file, so a broken or lying stream
// throws CArchiveException instead of allocating gigabytes.

#include <cstdint>
#include <vector>

#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Exceptions.h"

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* file, Mode mode, unsigned bufSize = 65536);
    ~CArchive();  // flushes a storing archive (errors ignored; call Close to see them)
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    CFile* GetFile() const { return m_file; }

    void Flush();
    void Close();  // flushes; the file stays open

    // Raw bytes. Read throws CArchiveException(endOfFile) when fewer are left.
    void Write(const void* data, size_t n);
    void Read(void* data, size_t n);
    // Bytes that can still be read (file length minus what was consumed).
    uint64_t BytesLeft() const;

    CArchive& operator<<(uint8_t v) { return put(&v, 1); }
    CArchive& operator<<(uint16_t v) { return putLE(v); }
    CArchive& operator<<(int16_t v) { return putLE(uint16_t(v)); }
    CArchive& operator<<(int32_t v) { return putLE(uint32_t(v)); }
    CArchive& operator<<(uint32_t v) { return putLE(v); }
    CArchive& operator<<(int64_t v) { return putLE(uint64_t(v)); }
    CArchive& operator<<(uint64_t v) { return putLE(v); }
    CArchive& operator<<(double v);
    CArchive& operator<<(float v);
    CArchive& operator<<(const CString& s);

    CArchive& operator>>(uint8_t& v) { Read(&v, 1); return *this; }
    CArchive& operator>>(uint16_t& v) { v = uint16_t(getLE(2)); return *this; }
    CArchive& operator>>(int16_t& v) { v = int16_t(getLE(2)); return *this; }
    CArchive& operator>>(int32_t& v) { v = int32_t(uint32_t(getLE(4))); return *this; }
    CArchive& operator>>(uint32_t& v) { v = uint32_t(getLE(4)); return *this; }
    CArchive& operator>>(int64_t& v) { v = int64_t(getLE(8)); return *this; }
    CArchive& operator>>(uint64_t& v) { v = getLE(8); return *this; }
    CArchive& operator>>(double& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(CString& s);

    // The MFC string length prefix alone.
    void WriteStringLength(uint64_t len, bool unicode = false);
    uint64_t ReadStringLength(bool& unicode);

    // A count read from the stream (list sizes): throws when even count records of
    // minBytesEach bytes cannot be left in the file.
    void CheckCount(int64_t count, size_t minBytesEach);

private:
    CArchive& put(const void* p, size_t n) { Write(p, n); return *this; }
    template <class T>
    CArchive& putLE(T v) {
        unsigned char b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(uint64_t(v) >> (8 * i));
        return put(b, sizeof(T));
    }
    uint64_t getLE(size_t n);
    void fill();
    [[noreturn]] void throwEof() const;

    CFile* m_file;
    Mode m_mode;
    std::vector<unsigned char> m_buf;
    size_t m_cur = 0;  // read position in m_buf / bytes pending for write
    size_t m_max = 0;  // bytes valid in m_buf when loading
    uint64_t m_left = 0;  // bytes not yet pulled from the file (loading)
};
