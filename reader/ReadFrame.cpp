// The reader's frame: ReadCatalog, the piece scanner, the value readers, the
// text decoding, progress and cancel, and the messages.

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/CProgressWnd.h"
#include "base/CTool.h"
#include "platform/Ansi.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"
#include "reader/ReadScan.h"

using namespace bmescan;

namespace {

constexpr int kMessageCap = 50000;
constexpr int kStartTagPieceLimit = 1000;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

const char* const kMsgFormatError = "\r\nZeile %d: Formatfehler: <%s> wurde nicht abgeschlossen"_ansi;
const char* const kMsgNotAllowed =
    "\r\nZeile %d: <%s>-Tag ist in %s nicht zulässig oder wird noch nicht unterstützt"_ansi;

// Scan state of a piece that is still growing; only bytes not looked at yet
// are scanned again.
struct MarkupState {
    size_t lt = std::string_view::npos;  // start of the markup, npos while none was found
    size_t pos = 0;                      // scan position
    char quote = 0;                      // open quote inside a tag
    int bracket = 0;                     // open '[' of a DOCTYPE internal subset
};

// True when the piece (grown so far) holds complete markup at its end. Pieces
// from CMyFile end at their first '>', so a complete construct always ends at
// the piece's end; a '>' inside a comment, a CDATA section, a processing
// instruction, a quoted attribute value or in plain text makes it grow.
bool MarkupComplete(std::string_view s, MarkupState& st) {
    if (s.empty() || s.back() != '>') return false;  // cut at the buffer's end
    if (st.lt == std::string_view::npos) {
        size_t lt = FindMarkup(s, st.pos);
        if (lt == std::string_view::npos) {
            st.pos = s.size();  // a '>' in text: the markup comes later
            return false;
        }
        st.lt = lt;
        st.pos = lt + 1;
    }
    const size_t lt = st.lt;
    const char c = s[lt + 1];
    if (c == '/') return true;  // an end tag holds no quotes
    auto endsWith = [&](std::string_view end, size_t minStart) {
        return s.size() >= minStart + end.size() && s.substr(s.size() - end.size()) == end;
    };
    if (c == '!') {
        std::string_view rest = s.substr(lt);
        if (rest.starts_with("<!--")) return endsWith("-->", lt + 4);
        if (rest.starts_with("<![CDATA[")) return endsWith("]]>", lt + 9);
        // <!DOCTYPE with an internal subset, <!ELEMENT ...: quotes and brackets
        size_t i = std::max(st.pos, lt + 2);
        for (; i < s.size(); ++i) {
            char ch = s[i];
            if (st.quote) {
                if (ch == st.quote) st.quote = 0;
            } else if (ch == '"' || ch == '\'') {
                st.quote = ch;
            } else if (ch == '[') {
                ++st.bracket;
            } else if (ch == ']') {
                if (st.bracket > 0) --st.bracket;
            } else if (ch == '>' && st.bracket == 0 && i + 1 == s.size()) {
                return true;
            }
        }
        st.pos = i;
        return false;
    }
    if (c == '?') return endsWith("?>", lt + 2);
    // start tag: the final '>' counts when it stands outside quotes
    size_t i = std::max(st.pos, lt + 1);
    const size_t last = s.size() - 1;
    if (st.quote == 0) {
        // most tags are a bare name; quotes can only follow white space
        size_t j = i;
        while (j < last && !kBytes.nameStop[static_cast<unsigned char>(s[j])]) ++j;
        if (j == last || (std::memchr(s.data() + j, '"', last - j) == nullptr &&
                          std::memchr(s.data() + j, '\'', last - j) == nullptr)) {
            st.pos = last;
            return true;
        }
        i = j;
    }
    for (; i < last; ++i) {
        char ch = s[i];
        if (st.quote) {
            if (ch == st.quote) st.quote = 0;
        } else if (ch == '"' || ch == '\'') {
            st.quote = ch;
        }
    }
    st.pos = last;
    return st.quote == 0;
}

}  // namespace

// ---- entry ---------------------------------------------------------------------

int CBMECatRead::ReadCatalog(CString strPath, CSetCtrl* pCatalog, CString* pMessages) {
    SetCheckpoint(5500);
    m_strPiece.Empty();
    m_cur = PieceInfo();
    m_bFoundBmecat = false;
    if (!m_file.OpenRead(strPath)) {
        // the path holds the file system's bytes, the message Windows-1252
        CString shown = cp::IsValidUtf8(strPath.view()) ? cp::Utf8ToAnsi(strPath.view()) : strPath;
        m_strMessage.Format("\r\nFEHLER beim Öffnen der BMEcat-Datei: %s!"_ansi, shown.c_str());
        AppendMessage(pMessages);
        if (m_file.OpenFailedForNoFile()) {
            // a pipe or device is not read: it could block or never end
            m_strMessage.Format("\r\nFEHLER: %s ist keine reguläre Datei und wird nicht gelesen!"_ansi, shown.c_str());
            AppendMessage(pMessages);
        }
        return 0;
    }
    // While the read runs, the progress window's pump may dispatch timers and
    // commands; the guard keeps them from touching the catalogue meanwhile.
    BusyGuard busy;

    SetCheckpoint(5501);
    m_file.GetLength();
    auto progress = std::make_unique<CProgressWnd>(nullptr, "BMEcat Daten werden eingelesen "_ansi, FALSE);
    progress->SetProgressRange(0, 100, 1);
    progress->SetWindowSize(1, 300);
    m_pProgress = progress.get();
    struct Finish {
        CBMECatRead* self;
        std::unique_ptr<CProgressWnd>& progress;
        ~Finish() {
            if (progress) progress->DestroyWindow();
            progress.reset();
            self->m_pProgress = nullptr;
            self->m_file.Close();
        }
    } finish{this, progress};

    m_nProgressTick = 0;
    m_lastProgress = {};
    m_bCancelShown = false;
    m_nEncoding = 0;
    m_bDeclaredOther = false;
    m_pendingGroups.clear();
    m_awaitedIds.clear();
    m_bCollectGroups = false;
    m_groupsRead.clear();
    m_nReplaced = 0;
    m_nFirstReplacedLine = 0;
    bool bSeenDeclaration = false;
    bool bBmecatRead = false;
    int nPieces = 0;
    CString name;

    while (!m_file.m_bEof) {
        SetCheckpoint(5502);
        ReadPieceInto(m_strPiece, m_cur);
        ++nPieces;
        if (!bSeenDeclaration) {
            bSeenDeclaration = DetectEncoding(m_strPiece.view());
            // a UTF-16 file arrives converted: its texts are UTF-8 now
            if (m_file.IsUtf16()) {
                m_nEncoding = 1;
                m_bDeclaredOther = false;
            }
        }

        SetCheckpoint(5503);
        CurrentName(name);
        ProgressStep();
        if (name == "BMECAT") {
            CString version;
            if (GetAttribute(Current().attributes, "version", version)) pCatalog->m_strVersion = version;
            ParseBmecat(pCatalog, pMessages);
            bBmecatRead = true;
            m_bFoundBmecat = true;
        }
        // Only the search for the start tag is limited: whatever follows a
        // BMECAT element (comments, a second element) is read in full.
        if (!bBmecatRead && nPieces > kStartTagPieceLimit) {
            m_strMessage = "\r\nFEHLER: Keine gültige BMEcat-Datei (Startzeichen fehlt)!"_ansi;
            AppendMessage(pMessages);
            return 0;
        }
    }
    SetCheckpoint(5504);
    // Each group system hangs the waiting groups at its end, those of earlier
    // systems included: the groups still waiting have parents that never came
    // and stay where they were read.
    m_pendingGroups.clear();
    m_awaitedIds.clear();
    m_groupsRead.clear();
    m_groupsRead.shrink_to_fit();
    if (m_nReplaced) {
        // the program's texts are Windows-1252: what it cannot hold is lost,
        // but not without a word, however many messages came before
        m_strMessage.Format(
            "\r\n%zu Zeichen konnten nicht in Windows-1252 dargestellt werden und wurden durch "
            "\"?\" ersetzt (erstes in Zeile %d)",
            m_nReplaced, m_nFirstReplacedLine);
        if (pMessages) *pMessages += m_strMessage;
    }
    return 1;
}

// Reads the encoding from the XML declaration; true once a declaration was seen.
bool CBMECatRead::DetectEncoding(std::string_view piece) {
    size_t lt = FindMarkup(piece, 0);
    if (lt == std::string_view::npos) return false;
    std::string_view markup = piece.substr(lt);
    if (markup.size() < 6 || !EqualsNoCase(markup.substr(0, 5), "<?xml") || !IsXmlSpace(markup[5])) return false;
    std::string_view inner = markup.substr(5);
    if (inner.ends_with("?>")) inner.remove_suffix(2);
    std::string_view value;
    if (!FindAttributeValue(inner, "encoding", true, value)) return true;  // no encoding: UTF-8 or guessed
    if (EqualsNoCase(value, "UTF-8")) {
        m_nEncoding = 1;
    } else if (EqualsNoCase(value, "UTF-16")) {
        m_nEncoding = 2;
        m_bDeclaredOther = true;
    } else if (EqualsNoCase(value, "ISO-8859-1")) {
        m_nEncoding = 3;
        m_bDeclaredOther = true;
    } else {
        m_bDeclaredOther = true;  // Windows-1252 and the like: the bytes are taken as they are
    }
    return true;
}

// ---- pieces --------------------------------------------------------------------

void CBMECatRead::ReadPieceInto(CString& out, PieceInfo& info) {
    m_file.ReadPiece(out, "UTF-8");
    MarkupState st;
    bool complete = MarkupComplete(out.view(), st);
    while (!complete && !m_file.m_bEof) {
        m_file.ReadPiece(m_strMore, "UTF-8");
        if (m_strMore.IsEmpty()) continue;
        out += m_strMore;
        complete = MarkupComplete(out.view(), st);
    }
    // a piece the file's end cut short is classified by what it holds
    ClassifyPiece(out.view(), complete ? st.lt : FindMarkup(out.view(), 0), info);
}

void CBMECatRead::ClassifyAny(std::string_view piece, PieceInfo& info) {
    ClassifyPiece(piece, FindMarkup(piece, 0), info);
}

const PieceInfo& CBMECatRead::Current() {
    if (m_cur.base != m_strPiece.c_str() || m_cur.size != size_t(m_strPiece.GetLength()))
        ClassifyAny(m_strPiece.view(), m_cur);
    return m_cur;
}

const PieceInfo& CBMECatRead::InfoOf(const CString& piece, PieceInfo& scratch) {
    if (&piece == &m_strPiece) return Current();
    ClassifyAny(piece.view(), scratch);
    return scratch;
}

void CBMECatRead::CurrentName(CString& name) {
    const PieceInfo& info = Current();
    if (info.kind == PieceInfo::StartTag) AssignUpper(name, info.name);
    else name.GetBufferSetLength(0);  // empty, keeping the buffer for the next name
}

BOOL CBMECatRead::GetAttribute(std::string_view attributes, const CString& name, CString& value) {
    value.Empty();
    std::string_view v;
    if (attributes.empty() || name.IsEmpty()) return FALSE;
    if (!FindAttributeValue(attributes, name.view(), false, v)) return FALSE;
    // the value is in the file's encoding like every element text; the
    // lower-casing below works on Windows-1252, so convert before it
    std::string converted;
    m_nBreaksAfterText = 0;
    ConvertEncoding(v, converted);
    size_t replaced = 0;
    value = DecodeAttributeValue(converted, &replaced);
    NoteReplaced(replaced, {}, 0);
    value.MakeLower();
    return TRUE;
}

char CBMECatRead::FirstCharOrBlank(const CString& s) { return s.IsEmpty() ? ' ' : s[0]; }

// ---- element text --------------------------------------------------------------

bool CBMECatRead::ReadRawElementText(const CString& piece, std::string_view tag, std::string_view& raw) {
    SetCheckpoint(5509);
    raw = {};
    PieceInfo scratch;
    const PieceInfo& start = InfoOf(piece, scratch);
    if (start.kind != PieceInfo::StartTag || start.selfClosing) return true;
    SetCheckpoint(5510);
    m_raw.clear();
    bool first = true;
    int depth = 0;
    PieceInfo info;
    for (;;) {
        if (m_file.m_bEof) return false;
        ProgressStep();
        ReadPieceInto(m_strTextPiece, info);
        std::string_view s = m_strTextPiece.view();
        // only the markup a new piece ends with can close the element, so
        // nothing read before is searched again
        if (info.kind == PieceInfo::EndTag && EqualsNoCase(info.name, tag)) {
            if (depth == 0) {
                const size_t lt = info.markup;
                if (first) {
                    raw = s.substr(0, lt);
                } else {
                    m_raw.append(s.data(), lt);
                    raw = m_raw;
                }
                return true;
            }
            --depth;
        } else if (info.Opens(tag)) {
            ++depth;
        }
        m_raw.append(s.data(), s.size());
        first = false;
    }
}

CString CBMECatRead::ReadElementText(const CString& piece, const CString& tag) {
    return CString(ReadElementTextView(piece, tag));
}

std::string_view CBMECatRead::ReadElementTextView(const CString& piece, const CString& tag) {
    if (piece.IsEmpty() || tag.IsEmpty()) return {};
    std::string_view raw;
    if (!ReadRawElementText(piece, tag.view(), raw)) return {};
    return DecodeTextView(raw);
}

int CBMECatRead::SkipElement(const CString& piece, const CString& tag) {
    PieceInfo scratch;
    if (InfoOf(piece, scratch).Ends(tag.view())) return 1;
    int depth = 0;
    CString next;
    PieceInfo info;
    while (!m_file.m_bEof) {
        // a skipped element can be long: the window stays served
        ProgressStep();
        ReadPieceInto(next, info);
        if (info.kind == PieceInfo::EndTag && EqualsNoCase(info.name, tag.view())) {
            if (depth == 0) return 1;
            --depth;
        } else if (info.Opens(tag.view())) {
            ++depth;
        }
    }
    return 0;
}

std::string_view CBMECatRead::FindChildText(std::string_view raw, std::string_view tag, bool* pFound) {
    if (pFound) *pFound = false;
    size_t from = 0;
    for (;;) {
        size_t lt = FindMarkup(raw, from);
        if (lt == std::string_view::npos) return {};
        std::string_view rest = raw.substr(lt);
        size_t skip = SkipNonElementMarkup(rest);
        if (skip) {
            from = lt + skip;
            continue;
        }
        StartTag t;
        size_t tagLen = 0;
        if (rest[1] != '/' && ParseStartTagPrefix(rest, t, tagLen) && EqualsNoCase(t.name, tag)) {
            if (pFound) *pFound = true;
            if (t.selfClosing) return {};
            // its end tag, with nesting of the same name counted
            size_t p = lt + tagLen;
            int depth = 0;
            for (;;) {
                size_t q = FindMarkup(raw, p);
                if (q == std::string_view::npos) return raw.substr(lt + tagLen);
                std::string_view m = raw.substr(q);
                size_t s2 = SkipNonElementMarkup(m);
                if (s2) {
                    p = q + s2;
                    continue;
                }
                size_t len = 0;
                StartTag u;
                if (m[1] == '/') {
                    size_t gt = m.find('>');
                    if (gt == std::string_view::npos) return raw.substr(lt + tagLen);
                    if (EqualsNoCase(TrimXml(m.substr(2, gt - 2)), tag)) {
                        if (depth == 0) return raw.substr(lt + tagLen, q - (lt + tagLen));
                        --depth;
                    }
                    p = q + gt + 1;
                } else if (ParseStartTagPrefix(m, u, len)) {
                    if (!u.selfClosing && EqualsNoCase(u.name, tag)) ++depth;
                    p = q + len;
                } else {
                    p = q + 1;
                }
            }
        }
        from = lt + 1;
    }
}

// ---- decoding ------------------------------------------------------------------

void CBMECatRead::ConvertEncoding(std::string_view in, std::string& out) {
    bool high = false;
    for (char c : in)
        if (static_cast<unsigned char>(c) >= 0x80) {
            high = true;
            break;
        }
    bool utf8 = high && (m_nEncoding == 1 || (!m_bDeclaredOther && m_nEncoding == 0 && cp::IsValidUtf8(in)));
    if (!utf8) {
        out.append(in.data(), in.size());
        return;
    }
    const size_t at = out.size();
    out.resize(at + in.size());
    size_t replaced = 0, first = std::string_view::npos;
    out.resize(at + cp::Utf8ToAnsi(in, out.data() + at, &replaced, &first));
    if (replaced) NoteReplaced(replaced, std::string_view(out).substr(at), first);
}

void CBMECatRead::NoteReplaced(size_t count, std::string_view text, size_t first) {
    if (!count) return;
    if (!m_nReplaced) {
        // The line an editor shows, whatever the line ends: the text ends in
        // the line of the piece just read, and each line break behind the
        // first replaced character puts that one line earlier.
        int line = 1 + m_file.BreaksThroughPiece();
        if (first < text.size()) line -= CountLineBreaks(text.substr(first)) + m_nBreaksAfterText;
        m_nFirstReplacedLine = line;
    }
    m_nReplaced += count;
}

CString CBMECatRead::DecodeText(std::string_view raw) { return CString(DecodeTextView(raw)); }

std::string_view CBMECatRead::DecodeTextView(std::string_view raw) {
    {
        // line breaks that only lay the end tag out still count for the lines
        const std::string_view whole = raw;
        raw = TrimPrettyPrint(raw);
        m_nBreaksAfterText = CountLineBreaks(whole.substr(size_t(raw.data() - whole.data()) + raw.size()));
    }
    // most texts are plain ASCII without references or markup
    static const struct Special {
        bool table[256] = {};
        Special() {
            for (int c = 0x80; c < 256; ++c) table[c] = true;
            table[unsigned('&')] = table[unsigned('<')] = true;
        }
    } kSpecial;
    bool plain = true;
    for (char c : raw)
        if (kSpecial.table[static_cast<unsigned char>(c)]) {
            plain = false;
            break;
        }
    if (plain) return raw;

    // the encoding is a property of the whole text: convert it first, then
    // take the markup apart (references and markup are plain ASCII)
    m_converted.clear();
    ConvertEncoding(raw, m_converted);
    std::string_view s = m_converted;
    m_decoded.clear();
    size_t i = 0;
    while (i < s.size()) {
        size_t next = s.find_first_of("<&", i);
        if (next == std::string_view::npos) {
            m_decoded.append(s.data() + i, s.size() - i);
            break;
        }
        m_decoded.append(s.data() + i, next - i);
        i = next;
        if (s[i] == '&') {
            size_t replaced = 0;
            const size_t at = i;
            i += DecodeReference(s.substr(i), m_decoded, &replaced);
            NoteReplaced(replaced, s, at);
            continue;
        }
        std::string_view rest = s.substr(i);
        if (rest.starts_with("<![CDATA[")) {
            size_t end = rest.find("]]>", 9);
            if (end == std::string_view::npos) {
                m_decoded.append(rest.substr(9));
                break;
            }
            m_decoded.append(rest.substr(9, end - 9));
            i += end + 3;
        } else if (rest.starts_with("<!--")) {
            size_t end = rest.find("-->", 4);
            i = end == std::string_view::npos ? s.size() : i + end + 3;
        } else if (rest.starts_with("<?")) {
            size_t end = rest.find("?>", 2);
            i = end == std::string_view::npos ? s.size() : i + end + 2;
        } else {
            // child elements stay in the text as they stand
            size_t gt = rest.find('>');
            size_t len = gt == std::string_view::npos ? rest.size() : gt + 1;
            m_decoded.append(rest.substr(0, len));
            i += len;
        }
    }
    return m_decoded;
}

// ---- value readers -------------------------------------------------------------

namespace {

CString IsoToGermanDate(const CString& text) { return CTool::ConvertDateMask(text, "JJJJ-MM-TT", "TT.MM.JJJJ"); }

// A repeated text element adds a line.
void AddTextLine(CString& field, CString&& text) {
    if (!field.IsEmpty()) {
        field += "\r\n";
        field += text;
    } else {
        field = std::move(text);
    }
}

}  // namespace

int CBMECatRead::ReadTextField(CString& field, const CString& piece, const CString& tag, CSetCtrl*, CString*,
                               BOOL bIsoDate) {
    CString text = ReadElementText(piece, tag);
    if (bIsoDate) text = IsoToGermanDate(text);
    AddTextLine(field, std::move(text));
    return 1;
}

int CBMECatRead::ReadIntField(int* pField, const CString& piece, const CString& tag, CSetCtrl*, CString*) {
    *pField = ParseLeadingInt(ReadElementTextView(piece, tag));
    return 1;
}

int CBMECatRead::ReadDecimalField(double* pField, const CString& piece, const CString& tag, CSetCtrl*, CString*) {
    std::string_view text = ReadElementTextView(piece, tag);
    if (text.empty()) {
        *pField = 0.0;
        return 1;
    }
    m_strNumber = text;  // reuses the buffer: no allocation per number
    *pField = CTool::ParseDecimal(m_strNumber);
    return 1;
}

void CBMECatRead::StoreNodeText(CString& field, std::string_view text, CSetCtrl* pCatalog, bool bLastWins) {
    if (!bLastWins && !field.IsEmpty()) {
        // a repeated text element adds a line
        field += "\r\n";
        field += text;
    } else if (pCatalog) {
        field.AssignIn(pCatalog->TextArena(), text);
    } else {
        field = text;
    }
}

void CBMECatRead::ReadFieldValue(const ArticleField& f, void* value, const CString& name, CSetCtrl* pCatalog,
                                 CString* pMessages) {
    switch (f.type) {
    case FieldType::Text: {
        // every field of the table lies in a node of pCatalog: its text
        // goes straight from the read buffer into the list's arena
        std::string_view text = ReadElementTextView(m_strPiece, name);
        CString date;
        if (f.kind == KIND_DATE) {
            date = IsoToGermanDate(CString(text));
            text = date.view();
        }
        StoreNodeText(*static_cast<CString*>(value), text, pCatalog, f.Has(FIELD_LAST_WINS));
        break;
    }
    case FieldType::Integer: ReadIntField(static_cast<int32_t*>(value), m_strPiece, name, pCatalog, pMessages); break;
    case FieldType::Decimal:
        ReadDecimalField(static_cast<double*>(value), m_strPiece, name, pCatalog, pMessages);
        break;
    default: break;
    }
    m_bHandled = 1;
}

int CBMECatRead::ParseArticleFields(FieldHolder holder, void* object, CSetCtrl* pCatalog, CString* pMessages,
                                    const CString& strTag) {
    SetCheckpoint(5519);
    return ParseChildren(strTag, pMessages, nullptr,
                         [&](const CString& name) { ReadArticleField(name, holder, object, pCatalog, pMessages); });
}

// ---- element parser pattern ------------------------------------------------------

bool CBMECatRead::NextChild(int nStartLine, const CString& tag, CString* pMessages, CString& name,
                            std::string_view* pAttributes) {
    if (m_file.m_bEof) {
        m_strMessage.Format(kMsgFormatError, nStartLine, tag.c_str());
        AppendMessage(pMessages);
        return false;
    }
    SetCheckpoint(5584);
    ReadPieceInto(m_strPiece, m_cur);
    CurrentName(name);
    if (pAttributes) *pAttributes = Current().kind == PieceInfo::StartTag ? m_cur.attributes : std::string_view();
    ProgressStep();
    m_bHandled = 0;
    return true;
}

bool CBMECatRead::FinishChild(const CString& name, const CString& tag, CString* pMessages) {
    if (!m_bHandled && !name.IsEmpty() && FirstCharOrBlank(name) != '_') {
        SkipElement(m_strPiece, name);
        m_strMessage.Format(kMsgNotAllowed, m_file.m_nLines, name.c_str(), tag.c_str());
        AppendMessage(pMessages);
    }
    return Current().Ends(tag.view());
}

void CBMECatRead::AppendMessage(CString* pMessages) {
    if (pMessages && pMessages->GetLength() < kMessageCap) *pMessages += m_strMessage;
}

// ---- progress and cancel ---------------------------------------------------------

void CBMECatRead::ServeProgress() {
    if (!m_pProgress) return;
    auto now = std::chrono::steady_clock::now();
    if (m_lastProgress != std::chrono::steady_clock::time_point{} && now - m_lastProgress < kProgressInterval) return;
    m_lastProgress = now;
    m_pProgress->SetProgressPos(m_file.GetPercent());
    m_pProgress->SetMessageText("%d Elemente verarbeitet", m_file.m_nLines);
    m_pProgress->PumpMessages(TRUE);
    if (m_pProgress->m_bCancelled) {
        if (!m_bCancelShown) {
            m_bCancelShown = true;
            Ui().AfxMessageBox("Einlesevorgang wird abgebrochen!", MB_OK);
        }
        m_file.m_bEof = 1;
    }
}
