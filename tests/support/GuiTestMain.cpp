// gtest main for the tests that need a display: wx is initialised without a
// main window or main loop, the wx services are installed, and every test run
// gets private user, documents and program folders.

#include <chrono>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/debug.h>

#include "platform/wx/WxServices.h"
#include "support/TestEnv.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testenv::IsolateFolders();

    // Listing the tests (CTest's discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // A virtual display that many test processes open and close at the same
    // time now and then refuses a connection: try a few times.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) {
            std::fprintf(stderr, "gui_tests: display not ready, trying again\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
        wxApp::SetInstance(new wxApp);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        started = wxEntryStart(wxArgc, wxArgv);
    }
    if (!started) {
        std::fprintf(stderr, "gui_tests: wx could not be initialised (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    // A failed wx assertion fails the running test instead of opening a dialog
    // that nobody closes.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_str(), line) << "wx assertion " << cond.utf8_str() << " in "
                                              << func.utf8_str() << ": " << msg.utf8_str();
    });
    wxTheApp->SetAppName("Pelmora");
    wxInitAllImageHandlers();
    pelmora::wx::InstallWxServices();

    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
