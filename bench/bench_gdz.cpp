// GAEB/Datanorm intermediate file benchmark: builds a synthetic catalogue of N
// articles, writes a .gdz file of all of it and reads it back into a
// catalogue (below its root), and in the same run saves and loads the same
// catalogue as a work file, the program's own format, as the reference.
//
//   bench_gdz [N=100000] [folder=$TMPDIR]
//
// Prints the time and rate (articles per second, MB per second) of each, the
// ratios to the work file (goal: no slower), and the peak resident size
// before and after writing the .gdz file (goal: flat, the records are
// written one by one through the archive's buffer).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/CatalogRoot.h"
#include "bench/Measure.h"
#include "bench/SyntheticCatalog.h"
#include "model/SerializeGaebDatanorm.h"
#include "model/catalogue.h"
#include "platform/CFile.h"
#include "tests/support/WorkFileLoad.h"

namespace {

using bench::Best;
using bench::Now;
using bench::StatusKb;

CSetCtrl* CatalogueWithRoot() {
    auto* c = new CSetCtrl;
    bench::AddRoot(*c);
    return c;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = folder + "/bench_gdz." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string gdz = dir + "/katalog.gdz", pmw = dir + "/katalog.pmw";
    const int runs = 5;

    auto* catalog = new CSetCtrl;  // the synthetic catalogue brings its root
    synth::Options opt;
    opt.articles = n;
    synth::BuildCatalog(*catalog, opt);
    // every node goes into the file
    for (CSet& node : catalog->Nodes()) node.SetCheck(1);
    const int nodes = catalog->NodeCount();

    // writing first, so that nothing before it has raised the peak
    long rssBefore = StatusKb("VmRSS:"), peakBefore = StatusKb("VmHWM:");
    int written = 0;
    CSerializeGaebDatanorm serializer;
    double tGdzWrite = Best(runs, [&] { written = serializer.WriteGdzFile(gdz.c_str(), catalog->Head()); });
    long peakAfter = StatusKb("VmHWM:");
    Check(written == nodes, "the .gdz file does not hold every node");
    double gdzMb = double(std::filesystem::file_size(gdz)) / 1e6;

    double tPmwSave = Best(runs, [&] { SaveWorkFileAs(pmw.c_str(), *catalog); });
    double pmwMb = double(std::filesystem::file_size(pmw)) / 1e6;

    std::vector<CSetCtrl*> loaded;
    double tPmwLoad = Best(runs, [&] {
        loaded.push_back(new CSetCtrl);
        Check(LoadWorkFileFrom(pmw.c_str(), *loaded.back()) == WorkFileResult::ok, "work file not loaded");
    });
    Check(loaded.back()->NodeCount() == nodes, "work file: wrong node count");

    std::vector<CSetCtrl*> read;
    int imported = 0;
    double tGdzRead = Best(runs, [&] {
        read.push_back(CatalogueWithRoot());
        CFile file(gdz.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        imported = ReadAndImportGdz(ar, *read.back(), nullptr, read.back()->Head());
    });
    Check(imported == nodes - 1, ".gdz: wrong number of nodes imported");
    Check(read.back()->FindArticleByPid(catalog->Tail()->m_product.m_strSupplierPid) != nullptr,
          ".gdz: the last article is not found");
    for (CSetCtrl* c : loaded) delete c;
    for (CSetCtrl* c : read) delete c;

    auto rate = [&](double t) { return double(n) / t; };
    std::printf("articles:              %d (nodes %d)\n", n, nodes);
    std::printf(".gdz file:             %.2f MB    work file: %.2f MB\n", gdzMb, pmwMb);
    std::printf(".gdz write:            %.3f s  %9.0f articles/s  %7.1f MB/s\n", tGdzWrite, rate(tGdzWrite),
                gdzMb / tGdzWrite);
    std::printf("work file save:        %.3f s  %9.0f articles/s  %7.1f MB/s\n", tPmwSave, rate(tPmwSave),
                pmwMb / tPmwSave);
    std::printf(".gdz read and import:  %.3f s  %9.0f articles/s  %7.1f MB/s\n", tGdzRead, rate(tGdzRead),
                gdzMb / tGdzRead);
    std::printf("work file load:        %.3f s  %9.0f articles/s  %7.1f MB/s\n", tPmwLoad, rate(tPmwLoad),
                pmwMb / tPmwLoad);
    std::printf("ratio write/save:      %.2f    read/load: %.2f\n", tGdzWrite / tPmwSave, tGdzRead / tPmwLoad);
    std::printf("memory while writing:  peak %ld kB before, %ld kB after (resident %ld kB before)\n", peakBefore,
                peakAfter, rssBefore);
    std::printf("goal (.gdz no slower than the work file, memory flat while writing): %s\n",
                tGdzWrite <= tPmwSave && tGdzRead <= tPmwLoad && peakAfter - peakBefore < 4096 ? "met" : "NOT met");

    delete catalog;
    std::filesystem::remove_all(dir);
    return 0;
}
