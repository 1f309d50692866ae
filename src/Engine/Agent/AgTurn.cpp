// Facing of an agent copy: the facing modes and turns at a constant rate.
#include "Base/rtl/EdError.h"
#include "Engine/Agent/AgAgent.h"

#include <cmath>

namespace IAgTurn {

// Works out which way an agent copy faces at a given time, from a stored vector, a cached angle
// and at most one running turn. SetFacing writes the vector and voids the angle with an infinity,
// which FacingAt replaces on its next call. Turn stores target, rate and end, and EndTurn zeroes
// them. FacingAt does not stop at the target, so DirectionAt first limits the time to turnEnd.
constexpr float PI = 3.14159265f;
constexpr float TWO_PI = 6.28318531f;

// Into -pi..pi by one turn; infinities stay.
float Wrap(float angle) {
    if (angle > PI)
        return angle - TWO_PI;
    if (angle < -PI)
        return angle + TWO_PI;
    return angle;
}

// The facing vector of a mode for a vector (a, b); false when the mode changes nothing.
bool FacingOfMode(uint32_t mode, float a, float b, float out[2]) {
    float x, y;
    bool unit = true;
    switch (mode) {
    case 1: x = a; y = b; unit = false; break;
    // Mode 2 takes (1, 0) to (2, -1), then to about (0.894, -0.447): modes 2, 3, 5 and 6 stretch
    // the vector, so they are scaled back to unit length.
    case 2: x = 2 * a + b; y = 2 * b - a; break;
    case 3: x = 2 * a - b; y = 2 * b + a; break;
    case 4: x = -a; y = -b; unit = false; break;
    case 5: x = b - a; y = -a - b; break;
    case 6: x = -a - b; y = a - b; break;
    case 7: x = b; y = -a; unit = false; break;
    case 8: x = -b; y = a; unit = false; break;
    default: return false;
    }
    if (unit) {
        const float length = std::sqrt(x * x + y * y);
        if (!(length > 0))
            return false;
        x /= length;
        y /= length;
    }
    out[0] = x;
    out[1] = y;
    return true;
}

} // namespace IAgTurn

using namespace IAgTurn;

float CAgent::FacingAt(uint32_t t) {
    if (std::isinf(facingAngle))
        facingAngle = std::atan2(facing[1], facing[0]);
    if (!IsTurning())
        return facingAngle;
    // The shorter way round: from 3 to -3 the gap of -6 wraps to about 0.283, so the angle rises
    // through pi. An infinite target supplies just its sign.
    const float delta = Wrap(turnTarget - facingAngle);
    const float rate = std::copysign(turnRate, delta);
    const float angle = facingAngle + float(int32_t(t - stateTime)) * rate * 0.001f;
    return Wrap(std::fmod(angle, TWO_PI));
}

AgVector CAgent::DirectionAt(uint32_t t) {
    if (!IsTurning())
        return {facing[0], facing[1]};
    // The signed difference keeps the order right when the millisecond clock wraps.
    if (int32_t(t - turnEnd) > 0)
        t = turnEnd;
    const float angle = FacingAt(t);
    return {std::cos(angle), std::sin(angle)};
}

void CAgent::SetFacing(AgVector vector, uint32_t mode) {
    Advance();
    if (FacingOfMode(mode, vector.x, vector.y, facing))
        facingAngle = __builtin_inff();
}

void CAgent::Turn(float angle, float rate) {
    Advance();
    if (IsMoving() && !(flags & AG_FLAG_TURN_MOVE))
        return;
    const float from = FacingAt(stateTime);
    turnTarget = angle;
    turnRate = rate;
    // A gap of 1.5 at rate 2 ends 750 ms after stateTime.
    uint32_t end;
    if (std::isinf(angle))
        end = stateTime + AG_ENDLESS_TURN;
    else
        end = stateTime + uint32_t(std::floor(std::fabs(Wrap(angle - from)) * 1000 / rate));
    // 0 is what EndTurn stores for no turn, so an end that falls on 0 moves to 1.
    turnEnd = end ? end : 1;
    Reschedule();
}

void CAgent::EndTurn() {
    if (IsPlaced()) {
        if (IsDisplay())
            AgNotifyQueue(AG_EVENT_TURN_STOPPED, Id(), 0, turnToken);
        turnToken = 0;
    }
    Advance();
    turnEnd = 0;
    turnRate = 0;
    turnTarget = 0;
    Reschedule();
}
