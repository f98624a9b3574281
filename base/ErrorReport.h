#pragma once
// What the error dialog shows and mails, without a window: the number line,
// the crash files of a previous crash, and the error report (subject, body,
// attachments) that "Fehlermeldung senden" hands to the mail program.

#include "base/Settings.h"
#include "platform/CString.h"
#include "platform/Types.h"

// The error codes and texts of the catch handlers and of the start after a
// crash. Header-only and free of wx: core code passes them to Ui().ShowError.
namespace ErrorCodes {
inline constexpr unsigned kWorkFile = 202;    // work-file load and save
inline constexpr unsigned kBmecatLoad = 205;  // BMEcat load
inline constexpr unsigned kExport = 221;      // CSV/Excel, feature, reference and database exports
inline constexpr unsigned kGdzWrite = 251;    // writing the GAEB/Datanorm intermediate file
inline constexpr unsigned kGdzRead = 252;     // reading it
inline constexpr unsigned kUndo = 305;
inline constexpr unsigned kRedo = 306;
inline constexpr unsigned kPreviousCrash = 399;  // the start after a crash (the caller sets g_nCheckpoint to 1)
}  // namespace ErrorCodes

namespace ErrorTexts {
inline const char* const kWorkFile =
    "Ein Ausnahmefehler ist beim Laden/Speichern im Programm aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kBmecatLoad =
    "Es ist ein Ausnahmefehler beim Einlesen der BMEcat-Datei aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kArticleExport =
    "Es ist ein Ausnahmefehler beim Schreiben der Excel/CSV-Datei aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kFeatureExport =
    "Es ist ein Ausnahmefehler beim Schreiben der Excel/CSV-Datei aufgetreten (Merkmale).\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kReferenceExport =
    "Es ist ein Ausnahmefehler beim Schreiben der Excel/CSV-Datei aufgetreten (Verweise).\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kDatabaseExport =
    "Es ist ein Ausnahmefehler beim Schreiben der Datenbank aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kGdzWrite =
    "Es ist ein Ausnahmefehler beim Schreiben der Gaeb/Datanorm Zwischendatei aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kGdzRead =
    "Es ist ein Ausnahmefehler beim Lesen der Gaeb/Datanorm Zwischendatei aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kUndo =
    "Es ist ein Ausnahmefehler beim Undo aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kRedo =
    "Es ist ein Ausnahmefehler beim Redo aufgetreten.\nBitte melden Sie den Fehler per EMail (siehe Button).";
inline const char* const kPreviousCrash =
    "Bei der letzten Sitzung ist ein Ausnahmefehler aufgetreten.\n\nBitte senden Sie die LOG-Dateien per EMail (siehe Button).";
}  // namespace ErrorTexts

// The setting that names the report's recipient, in the main settings file
// (the application title + ".ini"), and its value when the key is missing.
inline constexpr const char* kReportAddressDefault = settings::Row(settings::Id::ReportAddress).def;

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
CString ErrorReportBody(const CString& title, const CString& version, const CString& osName, const CString& numberLine,
                        const CString& errorText);

// The recipient from the main settings file.
CString ErrorReportRecipient();

// Builds the report (title, version of the running program, system name,
// number line, error text; the crash log, then the dump attached when found)
// and opens it in the mail program. FALSE when it could not be handed over.
BOOL SendErrorReport(const CString& numberLine, const CString& errorText, const CrashFiles& files);
