// The decimate task over the selections of a seeded flight across the generated terrain: chunks
// per second through its three phases, and microseconds per 1,000 units of cost kinds 3 (phase 0)
// and 5 (phase 2). Informative: they show what the frame budget buys on this machine.
#include "BenchUtil.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "TrnBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

struct Totals {
    double   seconds[3] = {};
    int64_t  units[3] = {};
    uint64_t chunks = 0;
};

// Every chunk classified and selected for the viewer, as the predecimate steps do, then one
// decimate task run phase by phase, each phase in one step with units to spare.
void Pass(ITerrain::CTerrain * t, const Vec3 & viewer, Totals * totals) {
    TrnUpdateState & u = t->update;
    u.viewer = viewer;
    for (ITerrain::Chunk * chunk : t->chunks.slots) {
        TrnChunkClassify(t, chunk);
        TrnChunkLodSelect(chunk, viewer, &u.decimateList);
    }
    TrnTaskCreateDecimate(&t->tasks, TRN_TASK_DECIMATE, 0);
    TrnTaskNext(&t->tasks);
    while (const ITerrain::Task * head = TrnTaskHead(&t->tasks, TRN_TASK_DECIMATE)) {
        const uint32_t phase = static_cast<const ITerrain::DecimateTask *>(head)->phase;
        totals->chunks += phase == 0 ? u.decimateList.size() : 0;
        int64_t units = int64_t(1) << 40;
        const Clock::time_point start = Clock::now();
        TrnStepDecimate(t, &units);
        totals->seconds[phase] += std::chrono::duration<double>(Clock::now() - start).count();
        totals->units[phase] += (int64_t(1) << 40) - units;
    }
    TrnCommitList(t);
}

} // namespace

int main() {
    ITerrain::CTerrain * t = TrnBenchImport();
    if (!t) {
        std::printf("BENCH trn_decimate ours=- ref=- unit=chunks/s ratio=- (no terrain in OV_BENCH_TERRAIN)\n");
        return 1;
    }
    // The whole map in the window, built once.
    TrnSetBudgetMode(t, 0);
    const RectF & e = t->extent;
    Vec3 viewer{(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2, -600.0f};
    const uint32_t view[3] = {};
    TrnUpdateView(t, viewer, view, false);
    for (bool first = true; first || t->tasks.total; first = false)
        TrnRunTasks(t, 5000);
    double bestRate = 0, kind3 = 0, kind5 = 0;
    for (int run = 0; run < 5; ++run) {
        Totals totals;
        std::mt19937 random(2204);
        std::uniform_real_distribution<float> step(-700.0f, 700.0f), height(-3000.0f, 300.0f);
        for (int i = 0; i < 200; ++i) {
            viewer = {std::clamp(viewer.x + step(random), e.minX, e.maxX), std::clamp(viewer.y + step(random), e.minY, e.maxY),
                      height(random)};
            Pass(t, viewer, &totals);
        }
        const double seconds = totals.seconds[0] + totals.seconds[1] + totals.seconds[2];
        if (seconds > 0 && double(totals.chunks) / seconds > bestRate) {
            bestRate = double(totals.chunks) / seconds;
            kind3 = totals.units[0] ? totals.seconds[0] * 1e9 / double(totals.units[0]) : 0;
            kind5 = totals.units[2] ? totals.seconds[2] * 1e9 / double(totals.units[2]) : 0;
        }
    }
    TrnDestroyTerrain(t);
    BenchReportEnv("trn_decimate", bestRate, nullptr, "chunks/s");
    BenchReportEnv("trn_decimate_cost3", kind3, nullptr, "us/1000units");
    BenchReportEnv("trn_decimate_cost5", kind5, nullptr, "us/1000units");
    return 0;
}
