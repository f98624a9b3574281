#pragma once
// Compact 8-bit string holding Windows-1252 bytes, with the operations and the
// clamping rules the program relies on (Mid with a negative start, Find giving -1,
// ...). One pointer in size: the empty string owns no memory, so the many empty
// fields of a catalogue node cost nothing but the pointer.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CTextArena;

class CString {
public:
    CString() noexcept : m_p(nullptr) {}
    CString(const char* s);
    CString(const char* s, int len);
    CString(char ch, int repeat = 1);
    CString(std::string_view s);
    CString(const std::string& s) : CString(std::string_view(s)) {}
    CString(const CString& o);
    // A text stored in an arena (AssignIn) moves as a heap copy: it must not
    // outlive its arena in whatever it is moved to.
    CString(CString&& o) noexcept : m_p(o.m_p) {
        o.m_p = nullptr;
        if (InArena()) adoptCopy();
    }
    // Inline: a catalogue destroys millions of strings, nearly all of them
    // empty or in an arena, where nothing is to be freed.
    ~CString() { release(m_p); }

    CString& operator=(const CString& o);
    CString& operator=(CString&& o) noexcept;
    CString& operator=(const char* s);
    CString& operator=(char ch);
    CString& operator=(std::string_view s);

    // -- size and access ------------------------------------------------------
    int GetLength() const noexcept { return m_p ? int(Len()) : 0; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept {
        release(m_p);
        m_p = nullptr;
    }
    char GetAt(int i) const;
    void SetAt(int i, char ch);
    char operator[](int i) const { return GetAt(i); }
    const char* c_str() const noexcept { return m_p ? m_p : ""; }
    const char* GetString() const noexcept { return c_str(); }
    operator const char*() const noexcept { return c_str(); }
    std::string_view view() const noexcept { return {c_str(), size_t(GetLength())}; }
    std::string str() const { return std::string(view()); }

    // -- appending ------------------------------------------------------------
    CString& operator+=(const CString& s) { return Append(s.c_str(), s.GetLength()); }
    CString& operator+=(const char* s);
    CString& operator+=(char ch) { return Append(&ch, 1); }
    CString& operator+=(std::string_view s) { return Append(s.data(), int(s.size())); }
    CString& Append(const char* s, int len);

    // -- comparison -----------------------------------------------------------
    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;  // Windows-1252 case folding

    // -- extraction (MFC clamping rules) ---------------------------------------
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanExcluding(const char* set) const;

    // -- search ---------------------------------------------------------------
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* set) const;

    // -- modification ---------------------------------------------------------
    CString& MakeUpper();
    CString& MakeLower();
    int Replace(char oldCh, char newCh);
    int Replace(const char* oldStr, const char* newStr);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* set);
    void Truncate(int len);

    // printf-style formatting, always with the C locale's decimal point.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void AppendFormatV(const char* fmt, va_list args);

    // Raw buffer access as MFC offers it: GetBuffer(n) gives room for n bytes
    // plus the terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
    char* GetBuffer(int minLen);
    char* GetBufferSetLength(int len);
    void ReleaseBuffer(int newLen = -1);
    void Preallocate(int len);

    // -- arena texts ------------------------------------------------------------
    // This string becomes a copy of s kept in the arena instead of a heap block
    // of its own (see platform/TextArena.h). Only for strings that die with
    // the arena. Everything that would change the text, and every copy, move
    // or swap, makes a heap copy first.
    void AssignIn(CTextArena& arena, std::string_view s);
    // The text lives in an arena.
    // Told by the address alone (see kArenaMark), so that nothing reads the
    // arena's memory to find out: destroying an arena text never touches it.
    bool InArena() const noexcept { return (reinterpret_cast<uintptr_t>(m_p) & kArenaMark) != 0; }

    friend void swap(CString& a, CString& b) noexcept {
        a.own();
        b.own();
        std::swap(a.m_p, b.m_p);
    }

private:
    // A heap text's header. The length comes last, right before the text:
    // an arena text, which never grows, keeps only that (see PlaceText).
    struct Header {
        uint32_t cap;  // bytes for text, without the terminator
        uint32_t len;
    };
    // A heap text starts 8 bytes into a malloc block (16-aligned), so its
    // address is a multiple of 8; an arena text is placed 4 bytes off that.
    static constexpr uintptr_t kArenaMark = 4;
    Header* hdr() const noexcept { return reinterpret_cast<Header*>(m_p) - 1; }  // heap texts only
    // The length of a heap or an arena text: the 4 bytes before it.
    uint32_t Len() const noexcept {
        uint32_t n;
        __builtin_memcpy(&n, m_p - sizeof n, sizeof n);
        return n;
    }
    void assign(const char* s, size_t len);
    void reserve(size_t cap);          // keeps the content
    void setLen(size_t len) noexcept;  // on an owned text
    // An arena text becomes a heap copy of itself; the arena's memory stays.
    void own() noexcept {
        if (InArena()) adoptCopy();
    }
    void adoptCopy() noexcept;
    // Writes s's length and s with its terminator into arena memory of
    // ArenaBytes(s.size()) bytes on the 8-byte grid; returns the text, 4
    // bytes in. An arena text needs no room to grow, so no capacity: half
    // the header, which short texts (most of a catalogue's) feel.
    static char* PlaceText(void* mem, std::string_view s) noexcept;
    static constexpr size_t ArenaBytes(size_t len) { return sizeof(uint32_t) + len + 1; }
    static char* alloc(size_t cap);
    // Frees a heap text; an arena text goes with its arena.
    static void release(char* p) noexcept {
        if (p && !(reinterpret_cast<uintptr_t>(p) & kArenaMark)) freeHeap(p);
    }
    static void freeHeap(char* p) noexcept;

    char* m_p;  // text of the heap block or arena text, or nullptr for the empty string
};

static_assert(sizeof(CString) == sizeof(void*), "CString must stay one pointer");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const char* b);
CString operator+(const char* a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.view() == b.view(); }
inline bool operator==(const CString& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

// The Windows-1252 lower case of a character, as MakeLower and CompareNoCase fold it.
char AnsiToLower(char c) noexcept;

struct CStringHash {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
