// Database export benchmark: the checked articles of the synthetic catalogue
// written by the database export into a new SQLite file and into a MariaDB
// server this program starts for the run, next to the CSV export of the same
// catalogue in the same run.
//
//   bench_database [N=100000] [folder=$TMPDIR]
//
// Goals: at least 50,000 rows per second into SQLite; the peak memory does not
// grow with the rows written.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ExportRun.h"
#include "bench/Measure.h"
#include "bench/SyntheticCatalog.h"
#include "export/CModulMDB.h"
#include "export/DatabaseExport.h"
#include "export/MdbExportChooser.h"
#include "model/catalogue.h"
#include "platform/UiServices.h"
#include "tests/support/MariaDbServer.h"

namespace {

using bench::Now;
using bench::StatusKb;

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Run run = bench::StartRun(argc, argv, "bench_database", 100000);
    const int n = run.n;
    const std::string& dir = run.dir;
    // the private settings folder starts with the settings the program ships
    CopyFile(PELMORA_SOURCE_DIR "/res/mdb.ini", dir + "/mdb.ini");
    std::string csvPath = dir + "/artikel.csv", sqlitePath = dir + "/artikel.sqlite";

    CSetCtrl catalog;
    synth::Options opt;
    opt.articles = n;
    synth::BuildCatalog(catalog, opt);
    CBMECatData fields;
    long builtKb = StatusKb("VmHWM:");

    // CSV: the article export as the command-line job runs it
    const bench::TimedExport csvRun = bench::ExportArticlesTimed(catalog, fields, csvPath);
    const ArticleExportOutcome& csv = csvRun.outcome;
    const double tCsv = csvRun.seconds;
    const long csvKb = csvRun.peakKb;

    // SQLite: the command's road, the file dialog answered
    ScopedUi<ScriptedUi> ui;
    ui->ChoosePath(sqlitePath.c_str());
    DatabaseExportContext dbCtx;
    dbCtx.catalog = &catalog;
    dbCtx.fields = &fields;
    dbCtx.fileDatabase = true;
    dbCtx.fileBaseName = "artikel";
    double tSqlite = Now();
    DatabaseExportOutcome sqlite = ExportArticlesToDatabase(dbCtx);
    tSqlite = Now() - tSqlite;
    long sqliteKb = StatusKb("VmHWM:");

    // MariaDB: a server of this run
    MariaDbServer server;
    std::string error;
    double tStart = Now();
    bool serverUp = server.Start(error);
    tStart = Now() - tStart;
    DatabaseExportOutcome maria;
    double tMaria = 0;
    long mariaKb = sqliteKb;
    if (serverUp) {
        server.Query("", "CREATE DATABASE bench");
        std::string connection = server.ConnectionString("bench");
        auto previous = CModulMDB::SetDialogRunner([&](MdbExportChooser& chooser) {
            chooser.ChangeType(1);
            chooser.m_strInit = connection.c_str();
            return true;
        });
        dbCtx.fileDatabase = false;
        tMaria = Now();
        maria = ExportArticlesToDatabase(dbCtx);
        tMaria = Now() - tMaria;
        mariaKb = StatusKb("VmHWM:");
        CModulMDB::SetDialogRunner(std::move(previous));
    } else {
        std::fprintf(stderr, "MariaDB server did not start: %s\n", error.c_str());
    }
    std::string mariaRows = serverUp ? server.Query("bench", "SELECT COUNT(*) FROM Artikel") : std::string("-\n");
    server.Stop();

    if (csv.result != ArticleExportResult::Written || sqlite.result != DatabaseExportResult::Written ||
        (serverUp && maria.result != DatabaseExportResult::Written)) {
        std::fprintf(stderr, "an export failed\n");
        return 1;
    }
    double csvRate = csv.written / tCsv, sqliteRate = sqlite.written / tSqlite;
    double mariaRate = serverUp ? maria.written / tMaria : 0;
    std::printf("articles:              %d (nodes %d)\n", n, catalog.m_nCount);
    std::printf("CSV export (%d cols): %.3f s  %d rows  %.0f rows/s\n", ArticleLayout::Of(catalog).ColumnCount(), tCsv,
                csv.written, csvRate);
    std::printf("SQLite export:         %.3f s  %d rows  %.0f rows/s  %.2f x CSV rows/s  %.1f MB\n", tSqlite,
                sqlite.written, sqliteRate, sqliteRate / csvRate,
                double(std::filesystem::file_size(sqlitePath)) / 1e6);
    if (serverUp)
        std::printf("MariaDB export:        %.3f s  %d rows  %.0f rows/s  %.2f x CSV rows/s  (server start %.2f s, "
                    "rows in table %s)\n",
                    tMaria, maria.written, mariaRate, mariaRate / csvRate, tStart, mariaRows.substr(0, mariaRows.find('\n')).c_str());
    std::printf("peak memory:           %ld kB after building, +%ld kB during CSV, +%ld kB during SQLite, +%ld kB during MariaDB\n",
                builtKb, csvKb - builtKb, sqliteKb - csvKb, mariaKb - sqliteKb);
    std::printf("goal >= 50,000 rows/s into SQLite: %s\n", sqliteRate >= 50000 ? "met" : "NOT met");

    std::filesystem::remove_all(dir);
    return serverUp ? 0 : 1;
}
