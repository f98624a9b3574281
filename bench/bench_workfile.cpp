// Work-file benchmark: saves a catalogue as a work file and loads it back, and
// compares the save and load times with copying the same file by `cp` in the
// same run.
//
//   bench_workfile [N=100000 | --file PATH] [--dir FOLDER] [--repeat K] [--keep]
//
// Without --file a synthetic catalogue of N articles is built in memory. With
// --file the catalogue comes from that file: a BMEcat file (*.xml, read by the
// BMEcat reader) or a work file (loaded). Saving, loading and cp each run K
// times (default 3) in turns and the shortest run counts, because the machine
// may be busy with other work. The catalogue loaded before is freed (untimed)
// before each load, so the loads after the first reuse its memory. A load in a
// fresh process (a process started for it that loads the file once) is printed
// beside the best load: the first load of a process pays for fresh pages,
// and beside it the time to touch as much fresh memory in a process that does
// nothing else.
//
// Printed: bytes per article in memory (synthetic catalogues: peak resident
// size after building, minus that of the program before it, divided by N), the
// file size, the rates of save (of the catalogue as built or read, and of one
// loaded from the work file), safe save (temporary file, flush to disk,
// rename), load and cp, each with its ratio to cp. --keep leaves the work file
// written (FOLDER/bench_workfile.PID/katalog.pmw) for later runs.
//
//   bench_workfile --profile save|load K PATH
//
// only loads the work file PATH (or reads the BMEcat file PATH, *.xml) and then
// saves it K times, or loads it K more times, for a profiler; prints the mean,
// the best and the user time. "load-kept" keeps every catalogue loaded, so
// that a profile shows the loads alone (each on fresh pages).

#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "reader/CBMECatRead.h"
#include "tests/support/WorkFileLoad.h"

extern char** environ;

namespace {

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

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The child's side of the fresh-process load: load once, print the seconds.
int LoadOnce(const char* path) {
    long before = StatusKb("VmRSS:");
    auto* c = new CSetCtrl;
    double t = Now();
    if (LoadWorkFileFrom(path, *c) != WorkFileResult::ok) return 1;
    t = Now() - t;
    std::printf("%.6f %d %ld\n", t, c->NodeCount(), StatusKb("VmRSS:") - before);
    std::fflush(stdout);
    std::_Exit(0);  // the catalogue is not freed: that is not part of a load
}

// The child's side of the fresh-memory floor: touch that many kB of fresh
// pages once, print the seconds.
int TouchOnce(long kb) {
    size_t bytes = size_t(kb) * 1024;
    double t = Now();
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return 1;
    auto* p = static_cast<volatile char*>(mem);
    for (size_t i = 0; i < bytes; i += 4096) p[i] = 1;
    std::printf("%.6f\n", Now() - t);
    std::fflush(stdout);
    std::_Exit(0);
}

// Starts this program with the arguments and returns what it printed (empty
// when it failed).
std::string RunSelf(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv{const_cast<char*>("bench_workfile")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return {};
    }
    std::string out;
    char buf[256];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

// A load in a process started for it: its time in seconds, or -1, and the
// growth of its resident size in kB.
double FreshLoad(const std::string& path, int expectedNodes, long* pKb) {
    double t = -1;
    int nodes = 0;
    std::string out = RunSelf({"--load-once", path});
    if (std::sscanf(out.c_str(), "%lf %d %ld", &t, &nodes, pKb) != 3 || nodes != expectedNodes) return -1;
    return t;
}

// Touching kb of fresh pages in a process started for it, in seconds, or -1.
double FreshTouch(long kb) {
    double t = -1;
    std::string out = RunSelf({"--touch", std::to_string(kb)});
    return std::sscanf(out.c_str(), "%lf", &t) == 1 ? t : -1;
}

int Profile(const std::string& what, int times, const std::string& path) {
    CSetCtrl catalog;
    if (EndsWith(path, ".xml")) {
        // a catalogue as a user has it after opening the BMEcat file
        CBMECatRead reader;
        CString messages;
        reader.ReadCatalog(CString(path.c_str()), &catalog, &messages);
        if (catalog.NodeCount() == 0) return 1;
        std::fprintf(stderr, "read %s\n", path.c_str());
    } else if (LoadWorkFileFrom(path.c_str(), catalog) != WorkFileResult::ok) {
        return 1;
    }
    double total = 0, cpu = 0, best = 1e30;
    // user time only: what the program's own code costs, without the
    // kernel's work for fresh pages and the file
    auto cpuNow = [] {
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        return double(ru.ru_utime.tv_sec) + double(ru.ru_utime.tv_usec) / 1e6;
    };
    for (int i = 0; i < times; ++i) {
        // freeing the catalogue loaded before is not timed, as in the main run
        auto* again = what == "save" ? nullptr : new CSetCtrl;
        double t0 = Now(), c0 = cpuNow();
        if (!again) StorePlain(path + ".profile", catalog);
        else if (LoadWorkFileFrom(path.c_str(), *again) != WorkFileResult::ok) return 1;
        double t = Now() - t0;
        cpu += cpuNow() - c0;
        total += t;
        best = std::min(best, t);
        if (what != "load-kept") delete again;
    }
    std::printf("%s: %.3f s each, best %.3f s, user time %.3f s each\n", what.c_str(), total / std::max(times, 1), best,
                cpu / std::max(times, 1));
    std::filesystem::remove(path + ".profile");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--load-once")) return LoadOnce(argv[2]);
    if (argc == 3 && !std::strcmp(argv[1], "--touch")) return TouchOnce(std::atol(argv[2]));
    if (argc == 5 && !std::strcmp(argv[1], "--profile")) return Profile(argv[2], std::atoi(argv[3]), argv[4]);

    long baseKb = StatusKb("VmHWM:");
    int n = 100000, runs = 3;
    bool keep = false;
    std::string source, folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--file") && i + 1 < argc) source = argv[++i];
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) folder = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else n = std::atoi(argv[i]);
    }
    std::string dir = folder + "/bench_workfile." + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string file = dir + "/katalog.pmw", copy = dir + "/kopie.pmw", safe = dir + "/sicher.pmw";

    auto* catalog = new CSetCtrl;
    double tBuild = Now();
    if (source.empty()) {
        synth::Options opt;
        opt.articles = n;
        synth::BuildCatalog(*catalog, opt);
    } else if (EndsWith(source, ".xml")) {
        CBMECatRead reader;
        CString messages;
        reader.ReadCatalog(CString(source.c_str()), catalog, &messages);
    } else if (LoadWorkFileFrom(source.c_str(), *catalog) != WorkFileResult::ok) {
        std::fprintf(stderr, "%s: not a work file\n", source.c_str());
        return 1;
    }
    tBuild = Now() - tBuild;
    long builtKb = StatusKb("VmHWM:");
    int articles = 0;
    for (const CSet& node : catalog->Nodes()) articles += node.m_nType == NODE_ARTICLE ? 1 : 0;

    // the three run in turns, so that each meets the same load of a shared machine
    double tSave = 1e30, tSafe = 1e30, tCp = 1e30, tLoad = 1e30;
    auto keepBest = [](double& best, double t0) { best = std::min(best, Now() - t0); };
    // loading into an empty catalogue; freeing the one loaded before is timed
    // apart, so the loads after the first reuse its memory
    int loadedCount = 0;
    CSetCtrl* loaded = nullptr;
    double tFree = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Now();
        StorePlain(file, *catalog);
        keepBest(tSave, t0);
        t0 = Now();
        SaveWorkFileAs(safe.c_str(), *catalog);
        keepBest(tSafe, t0);
        t0 = Now();
        Cp(file, copy);
        keepBest(tCp, t0);
        t0 = Now();
        delete loaded;
        tFree = Now() - t0;
        loaded = new CSetCtrl;
        t0 = Now();
        if (LoadWorkFileFrom(file.c_str(), *loaded) != WorkFileResult::ok) return 1;
        keepBest(tLoad, t0);
        loadedCount = loaded->NodeCount();
    }
    double size = double(std::filesystem::file_size(file)) / 1e6;
    // fresh processes, in turns with touching as much fresh memory as a load
    // takes: the share of a first load that any program pays for its pages
    long freshKb = 0;
    double tFresh = 1e30, tTouch = 1e30, tFreshFirst = -1, tTouchFirst = -1;
    for (int r = 0; r < runs; ++r) {
        double t = FreshLoad(file, catalog->NodeCount(), &freshKb);
        if (t < 0) {
            tFresh = -1;
            break;
        }
        if (r == 0) tFreshFirst = t;
        tFresh = std::min(tFresh, t);
        t = FreshTouch(freshKb);
        if (r == 0) tTouchFirst = t;
        if (t >= 0) tTouch = std::min(tTouch, t);
    }
    // saving a catalogue that was loaded: its texts lie in memory in file order
    double tSaveLoaded = bench::Best(runs, [&] { StorePlain(copy, *loaded); });
    // what was loaded is what was saved, byte for byte
    {
        std::ifstream a(file, std::ios::binary), b(copy, std::ios::binary);
        std::vector<char> ba(1 << 20), bb(1 << 20);
        bool same = true;
        while (same && a && b) {
            a.read(ba.data(), std::streamsize(ba.size()));
            b.read(bb.data(), std::streamsize(bb.size()));
            same = a.gcount() == b.gcount() && std::memcmp(ba.data(), bb.data(), size_t(a.gcount())) == 0;
        }
        if (!same || a.good() != b.good()) {
            std::fprintf(stderr, "the work file saved after a load differs from the one loaded\n");
            return 1;
        }
    }
    delete loaded;
    if (loadedCount != catalog->NodeCount()) {
        std::fprintf(stderr, "loaded %d nodes, expected %d\n", loadedCount, catalog->NodeCount());
        return 1;
    }

    std::printf("catalogue:           %s\n", source.empty() ? "synthetic, built in memory" : source.c_str());
    std::printf("articles:            %d (nodes %d)\n", articles, catalog->NodeCount());
    std::printf("node size:           %zu bytes (sizeof CSet)\n", sizeof(CSet));
    std::printf("memory per article:  %.0f bytes (peak RSS %ld kB over %ld kB before)\n",
                double(builtKb - baseKb) * 1024.0 / std::max(articles, 1), builtKb, baseKb);
    std::printf("%-20s %.3f s\n", source.empty() ? "build incl. groups:" : "read:", tBuild);
    std::printf("work file:           %.2f MB\n", size);
    std::printf("save:                %.3f s  %7.1f MB/s  %5.2f x cp\n", tSave, size / tSave, tSave / tCp);
    std::printf("save after a load:   %.3f s  %7.1f MB/s  %5.2f x cp\n", tSaveLoaded, size / tSaveLoaded,
                tSaveLoaded / tCp);
    std::printf("safe save (fsync):   %.3f s  %7.1f MB/s  %5.2f x cp\n", tSafe, size / tSafe, tSafe / tCp);
    std::printf("load (best of %d):    %.3f s  %7.1f MB/s  %5.2f x cp\n", runs, tLoad, size / tLoad, tLoad / tCp);
    if (tFresh > 0) {
        double grewMb = double(freshKb) * 1024 / 1e6;
        std::printf(
            "load (fresh process): %.3f s %7.1f MB/s  %5.2f x cp  (best of %d; resident size grew %.1f MB, %.2f x the file)\n",
            tFresh, size / tFresh, tFresh / tCp, runs, grewMb, grewMb / size);
        std::printf("  fresh pages alone:  %.3f s  %5.2f x cp  (touching %.1f MB of new memory in a fresh process)\n",
                    tTouch, tTouch / tCp, grewMb);
    } else {
        std::printf("load (fresh process): failed\n");
    }
    std::printf("cp (floor):          %.3f s  %7.1f MB/s\n", tCp, size / tCp);
    std::printf("freeing a catalogue: %.3f s\n", tFree);
    bool met = tSave <= 5 * tCp && tLoad <= 5 * tCp && tFresh > 0 && tFresh <= 5 * tCp;
    std::printf("goal (save, best load and fresh load each within 5 x cp): %s\n", met ? "met" : "NOT met");
    // for scripts (bench/run_all.sh): seconds and kB; the loads in fresh processes
    std::printf(
        "figures: load_first=%.4f load_best=%.4f touch_first=%.4f touch_best=%.4f load_kb=%ld cp=%.4f "
        "articles=%d\n",
        tFreshFirst, tFresh, tTouchFirst, tTouch, freshKb, tCp, articles);

    delete catalog;
    if (keep) {
        std::filesystem::remove(copy);
        std::filesystem::remove(safe);
        std::printf("kept:                %s\n", file.c_str());
    } else {
        std::filesystem::remove_all(dir);
    }
    return 0;
}
