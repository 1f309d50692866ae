// The automatic candidate: mode A scores the enemies in front of the camera with a bias that keeps
// the current one for a while; mode B takes the nearest selectable agent.
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"

#include <cmath>
#include <vector>

namespace IAvSelectAuto {

// Picks the automatic candidate for each of the two modes. Both collect the agents that match a
// mask and measure from the manager's focus point. Mode A scores closeness and facing on the
// ground plane and applies the caller's bias in favour of the current candidate, while mode B
// compares plain distances in three dimensions. Both return 0 when no agent qualifies.
constexpr float FAR_SQUARED = 1562500.0f;  // 1250 units
constexpr float NEAR_RANGE = 168.0f;
constexpr float CONE_RANGE = 12499.997f;
constexpr float CONE_SCALE = 0.00008000002f;
constexpr float SCORE_SCALE = 0.8333333f;
constexpr float NEAREST_SQUARED = 40000.0f;  // 200 units

float Score(const Vec3 & focus, const Vec2 & look, const Vec3 & at) {
    const float dx = at.x - focus.x, dy = at.y - focus.y;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float g = std::fmax(0.0f, (NEAR_RANGE - r) / NEAR_RANGE);
    // Standing on the focus point there is no direction to face.
    const float c = r > 0.0f ? (look.x * dx + look.y * dy) / r : 0.0f;
    const float f = std::fmax(0.0f, (CONE_RANGE - r) * CONE_SCALE);
    const float k = c > 0.5f ? (c - 0.5f) * 2.0f : 0.0f;
    const float cone = k * k * k;
    // At the focus point g is 1 and the cone 0, giving 1.2 * 0.8333 = 1. At 84 units g is 0.5,
    // giving about 0.54 to the side and 0.95 straight ahead. From 168 units on only the cone
    // counts, so an agent 60 degrees or more off the look direction scores 0.
    return (0.2f * (1.0f - (1.0f - g) * (1.0f - g)) + g + cone * (f - g)) * SCORE_SCALE;
}

} // namespace IAvSelectAuto

AgentId AvSelectBestInFront(AgentId current, float bias) {
    using namespace IAvSelectAuto;
    std::vector<AgentId> agents;
    AvManagerCollectViews(AV_SELECT_MASK_ENEMIES, &agents);
    const Vec3 focus = AvManagerGetFocusPoint();
    const Vec2 look = AvGetCameraDir2D();
    AgentId best = 0;
    float bestScore = 0.0f;
    for (AgentId agent : agents) {
        const Vec3 & at = AvManagerFindView(agent)->position;
        const float dx = at.x - focus.x, dy = at.y - focus.y;
        if (!(dx * dx + dy * dy <= FAR_SQUARED))
            continue;
        const float score = Score(focus, look, at);
        float threshold = bestScore;
        // With a bias of 1.1 and a best score of 0.50, the current candidate gets in with anything
        // above about 0.455; once it is the best at 0.50, another agent needs more than 0.55. The
        // bias therefore works whichever of them is collected first.
        if (agent == current)
            threshold /= bias;
        else if (best && best == current)
            threshold *= bias;
        if (score > threshold) {
            best = agent;
            bestScore = score;
        }
    }
    // The threshold starts at 0 and the comparison is strict, so an agent scoring 0 is not chosen.
    ASSERT((best != 0) == (bestScore != 0.0f));
    return best;
}

AgentId AvSelectNearest() {
    using namespace IAvSelectAuto;
    std::vector<AgentId> agents;
    AvManagerCollectViews(AV_SELECT_MASK_NEAREST, &agents);
    const Vec3 focus = AvManagerGetFocusPoint();
    AgentId best = 0;
    float bestSquared = NEAREST_SQUARED;
    for (AgentId agent : agents) {
        const Vec3 & at = AvManagerFindView(agent)->position;
        const float dx = at.x - focus.x, dy = at.y - focus.y, dz = at.z - focus.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        // The second test admits a first agent at exactly 200 units; between equal distances the
        // one collected earlier stays.
        if (squared < bestSquared || (!best && squared == bestSquared)) {
            best = agent;
            bestSquared = squared;
        }
    }
    return best;
}
