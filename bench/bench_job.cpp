// Unattended-job benchmark: what a user gets who runs
//
//   pelmora /in:bmecat:X.xml /out:pmw:X.pmw /out:error:E.txt /auto
//
// from a script, on synthetic catalogues of several sizes, each job in a fresh
// process. Beside each job it times its floors in the same run: `xmllint
// --stream --noout` of the catalogue and `cp` of the catalogue and of the work
// file, and the same job on the work file (/in:pmw: ... /out:pmw:).
//
//   bench_job [--sizes 100000,300000] [--shape flat|deep|large] [--program PATH] [--repeat K]
//             [--folder DIR] [--keep]
//
// The program defaults to ../pelmora beside this benchmark's folder. It needs a
// display (run it under xvfb-run without one). Each job runs K times (default
// 2); the first run and the best run are printed. The peak resident size is the
// job process's own (wait4). With "/auto" the program closes itself 3 seconds
// after its last job; that fixed delay is part of what a user waits for, so the
// wall times include it, and they are also given without it. A job on a
// catalogue of one article gives what every job costs whatever its size
// (start-up, close delay); the growth from one size to the next is also given
// net of it, beside the growth of xmllint.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GenBmecat.h"
#include "Measure.h"
#include "Spawn.h"

namespace {

using bench::DefaultProgram;
using bench::Figures;
using bench::kAutoCloseDelay;
using bench::Repeat;

long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

double Mb(long bytes) { return double(bytes) / (1024.0 * 1024.0); }

std::vector<int> ParseSizes(const char* s) {
    std::vector<int> v;
    for (const char* p = s; *p;) {
        v.push_back(std::atoi(p));
        const char* c = std::strchr(p, ',');
        if (!c) break;
        p = c + 1;
    }
    return v;
}

void PrintJob(const char* what, const Figures& f, double floor, const char* floorName, long fileBytes) {
    std::printf(
        "  %-34s first %6.2f s, best %6.2f s (%5.2f s without the close delay)  = %4.2f x %s"
        " (%4.2f x without the delay); peak RSS %6.1f MB = %4.2f x file; exit %d\n",
        what, f.first.wall, f.best.wall, f.best.wall - kAutoCloseDelay, f.best.wall / floor, floorName,
        (f.best.wall - kAutoCloseDelay) / floor, double(f.best.peakKb) / 1024.0,
        double(f.best.peakKb) * 1024.0 / double(fileBytes), f.best.status);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {100000, 300000};
    std::string program = DefaultProgram(argv[0]);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    int repeat = 2;
    bool keep = false;
    auto shape = genbmecat::Shape::Flat;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc) sizes = ParseSizes(argv[++i]);
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc) program = argv[++i];
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--folder") && i + 1 < argc) folder = argv[++i];
        else if (!std::strcmp(argv[i], "--keep")) keep = true;
        else if (!genbmecat::ShapeOption(argc, argv, i, &shape)) {
            std::fprintf(stderr,
                         "usage: %s [--sizes N,M] [--shape flat|deep|large] [--program PATH] [--repeat K] [--folder "
                         "DIR] [--keep]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_job needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    char tmpl[4096];
    std::snprintf(tmpl, sizeof tmpl, "%s/bench_job_XXXXXX", folder.c_str());
    if (!mkdtemp(tmpl)) {
        std::perror(tmpl);
        return 1;
    }
    const std::string dir = tmpl;
    // The program keeps its settings, backups and logs in these folders, not in
    // the user's own.
    setenv("PELMORA_USER_DIR", (dir + "/user").c_str(), 1);
    setenv("PELMORA_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
    std::filesystem::create_directories(dir + "/user");
    std::filesystem::create_directories(dir + "/documents");
    std::printf("program: %s\nfolder: %s\n", program.c_str(), dir.c_str());

    Figures startup;
    {
        const std::string xml = dir + "/one.xml", pmw = dir + "/one.pmw", log = dir + "/one.log";
        if (!genbmecat::WriteCatalogue(xml, 1, genbmecat::Spelling::V2005, shape)) {
            std::perror(xml.c_str());
            return 1;
        }
        startup = Repeat(repeat, {program, "/in:bmecat:" + xml, "/out:pmw:" + pmw, "/out:error:" + log, "/auto"});
        std::printf("\n%-36s first %6.2f s, best %6.2f s (start-up and close delay; exit %d)\n",
                    "a job on a catalogue of one article:", startup.first.wall, startup.best.wall, startup.best.status);
        std::filesystem::remove(xml);
        std::filesystem::remove(pmw);
    }

    Figures firstJob, firstLint;
    int firstSize = 0;
    bool failed = false;
    for (int n : sizes) {
        const std::string xml = dir + "/c" + std::to_string(n) + ".xml";
        const std::string pmw = dir + "/c" + std::to_string(n) + ".pmw";
        const std::string pmw2 = dir + "/c" + std::to_string(n) + "-2.pmw";
        const std::string log = dir + "/c" + std::to_string(n) + ".log";
        double t0 = bench::Now();
        if (!genbmecat::WriteCatalogue(xml, n, genbmecat::Spelling::V2005, shape)) {
            std::perror(xml.c_str());
            return 1;
        }
        long xmlBytes = FileSize(xml);
        std::printf("\n%d articles (%s): %s, %.1f MB (generated in %.1f s)\n", n, genbmecat::ShapeName(shape),
                    xml.c_str(), Mb(xmlBytes), bench::Now() - t0);

        Figures lint = Repeat(repeat, {"xmllint", "--stream", "--noout", xml});
        Figures cpXml = Repeat(repeat, {"cp", xml, dir + "/copy.xml"});
        std::filesystem::remove(dir + "/copy.xml");
        std::printf("  %-34s first %6.2f s, best %6.2f s\n", "floor: xmllint --stream --noout", lint.first.wall,
                    lint.best.wall);
        std::printf("  %-34s first %6.2f s, best %6.2f s\n", "floor: cp of the catalogue", cpXml.first.wall,
                    cpXml.best.wall);

        Figures job = Repeat(repeat, {program, "/in:bmecat:" + xml, "/out:pmw:" + pmw, "/out:error:" + log, "/auto"});
        long pmwBytes = FileSize(pmw);
        if (job.best.status != 0 || pmwBytes <= 0) {
            std::printf("  the job failed (exit %d); its log: %s\n", job.best.status, log.c_str());
            failed = true;
            continue;
        }
        PrintJob("open catalogue + save work file", job, lint.best.wall, "xmllint", xmlBytes);
        // for scripts (bench/run_all.sh): seconds, kB and bytes
        std::printf(
            "figures: n=%d xml_bytes=%ld lint_first=%.4f lint_best=%.4f job_first=%.4f job_best=%.4f "
            "peak_kb_first=%ld peak_kb_best=%ld startup_first=%.4f startup_best=%.4f\n",
            n, xmlBytes, lint.first.wall, lint.best.wall, job.first.wall, job.best.wall, job.first.peakKb,
            job.best.peakKb, startup.first.wall, startup.best.wall);

        Figures cpPmw = Repeat(repeat, {"cp", pmw, dir + "/copy.pmw"});
        std::filesystem::remove(dir + "/copy.pmw");
        Figures work = Repeat(repeat, {program, "/in:pmw:" + pmw, "/out:pmw:" + pmw2, "/out:error:" + log, "/auto"});
        std::printf("  %-34s first %6.2f s, best %6.2f s (work file %.1f MB)\n", "floor: cp of the work file",
                    cpPmw.first.wall, cpPmw.best.wall, Mb(pmwBytes));
        PrintJob("open work file + save it again", work, cpPmw.best.wall, "cp", pmwBytes);

        if (firstSize == 0) {
            firstJob = job;
            firstLint = lint;
            firstSize = n;
        } else {
            std::printf(
                "  growth: the %d job takes %.2f x the %d job (%.2f x without the close delay, %.2f x net of the"
                " one-article job) for %.2f x the articles; xmllint %.2f x\n",
                n, job.best.wall / firstJob.best.wall, firstSize,
                (job.best.wall - kAutoCloseDelay) / (firstJob.best.wall - kAutoCloseDelay),
                (job.best.wall - startup.best.wall) / (firstJob.best.wall - startup.best.wall),
                double(n) / double(firstSize), lint.best.wall / firstLint.best.wall);
        }
        std::filesystem::remove(pmw2);
        if (!keep) {
            std::filesystem::remove(xml);
            std::filesystem::remove(pmw);
        }
    }
    if (!keep) std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
