#pragma once
// Test helpers: private folders for the per-user, documents and program folders,
// and small file helpers.

#include <string>

namespace testenv {

// Points $PELMORA_USER_DIR, $PELMORA_DOCUMENTS_DIR, $PELMORA_PROGRAM_DIR and
// $PELMORA_DATA_DIR at fresh folders below one temporary folder.
void IsolateFolders();
// The temporary root of this test process; it is removed with everything in it
// when the process ends through exit() or a return from main.
const std::string& TempRoot();
// Removes the temporary root now (before the process replaces itself with exec).
void RemoveTempRoot();

// A fresh empty folder below the temporary root.
std::string MakeTempDir(const std::string& hint = "t");
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// The prefix followed by the number in decimal: "g", 7 gives "g7". Built by
// appending, since GCC 12 takes a short literal put before a temporary string
// ("g" + std::to_string(7)) for an overlapping copy and warns at -O3.
std::string Numbered(const char* prefix, long long n);

}  // namespace testenv
