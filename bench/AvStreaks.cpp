// Streaks: the frame cost of AvStreakDraw with 64 live streaks on 64 of the catalogue's swords
// swung in circles: streaks lasting the whole run (128 segments over 59 s, a few segments coming
// and fading), and swings (each sword's streak of 0.5 s, 256 segments a second, a new one every
// half second while the last fades). Informative: no reference.
#include "BenchUtil.h"

#include "AgBench.h"
#include "GrBenchDevice.h"
#include "MdlBench.h"
#include "AgentView/Ground/AvStreak.h"
#include "Base/rtl/Time.h"
#include "Engine/Gr/GrDevice.h"

#include <cmath>
#include <vector>

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("av_streaks_draw_64", &exitCode))
        return exitCode;
    TimeUseThreadClocks();
    HGrDevice device = BenchCreateCountingDevice();
    if (!device)
        return std::printf("no device\n"), 1;
    const uint32_t sword = catalogue.IdOf("link_sword");
    if (!sword)
        return std::printf("no sword in the catalogue\n"), 1;
    constexpr uint32_t COUNT = 64;
    constexpr float FRAME_SECONDS = 1.0f / 60.0f;
    std::vector<HModel> swords;
    std::vector<HStreak> streaks;
    ModelRenderList scratch;
    const auto swing = [&](int frame) {
        for (uint32_t i = 0; i < COUNT; ++i) {
            const float angle = float(frame) * 0.2f + float(i);
            ModelSetPositionForward(swords[i], {float(i % 8) * 200.0f + 60.0f * std::cos(angle),
                                                float(i / 8) * 200.0f + 60.0f * std::sin(angle), 0.0f},
                                    {1.0f, 0.0f, 0.0f});
            ModelAnimate(swords[i], &scratch, 0.0f, 0);
        }
        scratch.clear();
    };
    for (uint32_t i = 0; i < COUNT; ++i)
        swords.push_back(ModelCreate(CMdlBenchCatalogue::Name(sword).c_str(), {}, 0, nullptr));
    swing(0);
    for (uint32_t i = 0; i < COUNT; ++i)
        streaks.push_back(AvStreakCreate(1 + i % 11, swords[i], 59.0f, 0));
    if (!streaks[0])
        return std::printf("the sword makes no streak\n"), 1;
    constexpr int WARM_UP = 60, FRAMES = 600, SWING_FRAMES = 30;
    ModelRenderList models;
    // Microseconds per frame of AvStreakDraw; `swings` starts each sword's streak anew every
    // half second.
    const auto run = [&](bool swings) {
        double total = 0;
        for (int frame = 1; frame <= WARM_UP + FRAMES; ++frame) {
            swing(frame);
            if (swings && frame % SWING_FRAMES == 1)
                for (uint32_t i = 0; i < COUNT; ++i)
                    AvStreakAttach(swords[i], 1 + i % 11, 0.5f);
            const double start = CAgBenchWorld::Now();
            AvStreakDraw(&models, FRAME_SECONDS);
            if (frame > WARM_UP)
                total += CAgBenchWorld::Now() - start;
            models.clear();
            GrDevicePresent(device);
        }
        return total / FRAMES * 1e6;
    };
    const double lasting = run(false);
    for (HStreak streak : streaks)
        HandleCloseSafe(streak);
    AvStreakShutdown();
    const double swung = run(true);
    AvStreakShutdown();
    for (HModel model : swords)
        HandleClose(model);
    HandleClose(device);
    BenchReportEnv("av_streaks_draw_64", lasting, nullptr, "us");
    BenchReportEnv("av_streaks_draw_64_swings", swung, nullptr, "us");
    return 0;
}
