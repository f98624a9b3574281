#include "base/CMyFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Checkpoint.h"

namespace {

// Bytes at which the piece scan leaves its fast copy loop.
struct SpecialBytes {
    bool table[256] = {};
    SpecialBytes() {
        for (unsigned char c : {'\r', '\n', '>', '<', '\0'}) table[c] = true;
    }
};
const SpecialBytes kSpecial;

const char* FindSpecial(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), gt = _mm_set1_epi8('>'), lt = _mm_set1_epi8('<'),
                  nul = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, lt)), _mm_cmpeq_epi8(v, nul)));
        if (int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && !kSpecial.table[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// The first LF in [p, end), or null; NUL bytes before it become blanks on the
// way (the line's bytes are looked at once, not once for each of the two).
// The buffer has kLineViewSlack bytes behind its data, so the scan takes 64
// bytes at a time and drops the bits of what lies behind the data.
char* FindLineFeedBlankingNul(char* p, char* end) {
    for (; p < end; p += 64) {
        const size_t left = size_t(end - p);
        uint64_t m = 0;
#ifdef __SSE2__
        const __m128i lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            m |= uint64_t(unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, nul)))))
                 << (16 * k);
        }
        if (left < 64) m &= (1ull << left) - 1;
#else
        for (size_t i = 0; i < left && i < 64; ++i)
            if (p[i] == '\n' || p[i] == '\0') m |= 1ull << i;
#endif
        for (; m; m &= m - 1) {
            char* const at = p + __builtin_ctzll(m);
            if (*at == '\n') return at;
            *at = ' ';
        }
    }
    return nullptr;
}

// Copies len bytes into a new text, NUL bytes as blanks.
CString TakeText(const char* p, int len) {
    CString s;
    if (len <= 0) return s;
    char* out = s.GetBuffer(len);
    std::memcpy(out, p, size_t(len));
    for (char* z = out; (z = static_cast<char*>(std::memchr(z, 0, size_t(out + len - z)))) != nullptr;) *z++ = ' ';
    s.ReleaseBuffer(len);
    return s;
}

}  // namespace

CMyFile::CMyFile() = default;

CMyFile::~CMyFile() {
    if (m_bReplace) {
        m_bReplace = false;
        if (std::uncaught_exceptions() > m_nUncaught) {
            m_replace.Discard();
        } else {
            try {
                m_replace.Commit();
            } catch (const CFileException&) {
                // nothing to report to from here; the old file stays as it was
            }
        }
    }
    m_file.Abort();
}

void CMyFile::AbandonOpenFile() noexcept {
    // a file left open (an earlier error skipped Close): a pending
    // replacement is dropped rather than put in place half-written
    if (m_bReplace) m_replace.Discard();
    m_bReplace = false;
    m_file.Abort();
}

BOOL CMyFile::OpenRead(const CString& path) {
    SetCheckpoint(9500);
    AbandonOpenFile();
    if (!m_buf) m_buf = std::make_unique<char[]>(kBufferSize + kLineViewSlack);
    CFileException error;
    BOOL ok = m_file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error) ? TRUE : FALSE;
    m_openError = ok ? CFileException() : error;
    m_nUtf16 = 0;
    m_nDataStart = 0;
    m_utf16Carry.clear();
    if (ok) {
        unsigned char bom[2] = {0, 0};
        try {
            const bool two = m_file.Read(bom, 2) == 2;
            if (two && ((bom[0] == 0xFF && bom[1] == 0xFE) || (bom[0] == 0xFE && bom[1] == 0xFF))) {
                m_nUtf16 = bom[0] == 0xFF ? 1 : 2;
                m_nDataStart = 2;
            } else {
                // UTF-16 without a mark, recognised as XML does it: a text
                // that starts with '<' has a zero byte beside it
                if (two && bom[0] == '<' && bom[1] == 0) m_nUtf16 = 1;
                else if (two && bom[0] == 0 && bom[1] == '<') m_nUtf16 = 2;
                m_nDataStart = 0;
                m_file.SeekToBegin();
            }
        } catch (const CFileException& e) {
            m_openError = e;
            m_file.Abort();
            ok = FALSE;
        }
    }
    m_bOpenResult = ok;
    m_bOpen = 1;
    m_bEof = ok ? 0 : 1;
    m_nStart = m_nFill = 0;
    m_nLastRead = kReadSize;
    m_bInTag = false;
    m_bCrLineEnds = false;
    m_nBreaks = 0;
    m_nBreakAhead = 0;
    m_bEndedOnCr = false;
    m_nFilePos = m_nDataStart;
    return ok;
}

BOOL CMyFile::OpenWrite(const CString& path, int append) {
    SetCheckpoint(9510);
    AbandonOpenFile();
    CFileException error;
    bool ok;
    m_nFilePos = 0;
    if (append == 1) {
        const unsigned flags = CFile::modeWrite | CFile::shareDenyNone;
        ok = m_file.Open(path, flags, &error);
        if (!ok && error.m_cause == CFileException::fileNotFound)
            ok = m_file.Open(path, flags | CFile::modeCreate, &error);
        if (ok) {
            try {
                m_nFilePos = int64_t(m_file.SeekToEnd());
            } catch (const CFileException&) {
                m_file.Abort();
                ok = false;
            }
        }
    } else {
        // the output rule: a refused target fails, a device or pipe
        // (/dev/stderr as error log) is written in place, a file replaced
        ok = m_replace.OpenFor(path, &error);
        m_bReplace = ok;
        m_nUncaught = std::uncaught_exceptions();
    }
    m_openError = ok ? CFileException() : error;
    m_bOpenResult = ok ? TRUE : FALSE;
    m_bOpen = 1;
    m_bEof = 0;
    m_nWritten = 0;
    m_nStart = m_nFill = 0;
    return m_bOpenResult;
}

BOOL CMyFile::Close() {
    SetCheckpoint(9501);
    const BOOL wasOpen = m_bOpenResult;
    m_bOpen = 0;
    m_bOpenResult = FALSE;
    if (wasOpen) {
        if (m_bReplace) {
            m_bReplace = false;
            m_replace.Commit();  // throws when the new file cannot be put in place
        } else {
            m_file.Close();
        }
    }
    return TRUE;
}

int CMyFile::GetLength() {
    SetCheckpoint(9502);
    CFile& f = m_bReplace ? static_cast<CFile&>(m_replace) : m_file;
    m_nLength = int64_t(f.SeekToEnd());
    // a UTF-16 file goes on behind its byte-order mark
    m_nFilePos = m_nDataStart;
    f.Seek(m_nFilePos, CFile::begin);
    m_utf16Carry.clear();
    return m_nLength > INT_MAX ? INT_MAX : int(m_nLength);
}

int CMyFile::GetPercent() const {
    if (m_nLength < 1) return 0;
    int64_t percent = m_nFilePos * 100 / m_nLength;
    return percent > 100 ? 100 : (percent < 0 ? 0 : int(percent));
}

// Reads up to 32 KB behind the buffered data while less than 32 KB is
// buffered; a call without a read counts as a full read for the end test.
void CMyFile::Refill(int stepBase) {
    SetCheckpoint(stepBase);  // 9503 / 9513
    if (m_nFill >= kReadSize) {
        m_nLastRead = kReadSize;
        return;
    }
    if (m_nStart > 0) {
        SetCheckpoint(stepBase + 4);  // 9507 / 9517: the rest moves to the front
        std::memmove(m_buf.get(), m_buf.get() + m_nStart, size_t(m_nFill));
        m_nStart = 0;
    }
    char* const fresh = m_buf.get() + m_nFill;
    if (m_nUtf16) {
        m_nFill += ReadUtf16(fresh);
    } else {
        unsigned got = m_file.Read(fresh, kReadSize);
        m_nFill += int(got);
        m_nLastRead = int(got);
        m_nFilePos += got;
    }
    if (m_bCrLineEnds) LoneCrsToLineFeeds(fresh);
}

// A CR whose next byte is no LF becomes an LF. The CR last in the buffered
// data waits for the next block (the line readers leave it there) unless the
// file ends with it; the block read now decides about the one the last block
// ended with.
void CMyFile::LoneCrsToLineFeeds(char* fresh) {
    char* const end = m_buf.get() + m_nFill;
    char* p = fresh > m_buf.get() && fresh[-1] == '\r' ? fresh - 1 : fresh;
    const bool fileEnds = m_nLastRead < kReadSize;
    for (; (p = static_cast<char*>(std::memchr(p, '\r', size_t(end - p)))) != nullptr; ++p) {
        if (p + 1 < end ? p[1] != '\n' : fileEnds) *p = '\n';
    }
}

namespace {

int PutUtf8(unsigned cp, char* out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

// Raw bytes per block: their UTF-8 form (at most 3 bytes for 2) stays below
// the read size, so a full block still reads as "not at the end".
constexpr unsigned kUtf16Block = 21840;

}  // namespace

int CMyFile::ReadUtf16(char* out) {
    const size_t carry = m_utf16Carry.size();
    m_utf16Raw.resize(carry + kUtf16Block);
    char* raw = m_utf16Raw.data();
    if (carry) std::memcpy(raw, m_utf16Carry.data(), carry);
    const unsigned got = m_file.Read(raw + carry, kUtf16Block);
    m_nFilePos += got;
    const bool end = got < kUtf16Block;
    const size_t n = carry + got;
    const bool little = m_nUtf16 == 1;
    auto unit = [&](size_t k) -> unsigned {
        const unsigned a = static_cast<unsigned char>(raw[k]), b = static_cast<unsigned char>(raw[k + 1]);
        return little ? (a | b << 8) : (a << 8 | b);
    };
    constexpr unsigned kReplacement = 0xFFFD;
    size_t i = 0;
    int o = 0;
    while (i + 1 < n) {
        const unsigned u = unit(i);
        unsigned cp = u;
        size_t step = 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < n) {
                const unsigned v = unit(i + 2);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                    step = 4;
                } else {
                    cp = kReplacement;
                }
            } else if (!end) {
                break;  // the pair goes on in the next block
            } else {
                cp = kReplacement;
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            cp = kReplacement;
        }
        o += PutUtf8(cp, out + o);
        i += step;
    }
    if (end) {
        if (i < n) o += PutUtf8(kReplacement, out + o);  // an odd byte at the end
        m_utf16Carry.clear();
        m_nLastRead = o;
    } else {
        m_utf16Carry.assign(raw + i, n - i);
        m_nLastRead = kReadSize;
    }
    return o;
}

void CMyFile::Consume(int count, int stepBase) {
    SetCheckpoint(stepBase + 3);  // 9506 / 9516
    m_nStart += count;
    m_nFill -= count;
    if (m_nFill == 0) m_nStart = 0;
    SetCheckpoint(stepBase + 6);  // 9509 / 9519
    if (m_nFill == 0 && m_nLastRead < kReadSize) m_bEof = 1;
}

CString CMyFile::ReadLineAny() {
    if (!m_bOpenResult || !m_buf) {
        m_bEof = 1;
        return CString();
    }
    Refill(9503);
    SetCheckpoint(9505);
    const char* b = m_buf.get() + m_nStart;
    const int n = m_nFill;
    const char* lf = static_cast<const char*>(std::memchr(b, '\n', size_t(n)));
    const int limit = lf ? int(lf - b) : n;
    const char* cr = static_cast<const char*>(std::memchr(b, '\r', size_t(limit)));
    int end, consumed;
    if (cr) {
        // a CR as the last buffered byte ends the line on its own
        end = int(cr - b);
        consumed = end + 1 + ((end + 1 < n && b[end + 1] == '\n') ? 1 : 0);
    } else if (lf) {
        end = limit;
        consumed = end + 1;
    } else {
        end = consumed = n;
    }
    CString line = TakeText(b, end);
    ++m_nLines;
    Consume(consumed, 9503);
    return line;
}

std::string_view CMyFile::ReadLineView(bool& complete) {
    complete = true;
    if (!m_bOpenResult || !m_buf) {
        m_bEof = 1;
        return {};
    }
    // lines are short: the buffer is mostly full enough, and then no call is made
    if (m_nFill >= kReadSize) {
        SetCheckpoint(9513);
        m_nLastRead = kReadSize;
    } else {
        Refill(9513);
    }
    SetCheckpoint(9515);
    char* const b = m_buf.get() + m_nStart;
    const int n = m_nFill;
    const char* lf = FindLineFeedBlankingNul(b, b + n);
    int end, consumed;
    if (lf) {
        consumed = int(lf - b) + 1;
        end = consumed - 1;
        if (end > 0 && b[end - 1] == '\r') --end;
    } else if (m_nLastRead < kReadSize) {
        // the file has nothing more: the rest is the last line
        end = consumed = n;
    } else {
        // more follows; a CR at the end may be the first half of a CR LF
        complete = false;
        end = consumed = (n > 1 && b[n - 1] == '\r') ? n - 1 : n;
    }
    if (complete) ++m_nLines;
    // the view stays valid: consuming only moves the start of the buffered data
    if (consumed < n) {
        SetCheckpoint(9516);
        m_nStart += consumed;
        m_nFill -= consumed;
        SetCheckpoint(9519);
    } else {
        Consume(consumed, 9513);
    }
    return {b, size_t(end)};
}

// The scan goes over the buffered bytes b[0, n) once:
//  1. A CR LF is taken out and counted; the byte after it then goes on with 2.
//  2. When the byte after the current one is an LF, that LF is counted. After
//     a '>' it stays in the buffer and opens the next piece; otherwise it is
//     taken out.
//  3. A '>' ends the piece.
//  4. Any other byte belongs to the piece; an LF reaching this step (one that
//     opens a piece, or the second of two) is not counted again.
// Line breaks taken out or met in step 4 come back as one blank inside a tag,
// so that attributes on separate lines stay apart, and as CR LF in text; a
// lone CR is a line break like a CR LF (counted, and taken out in step 4). A
// byte's successor is only looked at inside the buffered data, so a CR LF
// split by a refill is seen as a lone CR, and the LF that opens the next
// piece is then dropped.
CString CMyFile::ReadPiece(const char* encoding) {
    CString piece;
    ReadPiece(piece, encoding);
    return piece;
}

void CMyFile::ReadPiece(CString& piece, const char* /*encoding*/) {
    if (!m_bOpenResult || !m_buf) {
        m_bEof = 1;
        piece.Empty();
        return;
    }
    Refill(9503);
    SetCheckpoint(9505);
    const char* const b = m_buf.get() + m_nStart;
    const int n = m_nFill;

    // the piece ends at the first '>' at the latest; each LF or CR before it
    // may grow into a CR LF
    const char* gt = static_cast<const char*>(std::memchr(b, '>', size_t(n)));
    const int span = gt ? int(gt - b) + 1 : n;
    int bound = span;
    for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(b + span - p)))) != nullptr; ++p)
        ++bound;
    for (const char* p = b; (p = static_cast<const char*>(std::memchr(p, '\r', size_t(b + span - p)))) != nullptr; ++p)
        ++bound;

    char* const out = piece.GetBuffer(bound);
    int o = 0;
    bool inTag = m_bInTag;
    int lines = 0, breaks = 0, ahead = 0;
    auto lineBreak = [&] {
        if (inTag) {
            out[o++] = ' ';
        } else {
            out[o++] = '\r';
            out[o++] = '\n';
        }
    };
    // "<!" opens no tag: a CDATA section keeps its line breaks as text
    // m_nLines leaves out an LF that reaches this step, the second of two in a
    // row; the editor's count takes every break once: not the LF that opens
    // the piece behind a '>' (counted with the '>') or that ends a CR LF
    // split between two pieces (counted with its CR).
    // A CR alone (a CR LF never comes here) is a line break as a CR LF is:
    // files with old Mac line ends store the same texts and count the same
    // lines as with CR LF. The LF of a CR LF that the end of the buffered
    // data cut gives no second break.
    auto plainByte = [&](int k) {
        const char c = b[k];
        if (c == '\r') {
            ++lines;
            ++breaks;
            lineBreak();
        } else if (c == '\n') {
            if (k == 0 && m_bEndedOnCr) return;
            if (!(k == 0 && m_nBreakAhead)) ++breaks;
            lineBreak();
        } else {
            if (c == '<' && !(k + 1 < n && b[k + 1] == '!')) inTag = true;
            out[o++] = c == '\0' ? ' ' : c;
        }
    };

    int consumed = n;
    int i = 0;
    while (i < n) {
        // bytes that are not special and not followed by an LF are copied as they are
        const int q = int(FindSpecial(b + i, b + n) - b);
        if (q - 1 > i) {
            std::memcpy(out + o, b + i, size_t(q - 1 - i));
            o += q - 1 - i;
            i = q - 1;
        }
        // the byte before the special one and the special one, step by step
        while (i <= q && i < n) {
            if (b[i] == '\r' && i + 1 < n && b[i + 1] == '\n') {
                ++lines;
                ++breaks;
                lineBreak();
                i += 2;
                if (i >= n) break;
            }
            if (i + 1 < n && b[i + 1] == '\n') {
                ++lines;
                ++breaks;
                if (b[i] == '>') {
                    out[o++] = '>';
                    inTag = false;
                    consumed = i + 1;
                    ahead = 1;
                    goto done;
                }
                // a CR here is the first half of a CR LF: the pair is one break
                if (b[i] != '\r') plainByte(i);
                lineBreak();
                i += 2;
                continue;
            }
            if (b[i] == '>') {
                out[o++] = '>';
                inTag = false;
                consumed = i + 1;
                goto done;
            }
            plainByte(i);
            ++i;
        }
    }
done:
    piece.ReleaseBuffer(o);
    m_nLines += lines;
    m_nBreaks += breaks;
    m_nBreakAhead = ahead;
    m_bEndedOnCr = consumed == n && n > 0 && b[n - 1] == '\r';
    m_bInTag = inTag;
    Consume(consumed, 9503);
}

BOOL CMyFile::Write(const CString& text) {
    SetCheckpoint(9511);
    const int len = text.GetLength();
    if (len > 0) {
        Writer().Write(text.c_str(), unsigned(len));
        m_nWritten += len;
        m_nFilePos += len;
    }
    ++m_nLines;
    return TRUE;
}

BOOL CMyFile::WriteLine(const CString& text) {
    SetCheckpoint(9512);
    CString line;
    line.Preallocate(text.GetLength() + 2);
    line += text;
    line += "\r\n";
    Writer().Write(line.c_str(), unsigned(line.GetLength()));
    m_nWritten += line.GetLength();
    m_nFilePos += line.GetLength();
    ++m_nLines;
    return TRUE;
}
