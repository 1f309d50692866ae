// The walk module's mouse operations, moves to points and the travel requests: a click on the
// ground walks there, the left button held walks toward the cursor, its release ends that walk.
#include "Ui/Game/Walk/GmWalkState.h"
#include "Ui/Game/GmHud.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCli.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapMission.h"
#include "Base/rtl/EdError.h"

#include <cmath>

namespace IGmWalk {
namespace {

// Turns screen points into ground positions and drives walking from the mouse, using the State
// shared with the keyboard code. A click casts a ray, marks the ground and sends a move; a held
// left button is recorded with its start time and cursor point, and cursorWalk marks a walk in
// progress that EndCursorWalk finishes. Clicks, holds, direct moves and travel requests do nothing
// until GmWalkEnable has given a player.
constexpr float    MOVE_EPSILON = 0.001f;
constexpr uint32_t TRAVEL_POINTS = 1;  // the mission point list of the developer travel keys

} // namespace

AgVector Normalise(AgVector v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // The negated test also catches NaN, so a zero or invalid vector gives {0, 0} instead of a
    // division by zero.
    if (!(length > 0.0f))
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}

// Height is dropped before normalising, so the camera's pitch does not shorten the direction.
AgVector CameraDirection() {
    const Vec3 view = GmCamGetViewVector(false);
    return Normalise({view.x, view.y});
}

// The ray runs from the point's near position towards its far one, at unit length. The hit is
// written only on success, so callers must test the result before reading it.
bool CastRay(const Vec2 & point, AgPosition * hit) {
    Vec3 start, far;
    GrTransformViewToWorld(&start, false, point.x, point.y);
    GrTransformViewToWorld(&far, true, point.x, point.y);
    Vec3 direction = {far.x - start.x, far.y - start.y, far.z - start.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 0.0f))
        return false;
    direction = {direction.x / length, direction.y / length, direction.z / length};
    Vec3 at;
    uint32_t plane = 0;
    if (!MapIntersectRay(start, direction, &at, &plane))
        return false;
    *hit = {{at.x, at.y, plane, 0}};
    return true;
}

void EndCursorWalk() {
    State & s = Get();
    s.cursorWalk = false;
    CharCliOwnCharacterSetSteerDirection(CameraDirection());
    GmCamSetModeRequest(CAMERA_CURSOR_WALK, false);
    SendStop();
}

} // namespace IGmWalk

void GmWalkClickAt(const Vec2 & point) {
    using namespace IGmWalk;
    State & s = Get();
    if (!s.player)
        return;
    // Suspending runs a zero-second tick with autorun off; resuming at once leaves the new walk
    // unsuspended.
    GmWalkSuspend();
    GmWalkResume();
    s.mouse |= MOUSE_LEFT_WALK;
    s.screenPoint = point;
    s.holdStartMs = NowMark();
    s.turnAround = false;
    s.turnAroundMs = 0;
    s.keys.autorun = 0;
    AgPosition hit;
    // A click that misses the ground still counts as a held button, but sends no move.
    if (!CastRay(point, &hit))
        return;
    AvCreateSelectionMarker(hit.x, hit.y, hit.plane);
    GmWalkMoveToPoint(hit);
}

void GmWalkBeginHold() {
    using namespace IGmWalk;
    State & s = Get();
    if (!s.player)
        return;
    GmWalkResume();
    s.mouse |= MOUSE_LEFT_WALK;
    s.screenPoint = {};
    // Zero leaves the hold unstarted; the first GmWalkMouseMove sets the time.
    s.holdStartMs = 0;
    s.turnAround = false;
    s.turnAroundMs = 0;
    s.keys.autorun = 0;
}

void GmWalkMouseMove(const Vec2 & point) {
    using namespace IGmWalk;
    State & s = Get();
    const float dx = point.x - s.screenPoint.x, dy = point.y - s.screenPoint.y;
    // The squared distance is compared, so the threshold is about 0.032: a move of 0.03 gives
    // 0.0009 and is ignored, 0.04 gives 0.0016 and counts. Small moves add up, because the stored
    // point stays put meanwhile.
    if (dx * dx + dy * dy >= MOVE_EPSILON)
        s.screenPoint = point;
    if (!(s.mouse & MOUSE_LEFT_WALK))
        return;
    if (!s.holdStartMs)
        s.holdStartMs = NowMark();
    GmWalkResume();
    s.keys.autorun = 0;
}

void GmWalkMouseButtons(uint32_t mask, bool pressed) {
    using namespace IGmWalk;
    State & s = Get();
    // The left-walk bit belongs to the click and hold functions, so it is carried over while the
    // button bits are replaced.
    s.mouse = (s.mouse & MOUSE_LEFT_WALK) | (mask & MOUSE_BUTTONS);
    if (pressed)
        GmWalkResume();
    else if (Suspended())
        return;
    if (!(s.mouse & MOUSE_BUTTONS) || !s.cursorWalk)
        return;
    EndCursorWalk();
}

void GmWalkLeftRelease() {
    using namespace IGmWalk;
    State & s = Get();
    s.screenPoint = {};
    s.mouse &= ~MOUSE_LEFT_WALK;
    s.holdStartMs = 0;
    // The hold is forgotten before this test, so a release during suspension leaves no stale
    // button behind.
    if (Suspended() || !s.cursorWalk)
        return;
    EndCursorWalk();
}

void GmWalkMoveTo(const AgPosition & point) {
    if (!IGmWalk::Get().player)
        return;
    // Unlike a click, this leaves the module suspended until a key or mouse action resumes it.
    GmWalkSuspend();
    GmWalkMoveToPoint(point);
}

void GmWalkMoveToPoint(const AgPosition & point) {
    AgPosition & target = IGmWalk::Get().target;
    // A repeat of the remembered target sends nothing. GmWalkReset keeps that target, so the
    // comparison also spans a reset.
    if (point.x == target.x && point.y == target.y && point.plane == target.plane)
        return;
    target = point;
    CharCliMoveOwnCharacterToPoint(&point);
}

void GmWalkTravelToScreenPoint(const Vec2 & point) {
    using namespace IGmWalk;
    AgPosition hit;
    if (Get().player && CastRay(point, &hit))
        CharCliSendMapTravelRequest78(&hit);
}

void GmWalkTravelToMissionPoint(uint32_t index) {
    using namespace IGmWalk;
    if (!Get().player)
        return;
    const MapMissionPoint * point = MapGetMissionPoint(TRAVEL_POINTS, index);
    // The index must name an existing mission point; the request then uses its x and y with plane
    // 0.
    ASSERT(point);
    const AgPosition travel = {{point->x, point->y, 0, 0}};
    CharCliSendMapTravelRequest78(&travel);
}
