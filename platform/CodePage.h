#pragma once
// Conversions at the edges of the program. Inside, every text is Windows-1252
// (CString); characters Windows-1252 cannot hold become '?'.

#include <string>
#include <string_view>

#include "platform/CString.h"

namespace cp {

// Windows-1252 byte to Unicode code point and back ('?' when not representable).
unsigned AnsiToCodePoint(unsigned char c);
char CodePointToAnsi(unsigned cp);

// UTF-8 <-> Windows-1252. Broken UTF-8 sequences give '?' per bad byte.
CString Utf8ToAnsi(std::string_view utf8);
// The same into out, whose memory is reused (for callers converting many lines).
void Utf8ToAnsi(std::string_view utf8, CString& out);
// The same into out, which has room for utf8.size() bytes (never more are
// written); the number of bytes written.
size_t Utf8ToAnsi(std::string_view utf8, char* out);
// The same, adding to *pReplaced the characters that Windows-1252 cannot hold
// (each became '?'; broken sequences are not counted) and, while *pFirst is
// npos, setting it to the position in out of the first of them.
size_t Utf8ToAnsi(std::string_view utf8, char* out, size_t* pReplaced, size_t* pFirst);
std::string AnsiToUtf8(std::string_view ansi);
bool IsValidUtf8(std::string_view s);

// UTF-16 little-endian units to Windows-1252 (surrogate pairs give '?').
CString Utf16ToAnsi(const char16_t* units, size_t count);

// ISO-8859-1 differs from Windows-1252 only in 0x80..0x9F (C1 controls there).
CString Latin1ToAnsi(std::string_view latin1);

// OEM code page 850 (the CSV option "OEM") <-> Windows-1252.
std::string AnsiToOem(std::string_view ansi);
CString OemToAnsi(std::string_view oem);

}  // namespace cp
