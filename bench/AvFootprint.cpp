// Footprints: the cost of laying one (conforming it to the terrain grid, cutting and writing it
// into its cell's ring) over varied places, facings and sizes on the map stand-in's rectangle,
// which spread the prints over many cells and cut them anywhere from once to many times.
// Informative: no reference.
#include "BenchUtil.h"

#include "AgentView/Ground/AvFootprint.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/Map/MapNav.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

int main() {
    PropContext * context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropSetContext(context);
    TimeSetThreadClock(5000, TIME_EPOCH_FILETIME);
    constexpr float SIZE = 60000.0f;
    MapDevSetRect(0.0f, 0.0f, SIZE, SIZE);
    AvFootprintInitialize();
    struct Step {
        Vec3  foot;
        Vec2  facing;
        float size;
    };
    std::mt19937 random(44);
    std::uniform_real_distribution<float> place(100.0f, SIZE - 100.0f), angle(0.0f, 6.2831853f), size(0.5f, 2.5f);
    constexpr int COUNT = 200000;
    std::vector<Step> steps;
    for (int i = 0; i < COUNT; ++i) {
        const float a = angle(random);
        steps.push_back({{place(random), place(random), 0.0f}, {std::cos(a), std::sin(a)}, size(random)});
    }
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < COUNT; ++i) {
            const Step & s = steps[size_t(i)];
            AvFootprintLay({s.foot.x, s.foot.y, 0, 0}, s.foot, s.facing, s.size, uint32_t(i) & 3);
        }
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    BenchReportEnv("av_footprint_lay", BenchMedian(rounds) / COUNT * 1e6, nullptr, "us");
    AvFootprintShutdown();
    PropSetContext(nullptr);
    PropContextDestroy(context);
    return 0;
}
