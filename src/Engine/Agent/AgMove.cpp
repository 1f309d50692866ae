// Movement of an agent copy: straight legs at constant velocity, placing and stopping, and the
// timer that ends legs and turns and runs the grid and contact checks.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Agent/AgMap.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace IAgMove {

// A stored time that has come: checks fall on the next ms whose low 6 bits are all 1.
bool Come(uint32_t time, uint32_t t) {
    // A time of 130 becomes 191 and has come from 191 on. The signed difference keeps the answer
    // right when the clock wraps.
    return time != 0 && int32_t((time | 63) - t) <= 0;
}

// Zero stands for no time set, so a sum that wraps to 0 is moved to 1.
uint32_t NonZero(uint32_t time) {
    return time ? time : 1;
}

// The order matters: the obstacle check can stop or divert the agent, so the contact checks after
// it work on the final leg, and Reschedule comes last to pick up the times they set.
void RunChecks(CAgent & agent, uint32_t t, bool placing) {
    AgUpdateCells(agent, t);
    AgCheckObstacles(agent, t);
    AgCheckContactsAsMover(agent, t, true, placing);
    AgCheckContactsAsObstacle(agent, t, true, placing);
    agent.Reschedule();
}

} // namespace IAgMove

using namespace IAgMove;

uint32_t CAgent::Now() const {
    return AgGetContext()->tables[table].clock.now;
}

void CAgent::Advance() {
    const uint32_t now = Now();
    // This must come before stateTime is changed, because PositionAt measures the way travelled
    // from stateTime.
    if (IsMoving())
        position = PositionAt(now);
    if (IsTurning()) {
        facingAngle = FacingAt(now);
        facing[0] = std::cos(facingAngle);
        facing[1] = std::sin(facingAngle);
    }
    stateTime = now;
    const uint32_t words[] = {std::bit_cast<uint32_t>(position.x), std::bit_cast<uint32_t>(position.y), position.plane,
                              std::bit_cast<uint32_t>(facingAngle), moveEnd, turnEnd, now};
    for (uint32_t word : words)
        AgMixState(word);
}

AgPosition CAgent::PositionAt(uint32_t t) const {
    if (!IsMoving())
        return position;
    // A finished leg answers with its exact end, so rounding in velocity and time does not add up
    // from leg to leg. The plane changes here too; until then it is the start's.
    if (int32_t(t - moveEnd) >= 0)
        return {legEnd.x, legEnd.y, legEnd.plane, 0};
    const float * bounds = AgGetContext()->bounds;
    const float elapsed = float(int32_t(t - stateTime));
    const float x = position.x + velocity[0] * 0.001f * elapsed;
    const float y = position.y + velocity[1] * 0.001f * elapsed;
    return {std::clamp(x, bounds[0], bounds[2]), std::clamp(y, bounds[1], bounds[3]), position.plane, 0};
}

// Both positions must be set and the point must lie on the grid. The cells, contact times and
// timer are not touched here, so the caller has to run the checks and Reschedule afterwards.
void CAgent::PlanLeg(const AgPosition & point, AgLegKind legKind, bool applyFacing) {
    ASSERT(AgPositionIsSet(point) && AgPositionIsSet(position));
    ASSERT(AgGridHolds(AgGetContext()->tables[table], point.x, point.y));
    Advance();
    if (MapIsPointInsidePath(&position))
        lastValid = position;
    if (!(flags & AG_FLAG_TURN_MOVE)) {
        turnEnd = 0;
        turnRate = 0;
        turnTarget = 0;
    }
    // Detour and onward legs serve the same order and keep its count.
    if (legKind == AG_LEG_NEW)
        detours = 0;
    if (legKind == AG_LEG_DETOUR)
        flags |= AG_FLAG_DETOUR_LEG;
    else
        flags &= ~AG_FLAG_DETOUR_LEG;
    ++legSerial;
    const double dx = double(point.x) - position.x, dy = double(point.y) - position.y;
    const double squared = dx * dx + dy * dy;
    // Within 1 unit the agent jumps to the point, but the leg still lasts 1 ms at velocity 0, so
    // the arrival and its event come from OnTimer as for longer legs.
    if (squared <= 1) {
        position = {point.x, point.y, point.plane, 0};
        legEnd = position;
        moveEnd = NonZero(stateTime + 1);
        velocity[0] = velocity[1] = 0;
        AgTrackOnAgentMoved(*this);
        return;
    }
    const float speedNow = EffectiveSpeed();
    if (!(speedNow > 0)) {
        // A server may order a move at speed 0: it ends where it stands.
        EndMoveShort();
        StopWithoutEvent(position);
        return;
    }
    const double distance = std::sqrt(squared);
    legEnd = {point.x, point.y, point.plane, 0};
    // A distance of 450 at speed 300 takes 450 * 1000 / 300 = 1500 ms. Fractions are dropped, and
    // PositionAt makes up the rest by answering with legEnd.
    moveEnd = NonZero(stateTime + uint32_t(std::floor(distance * 1000 / speedNow)));
    const float unit[2] = {float(dx / distance), float(dy / distance)};
    velocity[0] = unit[0] * speedNow;
    velocity[1] = unit[1] * speedNow;
    if (applyFacing)
        SetFacing({unit[0], unit[1]}, facingMode);
    AgTrackOnAgentMoved(*this);
}

// Queues nothing and leaves moveToken and any running turn alone, so a caller that ends an order
// must see to the event and the token itself. The new legSerial tells OnTimer that the movement
// changed.
void CAgent::StopWithoutEvent(const AgPosition & point) {
    position = {point.x, point.y, point.plane, 0};
    velocity[0] = velocity[1] = 0;
    legEnd = AG_POSITION_UNSET;
    goal = AG_POSITION_UNSET;
    target = 0;
    crossTime = 0;
    obstacleTime = 0;
    moveEnd = 0;
    if (MapIsPointInsidePath(&position))
        lastValid = position;
    ++legSerial;
    AgTrackOnAgentMoved(*this);
}

void CAgent::StopHere() {
    Advance();
    StopWithoutEvent(position);
}

// Both tables hold a copy of the agent, and queuing from the display copy alone keeps one order
// from being reported twice.
void CAgent::EndMoveShort() {
    if (IsDisplay())
        AgNotifyQueue(AG_EVENT_MOVE_ENDED_SHORT, Id(), 0, moveToken);
    moveToken = 0;
}

void CAgent::Place(const AgPosition & record) {
    Advance();
    if (IsMoving()) {
        StopWithoutEvent(record);
    } else {
        position = {record.x, record.y, record.plane, 0};
        if (MapIsPointInsidePath(&position))
            lastValid = position;
        AgTrackOnAgentMoved(*this);
    }
    obstacleTime = 0;
    RunChecks(*this, Now(), true);
}

void CAgent::Stop() {
    if (IsPlaced())
        EndMoveShort();
    Advance();
    Place(position);
}

void CAgent::MoveTo(const AgPosition & to, AgentId targetAgent, uint32_t newPlane) {
    ASSERT(IsPlaced());
    Advance();
    // The move uses up the mark left by SetSpeedParams; otherwise OnTimer would report parameters
    // without a move.
    flags &= ~AG_FLAG_SPEED_SET;
    if (newPlane != 0xFFFFFFFF)
        position.plane = newPlane;
    goal = {to.x, to.y, to.plane, 0};
    legEnd = goal;
    target = targetAgent;
    PlanLeg(goal, AG_LEG_NEW, true);
    RunChecks(*this, Now(), false);
}

void CAgent::SetSpeed(float value) {
    ASSERT(value >= 0);
    Advance();
    speed = value;
    // Velocity and moveEnd were worked out from the old speed, so the way to the goal is planned
    // anew, with the same target and plane. It counts as a new order and resets the detour count.
    if (IsPlaced() && AgPositionIsSet(goal)) {
        const AgPosition to = goal;
        MoveTo(to, target, 0xFFFFFFFF);
    }
}

void CAgent::SetSpeedParams(float fraction, uint32_t mode) {
    ASSERT(fraction >= 0.01f && fraction <= 1.0f);
    ASSERT(mode <= 15);
    ASSERT(IsPlaced());
    Advance();
    flags |= AG_FLAG_SPEED_SET;
    speedFraction = fraction;
    facingMode = mode;
}

void CAgent::OnTimer() {
    if (flags & AG_FLAG_SPEED_SET) {
        // Speed parameters from the server that no move followed: the leg goes on as it was.
        AgContext * context = AgGetContext();
        if (!context->speedSetLogged)
            LogPrintA(LOG_LEVEL_ERROR, "Agent %u: speed parameters without a following move", Id());
        context->speedSetLogged = true;
        flags &= ~AG_FLAG_SPEED_SET;
    }
    const uint32_t t = Now();
    Advance();
    // Compared with legSerial further down to learn whether this run has ended, replaced or
    // diverted the leg.
    const uint32_t serial = legSerial;
    bool legDone = false;
    if (IsMoving() && int32_t(t - moveEnd) >= 0) {
        legDone = true;
        if (!(flags & AG_FLAG_DETOUR_LEG)) {
            const AgPosition at = goal;
            ASSERT(std::hypot(double(position.x) - at.x, double(position.y) - at.y) <= 1.0);
            StopWithoutEvent(at);
            if (IsDisplay())
                AgNotifyQueue(AG_EVENT_ARRIVED, Id(), 0, moveToken);
            moveToken = 0;
        } else {
            // A detour ends beside the way, not at the goal, so the agent goes on to the goal and
            // no arrival is queued.
            PlanLeg(goal, AG_LEG_ONWARD, true);
        }
    }
    if (IsTurning() && int32_t(t - turnEnd) >= 0) {
        // An infinite target marks a turn without a final angle; it ends at whatever angle has
        // been reached.
        facingAngle = std::isinf(turnTarget) ? FacingAt(t) : turnTarget;
        facing[0] = std::cos(facingAngle);
        facing[1] = std::sin(facingAngle);
        turnEnd = 0;
        turnRate = 0;
        turnTarget = 0;
        if (IsDisplay())
            AgNotifyQueue(AG_EVENT_TURN_COMPLETED, Id(), 0, turnToken);
        turnToken = 0;
    }
    const bool cellsChanged = (Come(crossTime, t) || legDone) && AgUpdateCells(*this, t);
    if (Come(obstacleTime, t) || legDone || cellsChanged)
        AgCheckObstacles(*this, t);
    const bool moved = legSerial != serial;
    if (Come(contactTime, t) || moved)
        AgCheckContactsAsMover(*this, t, true, false);
    else if (cellsChanged)
        AgCheckContactsAsMover(*this, t, false, false);
    // The serial is read again instead of using moved, so a leg changed during the mover check is
    // covered as well.
    if (legSerial != serial)
        AgCheckContactsAsObstacle(*this, t, true, false);
    else if (cellsChanged)
        AgCheckContactsAsObstacle(*this, t, false, false);
    Reschedule();
}

void CAgent::Reschedule() {
    if (!moveEnd && !turnEnd && !crossTime && !obstacleTime && !contactTime) {
        AgTimerUnschedule(this);
        return;
    }
    const uint32_t now = Now();
    uint32_t delay = AG_ENDLESS_TURN;
    if (moveEnd && moveEnd - now <= AG_ENDLESS_TURN)
        delay = std::min(delay, moveEnd - now);
    if (turnEnd)
        delay = std::min(delay, turnEnd - now);
    for (uint32_t time : {crossTime, obstacleTime, contactTime}) {
        // Rounded as in Come, so the timer fires when the check is due and not before: time 130 at
        // now 100 gives 191 - 100 = 91.
        if (time)
            delay = std::min(delay, (time | 63) - now);
    }
    if (table == AG_CLOCK_AUTH)
        AgTimerSchedule(this, now + delay);
    else
        AgTimerScheduleDisplay(this, now + delay);
}
