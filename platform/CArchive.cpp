/*
 * Implements a buffered binary archive over a CFile. In load mode it notes how many file bytes lie
 * past the current position and refills its buffer on demand. In store mode it gathers writes and
 * flushes them when the buffer is full, on Close, or quietly in the destructor. String lengths use
 * an escalating prefix: a byte, or 0xFF followed by a word, a dword or a qword. An optional 0xFF
 * 0xFFFE marker flags UTF-16 text, which is converted to the ANSI code page on reading.
 */
#include "platform/CArchive.h"

#include <cstring>
#include <string>

#include "platform/CodePage.h"

CArchive::CArchive(CFile* file, Mode mode, unsigned bufSize) : m_file(file), m_mode(mode) {
    // A smaller request is raised to 1024 bytes; the buffer size is also the limit above which
    // writeSlow writes straight to the file.
    m_buf.resize(bufSize < 1024 ? 1024 : bufSize);
    if (mode == load) {
        uint64_t len = file->GetLength(), pos = file->GetPosition();
        // Counts the bytes from the current position to the end; a position past the end gives 0
        // instead of wrapping around.
        m_left = len > pos ? len - pos : 0;
        // The buffer starts empty, so the first read calls fill.
        m_rPos = m_rEnd = m_buf.data();
    } else {
        m_wPos = m_buf.data();
        m_wEnd = m_buf.data() + m_buf.size();
    }
}

CArchive::~CArchive() {
    if (m_mode == store) {
        try {
            Flush();
        } catch (...) {
            // a destructor must not throw; Close() reports write errors
        }
    }
}

void CArchive::Flush() {
    if (m_mode != store) return;
    size_t n = size_t(m_wPos - m_buf.data());
    if (n > 0) {
        // The position is reset before Write, so if Write throws, the buffered bytes are dropped
        // and the destructor's Flush does not write them again.
        m_wPos = m_buf.data();
        m_file->Write(m_buf.data(), unsigned(n));
    }
}

void CArchive::Close() { Flush(); }

void CArchive::writeSlow(const void* data, size_t n) {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly, m_file->GetFilePath());
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        if (m_wPos == m_wEnd) Flush();
        // Only when the buffer is empty: with a 1024-byte buffer and 100 bytes pending, a
        // 5000-byte block first fills the buffer with 924 bytes, flushes it, then writes the other
        // 4076 bytes directly.
        if (m_wPos == m_buf.data() && n >= m_buf.size()) {
            // large blocks go straight to the file
            size_t chunk = n > 0x40000000u ? 0x40000000u : n;
            // Chunks are at most 0x40000000 bytes, so the count fits the unsigned that Write
            // takes.
            m_file->Write(p, unsigned(chunk));
            p += chunk;
            n -= chunk;
            continue;
        }
        size_t room = size_t(m_wEnd - m_wPos);
        size_t k = n < room ? n : room;
        std::memcpy(m_wPos, p, k);
        m_wPos += k;
        p += k;
        n -= k;
    }
}

void CArchive::throwEof() const { throw CArchiveException(CArchiveException::endOfFile, m_file->GetFilePath()); }

void CArchive::fill() {
    // move the unread rest to the front, then top up from the file
    unsigned char* buf = m_buf.data();
    size_t rest = size_t(m_rEnd - m_rPos);
    // memmove, because the unread rest and the front of the buffer can overlap.
    if (rest && m_rPos != buf) std::memmove(buf, m_rPos, rest);
    m_rPos = buf;
    m_rEnd = buf + rest;
    size_t want = m_buf.size() - rest;
    // Never asks for more bytes than m_left says the file still holds.
    if (want > m_left) want = size_t(m_left);
    if (want == 0) return;
    unsigned got = m_file->Read(buf + rest, unsigned(want));
    if (got < want) {
        // the file shrank under us: what is missing can never be read
        m_left = 0;
    } else {
        m_left -= got;
    }
    m_rEnd += got;
}

void CArchive::readSlow(void* data, size_t n) {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly, m_file->GetFilePath());
    // Checked before anything is copied, so a request that is too large throws without consuming
    // input.
    if (n > BytesLeft()) throwEof();
    unsigned char* p = static_cast<unsigned char*>(data);
    while (n > 0) {
        if (m_rPos == m_rEnd) {
            fill();
            // fill brought nothing in, because the file ended or shrank.
            if (m_rPos == m_rEnd) throwEof();
        }
        size_t avail = size_t(m_rEnd - m_rPos);
        size_t k = n < avail ? n : avail;
        std::memcpy(p, m_rPos, k);
        m_rPos += k;
        p += k;
        n -= k;
    }
}

void CArchive::WriteStringLength(uint64_t len, bool unicode) {
    if (unicode) {
        *this << uint8_t(0xFF) << uint16_t(0xFFFE);
    }
    // Worked example: 254 takes one byte; 255 becomes 0xFF followed by the word 255; 0xFFFE goes
    // on to the dword form, because a word of 0xFFFE means the unicode marker and 0xFFFF means a
    // dword follows.
    if (len < 255) {
        *this << uint8_t(len);
    } else if (len < 0xFFFE) {
        *this << uint8_t(0xFF) << uint16_t(len);
    } else if (len < 0xFFFFFFFFull) {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(len);
    } else {
        *this << uint8_t(0xFF) << uint16_t(0xFFFF) << uint32_t(0xFFFFFFFF) << uint64_t(len);
    }
}

uint64_t CArchive::ReadStringLength(bool& unicode) {
    unicode = false;
    uint8_t b;
    *this >> b;
    if (b < 0xFF) return b;
    uint16_t w;
    *this >> w;
    // The unicode marker: the length prefix starts over after it, in the same escalating form.
    if (w == 0xFFFE) {
        unicode = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    if (w < 0xFFFF) return w;
    uint32_t d;
    *this >> d;
    if (d < 0xFFFFFFFFu) return d;
    uint64_t q;
    *this >> q;
    return q;
}

CArchive& CArchive::writeString(const CString& s) {
    // Always the byte form without the unicode marker; the string's bytes follow unchanged.
    WriteStringLength(uint64_t(s.GetLength()));
    Write(s.c_str(), size_t(s.GetLength()));
    return *this;
}

CArchive& CArchive::readString(CString& s) {
    bool unicode;
    uint64_t len = ReadStringLength(unicode);
    uint64_t bytes = unicode ? len * 2 : len;
    // Rejects lengths the stream cannot hold, or that would not fit the int that
    // GetBufferSetLength takes, before anything is allocated.
    if ((unicode && len > (UINT64_MAX / 2)) || bytes > BytesLeft() || len > 0x7FFFFFF0u) throwEof();
    if (len == 0) {
        s.Empty();
        return *this;
    }
    if (!unicode) {
        if (!m_pTextArena) {
            char* p = s.GetBufferSetLength(int(len));
            Read(p, size_t(len));
            s.ReleaseBuffer(int(len));
        } else if (size_t(m_rEnd - m_rPos) >= len) {
            s.AssignIn(*m_pTextArena, std::string_view(reinterpret_cast<const char*>(m_rPos), size_t(len)));
            m_rPos += len;
        } else {
            std::string text(size_t(len), '\0');
            Read(text.data(), text.size());
            s.AssignIn(*m_pTextArena, text);
        }
    } else {
        std::vector<char16_t> units(static_cast<size_t>(len));
        std::vector<unsigned char> raw(static_cast<size_t>(bytes));
        Read(raw.data(), raw.size());
        // Each unit is two bytes, low byte first.
        for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
        CString text = cp::Utf16ToAnsi(units.data(), units.size());
        if (m_pTextArena) s.AssignIn(*m_pTextArena, text.view());
        else s = std::move(text);
    }
    return *this;
}
