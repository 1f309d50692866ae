// Shared helpers of the benchmark programs: median timing, interleaved comparisons and the BENCH line.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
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

// One side of an interleaved comparison: its best time in seconds and the spread of its repeats
// (worst / best).
struct BenchSide {
    double best   = 0;
    double spread = 0;
};

// The side of a list of repeat times.
inline BenchSide BenchSideOf(const std::vector<double> & times) {
    auto [lo, hi] = std::minmax_element(times.begin(), times.end());
    return {*lo, *hi / *lo};
}

constexpr int    BENCH_REPEATS      = 15;
constexpr double BENCH_NOISY_SPREAD = 1.2;
// A repeat shorter than this runs its candidates several times: one interrupt or a neighbour's
// burst would otherwise decide a sub-millisecond repeat's time.
constexpr double BENCH_MIN_REPEAT_SECONDS = 0.01;

// Runs the candidates in turns (a, b, c, a, b, c ...) after one warm-up run of each, which also
// touches their memory. The best time is the figure: load on the machine only makes times worse,
// so it is what repeats agree on; the spread shows how far they did not. When the slowest
// candidate is faster than `minRepeatSeconds`, every candidate runs the same number of times in a
// repeat, enough for the slowest to last that long, and its time is per run.
inline std::vector<BenchSide> BenchInterleaved(const std::vector<std::function<void()>> & candidates,
                                               int repeats = BENCH_REPEATS,
                                               double minRepeatSeconds = BENCH_MIN_REPEAT_SECONDS) {
    const auto timed = [](const std::function<void()> & fn, int runs) {
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < runs; ++run)
            fn();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    };
    // The slowest candidate's better of two timed runs; none once one lasts long enough.
    double slowest = 0;
    for (const auto & fn : candidates) {
        fn();
        if (slowest < minRepeatSeconds) {
            double once = timed(fn, 1);
            if (once < minRepeatSeconds)
                once = std::min(once, timed(fn, 1));
            slowest = std::max(slowest, once);
        }
    }
    const double needed = minRepeatSeconds / std::max(slowest, 1e-6);
    const int runs = slowest >= minRepeatSeconds ? 1 : int(std::min(needed, 1000.0)) + 1;
    std::vector<std::vector<double>> times(candidates.size());
    for (int round = 0; round < repeats; ++round) {
        for (size_t i = 0; i < candidates.size(); ++i)
            times[i].push_back(timed(candidates[i], runs));
    }
    std::vector<BenchSide> sides;
    for (const auto & t : times)
        sides.push_back(BenchSideOf(t));
    return sides;
}

// A comparison line with the spreads of both sides, marked noisy where either exceeds 20 %.
inline void BenchPrintSides(const char name[], double ours, double ref, const char unit[], double ratio,
                            const BenchSide & oursSide, const BenchSide & refSide) {
    const bool noisy = std::max(oursSide.spread, refSide.spread) > BENCH_NOISY_SPREAD;
    std::printf("BENCH %s ours=%.6g ref=%.6g unit=%s ratio=%.3f spread=%.2f/%.2f%s\n", name, ours, ref, unit, ratio,
                oursSide.spread, refSide.spread, noisy ? " noisy" : "");
    std::fflush(stdout);
}

// Rates: `amount` of work per best time of each side, higher is better.
inline void BenchPrintRate(const std::string & name, double amount, const char unit[], const BenchSide & ours,
                           const BenchSide & ref) {
    BenchPrintSides(name.c_str(), amount / ours.best, amount / ref.best, unit, ref.best / ours.best, ours, ref);
}

// Best times in milliseconds, lower is better.
inline void BenchPrintBestTimes(const std::string & name, const BenchSide & ours, const BenchSide & ref) {
    BenchPrintSides(name.c_str(), ours.best * 1e3, ref.best * 1e3, "ms", ref.best / ours.best, ours, ref);
}

// Ours against one reference, interleaved, as a rate.
inline void BenchCompareRate(const std::string & name, double amount, const char unit[],
                             const std::function<void()> & ours, const std::function<void()> & ref) {
    const std::vector<BenchSide> sides = BenchInterleaved({ours, ref});
    BenchPrintRate(name, amount, unit, sides[0], sides[1]);
}

// Higher is better; the reference comes from the environment variable (set by bench/run), and
// without it (or with no variable named) the figure is informative. With `side` given, its spread
// is printed (the reference's is unknown).
inline void BenchReportEnv(const char name[], double ours, const char refVariable[], const char unit[],
                           const BenchSide * side = nullptr) {
    const char * ref = refVariable ? std::getenv(refVariable) : nullptr;
    const double refValue = ref ? std::atof(ref) : 0;
    if (refValue > 0)
        std::printf("BENCH %s ours=%.6g ref=%.6g unit=%s ratio=%.3f", name, ours, refValue, unit, ours / refValue);
    else
        std::printf("BENCH %s ours=%.6g ref=- unit=%s ratio=-", name, ours, unit);
    if (side)
        std::printf(" spread=%.2f/-%s", side->spread, side->spread > BENCH_NOISY_SPREAD ? " noisy" : "");
    std::printf("\n");
    std::fflush(stdout);
}
