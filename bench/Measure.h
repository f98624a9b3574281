#pragma once
// What the benchmarks measure with: the process's memory figures and a
// monotonic clock in seconds.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A figure of /proc/self/status in kB ("VmHWM:" is the peak resident size); -1 when missing.
inline long StatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return -1;
}

inline double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The shortest of a few runs of f, in seconds.
template <class F>
double Best(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        f();
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

}  // namespace bench
