#pragma once
// The few Windows-style scalar types and message-box constants the program's
// code is written with. Values are those of the Windows API, because answers
// and style flags are stored in settings files and passed between modules as
// plain numbers.
//
// The guards let this header meet others that define the same names (unixODBC's
// sqltypes.h defines BOOL as a macro and typedefs WORD/DWORD/BYTE to the same
// types; glib defines TRUE and FALSE as macros) in either include order.

#include <cstdint>

#ifndef BOOL
using BOOL = int;
#endif
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif

using UINT = unsigned;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;

// -- message-box style flags ------------------------------------------------
// buttons (MB_TYPEMASK)
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// icons (MB_ICONMASK)
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// default button (MB_DEFMASK)
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// The program's own mark for a question whose "Ja" deletes, discards or
// overwrites the user's data: a box a user sees makes "Nein" its default
// button, so that a stray Return keeps the data (UserFacingStyle). Unattended
// runs answer such a question as they answer any other.
constexpr UINT MB_RISKS_DATA = 0x10000000;
// modality and placement (accepted, no effect beyond a modal dialog)
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// -- message-box answers ----------------------------------------------------
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
