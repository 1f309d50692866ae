// The walk module's state and the helpers its files share.
#pragma once
#include "Ui/Game/Walk/GmWalk.h"

#include <cstdint>

namespace IGmWalk {

enum : uint32_t { MODE_DOUBLE_TAP = 1, MODE_SUSPENDED = 2 };
enum : uint32_t { MOUSE_LEFT_WALK = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 4, MOUSE_BUTTONS = MOUSE_MIDDLE | MOUSE_RIGHT };
enum : uint32_t { TAP_FORWARD = 1, TAP_BACKWARD = 2, TAPS = 7 };
// Camera requests the module holds: the character moves by keys, the walk toward the cursor.
enum : uint32_t { CAMERA_MOVING = 4, CAMERA_CURSOR_WALK = 6 };

// The key words, cleared together.
struct Keys {
    uint32_t autorun, forward, backward, strafeLeft, strafeRight, turnLeft, turnRight;
};

struct State {
    Keys       keys;
    uint32_t   mode;
    uint32_t   player;  // 0: disabled
    uint32_t   tapPending[TAPS];
    uint32_t   lastSendMs;
    float      lastTurn;
    float      turnTime;  // seconds
    int32_t    previousForward, previousStrafe;
    float      previousTurn;
    AgPosition target;  // the last movement target sent; plane -1 for one from a direction
    uint32_t   mouse;
    Vec2       screenPoint;
    uint32_t   holdStartMs;  // 0: none
    bool       cursorWalk;
    bool       turnAround;
    uint32_t   turnAroundMs;  // 0: none
    bool       moving;
};

State & Get();
bool Suspended();
// The clock, never 0 for the marks that use 0 as none.
uint32_t NowMark();
// The normalised horizontal part of the camera's viewing direction.
AgVector CameraDirection();
AgVector Normalise(AgVector v);
// Where the ray through the screen point meets the map.
bool CastRay(const Vec2 & point, AgPosition * hit);

// Sending.
void SendMove(const AgPosition & position, AgVector direction, float distance, int32_t forward, int32_t strafe,
              bool send);
void SendTurn(float turn);
void SendStop();
int  ResendDue(uint32_t sinceMs, AgVector deviation);
void EndCursorWalk();

} // namespace IGmWalk
