#pragma once
// What the document's commands reach outside the program besides the message
// boxes and file dialogs of UiServices: the column dialogs of the exports and
// of the ETIM build, the autosave interval dialog, the desktop's file manager
// and the database connections. The application hands the document the
// windowed ones (dialogs/DialogUiServices.h); a column dialog left empty is
// passed over as if confirmed and an empty interval prompt keeps the
// interval, as in a run without windows. Tests give their own.

#include <functional>
#include <memory>

#include "platform/CString.h"

class CsvColumnChooser;
class CsvColumnMapper;
class MdbExportChooser;
class DbConnection;

// The backup folder shown by the desktop's file manager, which may take
// seconds to find one or to give up; whenever it fails the user hears which
// folder to open by hand. Returns nothing to tell at once.
CString OpenFolderOnDesktop(const CString& folder);

struct DocumentServices {
    // "Automatische Sicherung": asks for the interval, starting from minutes;
    // true and the entered number after OK.
    std::function<bool(int& minutes)> autosaveInterval;
    // Shows a folder in the desktop's file manager; returns what failed, in
    // the user's words (empty when nothing did).
    std::function<CString(const CString& folder)> openFolder = &OpenFolderOnDesktop;
    // The column dialogs, shown modally; true for OK.
    std::function<bool(CsvColumnChooser& chooser)> csvColumns;       // CSV and Excel exports
    std::function<bool(CsvColumnMapper& mapper)> csvMapping;         // CSV import (the ETIM build)
    std::function<bool(MdbExportChooser& chooser)> databaseColumns;  // database export
    // Where the database export's connections come from; empty: ODBC.
    std::function<std::unique_ptr<DbConnection>()> databaseConnections;
};
