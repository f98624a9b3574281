// The CSV import: separator guess, the mapping step, the record reader and
// the value hand-out.
//
// Reading rules (a record is one line, or several while a quoted value is open):
// - lines end at CR LF or at a lone LF (files from Linux tools and many ETIM
//   downloads use LF); a lone CR stays in the value, except in a file whose
//   first line end outside quotes is a lone CR and which has no lone LF
//   outside quotes: there a lone CR, an LF and a CR LF each end a line (old
//   Mac line ends, with LF or CR LF for a break inside a cell);
// - a double quote turns the quote state on or off and is never part of the
//   value, except that a quote opening right after a closing one ("") gives one
//   quote character; separators inside quotes belong to the value;
// - a line that ends inside an open quoted value, with something in the value
//   and the file not at its end, goes on with an LF and the next line; a quoted
//   value still open at the file's end ends the record there, with a line in
//   m_strImportMessages naming where its quote was opened;
// - an empty last value of a line is not stored (the column keeps its cleared
//   value, and no column is made for it);
// - each line is converted to Windows-1252: from the OEM code page or from UTF-8
//   when it is written so (a file starting with a UTF-8 byte-order mark is
//   UTF-8 throughout; the mark is dropped); UTF-16 files are refused; the
//   UTF-8 characters that Windows-1252 cannot hold become '?', and once the
//   file is read a line in m_strImportMessages counts them and names the
//   line of the first;
// - a record never takes more than kMaxCsvColumns file columns, nor a value
//   more than kCsvCutThreshold characters: the rest is passed over with a line
//   in m_strImportMessages.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/CMyFile.h"
#include "base/CTool.h"
#include "export/CModulCSVImport.h"
#include "export/CsvColumnMapper.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"

namespace {

// The messages of one file stop growing here (the message list cuts there too).
constexpr int kMaxImportMessages = 50000;

// The texts the scans below look at may be read up to kSlack bytes past their
// end: they are line views of CMyFile, or m_converted, which keeps as much
// room behind its text. A scan takes 64 bytes at a time in four blocks and
// drops the bits of what lies behind the text, so a line costs no branch for
// its length.
constexpr size_t kSlack = CMyFile::kLineViewSlack;
static_assert(kSlack >= 64);

// Bit i set where byte i of the 64 from p is one that `hit` marks; left: the
// text's bytes from p (bits from there on are dropped).
#ifdef __SSE2__
template <class Hit>
uint64_t Window(const char* p, size_t left, Hit hit) {
    auto bits = [&](int k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        return uint64_t(unsigned(_mm_movemask_epi8(hit(v)))) << (16 * k);
    };
    const uint64_t m = bits(0) | bits(1) | bits(2) | bits(3);
    return left >= 64 ? m : m & ((1ull << left) - 1);
}
#endif

template <class Byte>
uint64_t WindowByBytes(const char* p, size_t left, Byte byte) {
    uint64_t m = 0;
    for (size_t i = 0; i < left && i < 64; ++i)
        if (byte(static_cast<unsigned char>(p[i]))) m |= 1ull << i;
    return m;
}

// Where the first byte above 127 stands; the size when there is none.
size_t FirstHighByte(std::string_view s) {
    for (size_t base = 0; base < s.size(); base += 64) {
#ifdef __SSE2__
        const uint64_t m = Window(s.data() + base, s.size() - base, [](__m128i v) { return v; });
#else
        const uint64_t m = WindowByBytes(s.data() + base, s.size() - base, [](unsigned c) { return c >= 0x80; });
#endif
        if (m) return base + size_t(__builtin_ctzll(m));
    }
    return s.size();
}

// Bytes at the end of s that start a UTF-8 character whose rest is still to come.
size_t UnfinishedUtf8Tail(std::string_view s) {
    const size_t n = s.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

// Bit i set where s[base + i] is a double quote or the separator, for the up
// to 64 bytes from base (s has n bytes). A line's specials are found a block
// at a time rather than by a search per value.
uint64_t QuotesAndSeparators(const char* s, size_t n, size_t base, char sep) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), separator = _mm_set1_epi8(sep);
    return Window(s + base, n - base,
                  [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, separator)); });
#else
    return WindowByBytes(s + base, n - base,
                         [&](unsigned c) { return c == '"' || c == static_cast<unsigned char>(sep); });
#endif
}

// A byte that the encoding guess counts for the OEM code page, or 0xC3. Only
// the bytes above 127 are looked at, one by one: a line has few of them.
bool HasOemOrUtf8Bytes(std::string_view s) {
    constexpr uint64_t kBytes[2] = {1ull << (0x81 - 0x80) | 1ull << (0x84 - 0x80) | 1ull << (0x8E - 0x80) |
                                        1ull << (0x94 - 0x80) | 1ull << (0x99 - 0x80) | 1ull << (0x9A - 0x80),
                                    1ull << (0xC3 - 0xC0) | 1ull << (0xE1 - 0xC0)};
    for (size_t base = 0; base < s.size(); base += 64) {
#ifdef __SSE2__
        uint64_t m = Window(s.data() + base, s.size() - base, [](__m128i v) { return v; });
#else
        uint64_t m = WindowByBytes(s.data() + base, s.size() - base, [](unsigned c) { return c >= 0x80; });
#endif
        for (; m; m &= m - 1) {
            const unsigned c = static_cast<unsigned char>(s[base + size_t(__builtin_ctzll(m))]);
            if (kBytes[(c >> 6) & 1] >> (c & 63) & 1) return true;
        }
    }
    return false;
}

// The line in Windows-1252 when it is UTF-8 the encoding guess cannot take for
// anything else: valid, every character above 127 in U+0080..U+00FF (two
// bytes, the first 0xC2 or 0xC3) and no byte the guess counts as a letter of
// the OEM code page. Its ANSI letters (0xC4 and up) are first bytes of other
// characters, so the guess can say only "UTF-8" or nothing, and a valid UTF-8
// line is UTF-8 either way. False for any other line (out is then undefined);
// [0, ascii) is known to be ASCII. The line and begin have kSlack bytes of
// room behind them. replaced grows by the characters that became '?'.
bool ConvertPlainUtf8(std::string_view line, size_t ascii, char* const begin, size_t& length, size_t& replaced) {
    // the second bytes 0x81, 0x84, 0x8E, 0x94, 0x99 and 0x9A, by their low six bits
    constexpr uint64_t kOemSecond =
        1ull << 0x01 | 1ull << 0x04 | 1ull << 0x0E | 1ull << 0x14 | 1ull << 0x19 | 1ull << 0x1A;
    const char* const end = line.data() + line.size();
#ifdef __SSE2__
    // the ASCII start is copied by the first blocks of the loop, without a call
    (void)ascii;
    const char* p = line.data();
    char* o = begin;
#else
    const char* p = line.data() + ascii;
    std::memcpy(begin, line.data(), ascii);
    char* o = begin + ascii;
#endif
    while (p < end) {
        // ASCII runs a block at a time: the output never runs ahead of the
        // input, and both have kSlack bytes of room behind their end
#ifdef __SSE2__
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
        const size_t left = size_t(end - p);
        unsigned mask = unsigned(_mm_movemask_epi8(v));
        if (left < 16) mask &= (1u << left) - 1;
        const unsigned run = mask ? unsigned(__builtin_ctz(mask)) : left < 16 ? unsigned(left) : 16u;
        p += run;
        o += run;
        if (!mask) continue;
#endif
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            *o++ = char(c);
            ++p;
            continue;
        }
        if ((c & 0xFE) != 0xC2 || end - p < 2) return false;
        const unsigned char d = static_cast<unsigned char>(p[1]);
        if ((d & 0xC0) != 0x80 || (kOemSecond >> (d & 0x3F) & 1)) return false;
        const unsigned code = (c & 0x1Fu) << 6 | (d & 0x3Fu);
        const char ansi = code >= 0xA0 ? char(code) : cp::CodePointToAnsi(code);  // U+0080..U+009F: '?'
        replaced += ansi == '?';
        *o++ = ansi;
        p += 2;
    }
    length = size_t(o - begin);
    return true;
}

// The buffer's memory, with room for n bytes and kSlack behind them; it only
// ever grows, so lines are converted without an allocation each.
[[gnu::always_inline]] inline char* RoomFor(std::string& buffer, size_t n) {
    if (buffer.size() < n + kSlack) buffer.resize(n + kSlack);  // the scans may read that far behind the text
    return buffer.data();
}

template <class Word>
Word LoadBytes(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <class Word>
void StoreBytes(char* p, Word w) {
    std::memcpy(p, &w, sizeof w);
}

// Copies n bytes from src to dst, reading and writing nothing outside the
// two ranges; true when one of them is an LF. Values are short, so the copy
// and the look for a line break are one pass without a call: blocks that
// overlap at the end instead of a loop over the last bytes.
[[gnu::always_inline]] inline bool CopyFindingLineFeed(char* dst, const char* src, size_t n) {
    if (n >= 16) {
#ifdef __SSE2__
        const __m128i lf = _mm_set1_epi8('\n');
        __m128i found = _mm_setzero_si128();
        auto block = [&](size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v);
            found = _mm_or_si128(found, _mm_cmpeq_epi8(v, lf));
        };
        for (size_t at = 0; at + 16 < n; at += 16) block(at);
        block(n - 16);
        return _mm_movemask_epi8(found) != 0;
#else
        std::memcpy(dst, src, n);
        return std::memchr(src, '\n', n) != nullptr;
#endif
    }
    // a word holds an LF where one of its bytes XOR LF is zero
    auto hasLineFeed = [](uint64_t w) {
        w ^= 0x0A0A0A0A0A0A0A0Aull;
        return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0;
    };
    // the first and the last words of the value, overlapping in its middle
    auto ends = [&](auto word) {
        using Word = decltype(word);
        const Word a = LoadBytes<Word>(src), b = LoadBytes<Word>(src + n - sizeof(Word));
        StoreBytes(dst, a);
        StoreBytes(dst + n - sizeof(Word), b);
        return hasLineFeed(a) || hasLineFeed(b);  // (a narrower word has no LF in its zero extension)
    };
    if (n >= 8) return ends(uint64_t());
    if (n >= 4) return ends(uint32_t());
    bool found = false;
    for (size_t i = 0; i < n; ++i) found |= (dst[i] = src[i]) == '\n';
    return found;
}

// a == b for n bytes, reading nothing outside them: names are short, so
// words that overlap at the end rather than a call or a loop over the bytes.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    auto word = LoadBytes<uint64_t>;
    auto half = LoadBytes<uint32_t>;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (word(a + i) != word(b + i)) return false;
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The value into s, in the room s has (lines' values mostly fit into what the
// last record's took); true when the value holds an LF.
[[gnu::always_inline]] inline bool TakeValue(CString& s, std::string_view value) {
    if (value.empty()) {
        if (!s.IsEmpty()) s.GetBufferSetLength(0);
        return false;
    }
    return CopyFindingLineFeed(s.GetBufferSetLength(int(value.size())), value.data(), value.size());
}

// UTF-16 text, with or without a byte-order mark, starting with ASCII.
bool LooksLikeUtf16(const unsigned char* b, unsigned n) {
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return true;
    if (n < 4) return false;
    auto ascii = [](unsigned char c) { return c != 0 && c < 0x80; };
    return (ascii(b[0]) && b[1] == 0 && ascii(b[2]) && b[3] == 0) ||
           (b[0] == 0 && ascii(b[1]) && b[2] == 0 && ascii(b[3]));
}

// A CR ends the file's lines: the first line end outside quotes is a CR that
// no LF follows, and no LF stands alone outside quotes. What stands between
// quotes is a cell's own: spreadsheets save "CSV (Macintosh)" with a lone CR
// after each line and a break inside a cell as it was typed (LF or CR LF),
// and some tools end such a file with one CR LF. A file with LF or CR LF line
// ends shows one in its first line, so mostly one block is looked at.
bool CrEndsLines(const CString& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) return false;
    std::vector<char> block(65536);
    bool cr = false;  // a lone CR outside quotes came first
    bool inQuote = false;
    bool pendingCr = false;  // a CR outside quotes, whose next byte decides what it is
    try {
        for (unsigned got; (got = file.Read(block.data(), unsigned(block.size()))) > 0;) {
            for (const char c : std::string_view(block.data(), got)) {
                if (pendingCr) {
                    pendingCr = false;
                    if (c == '\n') {
                        if (!cr) return false;  // the first line end is a CR LF
                        continue;
                    }
                    cr = true;
                }
                if (c == '"') inQuote = !inQuote;
                else if (inQuote) continue;
                else if (c == '\n') return false;
                else if (c == '\r') pendingCr = true;
            }
        }
    } catch (const CFileException&) {
        return false;  // read as it comes; the reading reports what goes wrong
    }
    return cr || pendingCr;
}

}  // namespace

struct CModulCSVImport::RecordState {
    int separator = -1;  // the separator byte; -1: none, the line is one value
    bool inQuote = false;
    bool prevQuote = false;  // the character before was a double quote
    bool valueCut = false;
    bool columnsCut = false;
    int column = 0;       // the file column of the value being read
    int quoteLine = 0;    // the file line of the quote opened last
    int quoteColumn = 0;  // and its file column (from 1)
    // The value while it is one piece of the line being read: taken from
    // there when it is stored, copied into m_field only when more is added
    // or the line's buffer is about to be read over.
    std::string_view pending;
};

void CModulCSVImport::Reset() {
    ResetColumns();
    m_nFirstFileColumn = -1;
    m_parkedValues.clear();
}

BOOL CModulCSVImport::ClearValues() {
    SetCheckpoint(6014);
    // empty, but the buffers stay for the next record's values: a value's
    // buffer is parked beside its column (two pointers exchanged rather than
    // a call per value), and the next value read into the column takes it back
    CsvColumnTable& columns = Columns();
    if (m_parkedValues.size() < columns.size()) m_parkedValues.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        CString& value = columns[i]->m_strValue;
        if (value.IsEmpty()) continue;
        if (m_parkedValues[i].IsEmpty()) swap(value, m_parkedValues[i]);
        else value.GetBufferSetLength(0);
    }
    return TRUE;
}

BOOL CModulCSVImport::Close() {
    if (!m_bReading) return FALSE;
    // the file of an import, also one not read to its end
    m_bReading = false;
    m_file.Close();
    TellReplaced();
    return TRUE;
}

BOOL CModulCSVImport::OpenCsvFile(const CString& path) {
    SetCheckpoint(6025);
    m_strPath = path;
    m_strImportMessages.Empty();
    m_bFileStart = true;
    m_bUtf8File = false;
    m_nFileLine = 0;
    m_nLine = 0;
    m_nReplaced = 0;
    m_nFirstReplacedLine = 0;
    m_bReplacedTold = false;
    m_bReading = false;
    {
        CFile probe;
        unsigned char head[4] = {};
        unsigned got = 0;
        if (probe.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone)) {
            try {
                got = probe.Read(head, sizeof head);
            } catch (const CFileException&) {
                got = 0;
            }
            probe.Close();
        }
        if (LooksLikeUtf16(head, got)) {
            m_file.Close();
            CString msg;
            msg.Format(
                "(E:603#%d)\nDie Datei (%s) ist im Format UTF-16 gespeichert und kann nicht gelesen werden.\n"
                "Speichern Sie sie bitte als UTF-8 oder ANSI (Windows-1252) und lesen Sie sie erneut ein."_ansi,
                g_nCheckpoint.load(), PathForMessage(path).c_str());
            Ui().AfxMessageBox(msg, MB_OK);
            return FALSE;
        }
    }
    if (!m_file.OpenRead(path)) {
        CString msg;
        msg.Format(
            "(E:601#%d)\nEs ist ein Fehler beim Öffnen der Export-Datei (%s) aufgetreten.\n"
            "Kontrollieren Sie bitte ob die Datei nicht von einer anderen Anwendung (z.B. Excel) geöffnet ist.\n"
            "Der Export wird abgebrochen."_ansi,
            g_nCheckpoint.load(), PathForMessage(path).c_str());
        Ui().AfxMessageBox(msg, MB_OK);
        return FALSE;
    }
    // "CSV (Macintosh)": a CR ends the line (elsewhere it stays in the value)
    if (CrEndsLines(path)) m_file.SetCrLineEnds(true);
    m_file.GetLength();
    m_bReading = true;
    return TRUE;
}

BOOL CModulCSVImport::OpenImport(const CString& path) {
    SetCheckpoint(6019);
    m_strPath = path;
    if (!OpenCsvFile(path)) return FALSE;
    SetCheckpoint(6020);
    // the first line, quoted parts included
    for (int& n : m_anSeparatorCount) n = 0;
    const char separators[4] = {';', ',', '\t', '|'};
    bool complete = false;
    do {
        std::string_view part = m_file.ReadLineView(complete);
        for (char c : part)
            for (int s = 0; s < 4; ++s) m_anSeparatorCount[s] += c == separators[s];
    } while (!complete);
    SetCheckpoint(6021);
    int& separator = Options().separator;
    separator = -1;
    for (int s = 0; s < 4; ++s)
        if (m_anSeparatorCount[s] > 0 && (separator < 0 || m_anSeparatorCount[s] > m_anSeparatorCount[separator]))
            separator = s;
    DropFileColumns();
    CsvColumnTable& columns = Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i]->m_strValue.Empty();
        columns[i]->m_bSelected = 1;
        columns[i]->m_nPosition = int(i);
    }
    m_file.Close();
    m_bReading = false;
    return TRUE;
}

void CModulCSVImport::DropFileColumns() {
    if (m_nFirstFileColumn < 0) return;
    // surplus columns are appended behind the fields, so they are the table's end
    const size_t keep = size_t(m_nFirstFileColumn);
    m_nFirstFileColumn = -1;
    DropColumnsFrom(keep);
    if (m_parkedValues.size() > keep) m_parkedValues.resize(keep);
}

BOOL CModulCSVImport::ImportDialog(const CString& settingsFile, const CString& section, BOOL show) {
    SetCheckpoint(6022);
    ReadRecord();  // column i now holds the heading of file column i
    const int detected = GetOptions().separator;
    CsvColumnMapper mapper(*this);
    // a field assigned to a column this file lacks makes the assignment start again
    mapper.m_nFileColumns = m_nRecordColumns;
    SetCheckpoint(6023);
    LoadProfileKeys(settingsFile, section);
    Options().separator = detected;  // the section's separator is read but not used
    mapper.m_options = GetOptions();
    // positions are file columns: one outside the columns makes the assignment start again
    mapper.FallBackToIdentity();
    if (show && m_mappingDialog && !m_mappingDialog(mapper)) return FALSE;
    SetCheckpoint(6024);
    SetOptions(mapper.m_options);
    SaveProfile(settingsFile, section);
    if (GetOptions().noHeader) {
        // the first line is a record: read it again
        m_file.Close();
        m_bReading = false;
        const CString path = m_strPath;
        OpenCsvFile(path);  // a file gone meanwhile has been reported and reads no record
    }
    return TRUE;
}

// ---- records ------------------------------------------------------------------------------------

void CModulCSVImport::ImportMessage(const CString& text) {
    if (m_strImportMessages.GetLength() >= kMaxImportMessages) return;
    m_strImportMessages += "\r\n";
    m_strImportMessages += text;
}

void CModulCSVImport::NoteReplaced(size_t count) {
    if (!count) return;
    // a line is converted before its end is counted: it is the line being read
    if (!m_nReplaced) m_nFirstReplacedLine = m_nFileLine + 1;
    m_nReplaced += count;
}

void CModulCSVImport::TellReplaced() {
    if (!m_nReplaced || m_bReplacedTold) return;
    m_bReplacedTold = true;
    // what the text lost is told, however many other messages came before
    CString msg;
    msg.Format(
        "\r\n%zu Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden durch \"?\" ersetzt "
        "(erstes in Zeile %d)",
        m_nReplaced, m_nFirstReplacedLine);
    m_strImportMessages += msg;
}

CModulCSVImport::LineCode CModulCSVImport::CodeOfLine(std::string_view line, size_t high, bool firstOfRecord, LineCode recordCode) {
    if (m_bUtf8File) return LineCode::Utf8;
    if (high == line.size()) return LineCode::Plain;  // the same bytes in every code page
    const std::string_view rest = line.substr(high);  // the part before is ASCII, valid UTF-8 in any case
    auto validUtf8 = [&] {
        // most text that is no UTF-8 shows it with its first letter above 127
        // (the end, which may be cut off, is more than three bytes away)
        const unsigned char c = static_cast<unsigned char>(rest[0]);
        if (rest.size() > 4 && (c < 0xC2 || c > 0xF4 || (static_cast<unsigned char>(rest[1]) & 0xC0) != 0x80))
            return false;
        return cp::IsValidUtf8(rest.substr(0, rest.size() - UnfinishedUtf8Tail(rest)));
    };
    // Without a letter of the OEM code page and without 0xC3 (the first byte of
    // the UTF-8 umlauts) the counts can say only "ANSI" or nothing, and text
    // that is no UTF-8 stays as it is: most Windows-1252 lines end here.
    const bool continuesOem = !firstOfRecord && recordCode == LineCode::Oem;
    // (the whole line is looked at: its ASCII start holds none of these bytes,
    // and a longer text is looked at in fewer steps)
    if (high > 0 && !continuesOem && !HasOemOrUtf8Bytes(line) && !validUtf8()) return LineCode::Plain;
    switch (CTool::GuessEncoding(line)) {
    case CTool::Encoding::Oem: return LineCode::Oem;
    case CTool::Encoding::Utf8: return LineCode::Utf8;
    case CTool::Encoding::Ansi: return LineCode::Plain;
    default: break;
    }
    // too few umlauts to count: text that is valid UTF-8 is UTF-8 (Windows-1252
    // and OEM text with a letter above 127 hardly ever is)
    if (validUtf8()) return LineCode::Utf8;
    return continuesOem ? LineCode::Oem : LineCode::Plain;
}

std::string_view CModulCSVImport::ConvertLine(std::string_view part, LineCode code, bool complete) {
    if (code == LineCode::Plain) return part;
    std::string joined;
    std::string_view in = part;
    if (!m_carry.empty()) {
        joined = m_carry + std::string(part);
        m_carry.clear();
        in = joined;
    }
    if (code == LineCode::Utf8 && !complete) {
        // a character cut by the end of the buffered data is finished by the next part
        const size_t tail = UnfinishedUtf8Tail(in);
        m_carry.assign(in.substr(in.size() - tail));
        in.remove_suffix(tail);
    }
    char* const out = RoomFor(m_converted, in.size());
    if (code == LineCode::Utf8) {
        size_t replaced = 0, first = std::string_view::npos;
        const size_t length = cp::Utf8ToAnsi(in, out, &replaced, &first);
        NoteReplaced(replaced);
        return {out, length};
    }
    const CString ansi = cp::OemToAnsi(in);
    std::memcpy(out, ansi.c_str(), size_t(ansi.GetLength()));
    return {out, size_t(ansi.GetLength())};
}

inline void CModulCSVImport::FlushPending(RecordState& st) {
    if (st.pending.empty()) return;
    m_field.append(st.pending);
    st.pending = {};
}

void CModulCSVImport::AppendToField(std::string_view text, RecordState& st) {
    if (m_field.empty() && st.pending.empty() && text.size() <= size_t(kCsvCutThreshold)) {
        st.pending = text;
        return;
    }
    FlushPending(st);
    const size_t used = m_field.size();
    const size_t room = used < size_t(kCsvCutThreshold) ? size_t(kCsvCutThreshold) - used : 0;
    if (text.size() <= room) {
        m_field.append(text);
        return;
    }
    m_field.append(text.substr(0, room));
    if (st.valueCut) return;
    st.valueCut = true;
    CString msg;
    msg.Format("(E:605#%d) Zeile %d, Spalte %d: Der Wert ist länger als %d Zeichen und wurde abgeschnitten."_ansi,
               g_nCheckpoint.load(), m_nFileLine + 1, st.column + 1, kCsvCutThreshold);
    ImportMessage(msg);
}

// A file column at or beyond the end of the column table: an unnamed column
// for it, or past kMaxCsvColumns a message and false (the value is dropped).
bool CModulCSVImport::AddFileColumn(int k, RecordState& st) {
    if (k >= kMaxCsvColumns) {
        if (!st.columnsCut) {
            st.columnsCut = true;
            CString msg;
            msg.Format(
                "(E:604#%d) Zeile %d: Der Datensatz hat mehr als %d Spalten; die weiteren werden nicht gelesen."_ansi,
                g_nCheckpoint.load(), m_nFileLine + 1, kMaxCsvColumns);
            ImportMessage(msg);
        }
        return false;
    }
    if (k == GetColumnCount() && AddColumn(CString(), CString(), 1)) {
        if (m_nFirstFileColumn < 0) m_nFirstFileColumn = k;
        // a file column beyond the fields: an unnamed column at its position
        if (size_t(k) >= m_positionHead.size()) m_positionHead.resize(size_t(k) + 1, -1);
        m_positionNext.push_back(m_positionHead[size_t(k)]);
        m_positionHead[size_t(k)] = k;
    }
    return true;
}

[[gnu::always_inline]] inline void CModulCSVImport::StoreField(RecordState& st) {
    const int k = st.column++;
    if (k < GetColumnCount() || AddFileColumn(k, st)) {
        const std::string_view value = st.pending.empty() ? std::string_view(m_field) : st.pending;
        if (size_t(k) < m_positionHead.size())
            for (int i = m_positionHead[size_t(k)]; i >= 0; i = m_positionNext[size_t(i)]) {
                CString& stored = Columns()[size_t(i)]->m_strValue;
                // the buffer ClearValues parked, rather than a new one (its old text is written over)
                if (!value.empty() && stored.IsEmpty() && size_t(i) < m_parkedValues.size() &&
                    !m_parkedValues[size_t(i)].IsEmpty())
                    swap(stored, m_parkedValues[size_t(i)]);
                TakeValue(stored, value);
            }
    }
    m_field.clear();
    st.pending = {};
    st.valueCut = false;
}

[[gnu::always_inline]] inline void CModulCSVImport::ParseText(std::string_view text, RecordState& st) {
    const char* const s = text.data();
    const size_t n = text.size();
    // without a separator only quotes are looked for (a quote is handled as a quote first)
    const char sep = st.separator >= 0 ? char(st.separator) : '"';
    auto append = [&](size_t from, size_t to) {
        const std::string_view piece(s + from, to - from);
        if (m_field.empty() && st.pending.empty() && piece.size() <= size_t(kCsvCutThreshold))
            st.pending = piece;  // the value is this piece of the line, so far
        else AppendToField(piece, st);
        st.prevQuote = false;
    };
    size_t from = 0;  // the bytes from here to the next quote or separator belong to the value
    for (size_t base = 0; base < n; base += 64) {
        for (uint64_t bits = QuotesAndSeparators(s, n, base, sep); bits; bits &= bits - 1) {
            const size_t at = base + size_t(__builtin_ctzll(bits));
            if (at > from) append(from, at);
            from = at + 1;
            if (s[at] == '"') {
                if (st.inQuote) {
                    st.inQuote = false;
                } else {
                    st.inQuote = true;
                    st.quoteLine = m_nFileLine + 1;
                    st.quoteColumn = st.column + 1;
                    if (st.prevQuote) AppendToField("\"", st);  // "" inside a value is one quote
                }
                st.prevQuote = true;
            } else if (!st.inQuote) {
                SetCheckpoint(6028);
                StoreField(st);
                st.prevQuote = false;
            } else {
                append(at, at + 1);
            }
        }
    }
    if (n > from) append(from, n);
}

BOOL CModulCSVImport::ReadRecord() {
    SetCheckpoint(6026);
    // per file column the columns reading it; a position no record can reach
    // is left out. Made again only when a position changed since the last record.
    const CsvColumnTable& table = Columns();
    const int count = int(table.size());
    bool same = m_positionsMapped.size() == size_t(count);
    if (same) {
        const std::unique_ptr<CsvColumn>* const columns = table.data();
        const int* const mapped = m_positionsMapped.data();
        for (int i = 0; i < count; ++i)
            if (columns[i]->m_nPosition != mapped[i]) {
                same = false;
                break;
            }
    }
    if (!same) {
        m_positionsMapped.resize(size_t(count));
        m_positionHead.resize(size_t(count));
        m_positionNext.resize(size_t(count));
        for (int i = 0; i < count; ++i) m_positionHead[size_t(i)] = m_positionNext[size_t(i)] = -1;
        for (int i = count - 1; i >= 0; --i) {
            const int p = m_positionsMapped[size_t(i)] = table[size_t(i)]->m_nPosition;
            if (p < 0 || p >= kMaxCsvColumns) continue;
            if (size_t(p) >= m_positionHead.size()) m_positionHead.resize(size_t(p) + 1, -1);
            m_positionNext[size_t(i)] = m_positionHead[size_t(p)];
            m_positionHead[size_t(p)] = i;
        }
    }

    RecordState st;
    const int separator = GetOptions().separator;
    if (separator >= 0 && separator <= 3) st.separator = static_cast<unsigned char>(kCsvSeparators[separator][0]);
    else if (separator != -1) st.separator = ';';  // a stored index outside the table: the first separator
    m_field.clear();
    m_nLine = m_nFileLine + 1;

    LineCode recordCode = LineCode::Plain;
    for (bool first = true;; first = false) {
        bool complete = false;
        bool decided = false;
        LineCode code = LineCode::Plain;
        m_carry.clear();
        do {
            std::string_view part = m_file.ReadLineView(complete);
            if (m_bFileStart) {
                m_bFileStart = false;
                if (part.substr(0, 3) == std::string_view("\xEF\xBB\xBF")) {
                    m_bUtf8File = true;
                    part.remove_prefix(3);
                }
            }
            std::string_view text;
            size_t converted = 0;
            if (!decided) {
                decided = true;
                // a whole line mostly needs one look: ASCII is the same in
                // every code page, and plain UTF-8 is converted on the way
                const size_t high = m_bUtf8File ? 0 : FirstHighByte(part);
                if (!m_bUtf8File && high == part.size()) {
                    code = LineCode::Plain;
                    text = part;
                } else if (size_t replaced = 0;
                           complete && !m_bUtf8File && (static_cast<unsigned char>(part[high]) & 0xFE) == 0xC2 &&
                           ConvertPlainUtf8(part, high, RoomFor(m_converted, part.size()), converted, replaced)) {
                    code = LineCode::Utf8;
                    text = {m_converted.data(), converted};  // the room was made before
                    NoteReplaced(replaced);
                } else {
                    code = CodeOfLine(part, high, first, recordCode);
                    text = code == LineCode::Plain ? part : ConvertLine(part, code, complete);
                }
                if (first) {
                    recordCode = code;
                    Options().oem = code == LineCode::Oem;
                }
            } else {
                text = code == LineCode::Plain ? part : ConvertLine(part, code, complete);
            }
            SetCheckpoint(6027);
            ParseText(text, st);
            if (!complete) FlushPending(st);  // the next read goes over the line's buffer
        } while (!complete);
        ++m_nFileLine;
        const bool valueStarted = !m_field.empty() || !st.pending.empty();
        if (st.inQuote && valueStarted && !m_file.m_bEof) {
            // the quoted value goes on in the next line
            AppendToField("\n", st);
            st.prevQuote = false;
            continue;
        }
        if (valueStarted) StoreField(st);
        // an empty last value behind a separator is a column of the file all the same
        m_nRecordColumns = valueStarted || st.column == 0 ? st.column : st.column + 1;
        break;
    }
    if (st.inQuote && m_file.m_bEof) {
        // one stray quote in an unquoted value takes everything behind it: say where
        CString msg;
        msg.Format(
            "(E:607#%d) Zeile %d, Spalte %d: Das Anführungszeichen wird bis zum Dateiende nicht geschlossen; "
            "der Rest der Datei wurde als ein Wert gelesen."_ansi,
            g_nCheckpoint.load(), st.quoteLine, st.quoteColumn);
        ImportMessage(msg);
    }
    if (m_file.m_bEof) TellReplaced();
    return m_file.m_bEof ? FALSE : TRUE;
}

namespace {

// The column's value with CR LF line breaks into *value; a value that differs
// from what *value held is logged. Kept apart from GetValue's usual path.
[[gnu::noinline]] void TakeLogged(const CString& stored, bool lineBreaks, const CString& name, int line,
                                  const CString& label, CString* value, CString* changeLog) {
    CString text = stored;
    if (lineBreaks) text.Replace("\n", "\r\n");
    if (*value != text) {
        auto cut = [](const CString& s) { return s.GetLength() > 40 ? s.Left(40) + "..." : s; };
        changeLog->AppendFormat("\r\nZeile: %d%s, Feld '%s' wurde von '%s' auf '%s' geändert."_ansi, line,
                                label.c_str(), name.c_str(), cut(*value).c_str(), cut(text).c_str());
    }
    *value = std::move(text);
}

// The line breaks of a value as CR LF.
[[gnu::noinline]] void LineBreaksAsCrLf(CString& value) { value.Replace("\n", "\r\n"); }

}  // namespace

// Apart from GetValue's usual path: a change log, or several columns of the name.
BOOL CModulCSVImport::GetValueOfAll(int first, const CString& name, CString* value, CString* changeLog,
                              const CString& label) {
    BOOL found = FALSE;
    for (int i = first; i >= 0; i = NextOfSameName(i)) {
        const CsvColumn& c = *Columns()[size_t(i)];
        if (!c.m_bSelected) continue;
        SetCheckpoint(6030);
        found = TRUE;
        if (changeLog) {
            const bool lineBreaks =
                std::memchr(c.m_strValue.c_str(), '\n', size_t(c.m_strValue.GetLength())) != nullptr;
            TakeLogged(c.m_strValue, lineBreaks, name, m_nLine, label, value, changeLog);
            continue;
        }
        if (TakeValue(*value, c.m_strValue.view())) LineBreaksAsCrLf(*value);
    }
    return found;
}

BOOL CModulCSVImport::GetValue(const CString& name, CString* value, CString* changeLog, const CString& label) {
    SetCheckpoint(6029);
    if (!value) return FALSE;
    // a few fields are found faster by looking than by hashing the name
    int first = -1;
    const CsvColumnTable& columns = Columns();
    const size_t count = columns.size();
    if (count <= 16) {
        const char* const key = name.c_str();
        const int length = name.GetLength();
        for (size_t i = 0; i < count; ++i) {
            const CString& n = columns[i]->m_strName;
            if (n.GetLength() == length && SameBytes(n.c_str(), key, size_t(length))) {
                first = int(i);
                break;
            }
        }
    } else {
        first = FindColumn(name);
    }
    if (first < 0) return FALSE;
    if (changeLog || NextOfSameName(first) >= 0) return GetValueOfAll(first, name, value, changeLog, label);
    // the usual case: one column of the name and no change log
    const CsvColumn& c = *columns[size_t(first)];
    if (!c.m_bSelected) return FALSE;
    SetCheckpoint(6030);
    // into the caller's buffer, looking for line breaks on the way
    if (TakeValue(*value, c.m_strValue.view())) LineBreaksAsCrLf(*value);
    return TRUE;
}
