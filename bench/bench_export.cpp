// Export benchmark: writes a synthetic BMEcat catalogue of N products, reads it
// with the BMEcat reader, then exports the checked articles to CSV and to .xlsx
// as the command-line job does, and compares each export with the read of the
// same catalogue in the same run.
//
//   bench_export [N=100000] [folder=$TMPDIR] [--shape flat|deep|large]
//
// Goals: the CSV export takes no longer than reading the catalogue; the .xlsx
// export writes at least one million cells per second; the peak memory does not
// grow with the rows written (libxlsxwriter's constant-memory mode).

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/CatalogRoot.h"
#include "bench/ExportRun.h"
#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "export/ArticleExport.h"
#include "export/CModulCSV.h"
#include "model/catalogue.h"
#include "reader/CBMECatRead.h"

namespace {

using bench::Now;
using bench::StatusKb;

}  // namespace

int main(int argc, char** argv) {
    const bench::Run run = bench::StartRun(argc, argv, "bench_export", 100000);
    const int n = run.n;
    const std::string& dir = run.dir;
    std::string xml = dir + "/katalog.xml", csvPath = dir + "/artikel.csv", xlsxPath = dir + "/artikel.xlsx";

    if (!genbmecat::WriteCatalogue(xml, n, genbmecat::Spelling::V2005, run.shape)) {
        std::perror(xml.c_str());
        return 1;
    }

    CSetCtrl catalog;
    bench::AddRoot(catalog);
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
    const bench::TimedExport csvRun = bench::ExportArticlesTimed(catalog, fields, csvPath);
    const bench::TimedExport xlsxRun = bench::ExportArticlesTimed(catalog, fields, xlsxPath);
    const ArticleExportOutcome &csv = csvRun.outcome, &xlsx = xlsxRun.outcome;
    const double tCsv = csvRun.seconds, tXlsx = xlsxRun.seconds;
    const long csvKb = csvRun.peakKb, xlsxKb = xlsxRun.peakKb;

    if (csv.result != ArticleExportResult::Written || xlsx.result != ArticleExportResult::Written) {
        std::fprintf(stderr, "an export failed\n");
        return 1;
    }
    ArticleLayout layout = ArticleLayout::Of(catalog);
    CModulCSV columns;
    columns.Reset();
    AddArticleColumns(columns, layout);
    double xmlMb = double(std::filesystem::file_size(xml)) / 1e6;
    double csvMb = double(std::filesystem::file_size(csvPath)) / 1e6;
    double xlsxMb = double(std::filesystem::file_size(xlsxPath)) / 1e6;
    double cellsPerSec = double(xlsx.cells) / tXlsx;

    std::printf("products:              %d (nodes %d), catalogue file %.1f MB\n", n, catalog.NodeCount(), xmlMb);
    std::printf("columns:               %d  %s\n", columns.GetColumnCount(), layout.Section().c_str());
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
