#pragma once
// Small scanning helpers of the BMEcat reader, on string views of pieces and
// collected element texts. A piece, as the reader joins them, is text followed
// by one complete piece of markup at its end (or text alone at the end of the
// file).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/CString.h"
#include "platform/CodePage.h"

namespace bmescan {

// Byte classes of the scanner, as tables: a tag is looked at byte by byte.
struct ByteClasses {
    bool space[256];     // XML white space
    bool nameStop[256];  // white space and quotes: where a tag name ends or quoting begins
    constexpr ByteClasses() : space(), nameStop() {
        for (unsigned char c : {' ', '\t', '\r', '\n'}) space[c] = nameStop[c] = true;
        nameStop[unsigned('"')] = nameStop[unsigned('\'')] = true;
    }
};
inline constexpr ByteClasses kBytes{};

inline bool IsXmlSpace(char c) { return kBytes.space[static_cast<unsigned char>(c)]; }

inline bool IsNameStartChar(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// Windows-1252 upper case as CString::MakeUpper has it, as a table: element
// names are upper-cased for every tag read.
struct UpperTable {
    unsigned char map[256];
    constexpr UpperTable() : map() {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) map[c] = static_cast<unsigned char>(c - 32);
        for (int c = 0xE0; c <= 0xFE; ++c)
            if (c != 0xF7) map[c] = static_cast<unsigned char>(c - 32);
        map[0x9A] = 0x8A;
        map[0x9C] = 0x8C;
        map[0x9E] = 0x8E;
        map[0xFF] = 0x9F;
    }
};
inline constexpr UpperTable kUpper{};

inline char UpperAscii(char c) { return char(kUpper.map[static_cast<unsigned char>(c)]); }

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

inline std::string_view TrimXml(std::string_view s) {
    while (!s.empty() && IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

// dst = upper-cased src, reusing dst's memory.
inline void AssignUpper(CString& dst, std::string_view src) {
    if (src.empty()) {
        dst.GetBufferSetLength(0);
        return;
    }
    char* out = dst.GetBufferSetLength(int(src.size()));
    for (size_t i = 0; i < src.size(); ++i) out[i] = UpperAscii(src[i]);
}

// Position of the first '<' at or after `from` that opens markup (a name,
// '/', '!' or '?' follows it); npos when there is none. A '<' followed by
// anything else is stray text.
inline size_t FindMarkup(std::string_view s, size_t from) {
    const char* const begin = s.data();
    const char* const end = begin + s.size();
    for (const char* p = begin + std::min(from, s.size()); p < end;) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p || p + 1 >= end) break;
        char c = p[1];
        if (IsNameStartChar(c) || c == '/' || c == '!' || c == '?') return size_t(p - begin);
        ++p;
    }
    return std::string_view::npos;
}

struct StartTag {
    std::string_view name;        // as written
    std::string_view attributes;  // after the name, trimmed, case kept
    bool selfClosing = false;
};

// Splits "<NAME attributes>" or "<NAME attributes/>" (markup = exactly the tag).
inline bool SplitStartTag(std::string_view markup, StartTag& t) {
    if (markup.size() < 3 || markup[0] != '<' || markup.back() != '>' || !IsNameStartChar(markup[1])) return false;
    std::string_view inner = markup.substr(1, markup.size() - 2);
    t.selfClosing = false;
    if (!inner.empty() && inner.back() == '/') {
        t.selfClosing = true;
        inner.remove_suffix(1);
    }
    size_t n = 0;
    while (n < inner.size() && !IsXmlSpace(inner[n])) ++n;
    t.name = inner.substr(0, n);
    t.attributes = n < inner.size() ? TrimXml(inner.substr(n + 1)) : std::string_view();
    return !t.name.empty();
}

// A start tag at the beginning of `rest` (more text may follow it); len gets
// the tag's length. A '>' inside a quoted attribute value does not end it.
inline bool ParseStartTagPrefix(std::string_view rest, StartTag& t, size_t& len) {
    if (rest.size() < 3 || rest[0] != '<' || !IsNameStartChar(rest[1])) return false;
    char quote = 0;
    for (size_t i = 1; i < rest.size(); ++i) {
        char c = rest[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            len = i + 1;
            return SplitStartTag(rest.substr(0, len), t);
        }
    }
    return false;
}

// What a piece is: text followed by one piece of markup at its end, classified
// once when the piece is read.
struct PieceInfo {
    enum Kind { Text, StartTag, EndTag, Other };
    Kind kind = Text;
    std::string_view name;        // start or end tag: the name as written
    std::string_view attributes;  // start tag: after the name, trimmed
    bool selfClosing = false;
    size_t markup = 0;           // where the markup starts (the piece's length for text)
    const char* base = nullptr;  // the piece classified: its text and length
    size_t size = 0;

    // The piece ends element `tag` (its end tag, or its self-closing start tag).
    bool Ends(std::string_view tag) const {
        return (kind == EndTag || (kind == StartTag && selfClosing)) && EqualsNoCase(name, tag);
    }
    // The piece opens element `tag` with content to follow.
    bool Opens(std::string_view tag) const { return kind == StartTag && !selfClosing && EqualsNoCase(name, tag); }
};

// Classifies a piece whose markup starts at lt (npos: none); the markup must
// end at the piece's end.
inline void ClassifyPiece(std::string_view s, size_t lt, PieceInfo& info) {
    info = PieceInfo();
    info.base = s.data();
    info.size = s.size();
    info.markup = lt == std::string_view::npos ? s.size() : lt;
    if (lt == std::string_view::npos || lt >= s.size() || s.back() != '>') return;
    std::string_view m = s.substr(lt);
    if (m.size() < 3) return;
    char c = m[1];
    if (c == '/') {
        info.kind = PieceInfo::EndTag;
        info.name = TrimXml(m.substr(2, m.size() - 3));
        return;
    }
    if (c == '!' || c == '?') {
        info.kind = PieceInfo::Other;
        return;
    }
    StartTag t;
    if (SplitStartTag(m, t)) {
        info.kind = PieceInfo::StartTag;
        info.name = t.name;
        info.attributes = t.attributes;
        info.selfClosing = t.selfClosing;
    } else {
        info.kind = PieceInfo::Other;
    }
}

// Length of a comment, CDATA section, processing instruction or declaration
// at the start of `rest`; 0 when `rest` starts with something else.
inline size_t SkipNonElementMarkup(std::string_view rest) {
    auto past = [&](std::string_view end, size_t from) {
        size_t p = rest.find(end, from);
        return p == std::string_view::npos ? rest.size() : p + end.size();
    };
    if (rest.starts_with("<!--")) return past("-->", 4);
    if (rest.starts_with("<![CDATA[")) return past("]]>", 9);
    if (rest.starts_with("<?")) return past("?>", 2);
    if (rest.starts_with("<!")) return past(">", 2);
    return 0;
}

// Attribute value by name in an attribute text: `exact` compares the whole
// name (ignoring case, for the XML declaration); otherwise the first attribute
// whose name contains `name` wins, so "type" also finds price_type. Blanks
// around '=' and either quote are accepted.
inline bool FindAttributeValue(std::string_view attrs, std::string_view name, bool exact, std::string_view& value) {
    size_t i = 0;
    const size_t n = attrs.size();
    while (i < n) {
        while (i < n && IsXmlSpace(attrs[i])) ++i;
        size_t ns = i;
        while (i < n && attrs[i] != '=' && !IsXmlSpace(attrs[i])) ++i;
        std::string_view an = attrs.substr(ns, i - ns);
        while (i < n && IsXmlSpace(attrs[i])) ++i;
        if (i >= n || attrs[i] != '=') {
            if (i == ns) ++i;  // never stand still on junk
            continue;
        }
        ++i;
        while (i < n && IsXmlSpace(attrs[i])) ++i;
        std::string_view v;
        if (i < n && (attrs[i] == '"' || attrs[i] == '\'')) {
            char q = attrs[i++];
            size_t vs = i;
            while (i < n && attrs[i] != q) ++i;
            v = attrs.substr(vs, i - vs);
            if (i < n) ++i;
        } else {
            size_t vs = i;
            while (i < n && !IsXmlSpace(attrs[i])) ++i;
            v = attrs.substr(vs, i - vs);
        }
        bool match = exact ? EqualsNoCase(an, name) : an.find(name) != std::string_view::npos;
        if (match && !an.empty()) {
            value = v;
            return true;
        }
    }
    return false;
}

// Decodes one reference at s[0] == '&' into out; returns the bytes taken. The
// five predefined entities and numeric references are decoded exactly once;
// anything else stays as it stands. A character reference that Windows-1252
// cannot hold gives '?' and counts in *pReplaced when that is given.
inline size_t DecodeReference(std::string_view s, std::string& out, size_t* pReplaced = nullptr) {
    struct Entity {
        std::string_view text;
        char ch;
    };
    static constexpr Entity kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const Entity& e : kEntities)
        if (s.starts_with(e.text)) {
            out += e.ch;
            return e.text.size();
        }
    if (s.size() >= 4 && s[1] == '#') {
        size_t i = 2;
        bool hex = false;
        if (s[i] == 'x' || s[i] == 'X') {
            hex = true;
            ++i;
        }
        uint32_t cp = 0;
        size_t digits = 0;
        for (; i < s.size() && digits < 9; ++i, ++digits) {
            char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            cp = cp * (hex ? 16 : 10) + uint32_t(d);
        }
        if (digits > 0 && i < s.size() && s[i] == ';' && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
            // the back-quote is written as an apostrophe, as the program always did
            const char a = cp == 0x60 ? '\'' : cp::CodePointToAnsi(cp);
            if (a == '?' && cp != '?' && pReplaced) ++*pReplaced;
            out += a;
            return i + 1;
        }
    }
    out += '&';
    return 1;
}

// An attribute value with its references decoded.
inline CString DecodeAttributeValue(std::string_view v, size_t* pReplaced = nullptr) {
    if (v.find('&') == std::string_view::npos) return CString(v);
    std::string out;
    for (size_t i = 0; i < v.size();) {
        if (v[i] == '&') {
            i += DecodeReference(v.substr(i), out, pReplaced);
        } else {
            out += v[i++];
        }
    }
    return CString(std::string_view(out));
}

// Line breaks as an editor counts them: a CR LF, a lone LF and a lone CR once each.
inline int CountLineBreaks(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\n' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) ++n;
    return n;
}

// Line breaks that only lay the element out (a text on lines of its own):
// white space at either end that holds a line break goes; white space on the
// text's own line stays.
inline std::string_view TrimPrettyPrint(std::string_view s) {
    size_t i = 0;
    bool brk = false;
    for (; i < s.size() && IsXmlSpace(s[i]); ++i)
        if (s[i] == '\n' || s[i] == '\r') brk = true;
    if (brk) s.remove_prefix(i);
    size_t j = s.size();
    brk = false;
    while (j > 0 && IsXmlSpace(s[j - 1])) {
        --j;
        brk |= (s[j] == '\n' || s[j] == '\r');
    }
    if (brk) s.remove_suffix(s.size() - j);
    return s;
}

// Decimal integer: leading white space skipped, optional sign, digits up to
// the first other character; 0 without digits; clamped to the int range.
inline int ParseLeadingInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (IsXmlSpace(s[i]) || s[i] == '\v' || s[i] == '\f')) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
    }
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return int(v);
}

}  // namespace bmescan
