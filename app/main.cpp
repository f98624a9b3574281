// Program entry: the crash guard around wx's start-up, event loop and shutdown.
#include "app/CQuirvelApp.h"
#include "app/ExceptionAttacher.h"
#include "platform/wx/WxServices.h"

wxIMPLEMENT_APP_NO_MAIN(CQuirvelApp);

int main(int argc, char** argv) {
    pelmora::wx::PrepareGermanTexts();
    CQuirvelApp::KeepShellArguments(argc, argv);
    return GuardedMain(argc, argv);
}
