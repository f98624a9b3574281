#pragma once
// Native paths and the program's folders. Paths keep their letter case; paths
// named inside catalogue files (Windows style) go through ResolveCatalogPath.
//
// Folders and their environment overrides (tests point all of them at
// temporary folders):
//   user folder       $PELMORA_USER_DIR, else $XDG_CONFIG_HOME/Pelmora, else ~/.config/Pelmora
//   documents folder  $PELMORA_DOCUMENTS_DIR, else $XDG_DOCUMENTS_DIR/Pelmora, else ~/Documents/Pelmora
//   program folder    $PELMORA_PROGRAM_DIR, else the folder of the running executable
//   data folder       $PELMORA_DATA_DIR, else <program folder>/res

#include <string>

#include "platform/CString.h"

namespace paths {

// create: make the folder (private, 0700) when it is missing, and close an
// existing one of the user's to others.
CString UserFolder(bool create = false);
CString ProgramFolder();
CString DataFolder();

// What DirName answers for a file at the root ("/kat") and for a bare name ("kat").
enum class DirOf {
    Plain,       // "/" and ""
    Current,     // "/" and ".": a folder to open
    Remembered,  // "" and "": a folder a file dialog remembers (the root is none)
};

// Folder part without the trailing separator (see DirOf for the root and for a
// bare name), file name, extension with its dot ("" when there is none).
CString DirName(const CString& path, DirOf rule = DirOf::Plain);
CString FileName(const CString& path);
CString Extension(const CString& path);
CString Join(const CString& dir, const CString& name);

bool FileExists(const CString& path);  // a regular file
bool DirectoryExists(const CString& path);
// One level; true when it exists afterwards. A folder inside the per-user
// folder is private (0700), also one that an earlier version left open.
bool CreateDirectory(const CString& path);
// The path is the per-user folder or lies inside it (links resolved).
bool IsInUserFolder(const CString& path);

// A path as written in a catalogue ("Bilder\\Foto.JPG", relative to base):
// backslashes become '/', and each component is matched case-insensitively
// against what exists. Returns the existing path, or the converted path when
// nothing matches.
CString ResolveCatalogPath(const CString& base, const CString& catalogPath);

}  // namespace paths
