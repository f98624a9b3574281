// The import side of the CSV engine: separator guess, the mapping step, the
// record reader and the value hand-out.
//
// Reading rules (a record is one line, or several while a quoted value is open):
// - lines end at CR LF or at a lone LF (files from Linux tools and many ETIM
//   downloads use LF); a lone CR stays in the value;
// - a double quote turns the quote state on or off and is never part of the
//   value, except that a quote opening right after a closing one ("") gives one
//   quote character; separators inside quotes belong to the value;
// - a line that ends inside an open quoted value, with something in the value
//   and the file not at its end, goes on with an LF and the next line; a quoted
//   value still open at the file's end ends the record there;
// - an empty last value of a line is not stored (the column keeps its cleared
//   value, and no column is made for it);
// - each line is converted to Windows-1252: from the OEM code page or from UTF-8
//   when it is written so (a file starting with a UTF-8 byte-order mark is
//   UTF-8 throughout; the mark is dropped); UTF-16 files are refused;
// - a record never takes more than kMaxCsvColumns file columns, nor a value
//   more than kCsvCutThreshold characters: the rest is passed over with a line
//   in m_strImportMessages.

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/CTool.h"
#include "export/CModulCSV.h"
#include "export/CsvColumnMapper.h"
#include "platform/Ansi.h"
#include "platform/CFile.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"

namespace {

CModulCSV::ImportDialogRunner& ImportRunner() {
    static CModulCSV::ImportDialogRunner runner;
    return runner;
}

// The messages of one file stop growing here (the message list cuts there too).
constexpr int kMaxImportMessages = 50000;

// Where the first byte above 127 stands; the size when there is none.
size_t FirstHighByte(std::string_view s) {
    const char* const begin = s.data();
    const char* p = begin;
    const char* end = p + s.size();
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull) break;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) & 0x80) return size_t(p - begin);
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

// The first double quote or separator in [p, end), or end.
const char* FindQuoteOrSeparator(const char* p, const char* end, char sep) {
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), separator = _mm_set1_epi8(sep);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, separator))))
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != sep) ++p;
    return p;
}

// A byte that the encoding guess counts for the OEM code page, or 0xC3.
bool HasOemOrUtf8Bytes(std::string_view s) {
    const char* p = s.data();
    const char* const end = p + s.size();
#ifdef __SSE2__
    const __m128i b8e = _mm_set1_epi8(char(0x8E)), b99 = _mm_set1_epi8(char(0x99)), b9a = _mm_set1_epi8(char(0x9A)),
                  be1 = _mm_set1_epi8(char(0xE1)), b84 = _mm_set1_epi8(char(0x84)), b94 = _mm_set1_epi8(char(0x94)),
                  b81 = _mm_set1_epi8(char(0x81)), bc3 = _mm_set1_epi8(char(0xC3));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b8e), _mm_cmpeq_epi8(v, b99)),
                                                      _mm_or_si128(_mm_cmpeq_epi8(v, b9a), _mm_cmpeq_epi8(v, be1))),
                                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, b84), _mm_cmpeq_epi8(v, b94)),
                                                      _mm_or_si128(_mm_cmpeq_epi8(v, b81), _mm_cmpeq_epi8(v, bc3))));
        if (_mm_movemask_epi8(hit)) return true;
    }
#endif
    for (; p < end; ++p) {
        switch (static_cast<unsigned char>(*p)) {
        case 0x8E:
        case 0x99:
        case 0x9A:
        case 0xE1:
        case 0x84:
        case 0x94:
        case 0x81:
        case 0xC3: return true;
        default: break;
        }
    }
    return false;
}

// UTF-16 text, with or without a byte-order mark, starting with ASCII.
bool LooksLikeUtf16(const unsigned char* b, unsigned n) {
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return true;
    if (n < 4) return false;
    auto ascii = [](unsigned char c) { return c != 0 && c < 0x80; };
    return (ascii(b[0]) && b[1] == 0 && ascii(b[2]) && b[3] == 0) ||
           (b[0] == 0 && ascii(b[1]) && b[2] == 0 && ascii(b[3]));
}

}  // namespace

struct CModulCSV::RecordState {
    int separator = -1;  // the separator byte; -1: none, the line is one value
    bool inQuote = false;
    bool prevQuote = false;  // the character before was a double quote
    bool valueCut = false;
    bool columnsCut = false;
    int column = 0;  // the file column of the value being read
    // The value while it is one piece of the line being read: taken from
    // there when it is stored, copied into m_field only when more is added
    // or the line's buffer is about to be read over.
    std::string_view pending;
};

CModulCSV::ImportDialogRunner CModulCSV::SetImportDialogRunner(ImportDialogRunner runner) {
    ImportDialogRunner old = std::move(ImportRunner());
    ImportRunner() = std::move(runner);
    return old;
}

BOOL CModulCSV::OpenCsvFile(const CString& path) {
    SetCheckpoint(6025);
    m_strPath = path;
    m_strImportMessages.Empty();
    m_bFileStart = true;
    m_bUtf8File = false;
    m_nFileLine = 0;
    m_nLine = 0;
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
    m_file.GetLength();
    m_bReading = true;
    return TRUE;
}

BOOL CModulCSV::OpenImport(const CString& path) {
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
    m_options.separator = -1;
    for (int s = 0; s < 4; ++s)
        if (m_anSeparatorCount[s] > 0 &&
            (m_options.separator < 0 || m_anSeparatorCount[s] > m_anSeparatorCount[m_options.separator]))
            m_options.separator = s;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_columns[i]->m_strValue.Empty();
        m_columns[i]->m_bSelected = 1;
        m_columns[i]->m_nPosition = int(i);
    }
    m_file.Close();
    m_bReading = false;
    return TRUE;
}

BOOL CModulCSV::ImportDialog(const CString& settingsFile, const CString& section, BOOL show) {
    SetCheckpoint(6022);
    ReadRecord();  // column i now holds the heading of file column i
    const int detected = m_options.separator;
    CsvColumnMapper mapper(m_columns, m_groups);
    SetCheckpoint(6023);
    LoadProfileKeys(settingsFile, section);
    m_options.separator = detected;  // the section's separator is read but not used
    mapper.m_options = m_options;
    if (!m_strImportProfile.IsEmpty()) mapper.LoadProfile(m_strImportProfile);
    // positions are file columns: one outside the columns makes the assignment start again
    mapper.FallBackToIdentity();
    if (show && ImportRunner() && !ImportRunner()(mapper)) return FALSE;
    SetCheckpoint(6024);
    m_options = mapper.m_options;
    SaveProfile(settingsFile, section);
    if (m_options.noHeader) {
        // the first line is a record: read it again
        m_file.Close();
        m_bReading = false;
        const CString path = m_strPath;
        OpenCsvFile(path);  // a file gone meanwhile has been reported and reads no record
    }
    return TRUE;
}

// ---- records ------------------------------------------------------------------------------------

void CModulCSV::ImportMessage(const CString& text) {
    if (m_strImportMessages.GetLength() >= kMaxImportMessages) return;
    m_strImportMessages += "\r\n";
    m_strImportMessages += text;
}

CModulCSV::LineCode CModulCSV::CodeOfLine(std::string_view line, bool firstOfRecord, LineCode recordCode) {
    if (m_bUtf8File) return LineCode::Utf8;
    const size_t high = FirstHighByte(line);
    if (high == line.size()) return LineCode::Plain;  // the same bytes in every code page
    const std::string_view rest = line.substr(high);  // the part before is ASCII, valid UTF-8 in any case
    auto validUtf8 = [&] { return cp::IsValidUtf8(rest.substr(0, rest.size() - UnfinishedUtf8Tail(rest))); };
    // Without a letter of the OEM code page and without 0xC3 (the first byte of
    // the UTF-8 umlauts) the counts can say only "ANSI" or nothing, and text
    // that is no UTF-8 stays as it is: most Windows-1252 lines end here.
    const bool continuesOem = !firstOfRecord && recordCode == LineCode::Oem;
    if (high > 0 && !continuesOem && !HasOemOrUtf8Bytes(rest) && !validUtf8()) return LineCode::Plain;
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

std::string_view CModulCSV::ConvertLine(std::string_view part, LineCode code, bool complete) {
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
    if (code == LineCode::Utf8) cp::Utf8ToAnsi(in, m_converted);
    else m_converted = cp::OemToAnsi(in);
    return m_converted.view();
}

void CModulCSV::FlushPending(RecordState& st) {
    if (st.pending.empty()) return;
    m_field.append(st.pending);
    st.pending = {};
}

void CModulCSV::AppendToField(std::string_view text, RecordState& st) {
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

void CModulCSV::StoreField(RecordState& st) {
    const int k = st.column++;
    if (k >= kMaxCsvColumns) {
        if (!st.columnsCut) {
            st.columnsCut = true;
            CString msg;
            msg.Format(
                "(E:604#%d) Zeile %d: Der Datensatz hat mehr als %d Spalten; die weiteren werden nicht gelesen."_ansi,
                g_nCheckpoint.load(), m_nFileLine + 1, kMaxCsvColumns);
            ImportMessage(msg);
        }
    } else {
        if (k == int(m_columns.size()) && AddColumn(CString(), CString(), 1)) {
            // a file column beyond the fields: an unnamed column at its position
            if (size_t(k) >= m_positionHead.size()) m_positionHead.resize(size_t(k) + 1, -1);
            m_positionNext.push_back(m_positionHead[size_t(k)]);
            m_positionHead[size_t(k)] = k;
        }
        const std::string_view value = st.pending.empty() ? std::string_view(m_field) : st.pending;
        if (size_t(k) < m_positionHead.size())
            for (int i = m_positionHead[size_t(k)]; i >= 0; i = m_positionNext[size_t(i)])
                m_columns[size_t(i)]->m_strValue = value;
    }
    m_field.clear();
    st.pending = {};
    st.valueCut = false;
}

void CModulCSV::ParseText(std::string_view text, RecordState& st) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const char sep = char(st.separator);
    while (p < end) {
        const char* q;
        if (st.separator >= 0) {
            q = FindQuoteOrSeparator(p, end, sep);
        } else {
            q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
            if (!q) q = end;
        }
        if (q > p) {
            AppendToField(std::string_view(p, size_t(q - p)), st);
            st.prevQuote = false;
            p = q;
            if (p == end) break;
        }
        if (*p == '"') {
            if (st.inQuote) {
                st.inQuote = false;
            } else {
                st.inQuote = true;
                if (st.prevQuote) AppendToField("\"", st);  // "" inside a value is one quote
            }
            st.prevQuote = true;
        } else if (!st.inQuote) {
            SetCheckpoint(6028);
            StoreField(st);
            st.prevQuote = false;
        } else {
            AppendToField(std::string_view(p, 1), st);
            st.prevQuote = false;
        }
        ++p;
    }
}

BOOL CModulCSV::ReadRecord() {
    SetCheckpoint(6026);
    // per file column the columns reading it; a position no record can reach is left out
    const int count = int(m_columns.size());
    m_positionHead.resize(size_t(count));
    m_positionNext.resize(size_t(count));
    for (int i = 0; i < count; ++i) m_positionHead[size_t(i)] = m_positionNext[size_t(i)] = -1;
    for (int i = count - 1; i >= 0; --i) {
        const int p = m_columns[size_t(i)]->m_nPosition;
        if (p < 0 || p >= kMaxCsvColumns) continue;
        if (size_t(p) >= m_positionHead.size()) m_positionHead.resize(size_t(p) + 1, -1);
        m_positionNext[size_t(i)] = m_positionHead[size_t(p)];
        m_positionHead[size_t(p)] = i;
    }

    RecordState st;
    if (m_options.separator >= 0 && m_options.separator <= 3)
        st.separator = m_separators[m_options.separator].IsEmpty()
                           ? ";,\t|"[m_options.separator]
                           : static_cast<unsigned char>(m_separators[m_options.separator][0]);
    else if (m_options.separator != -1) st.separator = ';';  // a stored index outside the table: the first separator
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
            if (!decided) {
                decided = true;
                code = CodeOfLine(part, first, recordCode);
                if (first) {
                    recordCode = code;
                    m_options.oem = code == LineCode::Oem;
                }
            }
            SetCheckpoint(6027);
            ParseText(ConvertLine(part, code, complete), st);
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
        break;
    }
    return m_file.m_bEof ? FALSE : TRUE;
}

BOOL CModulCSV::GetValue(const CString& name, CString* value, CString* changeLog, const CString& label) {
    SetCheckpoint(6029);
    if (!value) return FALSE;
    BOOL found = FALSE;
    // a few fields are found faster by looking than by hashing the name
    int first = -1;
    if (m_columns.size() <= 16) {
        for (size_t i = 0; i < m_columns.size() && first < 0; ++i)
            if (m_columns[i]->m_strName == name) first = int(i);
    } else {
        first = FindColumn(name);
    }
    for (int i = first; i >= 0; i = m_nextSameName[size_t(i)]) {
        const CsvColumn& c = *m_columns[size_t(i)];
        if (!c.m_bSelected) continue;
        SetCheckpoint(6030);
        found = TRUE;
        const bool lineBreaks = std::memchr(c.m_strValue.c_str(), '\n', size_t(c.m_strValue.GetLength())) != nullptr;
        if (!changeLog) {
            *value = c.m_strValue;  // keeps the caller's buffer
            if (lineBreaks) value->Replace("\n", "\r\n");
            continue;
        }
        CString text = c.m_strValue;
        if (lineBreaks) text.Replace("\n", "\r\n");
        if (*value != text) {
            auto cut = [](const CString& s) { return s.GetLength() > 40 ? s.Left(40) + "..." : s; };
            changeLog->AppendFormat("\r\nZeile: %d%s, Feld '%s' wurde von '%s' auf '%s' geändert."_ansi, m_nLine,
                                    label.c_str(), name.c_str(), cut(*value).c_str(), cut(text).c_str());
        }
        *value = std::move(text);
    }
    return found;
}
