// Database export benchmark: the checked articles of a synthetic BMEcat
// catalogue (written as gen_bmecat writes it, then read with the BMEcat reader)
// exported by the database export into a new SQLite file and into a MariaDB
// server this program starts for the run, next to the CSV export of the same
// catalogue in the same run. Each export runs several times into a new file or
// database, and then once more into it with "Tabelle ändern" (the update flag:
// every row is looked up by its article number and updated); the first run
// and the best are printed.
//
//   bench_database [N=100000] [folder=$TMPDIR] [runs=3] [--shape flat|deep|large]
//
// Goals: at least 50,000 rows per second into SQLite; updating takes at most
// three times as long as inserting, into SQLite and into MariaDB; the peak
// memory does not grow with the rows written. Without a MariaDB server
// program its row says so and the program still ends with 0.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/CatalogRoot.h"
#include "bench/ExportRun.h"
#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "export/CModulMDB.h"
#include "export/DatabaseExport.h"
#include "export/MdbExportChooser.h"
#include "model/catalogue.h"
#include "platform/UiServices.h"
#include "reader/CBMECatRead.h"
#include "tests/support/MariaDbServer.h"
#include "tests/support/ScriptedUi.h"

namespace {

using bench::Now;
using bench::StatusKb;

void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

// The runs of one export: rows per second of the first run and of the best.
struct Series {
    double first = 0, best = 0;
    int rows = 0;
    long peakKb = 0;
    bool ok = true;

    // run(i) writes run i and gives the rows written (-1: failed).
    void Measure(int runs, const std::function<int(int)>& run) {
        for (int i = 0; i < runs && ok; ++i) {
            double t = Now();
            int written = run(i);
            t = Now() - t;
            if (written < 0) {
                ok = false;
                break;
            }
            rows = written;
            double rate = t > 0 ? written / t : 0;
            if (i == 0) first = rate;
            best = std::max(best, rate);
            peakKb = std::max(peakKb, StatusKb("VmHWM:"));
        }
    }
};

void PrintRow(const char* name, const Series& s, const Series& csv) {
    std::printf("%-16s %8d rows  first %9.0f rows/s  best %9.0f rows/s  (%.2f x CSV best)\n", name, s.rows, s.first,
                s.best, csv.best > 0 ? s.best / csv.best : 0.0);
}

// The time an update of the rows takes against their insert, first runs and best runs.
void PrintUpdate(const char* name, const Series& update, const Series& insert) {
    auto ratio = [](double insertRate, double updateRate) { return updateRate > 0 ? insertRate / updateRate : 0.0; };
    std::printf("%-16s %8d rows  first %9.0f rows/s  best %9.0f rows/s  (time %.2f x insert first, %.2f x best)\n",
                name, update.rows, update.first, update.best, ratio(insert.first, update.first),
                ratio(insert.best, update.best));
}

bool UpdateWithinThreeTimes(const Series& update, const Series& insert) {
    return update.best > 0 && insert.best / update.best <= 3.0;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Run run = bench::StartRun(argc, argv, "bench_database", 100000);
    const int n = run.n;
    const std::string& dir = run.dir;
    const int runs = run.args.size() > 2 ? std::max(1, std::atoi(run.args[2].c_str())) : 3;
    // the private settings folder starts with the settings the program ships
    CopyFile(PELMORA_SOURCE_DIR "/res/mdb.ini", dir + "/mdb.ini");

    std::string xml = dir + "/katalog.xml";
    if (!genbmecat::WriteCatalogue(xml, n, genbmecat::Spelling::V2005, run.shape)) {
        std::perror(xml.c_str());
        return 1;
    }
    CSetCtrl catalog;
    bench::AddRoot(catalog);
    {
        CString messages;
        CBMECatRead reader;
        if (!reader.ReadCatalog(xml.c_str(), &catalog, &messages)) {
            std::fprintf(stderr, "the catalogue could not be read\n");
            return 1;
        }
    }
    catalog.UpdateCheckStates();
    std::filesystem::remove(xml);
    CBMECatData fields;
    long builtKb = StatusKb("VmHWM:");

    // CSV: the article export as the command-line job runs it
    Series csv;
    csv.Measure(runs, [&](int i) {
        bench::TimedExport t =
            bench::ExportArticlesTimed(catalog, fields, dir + "/artikel" + std::to_string(i) + ".csv");
        std::filesystem::remove(dir + "/artikel" + std::to_string(i) + ".csv");
        return t.outcome.result == ArticleExportResult::Written ? t.outcome.written : -1;
    });

    // SQLite: the command's road, the file dialog answered, a new file each
    // run; then "Tabelle ändern" into each file
    ScopedUi<ScriptedUi> ui;
    DatabaseExportContext dbCtx;
    dbCtx.catalog = &catalog;
    dbCtx.fields = &fields;
    dbCtx.fileBaseName = "artikel";
    int update = 0;
    std::string database;  // the MariaDB database of the run
    dbCtx.columnDialog = [&](MdbExportChooser& chooser) {
        chooser.m_bUpdate = update;
        return true;
    };
    auto sqlitePath = [&](int i) { return dir + "/artikel" + std::to_string(i) + ".sqlite"; };
    double sqliteMb = 0;
    Series sqlite, sqliteUpdate;
    dbCtx.fileDatabase = true;
    sqlite.Measure(runs, [&](int i) {
        ui->ChoosePath(sqlitePath(i).c_str());
        DatabaseExportOutcome out = ExportArticlesToDatabase(dbCtx);
        sqliteMb = double(std::filesystem::file_size(sqlitePath(i))) / 1e6;
        return out.result == DatabaseExportResult::Written ? out.written : -1;
    });
    update = 1;
    sqliteUpdate.Measure(runs, [&](int i) {
        ui->ChoosePath(sqlitePath(i).c_str());
        DatabaseExportOutcome out = ExportArticlesToDatabase(dbCtx);
        std::filesystem::remove(sqlitePath(i));
        return out.result == DatabaseExportResult::Written ? out.written : -1;
    });
    update = 0;

    // MariaDB: a server of this run, a new database each run; then "Tabelle ändern" into each
    MariaDbServer server;
    std::string error;
    double tStart = Now();
    bool serverUp = server.Start(error);
    tStart = Now() - tStart;
    Series maria, mariaUpdate;
    std::string mariaRows = "-";
    if (serverUp) {
        dbCtx.columnDialog = [&](MdbExportChooser& chooser) {
            chooser.ChangeType(1);
            chooser.m_strInit = server.ConnectionString(database).c_str();
            chooser.m_bUpdate = update;
            return true;
        };
        dbCtx.fileDatabase = false;
        maria.Measure(runs, [&](int i) {
            database = "bench" + std::to_string(i);
            server.Query("", "CREATE DATABASE " + database);
            DatabaseExportOutcome out = ExportArticlesToDatabase(dbCtx);
            return out.result == DatabaseExportResult::Written ? out.written : -1;
        });
        update = 1;
        mariaUpdate.Measure(runs, [&](int i) {
            database = "bench" + std::to_string(i);
            DatabaseExportOutcome out = ExportArticlesToDatabase(dbCtx);
            return out.result == DatabaseExportResult::Written ? out.written : -1;
        });
        update = 0;
        mariaRows = server.Query(database, "SELECT COUNT(*) FROM Artikel");
        mariaRows = mariaRows.substr(0, mariaRows.find('\n'));
    }
    server.Stop();

    std::printf("articles:        %d (nodes %d), %d runs each\n", n, catalog.NodeCount(), runs);
    PrintRow("CSV export", csv, csv);
    PrintRow("SQLite export", sqlite, csv);
    PrintUpdate("SQLite update", sqliteUpdate, sqlite);
    std::printf("                 file %.1f MB\n", sqliteMb);
    if (serverUp) {
        PrintRow("MariaDB export", maria, csv);
        PrintUpdate("MariaDB update", mariaUpdate, maria);
        std::printf("                 server start %.2f s, rows in the last table %s\n", tStart, mariaRows.c_str());
    } else {
        std::printf("MariaDB export   not run: %s\n", error.c_str());
    }
    std::printf("peak memory:     %ld kB after reading, %ld kB after CSV, %ld kB after SQLite, %ld kB after MariaDB\n",
                builtKb, csv.peakKb, std::max(sqlite.peakKb, sqliteUpdate.peakKb),
                serverUp ? std::max(maria.peakKb, mariaUpdate.peakKb) : 0L);
    std::printf("goal >= 50,000 rows/s into SQLite (best): %s\n", sqlite.best >= 50000 ? "met" : "NOT met");
    std::printf("goal update <= 3 x insert (best): SQLite %s, MariaDB %s\n",
                UpdateWithinThreeTimes(sqliteUpdate, sqlite) ? "met" : "NOT met",
                !serverUp                                    ? "not run"
                : UpdateWithinThreeTimes(mariaUpdate, maria) ? "met"
                                                             : "NOT met");

    std::filesystem::remove_all(dir);
    if (!csv.ok || !sqlite.ok || !sqliteUpdate.ok || (serverUp && (!maria.ok || !mariaUpdate.ok))) {
        std::fprintf(stderr, "an export failed\n");
        return 1;
    }
    return 0;
}
