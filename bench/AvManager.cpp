// The view manager's frame: update and draw for 500 views whose agents walk, half of them around
// the eye and half beyond the 5000 units the partition looks at, so that half are culled.
// Informative: no reference (the frame's ratio target belongs to the character views).
#include "BenchUtil.h"

#include "AgBench.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"

#include <cmath>

namespace {

constexpr float WORLD = 20000.0f;

class CBenchView : public CAgentView {
public:
    explicit CBenchView(AgentId id) : CAgentView(id, AV_KIND_CHAR) { bounds[1] = {20.0f, 80.0f}; }
    bool Animate(bool culled, float, ModelRenderList *) override {
        culledCount += culled;
        return false;
    }
    static inline uint32_t culledCount = 0;
};

} // namespace

int main() {
    constexpr uint32_t COUNT = 500;
    CAgBenchWorld world(COUNT, 1, 0);
    AgSetWorldBounds(0, 0, WORLD, WORLD);
    MapDevSetRect(0, 0, WORLD, WORLD);
    // Half of the agents within 2000 units of the eye, half from 12000 units on.
    for (AgentId id = 1; id <= COUNT; ++id) {
        CAgent * agent = AgTableAgent(AG_CLOCK_DISPLAY, id);
        const float base = id % 2 ? 1000.0f : 12000.0f;
        agent->position.x = base + world.Uniform(0, 2000);
        agent->position.y = base + world.Uniform(0, 2000);
    }
    AvSetCamera({2000.0f, 2000.0f, -300.0f}, {2001.0f, 2000.0f, 0.0f});
    AvManagerInit();
    for (AgentId id = 1; id <= COUNT; ++id)
        AvManagerRegisterView(new CBenchView(id));
    constexpr int WARM_UP = 60, FRAMES = 600;
    double total = 0;
    ModelRenderList models;
    for (int frame = 0; frame < WARM_UP + FRAMES; ++frame) {
        for (AgentId id = 1; id <= COUNT; ++id) {
            CAgent * agent = AgTableAgent(AG_CLOCK_DISPLAY, id);
            agent->position.x += agent->facing[0] * 3.0f;
            agent->position.y += agent->facing[1] * 3.0f;
        }
        CBenchView::culledCount = 0;
        const double start = CAgBenchWorld::Now();
        AvManagerUpdate(0.016f);
        AvManagerDraw(&models, 0.016f);
        if (frame >= WARM_UP)
            total += CAgBenchWorld::Now() - start;
    }
    const bool halfCulled = CBenchView::culledCount == COUNT / 2;
    AvManagerShutdown();
    BenchReportEnv("agent_view_manager_update_draw_500", total / FRAMES * 1e6, nullptr, "us");
    return halfCulled ? 0 : 1;
}
