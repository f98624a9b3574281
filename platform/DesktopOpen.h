#pragma once
// Showing a file or a folder with the program the desktop has for it
// (xdg-open). The opener may need seconds to find that program, or to give
// up: the program never waits for it, and hears of a failure whenever it comes.

#include <functional>

#include "platform/CString.h"
#include "platform/Process.h"

namespace desktop {

// What kept xdg-open from showing its target, in the user's words; empty when
// it showed it (or has not ended yet).
CString OpenFailure(const proc::StartResult& result);

// A path as a message shows it: the file system's UTF-8 bytes in the
// messages' Windows-1252 (bytes that are no UTF-8 stay as they are).
CString PathForMessage(const CString& path);

// Hands target to xdg-open from a PATH folder, as its one argument and never
// through a shell, and returns at once. When xdg-open cannot be started or
// ends with a failure, however late, onFailure gets OpenFailure's text on the
// thread that shows the windows (Ui().Post).
void Open(const CString& target, std::function<void(const CString& reason)> onFailure);

}  // namespace desktop
