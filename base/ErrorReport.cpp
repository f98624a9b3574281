/*
 * Builds and sends the error report that the error dialog offers. The number line, version text,
 * subject and body come from separate functions, and SendErrorReport joins them with the recipient
 * from the main settings file and with the crash log and dump that FindCrashFiles found.
 * DeleteCrashFiles removes only the files whose flags are set, and both paths are rebuilt from the
 * per-user app data folder on each call. SetCheckpoint calls mark the step reached while the
 * report is put together.
 */
#include "base/ErrorReport.h"

#include <unistd.h>

#include "base/CIniEx.h"
#include "base/CMailMessage.h"
#include "base/CTool.h"
#include "base/Settings.h"
#include "base/VersionInfo.h"
#include "platform/Ansi.h"
#include "platform/Checkpoint.h"
#include "platform/CrashHandler.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

// The code is printed through int as a signed number, so code 202 at checkpoint 8005 gives
// "Fehlernummer: 202:8005".
CString ErrorNumberLine(unsigned number, int checkpoint) {
    CString line;
    line.Format("Fehlernummer: %d:%d", int(number), checkpoint);
    return line;
}

CString CrashFiles::LogPath() { return paths::Join(CTool::GetAppDataFolder(false), crash::kLogName); }
CString CrashFiles::DumpPath() { return paths::Join(CTool::GetAppDataFolder(false), crash::kDumpName); }

CrashFiles FindCrashFiles() {
    CrashFiles files;
    files.dumpFound = paths::FileExists(CrashFiles::DumpPath());
    files.logFound = paths::FileExists(CrashFiles::LogPath());
    return files;
}

// Only files recorded as found are unlinked; both flags are false afterwards, so a second call
// deletes nothing.
void DeleteCrashFiles(CrashFiles& files) {
    if (files.dumpFound) unlink(CrashFiles::DumpPath());
    if (files.logFound) unlink(CrashFiles::LogPath());
    files.dumpFound = files.logFound = false;
}

CString ProgramVersionText(const CString& programPath) {
    CVersionInfo info;
    // When the version block cannot be loaded the result is "V?" rather than empty, so subject and
    // body still show a version field.
    if (!info.Load(programPath)) return "V?";
    return info.QueryValue("FileVersion") + ", 64Bit";
}

CString ErrorReportSubject(const CString& title, const CString& version) {
    return CString("Fehler-Report: ") + title + " " + version;
}

CString ErrorReportBody(const CString& title, const CString& version, const CString& osName, const CString& numberLine,
                        const CString& errorText) {
    CString body = "FEHLER-REPORT:\n\n";
    body += CString("Programm:          ") + title + " " + version + "\n";
    body += CString("System:            ") + osName + "\n";
    SetCheckpoint(8006);
    body += CString("\n") + numberLine + "\n\n";
    SetCheckpoint(8007);
    body += CString("Fehlertext:\n") + errorText + "\n\n";
    SetCheckpoint(8008);
    body += "zusätzliche Fehlerbeschreibung:\n...\n(wie läßt sich der Fehler reproduzieren?)\n\n"_ansi;
    body +=
        "Dringlichkeit der Fehlerbehebung:\n   [] nur zur Info\n   [] man kann weiterarbeiten\n"
        "   [] weiterarbeiten unmöglich\n\n"_ansi;
    body += ">>> Bitte möglichst benutzte Datei mitsenden! <<<"_ansi;
    return body;
}

CString ErrorReportRecipient() {
    // The settings file is the per-user one named after the application title plus ".ini"; a
    // missing or empty key yields the row's default address.
    auto ini = CIniEx::SharedUserFile(Ui().AppTitle() + ".ini");
    return settings::TextOr(*ini, settings::Id::ReportAddress);
}

BOOL SendErrorReport(const CString& numberLine, const CString& errorText, const CrashFiles& files) {
    SetCheckpoint(8002);
    CString title = Ui().AppTitle();
    SetCheckpoint(8003);
    char exe[4096];
    // readlink does not terminate the buffer, so the path is built from exactly len bytes; on
    // failure (-1) or zero length an empty path goes to ProgramVersionText.
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
    CString version = ProgramVersionText(len > 0 ? CString(exe, int(len)) : CString());

    SetCheckpoint(8004);
    CMailMessage message;
    message.AddRecipient(ErrorReportRecipient());

    SetCheckpoint(8005);
    message.m_strSubject = ErrorReportSubject(title, version);
    CString body = ErrorReportBody(title, version, CVersionInfo::GetSystemName(), numberLine, errorText);
    SetCheckpoint(8009);
    message.m_strBody = body;
    SetCheckpoint(8010);
    // The log is attached before the dump, each only when FindCrashFiles saw it; with neither, the
    // mail goes without attachments.
    if (files.logFound) message.AddAttachment(CrashFiles::LogPath());
    if (files.dumpFound) message.AddAttachment(CrashFiles::DumpPath());
    // MAPI_DIALOG shows the message to the user before it is sent; Send's BOOL is returned
    // unchanged.
    return message.Send(MAPI_DIALOG);
}
