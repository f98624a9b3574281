#pragma once
// Running a program in a fresh process for the benchmarks: its wall time,
// its peak resident size and its exit status, once or the first and the best
// of a few runs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Measure.h"

extern char** environ;

namespace bench {

// "/auto" closes the program this many seconds after its last job.
inline constexpr double kAutoCloseDelay = 3.0;

struct ProcessRun {
    double wall = -1;  // seconds; negative when the program failed to start
    long peakKb = 0;   // the child's peak resident size
    int status = -1;   // exit status
};

inline ProcessRun Spawn(const std::vector<std::string>& args, const char* outFile = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile ? outFile : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun r;
    double t0 = bench::Now();
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return r;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) < 0) return r;
    r.wall = bench::Now() - t0;
    r.peakKb = ru.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

struct Figures {
    ProcessRun first, best;
};

// Runs the command k times; the first run and the one with the shortest wall time.
inline Figures Repeat(int k, const std::vector<std::string>& args) {
    Figures f;
    for (int i = 0; i < k; ++i) {
        ProcessRun r = Spawn(args);
        if (i == 0) f.first = r;
        if (r.wall >= 0 && (f.best.wall < 0 || r.wall < f.best.wall)) f.best = r;
    }
    return f;
}

// The program pelmora beside the benchmark's folder (build/pelmora for build/bench/X).
inline std::string DefaultProgram(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) self = argv0;
    return (self.parent_path().parent_path() / "pelmora").string();
}

}  // namespace bench
