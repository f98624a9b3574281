#pragma once
// What the error dialog shows and mails, without a window: the number line,
// the crash files of a previous crash, and the error report (subject, body,
// attachments) that "Fehlermeldung senden" hands to the mail program.

#include "platform/CString.h"
#include "platform/Types.h"

// The setting that names the report's recipient, in the main settings file
// (the application title + ".ini"), and its value when the key is missing.
inline constexpr const char* kReportAddressSection = "einstellungen";
inline constexpr const char* kReportAddressKey = "fehlerreport_adresse";
inline constexpr const char* kReportAddressDefault = "fehlerreport@brenwick.de";

// "Fehlernummer: %d:%d" with the error code and the step number.
CString ErrorNumberLine(unsigned number, int checkpoint);

// The crash log and dump of the crash guard in the per-user folder.
struct CrashFiles {
    bool logFound = false;
    bool dumpFound = false;
    static CString LogPath();
    static CString DumpPath();
};
// Which of the two files exist now.
CrashFiles FindCrashFiles();
// Deletes the files that were found and clears the flags.
void DeleteCrashFiles(CrashFiles& files);

// The program's "FileVersion" followed by ", 64Bit"; "V?" when the file at
// programPath has no version block.
CString ProgramVersionText(const CString& programPath);

CString ErrorReportSubject(const CString& title, const CString& version);
CString ErrorReportBody(const CString& title, const CString& version, const CString& osName,
                        const CString& numberLine, const CString& errorText);

// The recipient from the main settings file.
CString ErrorReportRecipient();

// Builds the report (title, version of the running program, system name,
// number line, error text; the crash log, then the dump attached when found)
// and opens it in the mail program. FALSE when it could not be handed over.
BOOL SendErrorReport(const CString& numberLine, const CString& errorText, const CrashFiles& files);
