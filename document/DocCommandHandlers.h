#pragma once
// The seams of the document's own commands that reach outside the program:
// the interval dialog of the autosave switch and the file manager that shows
// the backup folder. Tests replace them.

#include <functional>

#include "platform/CString.h"

namespace doccommands {

// Asks for the autosave interval, starting from minutes; true and the entered
// number after OK. The program installs the "Automatische Sicherung" dialog at
// start (dialogs/DialogUiServices.h); without a prompt the interval stays.
using IntervalPrompt = std::function<bool(int& minutes)>;
IntervalPrompt SetIntervalPrompt(IntervalPrompt prompt);

// Shows a folder in the desktop's file manager; returns what failed, in the
// user's words (empty when nothing did).
using FolderOpener = std::function<CString(const CString& folder)>;
FolderOpener SetFolderOpener(FolderOpener opener);

}  // namespace doccommands
