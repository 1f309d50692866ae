// Agent views: the frame cost of the base view's update (heading step, position and ground) and
// its fade for 500 views whose agents turn and walk, the camera in the middle of them.
// Informative: no reference.
#include "BenchUtil.h"

#include "AgBench.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

class CBenchView : public CAgentView {
public:
    explicit CBenchView(AgentId id) : CAgentView(id, AV_KIND_CHAR) { bounds[1] = {20.0f, 80.0f}; }
    bool Animate(bool, float, ModelRenderList *) override { return false; }
};

} // namespace

int main() {
    constexpr uint32_t COUNT = 500;
    CAgBenchWorld world(COUNT, 1, 0);
    AvSetCamera({world.size * 0.5f, world.size * 0.5f, -300.0f}, {world.size * 0.5f + 1, world.size * 0.5f, 0.0f});
    std::vector<std::unique_ptr<CBenchView>> views;
    for (AgentId id = 1; id <= COUNT; ++id)
        views.push_back(std::make_unique<CBenchView>(id));
    constexpr int WARM_UP = 60, FRAMES = 600;
    double total = 0;
    for (int frame = 0; frame < WARM_UP + FRAMES; ++frame) {
        // A tenth of the agents turn to a new facing, the others walk on a little.
        for (AgentId id = 1; id <= COUNT; ++id) {
            CAgent * agent = AgTableAgent(AG_CLOCK_DISPLAY, id);
            if ((id + frame) % 10 == 0) {
                const float angle = world.Uniform(-std::numbers::pi_v<float>, std::numbers::pi_v<float>);
                agent->facing[0] = std::cos(angle);
                agent->facing[1] = std::sin(angle);
            } else {
                agent->position.x += agent->facing[0] * 3.0f;
                agent->position.y += agent->facing[1] * 3.0f;
            }
        }
        const double start = CAgBenchWorld::Now();
        for (const auto & view : views) {
            view->Update(0.016f);
            AvViewUpdateFade(view.get());
        }
        if (frame >= WARM_UP)
            total += CAgBenchWorld::Now() - start;
    }
    views.clear();
    BenchReportEnv("agent_views_update_fade_500", total / FRAMES * 1e3, nullptr, "ms");
    return 0;
}
