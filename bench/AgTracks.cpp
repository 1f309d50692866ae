// Agent tracks: the frame cost of AgAdvanceTime (clock-rate control, the display copies following
// the authoritative copies' recorded paths, the display clock) with the server's orders and time
// applied to the authoritative copies as the agent messages' handlers apply them. 500 moving
// agents, and 100 at ids near the limit (the tracker's entries span every id), on a walkable map
// (without one every path check fails and the display copies jump each frame). Informative: the
// budget is 1 ms a frame.
#include "BenchUtil.h"

#include "AgBench.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <random>
#include <vector>

namespace {

void Run(uint32_t count, AgentId first, const char * name) {
    CAgBenchWorld world(count, first, 0);
    const float size = world.size;
    auto uniform = [&](float low, float high) { return world.Uniform(low, high); };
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
        const double start = CAgBenchWorld::Now();
        AgAdvanceTime(16);
        if (frame >= WARM_UP)
            total += CAgBenchWorld::Now() - start;
    }
    BenchReportEnv(name, total / FRAMES * 1e3, nullptr, "ms");
}

} // namespace

int main() {
    Run(500, 1, "agent_tracks_frame_500");
    Run(100, AG_AGENT_ID_LIMIT - 100, "agent_tracks_frame_100_high_ids");
    return 0;
}
