#pragma once
// What the export benchmarks share: the run's arguments and its own folder,
// and the article export timed as the command-line job runs it.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/GenBmecat.h"
#include "bench/Measure.h"
#include "export/ArticleExport.h"

namespace bench {

struct Run {
    int n = 0;        // the articles or products of the catalogue
    std::string dir;  // the run's folder, removed at the end by the program
    genbmecat::Shape shape = genbmecat::Shape::Flat;
    std::vector<std::string> args;  // the arguments without the shape option
};

// "<program> [N=defaultN] [folder=$TMPDIR] [--shape flat|deep|large]": N, the
// catalogue's shape, and a new folder
// "<folder>/<name>.<pid>" that also becomes the per-user settings folder,
// because the exports keep their column choices there.
inline Run StartRun(int argc, char** argv, const char* name, int defaultN) {
    Run run;
    for (int i = 1; i < argc; ++i)
        if (!genbmecat::ShapeOption(argc, argv, i, &run.shape)) run.args.push_back(argv[i]);
    run.n = run.args.size() > 0 ? std::atoi(run.args[0].c_str()) : defaultN;
    std::string folder = run.args.size() > 1 ? run.args[1] : std::filesystem::temp_directory_path().string();
    run.dir = folder + "/" + name + "." + std::to_string(getpid());
    std::filesystem::create_directories(run.dir);
    setenv("PELMORA_USER_DIR", run.dir.c_str(), 1);
    return run;
}

struct TimedExport {
    ArticleExportOutcome outcome;
    double seconds = 0;
    long peakKb = 0;  // the peak resident size after the export
};

// The checked articles exported to path (its ending chooses CSV or a workbook)
// without dialogs, as the command-line job does.
inline TimedExport ExportArticlesTimed(CSetCtrl& catalog, CBMECatData& fields, const std::string& path) {
    ArticleExportContext ctx;
    ctx.catalog = &catalog;
    ctx.fields = &fields;
    ctx.batch = true;
    ctx.batchPath = path.c_str();
    TimedExport timed;
    double t0 = Now();
    timed.outcome = ExportArticles(ctx);
    timed.seconds = Now() - t0;
    timed.peakKb = StatusKb("VmHWM:");
    return timed;
}

}  // namespace bench
