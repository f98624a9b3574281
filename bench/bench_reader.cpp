// Reader benchmark: times CBMECatRead::ReadCatalog of a synthetic catalogue
// into a CSetCtrl and, in the same run, `xmllint --stream --noout` of the same
// file, and prints the times, their ratios and the reader's peak RSS divided
// by the file size.
//
//   bench_reader [N] [--v12] [--shape flat|deep|large] [--file PATH] [--keep] [--no-xmllint] [--repeat K]
//
// N products (default 100000) are written to a temporary file in BMEcat 2005
// spelling (1.2 with --v12) and the given shape (GenBmecat.h; flat by default)
// unless --file names an existing catalogue. Every
// read runs in a fresh process of its own (the program starts itself), as a
// real open does: the first read meets a fresh heap and fresh pages. Each of
// these processes then reads the file a second time, after the first
// catalogue is gone: the best read. Each program runs K times (default 3) and
// the shortest time counts, because the machine may be busy with other work.

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GenBmecat.h"
#include "Measure.h"
#include "bench/CatalogRoot.h"
#include "model/catalogue.h"
#include "platform/CodePage.h"
#include "reader/CBMECatRead.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs xmllint on the file; the wall time in seconds (its CPU time into
// *pCpu), negative when it failed.
double TimeXmllint(const std::string& path, double* pCpu) {
    const char* argv[] = {"xmllint", "--stream", "--noout", path.c_str(), nullptr};
    double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    double s = Seconds(std::chrono::steady_clock::now() - t0);
    *pCpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "xmllint ended with status %d\n", status);
        return -1;
    }
    return s;
}

// What one reading process reports back on its standard output.
struct ChildResult {
    int result = 0, nodes = 0, articles = 0, groups = 0, moved = 0, messageBytes = 0;
    double firstWall = -1, firstCpu = -1, secondWall = -1, secondCpu = -1;
    long firstPeakKb = -1;           // VmHWM right after the first read
    double arenaMb = 0, heapMb = 0;  // arena in use, and every other resident byte, after the first read
    double closedMb = 0;             // anonymous memory left once that catalogue is gone
    double trimmedMb = 0;            // the same after malloc_trim
};

// One read into a fresh catalogue holding its root; the figures of the first read go to r.
void ReadOnce(const std::string& path, ChildResult& r, bool first) {
    CString messages;
    CSetCtrl catalog;
    bench::AddRoot(catalog);
    double c0 = CpuSeconds(RUSAGE_SELF);
    auto t0 = std::chrono::steady_clock::now();
    int result;
    {
        CBMECatRead reader;
        result = reader.ReadCatalog(CString(path), &catalog, &messages);
    }
    double t = Seconds(std::chrono::steady_clock::now() - t0);
    double c = CpuSeconds(RUSAGE_SELF) - c0;
    if (!first) {
        r.secondWall = t;
        r.secondCpu = c;
        return;
    }
    r.firstWall = t;
    r.firstCpu = c;
    r.firstPeakKb = bench::StatusKb("VmHWM:");
    // Bytes handed out, not reserved: the arena reserves ahead of what it has
    // touched, and it holds the nodes and their parts as well as the texts.
    r.arenaMb = double(catalog.TextArena().BytesUsed()) / (1024.0 * 1024.0);
    r.heapMb = double(bench::StatusKb("RssAnon:")) / 1024.0 - r.arenaMb;
    r.result = result;
    r.messageBytes = messages.GetLength();
    r.nodes = catalog.NodeCount();
    for (const CSet& node : catalog.Nodes()) {
        if (node.m_nType == NODE_ARTICLE) {
            ++r.articles;
            if (node.GetLevel() > 1) ++r.moved;
        }
        if (node.m_nType == NODE_GROUP) ++r.groups;
    }
    if (!messages.IsEmpty()) std::fprintf(stderr, "messages:%s\n", cp::AnsiToUtf8(messages.Left(2000).view()).c_str());
}

int ChildMain(const std::string& path) {
    ChildResult r;
    ReadOnce(path, r, true);
    r.closedMb = double(bench::StatusKb("RssAnon:")) / 1024.0;
    malloc_trim(0);
    r.trimmedMb = double(bench::StatusKb("RssAnon:")) / 1024.0;
    ReadOnce(path, r, false);
    std::printf("%d %d %d %d %d %d %.6f %.6f %.6f %.6f %ld %.3f %.3f %.3f %.3f\n", r.result, r.nodes, r.articles,
                r.groups, r.moved, r.messageBytes, r.firstWall, r.firstCpu, r.secondWall, r.secondCpu, r.firstPeakKb,
                r.arenaMb, r.heapMb, r.closedMb, r.trimmedMb);
    return 0;
}

// Runs this program as a reading process; false when it failed.
bool SpawnReader(const std::string& path, ChildResult& r) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const char* argv[] = {"bench_reader", "--child", path.c_str(), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string out;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(out.c_str(), "%d %d %d %d %d %d %lf %lf %lf %lf %ld %lf %lf %lf %lf", &r.result, &r.nodes,
                       &r.articles, &r.groups, &r.moved, &r.messageBytes, &r.firstWall, &r.firstCpu, &r.secondWall,
                       &r.secondCpu, &r.firstPeakKb, &r.arenaMb, &r.heapMb, &r.closedMb, &r.trimmedMb) == 15;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--child")) return ChildMain(argv[2]);
    int n = 100000, repeat = 3;
    bool v12 = false, keep = false, xmllint = true;
    auto shape = genbmecat::Shape::Flat;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--v12")) v12 = true;
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--no-xmllint")) xmllint = false;
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) path = argv[++i];
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (genbmecat::ShapeOption(argc, argv, i, &shape)) continue;
        else n = std::atoi(argv[i]);
    }
    bool generated = false;
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_reader_" + std::to_string(getpid()) + ".xml";
        auto t0 = std::chrono::steady_clock::now();
        if (!genbmecat::WriteCatalogue(path, n, v12 ? genbmecat::Spelling::V12 : genbmecat::Spelling::V2005, shape)) {
            std::perror(path.c_str());
            return 1;
        }
        generated = true;
        std::printf("generated %d products (%s, %s) in %.2f s\n", n, v12 ? "BMEcat 1.2" : "BMEcat 2005",
                    genbmecat::ShapeName(shape), Seconds(std::chrono::steady_clock::now() - t0));
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    const double fileMb = double(st.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.1f MB\n", path.c_str(), fileMb);

    // The programs run in turns, so that all meet the same load on a shared
    // machine; the shortest run of each counts. xmllint runs once before, so
    // that every run reads the file from the page cache.
    double tXml = -1, cXml = -1, tXmlFirstRun = -1;
    double tFirst = -1, cFirst = -1, tBest = -1, cBest = -1, tFirstRun = -1;
    long peakKb = 0;
    ChildResult last;
    if (xmllint) TimeXmllint(path, &cXml);
    for (int r = 0; r < repeat; ++r) {
        if (xmllint) {
            double c;
            double t = TimeXmllint(path, &c);
            if (t < 0) {
                xmllint = false;
            } else {
                if (tXmlFirstRun < 0) tXmlFirstRun = t;
                if (tXml < 0 || t < tXml) tXml = t;
                if (cXml < 0 || c < cXml) cXml = c;
            }
        }
        ChildResult cr;
        if (!SpawnReader(path, cr)) {
            std::fprintf(stderr, "the reading process failed\n");
            return 1;
        }
        auto best = [](double& b, double v) {
            if (b < 0 || v < b) b = v;
        };
        if (r == 0) tFirstRun = cr.firstWall;
        best(tFirst, cr.firstWall);
        best(cFirst, cr.firstCpu);
        best(tBest, std::min(cr.firstWall, cr.secondWall));
        best(cBest, std::min(cr.firstCpu, cr.secondCpu));
        peakKb = std::max(peakKb, cr.firstPeakKb);
        last = cr;
    }

    std::printf("ReadCatalog: result %d, %d nodes (%d groups, %d articles, %d in groups), %d message bytes\n",
                last.result, last.nodes, last.groups, last.articles, last.moved, last.messageBytes);
    std::printf("first read (fresh process): %.3f s wall, %.3f s CPU (%.0f MB/s)\n", tFirst, cFirst, fileMb / tFirst);
    std::printf("best read (second in a process): %.3f s wall, %.3f s CPU\n", tBest, cBest);
    if (xmllint && tXml > 0) {
        std::printf("xmllint --stream --noout: %.3f s wall, %.3f s CPU (%.0f MB/s)\n", tXml, cXml, fileMb / tXml);
        std::printf("ratio first read / xmllint: %.2f wall, %.2f CPU (goal: at most 1.0)\n", tFirst / tXml,
                    cFirst / cXml);
        std::printf("ratio best read / xmllint: %.2f wall, %.2f CPU\n", tBest / tXml, cBest / cXml);
    }
    std::printf(
        "after the first read: arena in use (nodes, parts, texts) %.1f MB, other resident memory %.1f MB; after closing it: %.1f MB "
        "(after malloc_trim: %.1f MB)\n",
        last.arenaMb, last.heapMb, last.closedMb, last.trimmedMb);
    std::printf("peak RSS of the first read: %.1f MB; peak RSS / file size: %.2f (goal: at most 1.0)\n",
                peakKb / 1024.0, (peakKb / 1024.0) / fileMb);
    // for scripts (bench/run_all.sh): seconds, kB and bytes
    std::printf(
        "figures: read_first=%.4f read_best=%.4f xmllint_first=%.4f xmllint_best=%.4f peak_kb=%ld "
        "file_bytes=%lld articles=%d\n",
        tFirstRun, tFirst, tXmlFirstRun, tXml, peakKb, (long long)st.st_size, last.articles);
    if (generated && !keep) unlink(path.c_str());
    return last.result == 1 ? 0 : 1;
}
