// The walk module: the player's movement keys and the left mouse button move the player's own
// character through the character client, and hold the game camera's requests 4 and 6 while it
// moves. One program-wide state on the application thread; the in-game view is its only user.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"

#include <cstdint>

// The movement key actions.
enum : uint32_t {
    GM_WALK_STRAFE_LEFT = 145,
    GM_WALK_STRAFE_RIGHT = 146,
    GM_WALK_TURN_LEFT = 162,
    GM_WALK_TURN_RIGHT = 163,
    GM_WALK_BACKWARD = 172,
    GM_WALK_FORWARD = 173,
    GM_WALK_TURN_AROUND = 177,
    GM_WALK_AUTORUN = 183,
};

// Set-up: enable for a player (0 disables), shut down, the double tap (numeric preference 66),
// the key registration and the reset of everything held.
void GmWalkEnable(uint32_t playerNumber);
void GmWalkShutdown();
void GmWalkSetDoubleTap(uint32_t value);
void GmWalkRegisterKeys(FrameId frame);
void GmWalkReset();

// Keyboard: *handled is 1 for the walk's own actions.
void GmWalkKeyDown(uint32_t action, int * handled);
void GmWalkKeyUp(uint32_t action, int * handled);
// 1 while a key bound to the action is down.
int  GmWalkIsActionHeld(uint32_t action);
void GmWalkTurnAround();
void GmWalkSuspend();
void GmWalkResume();
void GmWalkAutorunOff();

// Mouse, with screen points in projection coordinates (-1..1 each way) and the in-game view's
// button mask (1 left, 2 middle, 4 right).
void GmWalkClickAt(const Vec2 & point);
void GmWalkBeginHold();
void GmWalkMouseMove(const Vec2 & point);
void GmWalkMouseButtons(uint32_t mask, bool pressed);
void GmWalkLeftRelease();

// Moves to points and the server-side travel of the developer keys.
void GmWalkMoveTo(const AgPosition & point);
void GmWalkMoveToPoint(const AgPosition & point);
void GmWalkTravelToScreenPoint(const Vec2 & point);
void GmWalkTravelToMissionPoint(uint32_t index);

// Once per frame outside observer mode, with the frame's seconds.
void GmWalkTick(float elapsed);
