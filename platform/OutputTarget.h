#pragma once
// The one rule for every file the program writes (work files, backups,
// exports, settings, profiles, logs):
// - a file that exists and may not be written is refused: one the user lacks
//   write permission for, and a read-only file (no write permission bit at
//   all), also for the superuser; replacing either would get round its
//   permissions;
// - a folder is refused;
// - a device or pipe (/dev/stdout in a script, a FIFO) is written in place,
//   never replaced; it is opened without waiting, so a pipe without a reader
//   fails at once instead of hanging;
// - through a symbolic link the file it points to is replaced and the link
//   stays; a link that points nowhere is refused (the file would appear
//   wherever the link says);
// - anything else is a regular file or a new one: it is replaced through a
//   temporary file beside it (CSafeFile).

#include "platform/CString.h"

struct OutputTarget {
    bool allowed = true;
    bool inPlace = false;  // not a regular file: write into it, do not replace it
    CString path;          // the file to replace (the link's target for a link)
    int error = 0;         // errno that says why a target is refused
};

OutputTarget ResolveOutputTarget(const CString& path);

// Opens a device or pipe of an in-place target for writing without blocking
// on a pipe that has no reader (then -1 with errno ENXIO); writes on the
// descriptor block as usual. -1 with errno set on failure.
int OpenInPlaceTarget(const CString& path);
