// Agent shadows: the frame cost of the ranking and the switches for 200 shadows of the catalogue's
// stand-in character at quality 4 (32 pool textures), the casters walking about the player's place,
// on a device whose back end only counts what it is sent. Informative: no reference.
#include "BenchUtil.h"
#include "GrBenchDevice.h"
#include "MdlBench.h"
#include "AgentView/Av.h"
#include "AgentView/AvManager.h"
#include "AgentView/Ground/AvShadow.h"
#include "Engine/Model/MdlMatSet.h"

#include <random>
#include <vector>

namespace {

constexpr uint32_t COUNT = 200;
constexpr float    FRAME_SECONDS = 0.05f;
constexpr float    AREA = 3000.0f;
constexpr int      FRAMES = 300, REPEATS = 5;

struct Caster {
    HShadow shadow;
    Vec3    position;
    Vec3    step;
};

} // namespace

int main() {
    CMdlBenchCatalogue catalogue;
    int exitCode = 0;
    if (!catalogue.Open("agent_shadows_rank_switch_200", &exitCode))
        return exitCode;
    HGrDevice device = BenchCreateCountingDevice();
    const uint32_t body = catalogue.IdOf("stand_in_character");
    if (!device || !body)
        return std::printf("no device or no stand-in character\n"), 1;
    GrDeviceSetModeOption(device, GR_DISPLAY_WINDOWED, GR_OPT_CAPS, GR_CAP_RENDER_TARGETS);
    ModelSkipTextureWait(1);
    AvManagerInit();
    AvShadowSetLevel(4);
    AvShadowInitialize();
    HModel model = ModelCreateSimple(CMdlBenchCatalogue::Name(body).c_str(), {});
    ModelSetPosition(model, {}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    std::mt19937 random(200);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    std::vector<Caster> casters;
    for (uint32_t i = 0; i < COUNT; ++i) {
        const Vec3 at = {uniform(-AREA, AREA), uniform(-AREA, AREA), 0.0f};
        casters.push_back({AvShadowCreate(model, at, i == 0), at, {uniform(-20, 20), uniform(-20, 20), 0.0f}});
    }
    std::vector<double> perFrame;
    for (int repeat = 0; repeat < REPEATS; ++repeat) {
        double seconds = 0;
        for (int frame = 0; frame < FRAMES; ++frame) {
            seconds += BenchMedianSeconds(1, [] {
                AvShadowApplySwitches();
                AvShadowRerank(0);
            });
            // The views' updates (the fades, the silhouettes) are not part of the figure.
            for (Caster & c : casters) {
                c.position = {c.position.x + c.step.x, c.position.y + c.step.y, 0.0f};
                AvShadowUpdate(c.shadow, model, c.position, 0, FRAME_SECONDS, 1.0f, 0.0f);
            }
            GrDevicePresent(device);
        }
        perFrame.push_back(seconds / FRAMES);
    }
    BenchReportEnv("agent_shadows_rank_switch_200", BenchMedian(perFrame) * 1e6, nullptr, "us");
    for (Caster & c : casters)
        HandleClose(c.shadow);
    HandleClose(model);
    AvShadowShutdown();
    AvManagerShutdown();
    ModelSkipTextureWait(0);
    HandleClose(device);
    return 0;
}
