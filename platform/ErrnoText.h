#pragma once
// German reason for a system error number, for messages shown to the user
// ("... kann nicht geladen werden: Datei oder Ordner nicht gefunden").
// strerror() answers in the process locale, which is English on most machines
// and would put English words into German messages.

#include "platform/CString.h"

// Windows-1252 text without a final full stop; "Systemfehler N" for numbers
// without a German text of their own.
CString GermanErrnoText(int err);
