#include "export/DatabaseExport.h"

#include <cstdint>
#include <iterator>

#include "base/CIniEx.h"
#include "base/ErrorReport.h"
#include "base/Settings.h"
#include "export/CModulMDB.h"
#include "export/ExportWalk.h"
#include "model/ArticleFields.h"
#include "model/CSet.h"
#include "model/FieldTables.h"
#include "platform/BusyGuard.h"
#include "platform/Checkpoint.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"

namespace {

// The columns and the article field each one takes, named by its key in the
// article table.
struct ColumnDef {
    const char* element;  // its caption names the column, its row gives the value; nullptr: IDX
    const char* type;
};
constexpr ColumnDef kColumns[] = {
    {nullptr, "AUTOINCREMENT"},       {"SUPPLIER_PID", "VARCHAR(255)"}, {"DESCRIPTION_SHORT", "VARCHAR(255)"},
    {"DESCRIPTION_LONG", "LONGCHAR"}, {"EAN", "VARCHAR(255)"},
};

// The save dialog of a file database; false when cancelled. Its folder is
// remembered whether the dialog was confirmed or not.
bool ChooseFile(const DatabaseExportContext& ctx, CString& path) {
    FileDialogRequest req;
    req.save = true;
    req.defaultExt = "sqlite";
    req.fileName = ctx.fileBaseName + ".sqlite";
    req.filter = "SQLite-Datenbanken (*.sqlite;*.db)|*.sqlite;*.db|Alle Dateien (*.*)|*.*|";
    // an existing database is written into, not replaced: no overwrite question
    req.overwritePrompt = false;
    if (ctx.mainSettings) settings::GetText(*ctx.mainSettings, settings::Id::FolderDatabase, req.folder);
    FileDialogResult chosen = Ui().FileDialog(req);
    CString folder = chosen.ok ? paths::DirName(chosen.path) : chosen.folder;
    if (ctx.mainSettings && !folder.IsEmpty()) {
        settings::SetText(*ctx.mainSettings, settings::Id::FolderDatabase, folder);
        ctx.mainSettings->WriteFile();
    }
    if (!chosen.ok) return false;
    path = chosen.path;
    return true;
}

DatabaseExportOutcome Run(const DatabaseExportContext& ctx) {
    DatabaseExportOutcome out;
    CSetCtrl& catalog = *ctx.catalog;

    CModulMDB mdb;
    mdb.UseDialog(ctx.columnDialog);
    mdb.UseConnections(ctx.connections);
    mdb.Reset();
    CString names[std::size(kColumns)];
    const ArticleField* rows[std::size(kColumns)] = {};
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        names[i] = kColumns[i].element ? ctx.fields->GetFieldCaption(kColumns[i].element) : CString("IDX");
        if (kColumns[i].element) rows[i] = FindArticleField(kColumns[i].element);
        mdb.AddColumn(names[i], kColumns[i].type);
    }
    mdb.m_strKeyColumn = names[1];

    if (ctx.fileDatabase && !ChooseFile(ctx, out.file)) return out;
    if (ctx.fileDatabase && !CModulMDB::CheckDatabaseFile(out.file)) {
        out.result = DatabaseExportResult::Failed;
        return out;
    }
    if (!mdb.SettingsDialog(settings::kDatabaseFile, kDatabaseExportSection, out.file, "Artikel")) return out;

    SetCheckpoint(2178);
    if (!mdb.OpenDatabase() || !mdb.PrepareTable()) {
        // cancelled while the driver connected: nothing was written, nothing to tell
        out.result = mdb.ConnectCancelled() ? DatabaseExportResult::Cancelled : DatabaseExportResult::Failed;
        return out;
    }

    bool failed = false;
    {
        ExportWalk walk(2179);
        ExportWalk::End end = walk.Run(
            catalog, "%d Artikel geschrieben", [&] { return out.written; }, nullptr,
            [&](CSet& node) {
                mdb.ClearValues();
                for (size_t i = 0; i < std::size(kColumns); ++i)
                    if (const ArticleField* f = rows[i])
                        mdb.SetValue(names[i], FieldValueText(*f, ArticlePart(node.m_product, f->holder)));
                // a failed row: the engine has told the user
                if (!mdb.WriteRecord()) return false;
                ++out.written;
                return true;
            });
        failed = end == ExportWalk::End::Stopped;
        out.cancelledWhileWriting = end == ExportWalk::End::Cancelled;
        // commits the rows written, also after a failure or a cancel
        mdb.Close();
    }
    // rows of a transaction the database lost (a connection gone) do not count
    out.written = mdb.CommittedRows();
    failed = failed || mdb.FailureShown();
    out.result = failed ? DatabaseExportResult::Failed : DatabaseExportResult::Written;
    return out;
}

}  // namespace

DatabaseExportOutcome ExportArticlesToDatabase(const DatabaseExportContext& context) {
    DatabaseExportOutcome out;
    if (!context.catalog || !context.fields) return out;
    // the progress window dispatches events: timers must not start other work meanwhile
    BusyGuard busy;
    try {
        return Run(context);
    } catch (...) {
        Ui().ShowError(int(ErrorCodes::kExport), ErrorTexts::kDatabaseExport);
        out.result = DatabaseExportResult::Failed;
        return out;
    }
}
