#pragma once
// Text at the edge to wx: the program's Windows-1252 CStrings to wxString and
// back. Characters Windows-1252 cannot hold become '?'.
//
// Multi-line texts inside the program end their lines with CR LF; text controls
// and labels want LF alone: the *Lines forms convert.

#include <wx/string.h>

#include "platform/CString.h"

wxString ToWx(const CString& text);
wxString ToWx(const char* text);
CString FromWx(const wxString& text);

// CR LF (and a lone CR) -> LF
wxString ToWxLines(const CString& text);
// LF -> CR LF (an existing CR LF stays)
CString FromWxLines(const wxString& text);

// Paths are not texts: a CString path holds the file system's own bytes
// (UTF-8 here), as CFile and paths:: use them. These convert such a path for
// wx and back; a wx path the file-name encoding cannot express gives "".
wxString PathToWx(const CString& path);
CString PathFromWx(const wxString& path);
