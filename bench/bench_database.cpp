// Database export benchmark: the checked articles of the synthetic catalogue
// written by the database export into a new SQLite file and into a MariaDB
// server this program starts for the run, next to the CSV export of the same
// catalogue in the same run.
//
//   bench_database [N=100000] [folder=$TMPDIR]
//
// Goals: at least 50,000 rows per second into SQLite; the peak memory does not
// grow with the rows written.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/Measure.h"
#include "bench/SyntheticCatalog.h"
#include "export/ArticleExport.h"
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
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = folder + "/bench_database." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // the exports keep their settings in the per-user folder: a private one,
    // with the settings the program starts with
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    CopyFile(PELMORA_SOURCE_DIR "/res/mdb.ini", dir + "/mdb.ini");
    std::string csvPath = dir + "/artikel.csv", sqlitePath = dir + "/artikel.sqlite";

    CSetCtrl catalog;
    synth::Options opt;
    opt.articles = n;
    synth::BuildCatalog(catalog, opt);
    CBMECatData fields;
    long builtKb = StatusKb("VmHWM:");

    // CSV: the article export as the command-line job runs it
    ArticleExportContext csvCtx;
    csvCtx.catalog = &catalog;
    csvCtx.fields = &fields;
    csvCtx.batch = true;
    csvCtx.batchPath = csvPath.c_str();
    double tCsv = Now();
    ArticleExportOutcome csv = ExportArticles(csvCtx);
    tCsv = Now() - tCsv;
    long csvKb = StatusKb("VmHWM:");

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
