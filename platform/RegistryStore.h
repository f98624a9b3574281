#pragma once
// The few registry values the program asks for, kept in "registry.ini" in the
// per-user folder, with built-in answers for what this system can tell itself.
//
// Format of registry.ini (names compare without regard to letter case):
//   [HKEY_CURRENT_USER\Software\Some\Key]
//   ValueName=text
//   @=text of the key's default value
//   Other=expand:%HOME%/bin        (REG_EXPAND_SZ: %VAR% expanded by the reader)
// Lines starting with ';' are comments; blanks around names and values are
// ignored. The file is created empty with mode 0600 when missing, and ignored
// when it is not the user's own or others may write it (a value there can name
// a program to be started).
//
// Built-in answers, used when the file holds no entry for the value:
//   HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\excel.exe, default value
//       this program's own executable: it writes the Excel formats itself
//   HKEY_CURRENT_USER\Software\Altova\AltovaXML\LastStates, LastDirectory
//       the folder of the XML schema validator (xmllint) when it is installed

#include "platform/CString.h"

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::ClassesRoot;
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::LocalMachine;

// Extra access rights callers may pass along; this store has a single view.
inline constexpr unsigned KEY_WOW64_64KEY = 0x0100;
inline constexpr unsigned KEY_WOW64_32KEY = 0x0200;

namespace registry {

struct Value {
    CString data;
    bool expandable = false;  // REG_EXPAND_SZ: %VAR% still to be expanded
};

// "HKEY_LOCAL_MACHINE" etc.
const char* RootName(RegistryRoot root);

// The store's path: the per-user folder + "/registry.ini".
CString StorePath();

// Looks up value valueName ("" for the key's default value) of key keyPath
// (backslash-separated, without the root) under root: first in registry.ini,
// then among the built-in answers. False when neither has it.
bool QueryValue(RegistryRoot root, const CString& keyPath, const CString& valueName, Value& out);

}  // namespace registry
