#pragma once
// The crash guard around the program's whole life. The program's main function
// is
//
//     wxIMPLEMENT_APP_NO_MAIN(CQuirvelApp);
//     int main(int argc, char** argv) { return GuardedMain(argc, argv); }
//
// GuardedMain arms the guard and then runs wx's start-up, the application's
// OnInit, the event loop and the shutdown (wxEntry). A fault anywhere in that
// time (or an exception that nothing catches, which ends in abort) writes
// FEHLER_LOG.TXT and FEHLER.DMP with their time-stamped copies into the
// per-user folder and then ends the process as the signal would have (see
// platform/CrashHandler.h). The next start offers them with the error dialog.
//
// wx catches exceptions that leave an event handler and asks the application
// (wxApp::OnExceptionInMainLoop, OnUnhandledException); an application that
// wants those to reach the guard rethrows there or calls std::terminate.

// Arms the guard and runs the program; returns its exit code.
int GuardedMain(int argc, char** argv);

// Arms the guard only (prepares folder, user, program path, OS name and the
// program's version for the report). False when a signal handler could not be
// installed.
bool InstallCrashGuard();
