#pragma once
// Where an export really writes. A target that exists and may not be written
// is refused (replacing it would get round its permissions); a device or pipe
// (/dev/stdout in a script) is written in place; through a symbolic link the
// file it points to is replaced and the link stays.

#include "platform/CString.h"

struct OutputTarget {
    bool allowed = true;
    bool inPlace = false;  // not a regular file: write into it, do not replace it
    CString path;          // the file to replace (the link's target for a link)
};

OutputTarget ResolveOutputTarget(const CString& path);
