#pragma once
// What the benchmarks that drive the main window share: wx started as the
// program starts it, with no dialog that waits for a user, and the window let
// handle what is pending.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app/CMainFrame.h"
#include "base/CProgressWnd.h"
#include "platform/UiServices.h"
#include "platform/wx/WxServices.h"
#include "views/WxProgressBackend.h"

namespace bench {

// Starts wx for a benchmark program (its argv[0] given); false, with a
// message naming the program, when there is no display.
inline bool StartWx(char* argv0, const char* name) {
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv0, nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "%s: wx could not be initialised (is DISPLAY set? run under xvfb-run)\n", name);
        return false;
    }
    wxTheApp->SetAppName("Pelmora");
    wxInitAllImageHandlers();
    // no dialog waits for a user; the services stay for the program's run
    static std::unique_ptr<UiInstallation> ui =
        pelmora::wx::InstallWxServices(std::make_unique<BatchUi>([](const CString&) {}));
    static CProgressWnd::Installation progress(&pelmora::wx::CreateWxProgressBackend);
    return true;
}

// A new folder /tmp/<name>_XXXXXX with the run's own settings and documents
// folders, so that the program leaves the user's alone: no welcome dialog and
// no update check. "" (after a message) when it cannot be made.
inline std::string PrivateFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return "";
    }
    std::filesystem::create_directories(pattern + "/user");
    std::filesystem::create_directories(pattern + "/documents");
    setenv("PELMORA_USER_DIR", (pattern + "/user").c_str(), 1);
    setenv("PELMORA_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
    std::ofstream(pattern + "/user/Pelmora.ini") << "[einstellungen]\r\nerster_start=0\r\n[update]\r\naktiviert=0\r\n";
    return pattern;
}

// Lets the windows handle what is pending, idle time included.
inline void Pump() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

}  // namespace bench
