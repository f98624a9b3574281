#pragma once
// The application object: it sets up the program's services, creates the one
// document, its manager and the main window, opens a file named on the command
// line and hands over to the event loop. The rest of the start-up runs from
// the tree view's timers.

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "base/CProgressWnd.h"
#include "document/CDocManagerEx.h"
#include "document/CQuirvelDoc.h"
#include "platform/Types.h"
#include "platform/UiServices.h"

class CMainFrame;

// The document, its manager and the main window of one run.
struct MainWindowParts {
    // Handed to the document when it is made: the application gives the
    // program's dialogs (dialogs/DialogUiServices.h), tests their own.
    DocumentServices services;
    // Off: the main window's timers never fire by themselves (tests fire them).
    bool realTimers = true;
    std::unique_ptr<CQuirvelDoc> doc;
    std::unique_ptr<CDocManagerEx> docManager;
    CMainFrame* frame = nullptr;  // a window: destroyed by wx
};

// Creates the document (which reads the settings and the job switches), its
// manager and the main frame with its views, then opens the file given on the
// command line or starts a new catalogue, and refreshes the views. FALSE when
// the frame could not be built or the file could not be opened (the frame is
// then destroyed again).
BOOL CreateMainWindow(const std::vector<std::string>& args, MainWindowParts& parts);

class CQuirvelApp : public wxApp {
public:
    bool OnInit() override;
    // The event loop; its result is the program's exit status (1 when a
    // command-line job failed).
    int OnRun() override;
    int OnExit() override;
    // What escapes an event handler reaches the crash guard.
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;

    BOOL InitInstance();
    // The arguments as the shell passed them, kept by main before wx decodes
    // them: paths must stay the file system's bytes, and wx decodes with the
    // locale's encoding, which in the C locale turns "Käse.xml" into another name.
    static void KeepShellArguments(int argc, char** argv);

private:
    // The program's windows answer the core while the application lives.
    std::unique_ptr<UiInstallation> m_ui;
    std::unique_ptr<CProgressWnd::Installation> m_progress;
    MainWindowParts m_parts;
};

wxDECLARE_APP(CQuirvelApp);
