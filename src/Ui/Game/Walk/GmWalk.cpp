// The walk module's set-up and keyboard: which movement keys are held, the double-tap windows of
// the forward and backward keys, the turn-around request, suspension and autorun.
#include "Ui/Game/Walk/GmWalkState.h"
#include "Ui/Game/GmHud.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Engine/Events/Evt.h"

#include <utility>

namespace IGmWalk {
namespace {

// Turns key presses and releases into the held-key words of one shared State, which
// GmWalkMouse.cpp also changes through Get. A press sets its own word and clears the opposing
// ones, and a release brings an opposite key back if it is still down. With double tap on, a first
// forward or backward press also opens a 0.2 second window, in which a second press means autorun
// or turning around. Suspension is a mode bit beside the keys: GmWalkSuspend sets it, and a
// handled key press clears it.
constexpr float    TAP_SECONDS = 0.2f;
constexpr uint32_t KEY_FLAGS = FR_KEY_ANY_MODS;
constexpr uint32_t WALK_KEYS[] = {GM_WALK_STRAFE_LEFT, GM_WALK_STRAFE_RIGHT, GM_WALK_TURN_LEFT, GM_WALK_TURN_RIGHT,
                                  GM_WALK_BACKWARD,    GM_WALK_TURN_AROUND,  GM_WALK_FORWARD,   GM_WALK_AUTORUN};

State s_state;

// The timer's user value is the tap index, which together with this function also identifies the
// timer for removal.
void TapExpired(const EvtDispatch *, const void * data) {
    const uint32_t tap = uint32_t(static_cast<const EvtTimerPayload *>(data)->userValue);
    ASSERT(tap < TAPS);
    State & s = s_state;
    if (s.mode & MODE_DOUBLE_TAP)
        s.tapPending[tap] = 0;
}

void StartTap(uint32_t tap) {
    s_state.tapPending[tap] = 1;
    EvtAddTimer(TapExpired, tap, TAP_SECONDS);
}

// A pending tap's timer goes with it: left running, it would end the next window early.
void ClearTaps() {
    // The exchange reads and clears the mark in one step, so a timer is removed only for a tap
    // that was pending.
    for (uint32_t tap = 0; tap < TAPS; ++tap)
        if (std::exchange(s_state.tapPending[tap], 0u))
            EvtRemoveTimer(TapExpired, tap);
}

void PressBackward() {
    State & s = s_state;
    if (s.mode & MODE_DOUBLE_TAP) {
        // The second press becomes a turn-around, and GmWalkTurnAround itself ends the pending tap
        // and its timer. The key words stay as the first press left them.
        if (s.tapPending[TAP_BACKWARD]) {
            GmWalkTurnAround();
            return;
        }
        StartTap(TAP_BACKWARD);
    }
    s.keys.backward = 1;
    s.keys.forward = s.keys.autorun = 0;
}

void PressForward() {
    State & s = s_state;
    if (!(s.mode & MODE_DOUBLE_TAP)) {
        s.keys.forward = 1;
        s.keys.backward = s.keys.autorun = 0;
        return;
    }
    // Two presses 0.1 seconds apart end in autorun with the forward word cleared, so releasing the
    // key does not stop the run. The timer is removed, so a third press starts a new window.
    if (s.tapPending[TAP_FORWARD]) {
        EvtRemoveTimer(TapExpired, TAP_FORWARD);
        s.keys.autorun = 1;
        s.keys.forward = s.keys.backward = 0;
        s.tapPending[TAP_FORWARD] = 0;
    } else {
        StartTap(TAP_FORWARD);
        s.keys.forward = 1;
        s.keys.backward = s.keys.autorun = 0;
    }
}

// The three pairs of opposite actions, each with its key word.
struct Pair {
    uint32_t action, opposite;
    uint32_t Keys::*word;
    uint32_t Keys::*oppositeWord;
};
constexpr Pair PAIRS[] = {
    {GM_WALK_STRAFE_LEFT, GM_WALK_STRAFE_RIGHT, &Keys::strafeLeft, &Keys::strafeRight},
    {GM_WALK_STRAFE_RIGHT, GM_WALK_STRAFE_LEFT, &Keys::strafeRight, &Keys::strafeLeft},
    {GM_WALK_TURN_LEFT, GM_WALK_TURN_RIGHT, &Keys::turnLeft, &Keys::turnRight},
    {GM_WALK_TURN_RIGHT, GM_WALK_TURN_LEFT, &Keys::turnRight, &Keys::turnLeft},
    {GM_WALK_BACKWARD, GM_WALK_FORWARD, &Keys::backward, &Keys::forward},
    {GM_WALK_FORWARD, GM_WALK_BACKWARD, &Keys::forward, &Keys::backward},
};

} // namespace

State & Get() {
    return s_state;
}

bool Suspended() {
    return (s_state.mode & MODE_SUSPENDED) != 0;
}

// Zero is kept to mean that no hold has started, so a clock reading of 0 is returned as 1.
uint32_t NowMark() {
    const uint32_t now = TimeGetMs();
    return now ? now : 1;
}

} // namespace IGmWalk

// The reset comes first and leaves the mode bits alone, so the double-tap setting survives a
// change of player.
void GmWalkEnable(uint32_t playerNumber) {
    GmWalkReset();
    IGmWalk::s_state.player = playerNumber;
}

void GmWalkShutdown() {
    GmWalkReset();
    IGmWalk::s_state.mode = 0;
    IGmWalk::s_state.player = 0;
}

void GmWalkSetDoubleTap(uint32_t value) {
    using namespace IGmWalk;
    if (value) {
        s_state.mode |= MODE_DOUBLE_TAP;
        return;
    }
    s_state.mode &= ~MODE_DOUBLE_TAP;
    ClearTaps();
}

void GmWalkRegisterKeys(FrameId frame) {
    using namespace IGmWalk;
    for (const uint32_t action : WALK_KEYS)
        FrRegisterKeyAction(frame, action, KEY_FLAGS);
}

// The remembered target, the previous values, the last sent turn and the send time stay: the
// next tick compares the cleared keys with what was sent.
void GmWalkReset() {
    using namespace IGmWalk;
    State & s = s_state;
    s.keys = {};
    ClearTaps();
    s.turnAround = false;
    s.turnAroundMs = 0;
    // The moving and cursorWalk marks record which camera requests are held, so a request is
    // released only if it was made.
    if (s.moving) {
        GmCamSetModeRequest(CAMERA_MOVING, false);
        s.moving = false;
    }
    s.screenPoint = {};
    s.mouse = 0;
    s.holdStartMs = 0;
    if (s.cursorWalk) {
        GmCamSetModeRequest(CAMERA_CURSOR_WALK, false);
        s.cursorWalk = false;
    }
}

void GmWalkKeyDown(uint32_t action, int * handled) {
    using namespace IGmWalk;
    ASSERT(handled);
    Keys & k = s_state.keys;
    *handled = 1;
    switch (action) {
    // The latest press wins: the opposite word is cleared even if its key is still down.
    case GM_WALK_STRAFE_LEFT: k.strafeLeft = 1, k.strafeRight = 0; break;
    case GM_WALK_STRAFE_RIGHT: k.strafeRight = 1, k.strafeLeft = 0; break;
    case GM_WALK_TURN_LEFT: k.turnLeft = 1, k.turnRight = 0; break;
    case GM_WALK_TURN_RIGHT: k.turnRight = 1, k.turnLeft = 0; break;
    case GM_WALK_BACKWARD: PressBackward(); break;
    case GM_WALK_FORWARD: PressForward(); break;
    case GM_WALK_TURN_AROUND: GmWalkTurnAround(); break;
    case GM_WALK_AUTORUN:
        // The exclusive or flips autorun between 0 and 1 on successive presses.
        k.autorun ^= 1;
        k.forward = k.backward = 0;
        break;
    default: *handled = 0; return;
    }
    LogPrintA(0, "GmWalk: key action %u down", action);
    // Unknown actions have already returned, so they do not end a suspension.
    GmWalkResume();
}

void GmWalkKeyUp(uint32_t action, int * handled) {
    using namespace IGmWalk;
    ASSERT(handled);
    *handled = 0;
    // With strafe left held, pressing strafe right clears left; releasing right sets it to 0 and
    // left back to 1. Autorun and turn-around are not in PAIRS, so their release is reported as
    // not handled.
    for (const Pair & pair : PAIRS)
        if (pair.action == action) {
            // The opposite key may still be down: its action comes back.
            s_state.keys.*pair.word = 0;
            s_state.keys.*pair.oppositeWord = uint32_t(GmWalkIsActionHeld(pair.opposite));
            *handled = 1;
        }
}

int GmWalkIsActionHeld(uint32_t action) {
    uint32_t cursor = 0, key = 0;
    // An action may have several keys; the cursor carries the search on from one to the next until
    // one is found down.
    while (FrFindKeyForAction(action, &cursor, &key))
        if (FrIsKeyDown(key))
            return 1;
    return 0;
}

void GmWalkTurnAround() {
    using namespace IGmWalk;
    State & s = s_state;
    // The pending tap is used up even when a mouse button then blocks the turn.
    if (s.tapPending[TAP_BACKWARD]) {
        s.tapPending[TAP_BACKWARD] = 0;
        EvtRemoveTimer(TapExpired, TAP_BACKWARD);
    }
    if (s.mouse & (MOUSE_LEFT_WALK | MOUSE_BUTTONS))
        return;
    s.turnAround = true;
    s.turnAroundMs = TimeGetMs();
    // 0 means none, and a mark of 1 keeps the clock's first values apart from it.
    if (s.turnAroundMs <= 1)
        s.turnAroundMs = 1;
}

void GmWalkSuspend() {
    using namespace IGmWalk;
    // The mode bit and autorun change before the zero-second tick, so that tick already works with
    // the suspended state.
    s_state.mode |= MODE_SUSPENDED;
    s_state.keys.autorun = 0;
    GmWalkTick(0.0f);
}

void GmWalkResume() {
    IGmWalk::s_state.mode &= ~IGmWalk::MODE_SUSPENDED;
}

void GmWalkAutorunOff() {
    IGmWalk::s_state.keys.autorun = 0;
}
