// The own character's movement: keyboard and click moves over the map with their waypoints,
// turning, and the steer and sync ticks on the authoritative clock.
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharData.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ICharCliMove {

// Moves and turns the character. A move asks the map for a route, issues the first leg and stores
// the following points as waypoints; each matching arrival then issues the next leg. Turning comes
// either from direct steering input or from a delayed steer tick that faces the character along
// its steering vector. A sync tick keeps that vector in line with the velocity on click moves.
// Both ticks share one timer: an arm method sets a pending bit and a due time, and OnTimer runs
// what is due.
constexpr uint32_t TICK_STEER = 0x1;
constexpr uint32_t TICK_SYNC = 0x2;
constexpr uint32_t STEER_DELAY_MS = 250;
constexpr uint32_t SYNC_DELAY_MS = 100;
// Sync ticks repeat until this long after the last noted velocity, even if the character stands
// still meanwhile.
constexpr uint32_t SYNC_KEEP_MS = 2000;
constexpr uint32_t PATH_POINTS = 9;
constexpr float    PATH_LIMIT = 10000.0f;
constexpr float    PI = 3.14159265f;

bool IsZero(AgVector v) {
    return v.x == 0.0f && v.y == 0.0f;
}

// A zero vector stays zero instead of becoming NaN through a division by zero.
AgVector Unit(float x, float y) {
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0f ? AgVector{x / length, y / length} : AgVector{0.0f, 0.0f};
}

float Dot(AgVector a, AgVector b) {
    return a.x * b.x + a.y * b.y;
}

float Angle(AgVector v) {
    return std::atan2(v.y, v.x);
}

bool StandsStill(AgentId agent) {
    return IsZero(AgGetAgentVelocity(agent));
}

// Within walking distance 1 of p, on p's plane.
bool Near(const AgPosition & p, const AgPosition & q) {
    // The plane is compared first, which spares the distance query for points on another plane.
    return q.plane == p.plane && MapGetPathDistance(&p, &q, 1.0f, 0) <= 1.0f;
}

// The first point of the route that is not near p, or count when none is.
uint32_t FirstFar(const AgPosition & p, const AgPosition points[], uint32_t count) {
    // Skips leading points the character practically stands on. If points 0 and 1 are near and 2
    // is not, the result is 2, and later points are not looked at.
    uint32_t first = 0;
    while (first < count && Near(p, points[first]))
        ++first;
    return first;
}

// Keeps a stored time from being 0, also when adding a delay wraps the clock: 0xFFFFFF06 + 250
// gives 0 and is stored as 1.
uint32_t Stamp(uint32_t t) {
    return t ? t : 1;
}

} // namespace ICharCliMove

using namespace ICharCliMove;

void CCharCliCharacter::ClearWaypoints() {
    std::fill(std::begin(waypoints), std::end(waypoints), CHARCLI_NO_POSITION);
}

// Copies the route from index first into the front slots. With first 2 and count 5, points 2 to 4
// land in slots 0 to 2 if there is room; points beyond the last slot are dropped.
void CCharCliCharacter::TakeWaypoints(const AgPosition points[], uint32_t first, uint32_t count) {
    ClearWaypoints();
    for (uint32_t i = first; i < count && i - first < CHARCLI_WAYPOINTS; ++i)
        waypoints[i - first] = points[i];
}

void CCharCliCharacter::OnArrived(uint32_t token) {
    // The route ends on an arrival with another token or when no waypoint is left, which the
    // infinite x of CHARCLI_NO_POSITION shows.
    if (token != moveToken || std::isinf(waypoints[0].x)) {
        ClearWaypoints();
        ArmSteer();
        return;
    }
    float fraction = speedFactor;
    // MoveToPoint leaves lastMove zero, so its legs keep the full speed factor. Otherwise a leg is
    // slowed by how far it turns off the wanted direction: one at right angles has dot 0, is
    // clamped to 0.33, and at factor 0.75 runs at 0.2475.
    if (!IsZero(lastMove)) {
        const AgVector point = AgGetAgentPoint(agent);
        const AgVector leg = Unit(waypoints[0].x - point.x, waypoints[0].y - point.y);
        fraction = speedFactor * std::clamp(Dot(leg, lastMove), 0.33f, 1.0f);
    }
    // The token must rise before the move is issued, so that the arrival of this very leg matches
    // it.
    ++moveToken;
    const AgPosition next = waypoints[0];
    AgMoveAgentToPoint(agent, &next, fraction, legFacingMode, moveToken);
    // A forward copy is right for this overlap because the destination starts before the source.
    // The last slot is then freed, or its point would be walked twice.
    std::copy(std::begin(waypoints) + 1, std::end(waypoints), std::begin(waypoints));
    waypoints[CHARCLI_WAYPOINTS - 1] = CHARCLI_NO_POSITION;
}

// Returns 0 when the trace offers no point away from p; facing, token and pending click are then
// untouched. A character that may not move has its track cleared and still yields 1.
uint32_t CCharCliCharacter::MoveByDirection(const AgPosition & p, AgVector direction, AgVector move,
                                            uint32_t mode) {
    if ((controlFlags & (CHARCLI_CONTROL_NO_MOVE | CHARCLI_CONTROL_DEAD)) || (flags & CHARCLI_CHAR_HELD)) {
        AgTrackClear(agent);
    } else {
        AgPosition points[PATH_POINTS];
        uint32_t count = 0;
        const float vector[2] = {move.x, move.y};
        MapTraceMove(&p, vector, 0, PATH_POINTS, &count, points);
        const uint32_t first = FirstFar(p, points, count);
        if (first >= count)
            return 0;
        const AgVector delta = {direction.x - lastMove.x, direction.y - lastMove.y};
        // The facing is sent again only on a new mode or a noticeable turn. For unit vectors a
        // squared difference of 0.0003 is about one degree, measured from the last direction sent,
        // so slow turns still add up.
        if (Dot(delta, delta) >= 0.0003f || mode != lastFacingMode) {
            lastMove = direction;
            lastFacingMode = mode;
            AgSetAgentFacing(agent, direction, mode);
        }
        // Modes outside 1 to 8 leave the speed factor of the previous move in force.
        if (mode >= 1 && mode <= 3)
            speedFactor = 1.0f;
        else if (mode >= 4 && mode <= 6)
            speedFactor = 0.66f;
        else if (mode == 7 || mode == 8)
            speedFactor = 0.75f;
        const AgPosition target = points[first];
        const AgVector leg = Unit(target.x - p.x, target.y - p.y);
        // The 0.01 absorbs rounding, so a straight leg reaches the full 1.0. In mode 4 a straight
        // leg runs at 0.66 and one at right angles at 0.33 * 0.66, about 0.22.
        const float fraction = std::clamp(Dot(leg, lastMove) + 0.01f, 0.33f, 1.0f) * speedFactor;
        legFacingMode = 0;
        ++moveToken;
        AgMoveAgentToPoint(agent, &target, fraction, 0, moveToken);
        // Storage starts after the first far point, as that leg is already under way.
        TakeWaypoints(points, first + 1, count);
        ASSERT(IsOwn());
    }
    m_context->pendingClick = CHARCLI_NO_POSITION;
    return 1;
}

// Returns 0 only when the path has no point away from the character; steering and velocity time
// have changed by then. A goal within distance 1 issues no move but still clears the pending click
// and returns 1.
uint32_t CCharCliCharacter::MoveToPoint(const AgPosition & q) {
    const AgPosition p = AgGetAgentPosition(agent);
    if (q.x != p.x || q.y != p.y)
        SetSteerDirection(Unit(q.x - p.x, q.y - p.y));
    NoteVelocity();
    if ((controlFlags & CHARCLI_CONTROL_NO_MOVE) || (flags & CHARCLI_CHAR_HELD)) {
        AgTrackClear(agent);
    } else if (MapGetPathDistance(&q, &p, 1.0f, 0) > 1.0f) {
        AgPosition points[PATH_POINTS];
        uint32_t count = 0;
        MapFindPath(&p, &q, PATH_LIMIT, PATH_POINTS, &count, points);
        const uint32_t first = FirstFar(p, points, count);
        if (first >= count)
            return 0;
        // A zero lastMove tells OnArrived not to slow the later legs, and legFacingMode 1 lets
        // RunSync follow the velocity.
        lastMove = {0.0f, 0.0f};
        lastFacingMode = 1;
        legFacingMode = 1;
        speedFactor = 1.0f;
        ++moveToken;
        const AgPosition target = points[first];
        AgMoveAgentToPoint(agent, &target, 1.0f, 1, moveToken);
        TakeWaypoints(points, first + 1, count);
    }
    m_context->pendingClick = CHARCLI_NO_POSITION;
    return 1;
}

// Both floats are sent as their bit patterns. The stored copies let Steer leave out a message that
// would repeat the last one.
void CCharCliCharacter::SendTurn(float angle, float factor) {
    CharMsgSend70(std::bit_cast<uint32_t>(angle), std::bit_cast<uint32_t>(factor));
    lastTurnAngle = angle;
    lastTurnFactor = factor;
}

void CCharCliCharacter::Steer(float input) {
    // A dead, held or foreign character also loses its stored input; otherwise RunSteer would go
    // on waiting for it to become zero.
    if ((controlFlags & CHARCLI_CONTROL_DEAD) || (flags & CHARCLI_CHAR_HELD) || !(flags & CHARCLI_CHAR_OWN)) {
        steeringInput = 0.0f;
        return;
    }
    if (flags & CHARCLI_CHAR_NO_TURN)
        return;
    steeringInput = input;
    float angle = 0.0f;
    float factor = 1.0f;
    if (input == 0.0f) {
        angle = Angle(AgGetAgentDirection(agent));
        AgEndTurn(agent, 0);
    } else {
        // An infinite angle has no end to reach, so the turn lasts until the input changes. An
        // input of -0.5 gives minus infinity with factor 0.5.
        angle = input < 0.0f ? -INFINITY : INFINITY;
        factor = std::fabs(input);
        AgTurnAgent(agent, 0, angle, factor * CHARCLI_TURN_RATE);
    }
    // Turns are sent only while standing still. Equal infinities compare equal, so a key held at
    // the same strength sends nothing new.
    if (StandsStill(agent) && (angle != lastTurnAngle || factor != lastTurnFactor))
        SendTurn(angle, factor);
}

void CCharCliCharacter::Stop() {
    AgStopAgent(agent, 0);
}

void CCharCliCharacter::ResetAction() {
    AgTrackClear(agent);
    ClearWaypoints();
    NoteVelocity();
    if (IsOwn())
        FrBroadcastMessage(UI_MSG_OWN_ACTION_RESET, nullptr, 0);
}

// The length of the vector does not matter, since RunSteer uses only its angle; a zero vector
// means there is nothing to face.
void CCharCliCharacter::SetSteerDirection(AgVector vector) {
    steering = vector;
    ArmSteer();
}

void CCharCliCharacter::SetAutoFace(bool on) {
    if (!on) {
        // A pending tick is not cancelled here; RunSteer sees the cleared flag and lets it lapse.
        flags &= ~CHARCLI_CHAR_AUTO_FACE;
        return;
    }
    flags |= CHARCLI_CHAR_AUTO_FACE;
    if (!AvTestModeFlag())
        ArmSteer();
}

void CCharCliCharacter::SetControlFlags(uint32_t value) {
    const uint32_t changed = value ^ controlFlags;
    if (changed & CHARCLI_CONTROL_DEAD) {
        if (value & CHARCLI_CONTROL_DEAD) {
            AgStopAgent(agent, 0);
            steeringInput = 0.0f;
        } else {
            // The new value must be stored before ArmSteer, which refuses as long as the field
            // still holds the dead bit.
            controlFlags = value;
            ArmSteer();
        }
    }
    // The mask keeps only bits that have just been switched on, so a repeated NO_MOVE does not
    // stop the agent again.
    if ((changed & value) & CHARCLI_CONTROL_NO_MOVE)
        AgStopAgent(agent, 0);
    controlFlags = value;
}

// A tick already pending keeps its due time, so frequent calls cannot postpone it.
void CCharCliCharacter::ArmSteer() {
    if ((controlFlags & CHARCLI_CONTROL_DEAD) || (flags & CHARCLI_CHAR_HELD) || !(flags & CHARCLI_CHAR_OWN) ||
        (tickFlags & TICK_STEER))
        return;
    tickFlags |= TICK_STEER;
    steerDue = Stamp(AgGetTime() + STEER_DELAY_MS);
    Schedule();
}

void CCharCliCharacter::NoteVelocity() {
    velocityTime = Stamp(AgGetTime());
    ArmSync();
}

void CCharCliCharacter::ArmSync() {
    if ((controlFlags & CHARCLI_CONTROL_DEAD) || !IsOwn() || (tickFlags & TICK_SYNC))
        return;
    tickFlags |= TICK_SYNC;
    syncDue = Stamp(AgGetTime() + SYNC_DELAY_MS);
    Schedule();
}

void CCharCliCharacter::Schedule() {
    // The order must match the tick bits: index 0 belongs to 0x1 and index 1 to 0x2.
    const uint32_t times[] = {steerDue, syncDue};
    CharDataScheduleEarliest(this, tickFlags, 2, times);
}

void CCharCliCharacter::OnTimer() {
    const uint32_t now = AgGetTime();
    // The signed difference survives a wrap of the clock: with due time 5 and now 0xFFFFFFFB it is
    // 10, so the tick is not yet due.
    if ((tickFlags & TICK_STEER) && int32_t(steerDue - now) <= 0) {
        // The bit is cleared before the run, because the arm methods do nothing while it is set
        // and the tick could not renew itself.
        tickFlags &= ~TICK_STEER;
        RunSteer();
    }
    if ((tickFlags & TICK_SYNC) && int32_t(syncDue - now) <= 0) {
        tickFlags &= ~TICK_SYNC;
        RunSync();
    }
    // One timer serves both ticks, so whatever is still pending has to be scheduled again.
    Schedule();
}

// A record that stopped being the own character (a reset of the context) lets its ticks lapse.
void CCharCliCharacter::RunSteer() {
    if (!IsOwn() || (flags & CHARCLI_CHAR_NO_TURN) || IsZero(steering) || !(flags & CHARCLI_CHAR_AUTO_FACE))
        return;
    // These states may pass, so the tick tries again after another delay, whereas the conditions
    // above let it end.
    if ((controlFlags & CHARCLI_CONTROL_DEAD) || (flags & CHARCLI_CHAR_HELD) || steeringInput != 0.0f ||
        !StandsStill(agent)) {
        ArmSteer();
        return;
    }
    const float target = Angle(steering);
    float delta = target - Angle(AgGetAgentDirection(agent));
    // Brings the difference into -PI to PI so that the turn takes the short way: from -3.0 to 3.0
    // the raw 6.0 becomes about -0.28.
    while (delta > PI)
        delta -= 2.0f * PI;
    while (delta < -PI)
        delta += 2.0f * PI;
    // The constant is 1.5 / PI. From 60 degrees up k is at least 0.5 and the turn runs at full
    // rate; 30 degrees gives k 0.25 and factor 0.5; below about 6 degrees no turn is made.
    const float k = std::fabs(delta) * 0.47746482f;
    if (k < 0.5f && 2.0f * k < 0.1f)
        return;
    const float factor = k >= 0.5f ? 1.0f : 2.0f * k;
    AgTurnAgent(agent, 0, target, factor * CHARCLI_TURN_RATE);
    SendTurn(target, factor);
}

void CCharCliCharacter::RunSync() {
    if (!IsOwn())
        return;
    const uint32_t now = AgGetTime();
    // While a move with facing mode 1 is under way, the steering vector follows the velocity and
    // the keep time starts afresh.
    if (!(controlFlags & CHARCLI_CONTROL_DEAD) && legFacingMode == 1 && !StandsStill(agent)) {
        SetSteerDirection(AgGetAgentVelocity(agent));
        velocityTime = Stamp(now);
    }
    // Renews the tick until the last noted velocity is 2000 ms old, then lets it end until
    // NoteVelocity arms it again.
    if (int32_t(now - velocityTime) < int32_t(SYNC_KEEP_MS))
        ArmSync();
}
