// The terrain's update per frame over a seeded flight across the generated terrain at the mode-0
// budget: the window follows the viewer, tasks run within the budget and the seen chunks are listed
// for drawing. Median and 99th-percentile milliseconds; informative. Then what the budget's units
// cost: the window around the map's middle built frame by frame at one frame's full mode-0 budget,
// against the same window built in one call without a budget; and the first of those frames, which
// spends its budget or builds the whole window, in milliseconds.
#include "BenchUtil.h"
#include "Engine/Map/Map.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "TrnBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FRAMES = 2000;
constexpr int BUILDS = 5;                 // repeats of each side of the budget comparison
constexpr uint32_t FRAME_BUDGET = 3000;   // mode 0's, in thousands of units
constexpr uint32_t NO_BUDGET = 4000000000u;
constexpr float SPEED = 60.0f;          // units a frame
constexpr float ABOVE_GROUND = 300.0f;

struct Build {
    double seconds = 0;       // all calls
    double firstSeconds = 0;  // the first call: a frame while the whole window is queued
    int    calls = 0;
};

// Releases the window (the viewer far beyond the map), queues the middle's window again and
// runs its tasks in calls of `amount` until none is left.
Build BuildWindow(ITerrain::CTerrain * t, uint32_t amount) {
    const RectF & e = t->extent;
    const uint32_t view[3] = {};
    TrnUpdateView(t, {e.maxX * 10, e.maxY * 10, 0}, view, false);
    TrnRunPending(t);
    TrnUpdateView(t, {(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2, -300}, view, false);
    Build b;
    const Clock::time_point start = Clock::now();
    for (; b.calls == 0 || t->tasks.total; ++b.calls) {
        TrnRunTasks(t, amount);
        if (b.calls == 0)
            b.firstSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    b.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return b;
}

void CompareBudget(ITerrain::CTerrain * t) {
    std::vector<double> framed, whole, first;
    Build f, w;
    for (int r = 0; r <= BUILDS; ++r) {
        f = BuildWindow(t, FRAME_BUDGET);
        w = BuildWindow(t, NO_BUDGET);
        if (r == 0)
            continue;  // the warm-up
        framed.push_back(f.seconds);
        whole.push_back(w.seconds);
        first.push_back(f.firstSeconds);
    }
    const BenchSide ours = BenchSideOf(framed), ref = BenchSideOf(whole), frame = BenchSideOf(first);
    BenchPrintBestTimes("trn_budget_build", ours, ref);
    BenchReportEnv("trn_budget_frame", frame.best * 1000, nullptr, "ms", &frame);
    std::printf("trn_budget: the window in %d frames of %u thousand units, %d call without a budget\n", f.calls,
                FRAME_BUDGET, w.calls);
}

} // namespace

int main() {
    ITerrain::CTerrain * t = TrnBenchImport();
    if (!t) {
        std::printf("BENCH trn_frame ours=- ref=- unit=ms ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }
    TrnSetBudgetMode(t, 0);
    TrnSetStreaming(t, true);
    MapVisMarkAllVisible();
    const RectF & e = t->extent;
    std::mt19937 random(2211);
    std::uniform_real_distribution<float> turn(-0.15f, 0.15f);
    float x = (e.minX + e.maxX) / 2, y = (e.minY + e.maxY) / 2, heading = 0;
    const uint32_t view[3] = {};
    std::vector<HandleRec *> drawn;
    std::vector<double> ms;
    ms.reserve(FRAMES);
    for (int frame = 0; frame < FRAMES; ++frame) {
        // Turns back towards the middle near the edges.
        heading += turn(random);
        float nx = x + SPEED * std::cos(heading), ny = y + SPEED * std::sin(heading);
        if (nx < e.minX + 500 || nx > e.maxX - 500 || ny < e.minY + 500 || ny > e.maxY - 500) {
            heading += 3.14159265f;
            nx = x;
            ny = y;
        }
        x = nx;
        y = ny;
        float ground = 0;
        TrnQueryAltitude(t, {x, y, 0}, &ground, nullptr);
        const Vec3 viewer{x, y, ground - ABOVE_GROUND};
        const Clock::time_point start = Clock::now();
        TrnUpdateView(t, viewer, view, true);
        drawn.clear();
        TrnDraw(t, 0, &drawn);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    CompareBudget(t);
    TrnDestroyTerrain(t);
    std::sort(ms.begin(), ms.end());
    BenchReportEnv("trn_frame", ms[ms.size() / 2], nullptr, "ms");
    BenchReportEnv("trn_frame_p99", ms[ms.size() * 99 / 100], nullptr, "ms");
    return 0;
}
