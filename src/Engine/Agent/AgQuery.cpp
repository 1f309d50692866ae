// The queries of the display copies and the local player's commands on them.
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgHash.h"

#include <cmath>

namespace IAgQuery {

constexpr float TURN_RATE_MIN = 0.03141593f;  // pi / 100 per second
constexpr float TURN_RATE_MAX = 62.831856f;   // 20 pi per second
constexpr float PI = 3.14159265f;

CAgent * Display(AgentId id) {
    return AgTableAgent(AG_CLOCK_DISPLAY, id);
}

// A client command: mixes its constant and the agent into the command hash.
CAgent * Command(uint32_t constant, AgentId id) {
    AgContext * context = AgGetContext();
    context->commandHash = AgHashMix(AgHashMix(context->commandHash, constant), id);
    return Display(id);
}

} // namespace IAgQuery

using namespace IAgQuery;

// Evaluates the copy's movement at its own clock's current time, so a moving agent's answer can
// change between two orders.
AgPosition AgGetAgentPosition(AgentId id) {
    const CAgent * agent = Display(id);
    return agent->PositionAt(agent->Now());
}

AgVector AgGetAgentPoint(AgentId id) {
    const AgPosition position = AgGetAgentPosition(id);
    return {position.x, position.y};
}

AgVector AgGetAgentDirection(AgentId id) {
    CAgent * agent = Display(id);
    return agent->DirectionAt(agent->Now());
}

// Answers the stored velocity as it is, while position and direction are evaluated at the current
// time.
AgVector AgGetAgentVelocity(AgentId id) {
    const CAgent * agent = Display(id);
    return {agent->velocity[0], agent->velocity[1]};
}

uint32_t AgGetAgentTeam(AgentId id) {
    return Display(id)->team;
}

void AgStopAgent(AgentId id, uint32_t token) {
    CAgent * agent = Command(AG_HASH_STOP_AGENT, id);
    // The token goes in first, so Stop already runs under the new order's token.
    agent->moveToken = token;
    agent->Stop();
}

void AgEndTurn(AgentId id, uint32_t token) {
    CAgent * agent = Command(AG_HASH_END_TURN, id);
    agent->turnToken = token;
    agent->EndTurn();
}

void AgSetAgentFacing(AgentId id, AgVector vector, uint32_t mode) {
    ASSERT(mode <= 15);
    CAgent * agent = Command(AG_HASH_SET_FACING, id);
    // Must precede the order: once the entry is driven, AgTrackOnAgentMoved records the display
    // copy's movement instead of ignoring it.
    AgTrackBeginDriving(id);
    agent->SetFacing(vector, mode);
}

void AgMoveAgentToPoint(AgentId id, const AgPosition * point, float fraction, uint32_t mode, uint32_t token) {
    ASSERT(point && AgPositionIsSet(*point));
    const float * bounds = AgGetContext()->bounds;
    // The bounds hold minimum x, minimum y, maximum x and maximum y; points on the edge pass.
    ASSERT(point->x >= bounds[0] && point->x <= bounds[2] && point->y >= bounds[1] && point->y <= bounds[3]);
    ASSERT(fraction >= 0.01f && fraction <= 1.0f);
    // Keeps the low four bits, so 0x19 becomes 9.
    mode &= 15;
    CAgent * agent = Command(AG_HASH_MOVE_TO, id);
    AgTrackBeginDriving(id);
    if (agent->speedFraction != fraction || agent->facingMode != mode)
        agent->SetSpeedParams(fraction, mode);
    agent->moveToken = token;
    // The plane comes from the copy's current position; the plane given in the point is not used.
    agent->MoveTo({point->x, point->y, agent->position.plane, 0}, 0, 0xFFFFFFFF);
}

void AgTurnAgent(AgentId id, uint32_t token, float angle, float rate) {
    // An infinite angle is accepted besides the half turn either way; a NaN fails both tests.
    ASSERT(std::isinf(angle) || (angle >= -PI && angle <= PI));
    ASSERT(rate > 0);
    CAgent * agent = Command(AG_HASH_TURN_AGENT, id);
    agent->turnToken = token;
    // An extreme rate is clamped rather than refused: 0.01 becomes about 0.0314 and 100 becomes
    // about 62.83.
    agent->Turn(angle, std::fmin(std::fmax(rate, TURN_RATE_MIN), TURN_RATE_MAX));
}

#ifdef OV_DEV
AgPosition AgDevGetAuthPosition(AgentId id) {
    const CAgent * agent = AgTableAgent(AG_CLOCK_AUTH, id);
    return agent->PositionAt(agent->Now());
}

uint32_t AgDevGetDisplayTime() {
    return AgGetContext()->tables[AG_CLOCK_DISPLAY].clock.now;
}
#endif
