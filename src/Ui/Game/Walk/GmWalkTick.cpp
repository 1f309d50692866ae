// The walk module's frame step: the walk toward the cursor, the turn-around, the keyboard move
// with its turn ramp and resend rules, and camera request 4 while the character moves.
#include "Ui/Game/Walk/GmWalkState.h"
#include "Ui/Game/GmHud.h"
#include "AgentView/Av.h"
#include "Base/rtl/Time.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"

#include <cmath>
#include <limits>

namespace IGmWalk {
namespace {

// Turns the held keys and mouse buttons kept in the shared State into move, turn and stop commands
// for the player's character, once per frame. GmWalkTick picks one step, the cursor walk, the
// turn-around or the keyboard, and then settles camera request 4. SendMove and SendTurn remember
// the last target and turn, so repeats are dropped and drift from the target can be measured.
// Keyboard must run before HoldCamera, which updates the st.moving it reads, and writes its
// previous values last.
constexpr float    KEY_DISTANCE = 768.0f;       // how far ahead a key move aims
constexpr float    NEAR_TARGET_SQUARED = 65536.0f;  // 256 units: the target is refreshed
constexpr float    TURN_AROUND_DISTANCE = 2.0f;
constexpr float    TURN_RATE = 2.0943952f;      // radians per second at full turn (120 degrees)
constexpr uint32_t HOLD_WALK_MS = 750, CURSOR_REAIM_MS = 100, PREDICT_MS = 50, TURN_AROUND_HOLD_MS = 500;
constexpr uint32_t RESEND_EARLY_MS = 250, RESEND_LATE_MS = 500;
// Squared length of the difference of two unit vectors, 2 - 2cos(angle): 0.268 is about 30
// degrees, 0.0003 about 1 degree.
constexpr float    DEVIATION_EARLY = 0.268f, DEVIATION_LATE = 0.0003f;
constexpr float    INFINITE = std::numeric_limits<float>::infinity();

float Squared(AgVector v) {
    return v.x * v.x + v.y * v.y;
}

AgVector Minus(AgVector a, AgVector b) {
    return {a.x - b.x, a.y - b.y};
}

// The turn keys' rate while the character also moves, by how long they have turned it.
float RampTurn(float turn, float seconds) {
    // At 0.3 s a turn of 1 becomes 0.425, about 51 degrees per second; infinite seconds fail each
    // test and keep the full rate.
    if (seconds < 0.5f)
        return turn * 0.425f;
    if (seconds < 0.75f)
        return turn * 0.565f;
    if (seconds < 1.0f)
        return turn * 0.752f;
    return turn;
}

// Positive s points right of facing, along (y, -x). Forward diagonals lean to the front: facing
// (1, 0) with f = 1, s = 1 gives (2, -1) before normalising, about 27 degrees off; backward ones
// weigh both alike, 45 degrees. Both zero give the zero vector.
AgVector Direction(int32_t f, int32_t s, AgVector facing) {
    const AgVector forward = {float(f) * facing.x, float(f) * facing.y};
    const AgVector right = {float(s) * facing.y, -float(s) * facing.x};
    if (f == 0)
        return right;
    if (s == 0)
        return forward;
    const float weight = f > 0 ? 2.0f : 1.0f;
    return Normalise({weight * forward.x + right.x, weight * forward.y + right.y});
}

void CursorWalk(State & st, const AgPosition & position, uint32_t now, bool suspended) {
    const uint32_t held = now - st.holdStartMs;
    // The first aim waits for 750 ms of holding; later ones come at least 100 ms apart, because
    // each restarts holdStartMs.
    if (held < HOLD_WALK_MS && !(st.cursorWalk && held >= CURSOR_REAIM_MS))
        return;
    AgPosition hit;
    // The hit gives only the direction: the move aims 768 units along it, even past a nearer
    // point.
    if (!suspended && CastRay(st.screenPoint, &hit))
        SendMove(position, {hit.x - position.x, hit.y - position.y}, KEY_DISTANCE, 1, 0, true);
    if (!st.cursorWalk) {
        GmCamSetModeRequest(CAMERA_CURSOR_WALK, true);
        st.cursorWalk = true;
    }
    st.holdStartMs = now;
}

void TurnAround(State & st, const AgPosition & position) {
    st.turnAround = false;
    const AgVector camera = CameraDirection();
    const AgVector toward = {-camera.x, -camera.y};
    SendTurn(0.0f);
    SendMove(position, toward, TURN_AROUND_DISTANCE, 1, 0, true);
    CharCliOwnCharacterSetSteerDirection(toward);
}

// The keyboard step; it does nothing when nothing is or was held.
void Keyboard(State & st, AgentId agent, const AgPosition & position, AgVector facing, uint32_t now, float dt,
              bool suspended, bool * moving) {
    const Keys & k = st.keys;
    const bool strafeKeys = (st.mouse & MOUSE_RIGHT) && !GmCamIsFreeLook();
    int32_t f = (k.autorun || k.forward || ((st.mouse & MOUSE_LEFT_WALK) && (st.mouse & MOUSE_RIGHT))) ? 1 : 0;
    if (k.backward)
        f -= 1;
    int32_t s = int32_t(k.strafeRight) - int32_t(k.strafeLeft);
    float m = 0.0f;
    if (strafeKeys) {
        s += int32_t(k.turnRight) - int32_t(k.turnLeft);
    } else {
        const Vec3 anchor = AvGetViewAnchor(agent);
        const bool anchored = anchor.x != 0.0f || anchor.y != 0.0f || anchor.z != 0.0f;
        // Turning in place is refused while the agent has a view anchor or flag 0 is set; a moving
        // character may still turn. Left is positive.
        if (!(f == 0 && s == 0 && (anchored || CharCliOwnCharacterFlag0())))
            m = float(k.turnLeft) - float(k.turnRight);
    }
    if (m != 0.0f && st.previousTurn == 0.0f)
        GmCamResetWalkTimer();
    // The frame after a release still passes, since a previous value is nonzero; that is where the
    // stop can go out.
    if (f == 0 && s == 0 && m == 0.0f && st.previousForward == 0 && st.previousStrafe == 0 && st.previousTurn == 0.0f)
        return;
    *moving = f != 0 || s != 0 || m != 0.0f;
    // st.moving is still last frame's here, so only the frame that starts the movement takes the
    // camera's direction; a character already turning in place keeps its own.
    if (!suspended && (f != 0 || s != 0) && !st.moving && !GmCamIsFreeLook()) {
        facing = CameraDirection();
        CharCliOwnCharacterSetSteerDirection(facing);
    }
    if (m == 0.0f) {
        st.turnTime = 0.0f;
    } else if (f != 0 || s != 0) {
        m = RampTurn(m, st.turnTime);
        st.turnTime += dt;
    } else {
        // A turn that begins in place keeps the full rate once the character moves too.
        st.turnTime = INFINITE;
    }
    if (!suspended && m != 0.0f) {
        const float yaw = std::atan2(facing.y, facing.x) + m * dt * TURN_RATE;
        facing = {std::cos(yaw), std::sin(yaw)};
        CharCliOwnCharacterSetSteerDirection(facing);
    }
    const AgVector dir = Direction(f, s, facing);
    if (!suspended) {
        const bool turnChanged = m != st.lastTurn;
        const AgVector toTarget = Minus({st.target.x, st.target.y}, {position.x, position.y});
        const bool keysMove = f != 0 || s != 0;
        bool resend = false;
        // The end of a turn also resends, so the movement gets its final direction, or a stop when
        // no movement key is held.
        if (f != st.previousForward || s != st.previousStrafe || (m == 0.0f && st.previousTurn != 0.0f)) {
            resend = true;
            if (turnChanged)
                SendTurn(m);
        } else if (keysMove) {
            if (turnChanged) {
                resend = true;
                SendTurn(m);
            } else if (std::isfinite(st.target.x)) {
                // After a stop the target is empty: only a change of keys or turn resends.
                resend = Squared(toTarget) < NEAR_TARGET_SQUARED ||
                         ResendDue(now - st.lastSendMs, Minus(dir, Normalise(toTarget)));
            }
        } else if (turnChanged) {
            SendTurn(m);
        }
        if (resend) {
            if (keysMove)
                SendMove(position, dir, KEY_DISTANCE, f, s, true);
            else
                SendStop();
        } else if (keysMove && now - st.lastSendMs >= PREDICT_MS && std::isfinite(st.target.x) &&
                   Squared(Minus(dir, Normalise(toTarget))) >= DEVIATION_LATE) {
            // With send false the target and lastSendMs stay as they are, so the resend rules
            // still measure from the last real send.
            SendMove(position, dir, KEY_DISTANCE, f, s, false);
        }
        if (turnChanged || resend)
            st.lastSendMs = now;
    }
    st.previousForward = f;
    st.previousStrafe = s;
    st.previousTurn = m;
}

void HoldCamera(State & st, uint32_t now, bool moving) {
    if (st.turnAroundMs && now - st.turnAroundMs >= TURN_AROUND_HOLD_MS)
        st.turnAroundMs = 0;
    const bool hold = st.turnAroundMs != 0 || moving;
    // st.moving records that the request is held, so it is made and released once per change, not
    // every frame.
    if (hold && !st.moving) {
        GmCamSetModeRequest(CAMERA_MOVING, true);
        st.moving = true;
    } else if (!hold && st.moving) {
        GmCamSetModeRequest(CAMERA_MOVING, false);
        st.moving = false;
    }
}

} // namespace

void SendMove(const AgPosition & position, AgVector direction, float distance, int32_t forward, int32_t strafe,
              bool send) {
    State & st = Get();
    const AgVector d = Normalise(direction);
    const float x = position.x + distance * d.x, y = position.y + distance * d.y;
    // The same target again means neither position nor direction changed, so nothing is sent.
    // SendStop leaves plane 0, so the first move after it passes.
    if (x == st.target.x && y == st.target.y && st.target.plane == uint32_t(-1))
        return;
    if (send) {
        st.target = {{x, y, uint32_t(-1), 0}};
        // The trace's frames between a key's press and its move.
        LogPrintA(0, "GmWalk: move sent");
    }
    CharCliMoveOwnCharacter(d, float(forward), distance, float(strafe), send);
}

void SendTurn(float turn) {
    State & st = Get();
    if (turn == st.lastTurn)
        return;
    st.lastTurn = turn;
    CharCliRotateOwnCharacter(turn);
}

void SendStop() {
    // Infinite coordinates fail the isfinite tests in Keyboard, so no resend by distance or angle
    // follows a stop.
    Get().target = {{INFINITE, INFINITE, 0, 0}};
    CharCliOwnCharacterRequest77();
}

int ResendDue(uint32_t sinceMs, AgVector deviation) {
    if (sinceMs < RESEND_EARLY_MS)
        return 0;
    // A drift of 20 degrees (0.12) waits at 300 ms and is due at 500 ms.
    return Squared(deviation) >= (sinceMs < RESEND_LATE_MS ? DEVIATION_EARLY : DEVIATION_LATE) ? 1 : 0;
}

} // namespace IGmWalk

void GmWalkTick(float elapsed) {
    using namespace IGmWalk;
    State & st = Get();
    const uint32_t now = TimeGetMs();
    if (!st.player)
        return;
    const AgentId agent = CharCliGetPlayerAgent(st.player);
    if (!AvAgentExists(agent))
        return;
    const bool suspended = Suspended();
    const AgPosition position = AgGetAgentPosition(agent);
    const AgVector facing = CharCliGetOwnCharacterPair();
    bool moving = false;
    // The left button alone, with a hold running, takes the cursor walk and makes a pending
    // turn-around wait.
    if ((st.mouse & MOUSE_LEFT_WALK) && !(st.mouse & MOUSE_BUTTONS) && st.holdStartMs) {
        CursorWalk(st, position, now, suspended);
    } else if (st.turnAround) {
        TurnAround(st, position);
    } else {
        // Nothing held now or before: nothing moves, but a turn-around's hold of request 4 still
        // runs out (it stayed on while the player stood still).
        Keyboard(st, agent, position, facing, now, elapsed, suspended, &moving);
    }
    HoldCamera(st, now, moving);
}
