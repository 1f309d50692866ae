// Agent tracks: the frame cost of AgAdvanceTime (clock-rate control, the display copies following
// the authoritative copies' recorded paths, the display clock) with the server's orders and time
// applied to the authoritative copies as the agent messages' handlers apply them. 500 moving
// agents, and 100 at ids near the limit (the tracker's entries span every id). Informative: the
// budget is 1 ms a frame.
#include "BenchUtil.h"

#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <random>
#include <vector>

namespace {

void IgnoreEvent(const AgEvent *) {}

void Factory(AgentId, uint32_t, uint32_t, AgKindEventFn * callback, void ** record) {
    *callback = IgnoreEvent;
    *record = nullptr;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Run(uint32_t count, AgentId first, const char * name) {
    PropContext * context = PropContextCreate(0);
    PropSetContext(context);
    AgRegisterKind(1, Factory);
    const float size = std::sqrt(float(count)) * 400;
    AgSetWorldBounds(0, 0, size, size);
    std::mt19937 random(count);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    for (AgentId id = first; id < first + count; ++id) {
        AgCreateInfo info = {};
        info.id = id;
        info.kind = 1;
        info.position = {uniform(0, size), uniform(0, size), 0, 0};
        info.facing[0] = 1;
        info.facingMode = 1;
        info.speed = uniform(100, 400);
        info.speedFraction = 1;
        info.radius = 20;
        info.teamRadius = 20;
        AgAgentInit(AG_CLOCK_AUTH, &info);
        AgAgentInit(AG_CLOCK_DISPLAY, &info);
    }
    double total = 0;
    constexpr int WARM_UP = 60, FRAMES = 600;
    for (int frame = 0; frame < WARM_UP + FRAMES; ++frame) {
        // The server's moves for the agents that stand, then its 16 ms.
        for (AgentId id = first; id < first + count; ++id) {
            CAgent * agent = AgTableAgent(AG_CLOCK_AUTH, id);
            if (agent->IsMoving())
                continue;
            const AgPosition goal = {std::clamp(agent->position.x + uniform(-1500, 1500), 0.0f, size),
                                     std::clamp(agent->position.y + uniform(-1500, 1500), 0.0f, size), 0, 0};
            agent->MoveTo(goal, 0, 0);
        }
        AgTimerRun(AG_CLOCK_AUTH, 16);
        AgGetContext()->backlog = 0;
        const double start = Now();
        AgAdvanceTime(16);
        if (frame >= WARM_UP)
            total += Now() - start;
    }
    BenchReportEnv(name, total / FRAMES * 1e3, nullptr, "ms");
    AgRemoveAllAgents(1);
    PropSetContext(nullptr);
    PropContextDestroy(context);
}

} // namespace

int main() {
    Run(500, 1, "agent_tracks_frame_500");
    Run(100, AG_AGENT_ID_LIMIT - 100, "agent_tracks_frame_100_high_ids");
    return 0;
}
