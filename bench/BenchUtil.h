// Shared helpers of the benchmark programs: median timing and the BENCH line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Runs fn `repeats` times and returns the median duration in seconds.
template <class Fn>
double BenchMedianSeconds(int repeats, Fn fn) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        auto start = std::chrono::steady_clock::now();
        fn();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median of the values (the upper one of an even count).
inline double BenchMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Prints one comparison; `ratio` is oriented so that higher is better.
inline void BenchPrint(const char name[], double ours, double ref, const char unit[], double ratio) {
    std::printf("BENCH %s ours=%.6g ref=%.6g unit=%s ratio=%.3f\n", name, ours, ref, unit, ratio);
    std::fflush(stdout);
}

// Times: lower is better, so the ratio is ref / ours.
inline void BenchPrintTimes(const char name[], double oursSeconds, double refSeconds) {
    BenchPrint(name, oursSeconds * 1e3, refSeconds * 1e3, "ms", refSeconds / oursSeconds);
}

// Higher is better; the reference comes from the environment variable (set by bench/run), and
// without it (or with no variable named) the figure is informative.
inline void BenchReportEnv(const char name[], double ours, const char refVariable[], const char unit[]) {
    const char * ref = refVariable ? std::getenv(refVariable) : nullptr;
    const double refValue = ref ? std::atof(ref) : 0;
    if (refValue > 0)
        BenchPrint(name, ours, refValue, unit, ours / refValue);
    else
        std::printf("BENCH %s ours=%.6g ref=- unit=%s ratio=-\n", name, ours, unit);
}
