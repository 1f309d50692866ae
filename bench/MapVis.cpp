// The visibility update with its sweep redone every call, over the generated terrain: the camera
// steps between cells of one block at a height above the hills' feet, so the height bounds come
// from the cache and each call sweeps. Sweeps per second; informative.
#include "BenchUtil.h"
#include "Engine/Map/MapVisInt.h"
#include "MapBench.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int SWEEPS = 40;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main() {
    RectF rect;
    if (!MapBenchTerrainMap(&rect)) {
        std::printf("BENCH map_vis_sweep ours=- ref=- unit=sweeps/s ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }
    MapVisReset();
    // The middle block's cells, a different one each call.
    const float x0 = std::floor(rect.maxX / 2 / 3072.0f) * 3072.0f + 96.0f;
    const float y0 = std::floor(rect.maxY / 2 / 3072.0f) * 3072.0f + 96.0f;
    int step = 0;
    uint32_t changed = 0;
    std::vector<double> times;
    for (int r = 0; r < BENCH_REPEATS; ++r) {
        const double start = Now();
        for (int i = 0; i < SWEEPS; ++i, ++step)
            changed += MapVisUpdate(x0 + 192.0f * float(step % 15), y0 + 192.0f * float(step / 15 % 15), -600.0f, 0.0f)
                           .changed;
        times.push_back((Now() - start) / SWEEPS);
    }
    const BenchSide side = BenchSideOf(times);
    if (changed != uint32_t(BENCH_REPEATS * SWEEPS))
        std::printf("map_vis_sweep: only %u of the calls swept\n", changed);
    BenchReportEnv("map_vis_sweep", 1.0 / side.best, nullptr, "sweeps/s", &side);
    // The map holds the terrain alone: the run ends here.
    std::fflush(stdout);
    std::_Exit(0);
}
