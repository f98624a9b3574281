// Long-text benchmark (needs a display; run it under xvfb-run): a catalogue
// whose header holds one long value, against the same catalogue with ordinary
// prose of the same size in its place (the floor), measured in the same run:
//   name      CATALOG_NAME of 240,000 "x" without a blank
//   charrefs  CATALOG_NAME of 10,000 character references "&#252;" (60 KB)
//   version   the BMECAT element's version attribute of 8 MB without a blank
// Each catalogue is loaded in the main window until its header view is
// painted, and in the unattended job (/in:bmecat: ... /out:pmw: ... /auto),
// each run in a fresh process; the first run and the best of K are printed,
// and the best of each against the best of its floor (goal: at most 1.5).
//
//   bench_longtext [--articles N=2000] [--shapes flat,large] [--repeat K=3] [--length L=240000]
//                  [--cases name,charrefs,version] [--program PATH] [--no-window] [--no-job]
//
// --program names the program of the jobs (default: ../pelmora beside this
// benchmark's folder); the window loads run in this benchmark itself.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CQuirvelApp.h"
#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "bench/Spawn.h"
#include "bench/WxBench.h"
#include "document/CQuirvelDoc.h"

namespace {

using bench::Pump;

constexpr double kGoal = 1.5;

// The child: loads the file in a main window of its own until the header view
// is painted and prints the seconds that took.
int WindowLoad(char* argv0, const std::string& path) {
    if (!bench::StartWx(argv0, "bench_longtext")) return 1;
    double seconds = -1;
    {
        MainWindowParts parts;
        parts.realTimers = false;  // the benchmark fires the timers itself
        if (!CreateMainWindow({}, parts)) return 1;
        parts.frame->SetSize(1200, 800);
        parts.frame->Show();
        Pump();
        const double t0 = bench::Now();
        parts.doc->LoadBmecat(CString(path));
        parts.doc->InitialUpdateAllViews();
        Pump();
        parts.frame->Update();
        Pump();
        seconds = bench::Now() - t0;
        parts.frame->Close(true);
        Pump();
        parts.docManager.reset();
        parts.doc.reset();
    }
    wxEntryCleanup();
    std::printf("seconds: %.4f\n", seconds);
    return seconds >= 0 ? 0 : 1;
}

// Ordinary prose of n bytes, words and blanks.
std::string Prose(size_t n) {
    static const char* words[] = {"Mantelleitung", "grau",  "Ring",      "Kabel", "Installation", "Zubehör", "für",
                                  "die",           "feste", "Verlegung", "über",  "auf",          "im",      "und",
                                  "unter",         "Putz"};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) {
        s += words[(i * 7) % (sizeof words / sizeof *words)];
        s += ' ';
    }
    s.resize(n);
    return s;
}

struct Case {
    const char* name;
    std::string catalogName, version;  // as they stand in the file
};

bool Write(const std::string& path, int articles, genbmecat::Shape shape, const Case& c) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    {
        genbmecat::Writer w(f, genbmecat::Spelling::V2005, shape);
        w.SetCatalogName(c.catalogName);
        w.SetVersionAttribute(c.version);
        w.Catalogue(articles);
    }
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

struct Timing {
    double first = -1, best = -1;
    bool failed = false;
};

// The window load of path in k fresh processes of this benchmark.
Timing WindowRuns(const std::string& self, const std::string& path, const std::string& out, int k) {
    Timing t;
    for (int i = 0; i < k; ++i) {
        bench::ProcessRun r = bench::Spawn({self, "--window", path}, out.c_str());
        double s = -1;
        std::ifstream in(out);
        std::string word;
        while (in >> word)
            if (word == "seconds:") in >> s;
        if (r.status != 0 || s < 0) {
            t.failed = true;
            continue;
        }
        if (i == 0) t.first = s;
        if (t.best < 0 || s < t.best) t.best = s;
    }
    return t;
}

// The unattended job on path in k fresh processes, without the close delay.
Timing JobRuns(const std::string& program, const std::string& path, const std::string& dir, int k) {
    Timing t;
    bench::Figures f = bench::Repeat(
        k, {program, "/in:bmecat:" + path, "/out:pmw:" + dir + "/out.pmw", "/out:error:" + dir + "/log.txt", "/auto"});
    t.failed = f.best.status != 0 || f.best.wall < 0;
    t.first = f.first.wall - bench::kAutoCloseDelay;
    t.best = f.best.wall - bench::kAutoCloseDelay;
    return t;
}

void Print(const char* shape, const char* what, const char* where, const Timing& text, const Timing& floor) {
    if (text.failed || floor.failed) {
        std::printf("  %-6s %-9s %-7s failed\n", shape, what, where);
        return;
    }
    const double ratio = text.best / floor.best;
    std::printf("  %-6s %-9s %-7s %7.2f s / %6.2f s   floor %7.2f s / %6.2f s   %5.2f x%s\n", shape, what, where,
                text.first, text.best, floor.first, floor.best, ratio, ratio > kGoal ? " !" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[1], "--window")) return WindowLoad(argv[0], argv[2]);

    int articles = 2000, repeat = 3;
    size_t length = 240000;
    bool window = true, job = true;
    std::string program = bench::DefaultProgram(argv[0]);
    std::vector<genbmecat::Shape> shapes = {genbmecat::Shape::Flat, genbmecat::Shape::Large};
    std::string only = "name,charrefs,version";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--articles") && i + 1 < argc) articles = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--length") && i + 1 < argc) length = size_t(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc) program = argv[++i];
        else if (!std::strcmp(argv[i], "--cases") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--no-window")) window = false;
        else if (!std::strcmp(argv[i], "--no-job")) job = false;
        else if (!std::strcmp(argv[i], "--shapes") && i + 1 < argc) {
            if (!genbmecat::ParseShapeList(argv[++i], &shapes)) {
                std::fprintf(stderr, "%s: --shapes takes flat, deep or large\n", argv[0]);
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--articles N] [--shapes flat,large] [--repeat K] [--length L] [--cases LIST] "
                         "[--program PATH] [--no-window] [--no-job]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_longtext needs a display: run it under xvfb-run -a\n");
        return 2;
    }
    // settings, backups and logs of the runs stay here, not in the user's folders
    const std::string dir = bench::PrivateFolder("bench_longtext");
    if (dir.empty()) return 1;
    std::error_code ec;
    const std::string self = std::filesystem::canonical("/proc/self/exe", ec).string();

    std::string refs;
    while (refs.size() < 60000) refs += "&#252;";
    const size_t versionLength = 8u << 20;
    // each value and its floor: prose of the same size in the same place
    const std::vector<std::pair<Case, Case>> cases = {
        {{"name", std::string(length, 'x'), ""}, {"name", Prose(length), ""}},
        {{"charrefs", refs, ""}, {"charrefs", Prose(refs.size()), ""}},
        {{"version", "", std::string(versionLength, 'x')}, {"version", "", Prose(versionLength)}},
    };
    std::printf("program: %s\n%d articles a catalogue, %d runs each, in fresh processes\n", program.c_str(), articles,
                repeat);
    std::printf("  %-6s %-9s %-7s %-19s   %-25s best/floor (goal <= %.1f)\n", "shape", "value", "where", "first / best",
                "floor: first / best", kGoal);
    bool failed = false;
    for (genbmecat::Shape shape : shapes) {
        for (const auto& [text, floor] : cases) {
            if (("," + only + ",").find(std::string(",") + text.name + ",") == std::string::npos) continue;
            const std::string textFile = dir + "/text.xml", floorFile = dir + "/floor.xml";
            if (!Write(textFile, articles, shape, text) || !Write(floorFile, articles, shape, floor)) {
                std::perror(dir.c_str());
                return 1;
            }
            if (window) {
                Timing t = WindowRuns(self, textFile, dir + "/window.txt", repeat);
                Timing f = WindowRuns(self, floorFile, dir + "/window.txt", repeat);
                Print(genbmecat::ShapeName(shape), text.name, "window", t, f);
                failed |= t.failed || f.failed;
            }
            if (job) {
                Timing t = JobRuns(program, textFile, dir, repeat);
                Timing f = JobRuns(program, floorFile, dir, repeat);
                Print(genbmecat::ShapeName(shape), text.name, "job", t, f);
                failed |= t.failed || f.failed;
            }
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
