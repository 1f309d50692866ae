// Picking over 500 views in sight: AvPickAgent at random screen points, each a hover upkeep, the
// cylinder test of every visible view and, where none holds, the model test. Informative: no
// reference.
#include "BenchUtil.h"

#include "AgBench.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "Engine/Gr/GrTrans.h"

#include <random>

namespace {

constexpr float WORLD = 20000.0f;

class CBenchView : public CAgentView {
public:
    CBenchView(AgentId id, float x, float y) : CAgentView(id, AV_KIND_CHAR) {
        bounds[1] = {20.0f, 80.0f};
        position = {x, y, -1.0f};
    }
    void Update(float) override {}
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

} // namespace

int main() {
    constexpr uint32_t COUNT = 500, PICKS = 20000;
    CAgBenchWorld world(1, 1, 0);
    MapDevSetRect(0, 0, WORLD, WORLD);
    const Vec3 eye = {1000.0f, 2000.0f, -600.0f}, at = {2000.0f, 2000.0f, 0.0f};
    AvSetCamera(eye, at);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 0.8f, 20000.0f, 4.0f / 3.0f);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, at, {0.0f, 0.0f, -1.0f});
    AvManagerInit();
    // In front of the camera, within its sight.
    for (AgentId id = 1; id <= COUNT; ++id)
        AvManagerRegisterView(new CBenchView(id, 1500.0f + world.Uniform(0, 1500), 1400.0f + world.Uniform(0, 1200)));
    ModelRenderList models;
    AvManagerDraw(&models, 0.016f);
    std::mt19937 random(500);
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    uint32_t hits = 0;
    const double start = CAgBenchWorld::Now();
    for (uint32_t i = 0; i < PICKS; ++i)
        hits += AvPickAgent(0xFFFFFFFF, across(random), across(random)) != 0;
    const double seconds = CAgBenchWorld::Now() - start;
    AvManagerShutdown();
    BenchReportEnv("agent_view_pick_500", seconds / PICKS * 1e6, nullptr, "us");
    // The points must meet views, or the bench times empty rays.
    return hits > PICKS / 10 ? 0 : 1;
}
