// Export benchmark: writes a synthetic BMEcat catalogue of N products, reads it
// with the BMEcat reader, then exports the checked articles to CSV and to .xlsx
// as the command-line job does, and compares each export with the read of the
// same catalogue in the same run.
//
//   bench_export [N=100000] [folder=$TMPDIR]
//
// Goals: the CSV export takes no longer than reading the catalogue; the .xlsx
// export writes at least one million cells per second; the peak memory does not
// grow with the rows written (libxlsxwriter's constant-memory mode).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "export/ArticleExport.h"
#include "model/catalogue.h"
#include "reader/CBMECatRead.h"

namespace {

using bench::Now;
using bench::StatusKb;

void AddRoot(CSetCtrl& c) {
    CSet root;
    root.Clear();
    root.m_nType = NODE_ROOT;
    root.m_strName = "Katalog";
    c.AppendNodeCopy(nullptr, &root);
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = folder + "/bench_export." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // the export keeps its column choices in the per-user settings: use a private folder
    setenv("PELMORA_USER_DIR", dir.c_str(), 1);
    std::string xml = dir + "/katalog.xml", csvPath = dir + "/artikel.csv", xlsxPath = dir + "/artikel.xlsx";

    if (!genbmecat::WriteCatalogue(xml, n, genbmecat::Spelling::V2005)) {
        std::perror(xml.c_str());
        return 1;
    }

    CSetCtrl catalog;
    AddRoot(catalog);
    CString messages;
    double tRead = Now();
    {
        CBMECatRead reader;
        if (!reader.ReadCatalog(xml.c_str(), &catalog, &messages)) {
            std::fprintf(stderr, "the catalogue could not be read\n");
            return 1;
        }
    }
    tRead = Now() - tRead;
    catalog.UpdateCheckStates();
    long readKb = StatusKb("VmHWM:");

    CBMECatData fields;
    ArticleExportContext ctx;
    ctx.catalog = &catalog;
    ctx.fields = &fields;
    ctx.batch = true;

    ctx.batchPath = csvPath.c_str();
    double tCsv = Now();
    ArticleExportOutcome csv = ExportArticles(ctx);
    tCsv = Now() - tCsv;
    long csvKb = StatusKb("VmHWM:");

    ctx.batchPath = xlsxPath.c_str();
    double tXlsx = Now();
    ArticleExportOutcome xlsx = ExportArticles(ctx);
    tXlsx = Now() - tXlsx;
    long xlsxKb = StatusKb("VmHWM:");

    if (csv.result != ArticleExportResult::Written || xlsx.result != ArticleExportResult::Written) {
        std::fprintf(stderr, "an export failed\n");
        return 1;
    }
    ArticleLayout layout = ArticleLayout::Of(catalog);
    double xmlMb = double(std::filesystem::file_size(xml)) / 1e6;
    double csvMb = double(std::filesystem::file_size(csvPath)) / 1e6;
    double xlsxMb = double(std::filesystem::file_size(xlsxPath)) / 1e6;
    double cellsPerSec = double(xlsx.cells) / tXlsx;

    std::printf("products:              %d (nodes %d), catalogue file %.1f MB\n", n, catalog.m_nCount, xmlMb);
    std::printf("columns:               %d  %s\n", layout.ColumnCount(), layout.Section().c_str());
    std::printf("read (BMEcat reader):  %.3f s\n", tRead);
    std::printf("CSV export:            %.3f s  %d articles  %.1f MB  %.2f x read\n", tCsv, csv.written, csvMb,
                tCsv / tRead);
    std::printf(".xlsx export:          %.3f s  %lld cells  %.1f MB  %.2f x read  %.2f M cells/s\n", tXlsx,
                (long long)xlsx.cells, xlsxMb, tXlsx / tRead, cellsPerSec / 1e6);
    std::printf("peak memory:           %ld kB after reading, +%ld kB during CSV, +%ld kB during .xlsx\n", readKb,
                csvKb - readKb, xlsxKb - csvKb);
    std::printf("goal CSV <= read:      %s\n", tCsv <= tRead ? "met" : "NOT met");
    std::printf("goal >= 1 M cells/s:   %s\n", cellsPerSec >= 1e6 ? "met" : "NOT met");

    std::filesystem::remove_all(dir);
    return 0;
}
