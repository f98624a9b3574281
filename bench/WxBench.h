#pragma once
// What the benchmarks that drive the main window share: wx started as the
// program starts it, with no dialog that waits for a user, and the window let
// handle what is pending.

#include <cstdio>
#include <memory>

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
    pelmora::wx::InstallWxServices();
    SetUi(std::make_unique<BatchUi>([](const CString&) {}));  // no dialog waits for a user
    CProgressWnd::SetBackendFactory(&pelmora::wx::CreateWxProgressBackend);
    CMainFrame::s_bRealTimers = false;
    return true;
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
