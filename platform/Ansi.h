#pragma once
// German literals are written in UTF-8 in the source and become Windows-1252
// bytes at compile time: "Öffnen"_ansi is a const char* to the bytes D6 66 66 ...
// Every German text shown to the user or written to a file goes through this.

#include <cstddef>

namespace pelmora::detail {

template <std::size_t N>
struct Utf8Literal {
    char text[N];
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// Code point to Windows-1252, '?' when it has no place there.
constexpr unsigned char ToCp1252(unsigned cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    constexpr unsigned table[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (unsigned i = 0; i < 32; ++i)
        if (table[i] == cp && cp != 0) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

template <Utf8Literal L>
struct AnsiLiteral {
    static constexpr auto make() {
        struct Out {
            char text[sizeof(L.text)]{};
        } out{};
        std::size_t o = 0;
        for (std::size_t i = 0; i + 1 < sizeof(L.text);) {
            unsigned char c = static_cast<unsigned char>(L.text[i]);
            unsigned cp = c;
            std::size_t n = 1;
            if (c >= 0xF0) {
                cp = c & 0x07;
                n = 4;
            } else if (c >= 0xE0) {
                cp = c & 0x0F;
                n = 3;
            } else if (c >= 0xC0) {
                cp = c & 0x1F;
                n = 2;
            }
            for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(L.text[i + k]) & 0x3F);
            out.text[o++] = static_cast<char>(ToCp1252(cp));
            i += n;
        }
        out.text[o] = '\0';
        return out;
    }
    static constexpr auto value = make();
};

}  // namespace pelmora::detail

template <pelmora::detail::Utf8Literal L>
constexpr const char* operator""_ansi() {
    return pelmora::detail::AnsiLiteral<L>::value.text;
}
