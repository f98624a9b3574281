// Work-file benchmark: builds a synthetic catalogue of N articles in memory,
// saves it as a work file and loads it back, and compares the save and load
// rates with copying the same file by `cp` in the same run.
//
//   bench_workfile [N=100000] [folder=$TMPDIR]
//
// Prints the bytes per article in memory (peak resident size after building,
// minus that of the program before it, divided by N), the file size, the build
// time (including the group assignments the way the reader makes them), and the
// rates of save (of the catalogue as built, and of one loaded from the file),
// safe save (temporary file, flush to disk, rename), load and cp.

#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Measure.h"
#include "bench/SyntheticCatalog.h"
#include "model/catalogue.h"
#include "platform/CFile.h"

extern char** environ;

namespace {

using bench::Best;
using bench::Now;
using bench::StatusKb;

void Cp(const std::string& from, const std::string& to) {
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror("cp");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
}

void StorePlain(const std::string& path, CSetCtrl& c) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
    CArchive ar(&file, CArchive::store);
    StoreWorkFile(ar, c);
    ar.Close();
    file.Close();
}

}  // namespace

int main(int argc, char** argv) {
    long baseKb = StatusKb("VmHWM:");
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    std::string dir = folder + "/bench_workfile." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string file = dir + "/katalog.pmw", copy = dir + "/kopie.pmw", safe = dir + "/sicher.pmw";
    const int runs = 3;

    auto* catalog = new CSetCtrl;
    synth::Options opt;
    opt.articles = n;
    double tBuild = Now();
    synth::BuildCatalog(*catalog, opt);
    tBuild = Now() - tBuild;
    long builtKb = StatusKb("VmHWM:");
    double bytesPerArticle = double(builtKb - baseKb) * 1024.0 / n;

    double tSave = Best(runs, [&] { StorePlain(file, *catalog); });
    double tSafe = Best(runs, [&] { SaveWorkFileAs(safe.c_str(), *catalog); });
    double size = double(std::filesystem::file_size(file)) / 1e6;
    double tCp = Best(runs, [&] { Cp(file, copy); });
    // loading into an empty catalogue; freeing the catalogues read is timed apart
    int loadedCount = 0;
    std::vector<CSetCtrl*> loaded;
    double tLoad = Best(runs, [&] {
        loaded.push_back(new CSetCtrl);
        if (LoadWorkFileFrom(file.c_str(), *loaded.back()) != WorkFileResult::ok) std::exit(1);
        loadedCount = loaded.back()->m_nCount;
    });
    // saving a catalogue that was loaded: its texts lie in memory in file order
    double tSaveLoaded = Best(runs, [&] { StorePlain(copy, *loaded.front()); });
    double tFree = Now();
    for (CSetCtrl* c : loaded) delete c;
    tFree = (Now() - tFree) / double(loaded.size());
    if (loadedCount != catalog->m_nCount) {
        std::fprintf(stderr, "loaded %d nodes, expected %d\n", loadedCount, catalog->m_nCount);
        return 1;
    }

    std::printf("articles:            %d (nodes %d)\n", n, catalog->m_nCount);
    std::printf("node size:           %zu bytes (sizeof CSet)\n", sizeof(CSet));
    std::printf("memory per article:  %.0f bytes (peak RSS %ld kB over %ld kB before building)\n", bytesPerArticle,
                builtKb, baseKb);
    std::printf("build incl. groups:  %.3f s\n", tBuild);
    std::printf("work file:           %.2f MB\n", size);
    std::printf("save:                %.3f s  %7.1f MB/s  %.2f x cp\n", tSave, size / tSave, tSave / tCp);
    std::printf("save after a load:   %.3f s  %7.1f MB/s  %.2f x cp\n", tSaveLoaded, size / tSaveLoaded,
                tSaveLoaded / tCp);
    std::printf("safe save (fsync):   %.3f s  %7.1f MB/s  %.2f x cp\n", tSafe, size / tSafe, tSafe / tCp);
    std::printf("load:                %.3f s  %7.1f MB/s  %.2f x cp\n", tLoad, size / tLoad, tLoad / tCp);
    std::printf("cp:                  %.3f s  %7.1f MB/s\n", tCp, size / tCp);
    std::printf("freeing a catalogue: %.3f s\n", tFree);
    std::printf("goal (save and load within 3 x cp): %s\n", tSave <= 3 * tCp && tLoad <= 3 * tCp ? "met" : "NOT met");

    delete catalog;
    std::filesystem::remove_all(dir);
    return 0;
}
