// Reader benchmark: times CBMECatRead::ReadCatalog of a synthetic catalogue
// into a CSetCtrl and, in the same run, `xmllint --stream --noout` of the same
// file, and prints both times, their ratio and the reader's peak RSS divided
// by the file size.
//
//   bench_reader [N] [--v12] [--file PATH] [--keep] [--no-xmllint] [--repeat K]
//
// N products (default 100000) are written to a temporary file in BMEcat 2005
// spelling (1.2 with --v12) unless --file names an existing catalogue. Each
// program runs K times (default 3) and the shortest time counts, because the
// machine may be busy with other work.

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

long PeakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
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

}  // namespace

int main(int argc, char** argv) {
    int n = 100000, repeat = 3;
    bool v12 = false, keep = false, xmllint = true;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--v12")) v12 = true;
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!std::strcmp(argv[i], "--no-xmllint")) xmllint = false;
        else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) path = argv[++i];
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else n = std::atoi(argv[i]);
    }
    bool generated = false;
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_reader_" + std::to_string(getpid()) + ".xml";
        auto t0 = std::chrono::steady_clock::now();
        if (!genbmecat::WriteCatalogue(path, n, v12 ? genbmecat::Spelling::V12 : genbmecat::Spelling::V2005)) {
            std::perror(path.c_str());
            return 1;
        }
        generated = true;
        std::printf("generated %d products (%s) in %.2f s\n", n, v12 ? "BMEcat 1.2" : "BMEcat 2005",
                    Seconds(std::chrono::steady_clock::now() - t0));
    }
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    const double fileMb = double(st.st_size) / (1024.0 * 1024.0);
    std::printf("file: %s, %.1f MB\n", path.c_str(), fileMb);

    // The two run in turns, so that both meet the same load on a shared
    // machine; the shortest run of each counts. xmllint runs once before, so
    // that both read the file from the page cache.
    double tXml = -1, cXml = -1, tRead = -1, cRead = -1;
    if (xmllint) TimeXmllint(path, &cXml);
    long rssBefore = PeakRssKb();
    int result = 0, nodes = 0, articles = 0, groups = 0, moved = 0;
    CString messages;
    for (int r = 0; r < repeat; ++r) {
        if (xmllint) {
            double c;
            double t = TimeXmllint(path, &c);
            if (t < 0) {
                xmllint = false;
            } else {
                if (tXml < 0 || t < tXml) tXml = t;
                if (cXml < 0 || c < cXml) cXml = c;
            }
        }
        messages.Empty();
        nodes = articles = groups = moved = 0;
        CSetCtrl catalog;
        CSet root;
        root.Clear();
        root.m_nType = NODE_ROOT;
        root.m_strName = "Katalog";
        catalog.AppendNodeCopy(nullptr, &root);

        double c0 = CpuSeconds(RUSAGE_SELF);
        auto t0 = std::chrono::steady_clock::now();
        {
            CBMECatRead reader;
            result = reader.ReadCatalog(CString(path), &catalog, &messages);
        }
        double t = Seconds(std::chrono::steady_clock::now() - t0);
        double c = CpuSeconds(RUSAGE_SELF) - c0;
        if (tRead < 0 || t < tRead) tRead = t;
        if (cRead < 0 || c < cRead) cRead = c;
        nodes = catalog.m_nCount;
        for (CSet* p = catalog.m_pHead; p; p = p->m_pNext) {
            if (p->m_nType == NODE_ARTICLE) {
                ++articles;
                if (p->m_nLevel > 1) ++moved;
            }
            if (p->m_nType == NODE_GROUP) ++groups;
        }
    }
    long rssPeak = PeakRssKb();

    std::printf("ReadCatalog: result %d, %d nodes (%d groups, %d articles, %d in groups), %d message bytes\n", result,
                nodes, groups, articles, moved, messages.GetLength());
    if (!messages.IsEmpty()) std::printf("messages:%s\n", cp::AnsiToUtf8(messages.Left(2000).view()).c_str());
    std::printf("reader:  %.3f s wall, %.3f s CPU (%.0f MB/s)\n", tRead, cRead, fileMb / tRead);
    if (xmllint && tXml > 0) {
        std::printf("xmllint --stream --noout: %.3f s wall, %.3f s CPU (%.0f MB/s)\n", tXml, cXml, fileMb / tXml);
        std::printf("ratio reader / xmllint: %.2f wall, %.2f CPU\n", tRead / tXml, cRead / cXml);
    }
    std::printf("peak RSS: %.1f MB (before the read %.1f MB); peak RSS / file size: %.2f\n", rssPeak / 1024.0,
                rssBefore / 1024.0, (rssPeak / 1024.0) / fileMb);
    if (generated && !keep) unlink(path.c_str());
    return result == 1 ? 0 : 1;
}
