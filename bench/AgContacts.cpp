// Agent contacts: frames of moving solid agents run through the agent model (grid, predicted
// contact times, checks on their due ms), against a brute-force pass computing every pair's time
// to contact each frame over the same agents. 1,000 agents, and 100 alongside.
#include "BenchUtil.h"

#include "AgBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Mover {
    double x, y, vx, vy, radius;
};

// The earliest time any pair touches, over all pairs: the reference's work per frame. The agents
// are read into a plain array first, so the pairs cost no lookups.
double PairwisePass(uint32_t count, std::vector<Mover> & movers) {
    movers.clear();
    for (AgentId id = 1; id <= count; ++id) {
        const AgPosition p = AgGetAgentPosition(id);
        const AgVector v = AgGetAgentVelocity(id);
        movers.push_back({p.x, p.y, v.x, v.y, AgTableAgent(AG_CLOCK_DISPLAY, id)->radius});
    }
    double earliest = 1e30;
    for (size_t i = 0; i < movers.size(); ++i) {
        const Mover & a = movers[i];
        for (size_t j = i + 1; j < movers.size(); ++j) {
            const Mover & b = movers[j];
            const double ox = b.x - a.x, oy = b.y - a.y, wx = b.vx - a.vx, wy = b.vy - a.vy;
            const double d = 56.0 + a.radius + b.radius;
            const double qa = wx * wx + wy * wy, qb = ox * wx + oy * wy, qc = ox * ox + oy * oy - d * d;
            const double discriminant = qb * qb - qa * qc;
            if (qa == 0 || qb >= 0 || discriminant < 0)
                continue;
            earliest = std::min(earliest, qc / (-qb + std::sqrt(discriminant)));
        }
    }
    return earliest;
}

void Run(uint32_t count, const char * name) {
    CAgBenchWorld world(count, 1, AG_FLAG_SOLID);
    const float size = world.size;
    auto uniform = [&](float low, float high) { return world.Uniform(low, high); };
    double ours = 0, ref = 0, sink = 0;
    std::vector<Mover> movers;
    constexpr int WARM_UP = 60, FRAMES = 600;
    for (int frame = 0; frame < WARM_UP + FRAMES; ++frame) {
        const double start = CAgBenchWorld::Now();
        for (AgentId id = 1; id <= count; ++id) {
            const CAgent * agent = AgTableAgent(AG_CLOCK_DISPLAY, id);
            if (agent->IsMoving())
                continue;
            const AgPosition goal = {std::clamp(agent->position.x + uniform(-1500, 1500), 0.0f, size),
                                     std::clamp(agent->position.y + uniform(-1500, 1500), 0.0f, size), 0, 0};
            AgMoveAgentToPoint(id, &goal, 1, 1, 0);
        }
        AgAdvanceTime(16);
        const double middle = CAgBenchWorld::Now();
        sink += PairwisePass(count, movers);
        const double end = CAgBenchWorld::Now();
        if (frame >= WARM_UP) {
            ours += middle - start;
            ref += end - middle;
        }
    }
    if (sink == 0)
        std::printf("%s: no pair ever closes in\n", name);
    BenchPrintTimes(name, ours / FRAMES, ref / FRAMES);
}

} // namespace

int main() {
    Run(1000, "agent_contacts");
    Run(100, "agent_contacts_100");
    return 0;
}
