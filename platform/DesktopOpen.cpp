/*
 * Starts xdg-open on a target without waiting for it and turns the way it ended into a German
 * message for the user. Open looks xdg-open up in PATH and hands it to proc::StartReported
 * together with a callback. That callback runs OpenFailure on the result and posts a non-empty
 * text to the UI thread, but only when onFailure is set. A missing xdg-open goes through the same
 * callback with a StartResult whose error is ENOENT, so both ways give the same message.
 */
#include "platform/DesktopOpen.h"

#include <cerrno>
#include <memory>

#include "platform/CodePage.h"
#include "platform/UiServices.h"

namespace desktop {

CString OpenFailure(const proc::StartResult& r) {
    CString s;
    if (!r.started) {
        if (r.error == ENOENT) s = "Das Programm xdg-open ist nicht installiert (Paket xdg-utils).";
        else s.Format("Das Programm xdg-open konnte nicht gestartet werden (Fehler %d).", r.error);
        return s;
    }
    // Still running: there is no verdict yet, so the text stays empty and nothing is reported.
    if (!r.ended) return s;
    if (r.signal != 0) {
        s.Format("xdg-open wurde abgebrochen (Signal %d).", r.signal);
        return s;
    }
    // the exit codes xdg-open documents
    switch (r.exitCode) {
    case 0: break;
    case 2: s = "xdg-open findet die Datei oder den Ordner nicht (Fehler 2)."; break;
    case 3: s = "Es ist kein Programm zum Anzeigen eingerichtet (xdg-open: Fehler 3)."; break;
    case 4: s = "Das Programm zum Anzeigen meldet einen Fehler (xdg-open: Fehler 4)."; break;
    default: s.Format("xdg-open meldet Fehler %d.", r.exitCode); break;
    }
    return s;
}

CString PathForMessage(const CString& path) {
    // Only a name that decodes as UTF-8 is converted; any other bytes are passed on unchanged.
    return cp::IsValidUtf8(path.view()) ? CString(cp::Utf8ToAnsi(path.view())) : path;
}

void Open(const CString& target, std::function<void(const CString& reason)> onFailure) {
    // The lambda owns onFailure by move; each post copies it and the reason into the task, so the
    // failure can run on the UI thread long after Open has returned.
    auto report = [onFailure = std::move(onFailure)](const proc::StartResult& r) {
        CString reason = OpenFailure(r);
        if (reason.IsEmpty() || !onFailure) return;
        Ui().Post([onFailure, reason] { onFailure(reason); });
    };
    CString program = proc::FindInPath("xdg-open");
    if (program.IsEmpty()) {
        proc::StartResult missing;
        missing.error = ENOENT;
        report(missing);
        return;
    }
    proc::StartReported(program, {target}, std::move(report));
}

}  // namespace desktop
