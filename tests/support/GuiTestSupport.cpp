#include "support/GuiTestSupport.h"

#include <wx/app.h>
#include <wx/utils.h>

void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxTheApp->ProcessIdle();  // windows closed by Destroy go here
    }
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        Pump(1);
        if (cond()) return true;
        wxMilliSleep(20);
    }
    Pump(1);
    return cond();
}

std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/gui/fixtures/" + name; }
