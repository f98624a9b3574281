#pragma once
// German reasons for the system's error numbers, for messages that name why a
// file could not be opened, read or written ("Nicht genügend Speicherplatz"
// rather than the C library's English text).

#include "platform/CString.h"

// The reason for errno value err, in Windows-1252, without a final full stop;
// "Systemfehler <n>" for a number without a text of its own.
CString GermanErrnoText(int err);
