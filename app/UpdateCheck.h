#pragma once
// The update check as the program runs it: the command "Updates jetzt suchen"
// and the start-up check. Both build the arguments from the main settings file
// (the server address is "server" of section "update"), offer an update with
// CDlgUpdater and catch whatever is thrown inside.
//
//     OnCheckForUpdates(doc.SettingsFile(), FALSE, frame);   // the command, with its notices
//     OnCheckForUpdates(doc.SettingsFile(), TRUE, frame);    // start-up: silent until an update is offered

#include <functional>

#include "platform/Types.h"

class CAutoUpdater;
class CIniEx;
class wxWindow;

// The menu command "Updates jetzt suchen".
inline constexpr int kCheckForUpdatesCommandId = 32923;

// Runs one check. parent: the program's main window, the owner of the offer.
// An exception inside shows "Bei der Online-Suche nach Updates ist ein
// Ausnahmefehler aufgetreten." (in the automatic check it stays silent, like
// every failure there before an offer).
void OnCheckForUpdates(CIniEx& settings, BOOL bAutomatic, wxWindow* parent);

// The same with a chance to change the updater before it runs (tests replace
// its hooks: version, network state, download folder, folder opener).
void OnCheckForUpdates(CIniEx& settings, BOOL bAutomatic, wxWindow* parent,
                       const std::function<void(CAutoUpdater&)>& prepare);
