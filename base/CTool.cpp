#include "base/CTool.h"

#include <locale.h>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CodePage.h"
#include "platform/Paths.h"

std::function<double()> g_fnDpiScaleProvider;

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
    return loc;
}

// Leading decimal integer as the C library reads it (blanks, sign, digits;
// nothing readable gives 0), kept inside the int range.
int LeadingInt(const CString& text) {
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsWordDelimiter(char c) {
    switch (c) {
    case ' ':
    case '\r':
    case '\n':
    case '\t':
    case '.':
    case ',':
    case '!':
    case '?':
    case '"':
    case '(':
    case ')': return true;
    default: return false;
    }
}

}  // namespace

double CTool::GetDpiScale() {
    double scale = g_fnDpiScaleProvider ? g_fnDpiScaleProvider() : 1.0;
    return scale < 1.0 ? 1.0 : scale;  // also catches NaN from a broken provider
}

CString CTool::IntToText(int value) {
    SetCheckpoint(9203);
    CString s;
    if (value != 0) s.Format("%d", value);
    return s;
}

CString CTool::FormatDecimal(double value, bool group) {
    SetCheckpoint(9200);
    // The value is written with every digit it holds and never rounded: the
    // shortest decimal text that reads back as the same double, so 17.779 from
    // a catalogue shows as 17,779 and a computed 0.1 + 0.2 as the
    // 0,30000000000000004 it really is. Values with fewer than two decimals
    // get the usual two ("12,50"). std::to_chars ignores the process locale.
    if (value == 0) value = 0;  // no "-0,00"
    char buf[400];              // a double in fixed-point form takes at most about 330 characters
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return CString();
    CString s(std::string_view(buf, size_t(end - buf)));
    if (!std::isfinite(value)) return s;
    int dot = s.Find('.');
    int decimals = dot < 0 ? 0 : s.GetLength() - dot - 1;
    if (dot < 0) s += ',';
    else s.SetAt(dot, ',');
    for (; decimals < 2; ++decimals) s += '0';
    if (group) s = GroupThousands(s, decimals);
    return s;
}

CString CTool::GroupThousands(const CString& text, int decimals) {
    if (text.IsEmpty()) return text;
    if (decimals < 0) decimals = 0;
    const int len = text.GetLength();
    const bool negative = text[0] == '-';
    const int tail = decimals > 0 ? decimals + 1 : 0;  // ',' and the decimals
    const int groups = (len - (negative ? 1 : 0) - tail - 1) / 3;
    if (groups < 1) return text;

    int rest = len - tail;  // integer part, sign included
    CString out;
    out.Preallocate(len + groups);
    out = text.Left(rest - 3 * groups);
    for (int g = groups; g > 0; --g) {
        out += '.';
        out += text.Mid(rest - 3 * g, 3);
    }
    out += text.Right(tail);
    return out;
}

double CTool::ParseDecimal(const CString& text) {
    SetCheckpoint(9205);
    CString s(text);
    if (s.Find(',') >= 0) {
        s.Remove('.');
        s.SetAt(s.ReverseFind(','), '.');
    }
    return strtod_l(s.c_str(), nullptr, CLocale());
}

CString CTool::CutForDisplay(const CString& text) {
    if (text.GetLength() <= kMaxDisplayLength) return text;
    return text.Left(kMaxDisplayLength - 1) + "…"_ansi;
}

CString CTool::SplitToken(CString& source, char separator) {
    int pos = source.IsEmpty() ? -1 : source.Find(separator);
    if (pos < 0) {
        CString all;
        swap(all, source);
        return all;
    }
    CString head = source.Left(pos);
    source = source.Mid(pos + 1);
    return head;
}

int CTool::FindWithOptions(const CString& text, const CString& search, int start, bool matchCase, bool wholeWord) {
    CString t(text), s(search);
    if (!matchCase) {
        t.MakeLower();
        s.MakeLower();
    }
    const int len = t.GetLength(), slen = s.GetLength();
    if (start < 0 || start > len) return -1;
    int pos = t.Find(s.c_str(), start);
    if (!wholeWord) return pos;
    while (pos >= 0) {
        char before = pos == 0 ? ' ' : t[pos - 1];
        char after = pos + slen >= len ? ' ' : t[pos + slen];
        if (IsWordDelimiter(before) && IsWordDelimiter(after)) break;
        pos = t.Find(s.c_str(), pos + 1);
    }
    return pos;
}

CString CTool::DecodeCharRefs(const CString& text) {
    if (text.IsEmpty() || text.Find('&') < 0) return text;
    CString s(text);
    if (s.Find("&#x") >= 0) {
        // the references of markup characters; the back-quote is shown as an
        // apostrophe
        static const char* const kFixed[][2] = {
            {"&#x22;", "\""}, {"&#x26;", "&"}, {"&#x27;", "'"}, {"&#x2f;", "/"}, {"&#x2F;", "/"},
            {"&#x3c;", "<"},  {"&#x3C;", "<"}, {"&#x3e;", ">"}, {"&#x3E;", ">"}, {"&#x60;", "'"},
        };
        for (const auto& f : kFixed) s.Replace(f[0], f[1]);
    }

    const std::string_view v = s.view();
    const size_t n = v.size();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    for (;;) {
        size_t e = v.find('&', i);
        if (e == std::string_view::npos) break;
        out.append(v.substr(i, e - i));
        // "&#" and a ';' with at most five characters between '#' and ';'
        size_t semi = v.find(';', e);
        if (e + 1 < n && v[e + 1] == '#' && semi != std::string_view::npos && semi - (e + 1) <= 6) {
            long cp = 0;
            if (v[e + 2] == 'x') {  // e + 2 <= semi, so this stays inside the text
                for (size_t k = e + 3; k < semi && HexDigit(v[k]) >= 0; ++k) cp = cp * 16 + HexDigit(v[k]);
            } else {
                for (size_t k = e + 2; k < semi && v[k] >= '0' && v[k] <= '9'; ++k) cp = cp * 10 + (v[k] - '0');
            }
            // 0 and code points beyond the 16-bit range make the reference vanish
            if (cp >= 1 && cp <= 0xFFFF)
                out += (cp >= 0xD800 && cp <= 0xDFFF) ? '?' : cp::CodePointToAnsi(unsigned(cp));
            i = semi + 1;  // the next reference may start right here
        } else {
            out += '&';
            i = e + 1;
        }
    }
    out.append(v.substr(i));
    return CString(out);
}

CString CTool::Utf8ToAnsi(const CString& utf8) { return cp::Utf8ToAnsi(utf8.view()); }

namespace {

// The byte counts of the encoding guess, four in one word so that a byte is
// counted without a branch: umlauts and sharp s of Windows-1252 (ü not among
// them) in bits 0-7, of the OEM code page 850 in bits 8-15, blanks in bits
// 24-31; the second bytes of the UTF-8 umlauts apart, they count only behind 0xC3.
struct EncodingBytes {
    uint32_t packed[256] = {};
    uint8_t utf8Second[256] = {};
    EncodingBytes() {
        for (unsigned c : {0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6}) packed[c] += 1u;
        for (unsigned c : {0x8E, 0x99, 0x9A, 0xE1, 0x84, 0x94, 0x81}) packed[c] += 1u << 8;
        packed[0x20] += 1u << 24;
        for (unsigned c : {0x84, 0x96, 0x9C, 0xA4, 0xB6, 0xBC}) utf8Second[c] = 1;
    }
};
const EncodingBytes kEncodingBytes;

}  // namespace

CTool::Encoding CTool::GuessEncoding(std::string_view text) {
    SetCheckpoint(9223);
    const size_t len = text.size();
    if (len < 3) return Encoding::None;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    int ansi = 0, oem = 0, utf8 = 0, blanks = 0;
    // the blanks matter only to the UTF-16 rule; without its two first bytes
    // a run of bytes below 128 counts for nothing and is passed in steps of 8
    const bool utf16Start = b[0] == 0xFF && b[1] == 0xFE;
    uint32_t counts = 0;
    size_t inCounts = 0;  // bytes added to `counts` since it was emptied (each field holds 255)
    auto flush = [&] {
        ansi += int(counts & 0xFF);
        oem += int((counts >> 8) & 0xFF);
        blanks += int(counts >> 24);
        counts = 0;
        inCounts = 0;
    };
    size_t i = 0;
    while (i < len) {
        if (!utf16Start && len - i >= 8) {
            uint64_t w;
            std::memcpy(&w, b + i, 8);
            if (!(w & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        counts += kEncodingBytes.packed[b[i]];
        utf8 += kEncodingBytes.utf8Second[b[i]] & int(i > 0 && b[i - 1] == 0xC3);
        ++i;
        if (++inCounts == 255) flush();
    }
    flush();
    Encoding e = Encoding::None;
    if (ansi > oem + 1 && ansi > utf8 + 1) e = Encoding::Ansi;
    if (oem > ansi + 1 && oem > utf8 + 1) e = Encoding::Oem;
    if (utf8 > ansi + 1 && utf8 > oem + 1) e = Encoding::Utf8;
    if (blanks > ansi && b[0] == 0xFF && b[1] == 0xFE) e = Encoding::Utf16;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) e = Encoding::Utf8;
    return e;
}

bool CTool::DetectEncoding(const CString& text, CString* result) {
    if (text.GetLength() < 3 || !result) {
        SetCheckpoint(9223);
        return false;
    }
    switch (GuessEncoding(text.view())) {
    case Encoding::Ansi: *result = "ANSI"; break;
    case Encoding::Oem: *result = "OEM"; break;
    case Encoding::Utf8: *result = "UTF-8"; break;
    case Encoding::Utf16: *result = "UTF-16"; break;
    case Encoding::None: break;
    }
    return true;
}

CString CTool::ConvertDateMask(const CString& value, const CString& sourceMask, const CString& targetMask) {
    if (value.IsEmpty() || sourceMask.IsEmpty() || targetMask.IsEmpty()) return value;

    CString val(value);
    if (val.GetLength() != sourceMask.GetLength()) {
        // a date with one-digit parts ("7.3.11") is brought to the mask's shape
        const int ml = sourceMask.GetLength();
        if (ml <= 5 || sourceMask[2] != '.' || sourceMask[5] != '.' || (ml != 8 && ml != 10)) return value;
        CString rest(val);
        int day = LeadingInt(SplitToken(rest, '.'));
        int month = LeadingInt(SplitToken(rest, '.'));
        int year = LeadingInt(SplitToken(rest, '.'));
        if (ml == 8) {
            val.Format("%02d.%02d.%02d", day, month, year);
        } else {
            if (year < 100) year += 2000;
            val.Format("%02d.%02d.%04d", day, month, year);
        }
    }

    CString src(sourceMask), result(targetMask);
    src.MakeUpper();
    result.MakeUpper();
    const int vlen = val.GetLength();
    auto fits = [vlen](int pos, int count) { return pos + count <= vlen; };

    // a value shorter than the places the mask names is not a date of that mask
    int sDay = src.Find("TT"), sMonth = src.Find("MM"), sYear4 = src.Find("JJJJ"), sYear2 = src.Find("JJ");
    if ((sDay >= 0 && !fits(sDay, 2)) || (sMonth >= 0 && !fits(sMonth, 2)) || (sYear4 >= 0 && !fits(sYear4, 4)) ||
        (sYear4 < 0 && sYear2 >= 0 && !fits(sYear2, 2)))
        return value;

    auto put = [&result](int pos, const CString& part) {
        for (int k = 0; k < part.GetLength(); ++k) result.SetAt(pos + k, part[k]);
    };
    int tDay = result.Find("TT");
    if (sDay >= 0 && tDay >= 0) put(tDay, val.Mid(sDay, 2));
    int tMonth = result.Find("MM");
    if (sMonth >= 0 && tMonth >= 0) put(tMonth, val.Mid(sMonth, 2));

    CString year;
    if (sYear4 >= 0) {
        year = val.Mid(sYear4, 4);
    } else if (sYear2 >= 0) {
        CString yy = val.Mid(sYear2, 2);
        year = (LeadingInt(yy) >= 50 ? "19" : "20") + yy;
    } else {
        result.Remove('J');
        return result;
    }
    int tYear4 = result.Find("JJJJ");
    if (tYear4 >= 0) {
        put(tYear4, year);
    } else {
        int tYear2 = result.Find("JJ");
        if (tYear2 >= 0) put(tYear2, year.Right(2));
    }
    return result;
}

CString CTool::GetAppDataFolder(bool create) { return paths::UserFolder(create); }

bool ParseGermanNumber(const CString& text, double& value) {
    std::string_view s = text.view();
    size_t i = 0;
    std::string plain;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-') plain += '-';
        ++i;
    }
    // integer part: digits, optionally grouped in threes by '.'
    size_t digits = 0, group = 0;
    bool grouped = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            ++digits;
            ++group;
        } else if (c == '.' && digits > 0 && (grouped ? group == 3 : group <= 3)) {
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (digits == 0 || (grouped && group != 3)) return false;
    if (i < s.size() && s[i] == ',') {
        ++i;
        plain += '.';
        size_t dec = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++dec) plain += s[i];
        if (dec == 0) return false;
    }
    if (i != s.size()) return false;
    auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return r.ec == std::errc() && r.ptr == plain.data() + plain.size();
}
