// The terrain's update per frame over a seeded flight across the generated terrain at the mode-0
// budget: the window follows the viewer, tasks run within the budget and the seen chunks are listed
// for drawing. Median and 99th-percentile milliseconds; informative.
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
constexpr float SPEED = 60.0f;          // units a frame
constexpr float ABOVE_GROUND = 300.0f;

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
    TrnDestroyTerrain(t);
    std::sort(ms.begin(), ms.end());
    BenchReportEnv("trn_frame", ms[ms.size() / 2], nullptr, "ms");
    BenchReportEnv("trn_frame_p99", ms[ms.size() * 99 / 100], nullptr, "ms");
    return 0;
}
