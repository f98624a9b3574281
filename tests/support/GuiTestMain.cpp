// gtest main for the tests that need a display: wx is initialised without a
// main window or main loop, the wx services are installed, and every test run
// gets private user, documents and program folders.

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/image.h>
#include <wx/init.h>

#include "app/CMainFrame.h"
#include "base/CProgressWnd.h"
#include "platform/wx/WxServices.h"
#include "support/TestEnv.h"
#include "views/WxProgressBackend.h"

int main(int argc, char** argv) {
    // kept for a fresh start of this process (gtest removes its own flags from argv)
    std::vector<char*> original(argv, argv + argc);
    original.push_back(nullptr);

    ::testing::InitGoogleTest(&argc, argv);
    testenv::IsolateFolders();

    // Listing the tests (CTest's discovery at build time) needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        // A virtual display that many test processes open and close at the same
        // time now and then refuses a connection. GTK cannot be initialised twice
        // in one process, so the retry is a fresh start of the whole process.
        const char* env = std::getenv("PELMORA_GUI_TEST_ATTEMPT");
        int attempt = env ? std::atoi(env) : 0;
        if (attempt < 5) {
            std::fprintf(stderr, "gui_tests: display not ready, starting again\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * (attempt + 1)));
            setenv("PELMORA_GUI_TEST_ATTEMPT", std::to_string(attempt + 1).c_str(), 1);
            testenv::RemoveTempRoot();  // exec skips the removal at exit
            execv("/proc/self/exe", original.data());
        }
        std::fprintf(stderr, "gui_tests: wx could not be initialised (is DISPLAY set? run under xvfb-run)\n");
        return 1;
    }
    // A failed wx assertion fails the running test instead of opening a dialog
    // that nobody closes.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line)
                << "wx assertion " << cond.utf8_str() << " in " << func.utf8_str() << ": " << msg.utf8_str();
        });
    wxTheApp->SetAppName("Pelmora");
    wxInitAllImageHandlers();
    std::unique_ptr<UiInstallation> ui = pelmora::wx::InstallWxServices();
    CProgressWnd::Installation progress(&pelmora::wx::CreateWxProgressBackend);

    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    return rc;
}
