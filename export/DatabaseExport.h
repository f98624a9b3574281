#pragma once
// The database export: the checked articles of the catalogue as rows of the
// table "Artikel" (or the table the user names) in an SQLite file or in a
// server database, inserted, or updated by article number when the user asks
// for it. The document's commands (an SQLite file: 32851, a server: 33141)
// call ExportArticlesToDatabase; no menu entry and no command-line job does.

#include <functional>
#include <memory>

#include "base/Settings.h"
#include "platform/CString.h"

class CSetCtrl;
class CBMECatData;
class CIniEx;
class DbConnection;
class MdbExportChooser;

struct DatabaseExportContext {
    CSetCtrl* catalog = nullptr;     // the document's catalogue
    CBMECatData* fields = nullptr;   // the document's field-table lookups (captions)
    bool fileDatabase = true;        // an SQLite file chosen in a save dialog, else a server
    CString fileBaseName;            // proposed file name without extension
    CIniEx* mainSettings = nullptr;  // "dateipfad" / "db_speichern": the last folder
    // Shows the settings dialog (true for "EXPORT"); unset: passed over as if confirmed.
    std::function<bool(MdbExportChooser& chooser)> columnDialog;
    // Where connections come from; unset: ODBC.
    std::function<std::unique_ptr<DbConnection>()> connections;
};

enum class DatabaseExportResult {
    Cancelled,  // the file dialog, the settings dialog or the wait for a server's connection was cancelled: nothing
                // written
    Failed,     // an error ended the export (the user was told); rows written before stay
    Written,    // the rows were written (also after a cancel in the progress window)
};

struct DatabaseExportOutcome {
    DatabaseExportResult result = DatabaseExportResult::Cancelled;
    int written = 0;  // articles written
    bool cancelledWhileWriting = false;
    CString file;  // the chosen database file (empty for a server)
};

// The settings section in "mdb.ini" that both commands share.
inline constexpr const char* kDatabaseExportSection = settings::kDatabaseSection;

DatabaseExportOutcome ExportArticlesToDatabase(const DatabaseExportContext& context);
