// The rig's operations, its solve step and the cinematic step.
#include "Ui/Game/Camera/GmCamRig.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Setters change the target yaw, pitch, distance and height offset, and GmCamRigSolve moves the
// current values toward them each frame. From these it places an eye behind the look-at point and
// a mirror eye in front, keeps them off the ground and smooths the result. GmCamRigSetDirect skips
// the angles and takes finished points. An infinite yaw means not known yet, and the solve fills
// it from the facing it is given. Since z grows down, a smaller z is higher throughout.
constexpr float PI = std::numbers::pi_v<float>;
constexpr float TWO_PI = 2.0f * PI;
constexpr float DEFAULT_RATE = 6.0f;
constexpr float MAX_BELOW = 60.0f;       // the eye's depth under the look-at point in manual pitch
constexpr float HIGHEST_GROUND = -20.0f;  // neither eye nor look-at point lower (z grows down)
constexpr float FLOOR_CLEARANCE = 100.0f;
constexpr float CLIP_DISTANCE = 55.0f;
constexpr uint32_t SIGHT_FLAGS = 4;
constexpr float PUSH_RADIUS = 50.0f;
constexpr float SMOOTH_RATE = 10.0f;
constexpr float ALIGNED = 0.017453293f;  // a degree

// The current yaw by a turn toward the target when they are more than half a turn apart.
void Unwrap(GmCamRig * rig) {
    if (GmCamIsUnset(rig->yaw))
        return;
    // With yaw 3.0 and target -3.0 the gap is 6.0, so yaw becomes -3.283 and turns 0.283 the short
    // way. One call corrects a single turn.
    if (rig->yaw - rig->yawTarget > PI)
        rig->yaw -= TWO_PI;
    else if (rig->yawTarget - rig->yaw > PI)
        rig->yaw += TWO_PI;
}

// Runs after yawTarget is written, since both the stored copy and the current yaw are taken from
// it.
void TargetYaw(GmCamRig * rig, bool immediate) {
    if (rig->flags & GM_CAM_FLAG_STORED_VIEW)
        rig->storedYaw = rig->yawTarget;
    if (immediate)
        rig->yaw = rig->yawTarget;
    else
        Unwrap(rig);
}

void SmoothFov(GmCamRig * rig, float dt, float fov) {
    rig->fovTarget = fov;
    // The clamp stops a long frame from overshooting: a dt of 0.016 covers 16 percent of the gap,
    // 0.1 or more all of it.
    rig->fov += (fov - rig->fov) * std::clamp(dt * SMOOTH_RATE, 0.0f, 1.0f);
}

// The yaw, pitch, distance and height offset toward their targets.
void SmoothView(GmCamRig * rig, float dt, float rate) {
    // The limit setters, GmCamRigSetView and GmCamRigRestoreStoredView leave the distance target
    // unclamped, so it is brought into range here. If the limits cross, the maximum wins.
    rig->distanceTarget = std::min(std::max(rig->distanceTarget, rig->minDistance), rig->maxDistance);
    // Uses the distance target, not the current distance, so that pitch and zoom head for the same
    // final view.
    if (rig->pitchMode == GM_CAM_PITCH_AUTO)
        rig->pitchTarget = GmCamAutoPitch(rig, rig->distanceTarget);
    rig->yaw = GmCamLerpAngle(rig->yaw, rig->yawTarget, rate, dt);
    rig->pitch = GmCamLerpAngle(rig->pitch, rig->pitchTarget, rate, dt);
    rig->distance = GmCamLerp(rig->distance, rig->distanceTarget, rate, dt);
    rig->heightOffset = GmCamLerp(rig->heightOffset, rig->heightOffsetTarget, rate, dt);
    if (rig->pitchMode != GM_CAM_PITCH_AUTO && rig->pitch < 0.0f) {
        // The cosine equals -sin(pitch), so this is the distance at which the eye lies 60 units
        // below the look-at point: about 125 at pitch -0.5. The 0.001 keeps the division finite
        // near level. Only the current distance is shortened, so the zoom returns as the pitch
        // rises; the minimum distance wins over the depth limit.
        const float deepest = MAX_BELOW / std::max(std::cos(rig->pitch + PI / 2.0f), 0.001f);
        rig->distance = std::max(std::min(rig->distance, deepest), rig->minDistance);
    }
}

// The eye stays FLOOR_CLEARANCE units over the altitude under it.
void Floor(Vec3 * eye) {
    const float point[2] = {eye->x, eye->y};
    const float altitude = MapGetAltitude(point, 0.0f);
    // A larger z is lower: over altitude 0 an eye at z -40 is raised to -100, while one at -150
    // stays.
    if (eye->z >= altitude - FLOOR_CLEARANCE)
        eye->z = altitude - FLOOR_CLEARANCE;
}

} // namespace

void GmCamRigSetMaxDistance(GmCamRig * rig, float distance) {
    rig->maxDistance = distance;
}

void GmCamRigSetMinDistance(GmCamRig * rig, float distance) {
    rig->minDistance = distance;
}

void GmCamRigSetHeightOffset(GmCamRig * rig, float offset) {
    rig->heightOffsetTarget = offset;
}

void GmCamRigSetAutoPitch(GmCamRig * rig, float nearPitch, float farPitch, float nearDistance, float farDistance) {
    rig->nearPitch = nearPitch;
    rig->farPitch = farPitch;
    rig->nearDistance = nearDistance;
    rig->farDistance = farDistance;
    rig->pitchMode = GM_CAM_PITCH_AUTO;
}

// The pitch target keeps the last automatic value, so the view does not jump on the switch.
void GmCamRigSetManualPitch(GmCamRig * rig) {
    rig->pitchMode = GM_CAM_PITCH_MANUAL;
}

void GmCamRigSetYaw(GmCamRig * rig, float yaw, bool immediate) {
    rig->yawTarget = yaw;
    TargetYaw(rig, immediate);
}

// Adds to the target, not the current yaw, so quick inputs add up before the view catches up. A
// target of 3.0 plus 0.5 wraps to -2.783. An unset target stays infinite, and the next solve still
// takes the facing.
void GmCamRigAddYaw(GmCamRig * rig, float delta, bool immediate) {
    float yaw = rig->yawTarget + delta;
    if (yaw > PI)
        yaw -= TWO_PI;
    else if (yaw < -PI)
        yaw += TWO_PI;
    rig->yawTarget = yaw;
    TargetYaw(rig, immediate);
}

void GmCamRigSetYawFromDirection(GmCamRig * rig, const Vec2 & direction) {
    rig->yawTarget = std::atan2(direction.y, direction.x);
    TargetYaw(rig, false);
}

void GmCamRigAddPitch(GmCamRig * rig, float delta, bool immediate) {
    // In automatic mode the next solve would overwrite the pitch target and lose this change.
    rig->pitchMode = GM_CAM_PITCH_MANUAL;
    rig->pitchTarget = std::clamp(rig->pitchTarget + delta, -GM_CAM_PITCH_LIMIT, GM_CAM_PITCH_LIMIT);
    if (immediate)
        rig->pitch = rig->pitchTarget;
}

void GmCamRigAddDistance(GmCamRig * rig, float delta, bool immediate) {
    float distance = rig->distanceTarget + delta;
    if (distance > rig->maxDistance)
        distance = rig->maxDistance;
    else if (distance < rig->minDistance)
        distance = rig->minDistance;
    rig->distanceTarget = distance;
    if (rig->flags & GM_CAM_FLAG_STORED_VIEW)
        rig->storedDistance = distance;
    if (immediate)
        rig->distance = distance;
}

// The stored yaw may still be unset; the next solve then takes the target from the facing.
void GmCamRigRestoreStoredView(GmCamRig * rig) {
    rig->distanceTarget = rig->storedDistance;
    rig->flags |= GM_CAM_FLAG_STORED_VIEW;
    rig->yawTarget = rig->storedYaw;
    Unwrap(rig);
}

void GmCamRigSetView(GmCamRig * rig, float yaw, float distance) {
    rig->distanceTarget = distance;
    // With the flag cleared, later yaw and distance changes leave the stored view intact for
    // GmCamRigRestoreStoredView.
    rig->flags &= ~GM_CAM_FLAG_STORED_VIEW;
    rig->yawTarget = yaw;
    Unwrap(rig);
}

int GmCamRigIsFacingAligned(const GmCamRig * rig) {
    const AgVector facing = CharCliGetOwnCharacterPair();
    // Wrapping matters at the half turn: 3.14 against -3.14 differs by 6.28 raw but only about
    // 0.003 wrapped, which counts as aligned.
    const float difference = GmCamWrapAngle(rig->yawTarget - std::atan2(facing.y, facing.x));
    return std::fabs(difference) <= ALIGNED ? 1 : 0;
}

void GmCamRigPushFacing(const GmCamRig * rig) {
    CharCliOwnCharacterSetSteerDirection({std::cos(rig->yawTarget), std::sin(rig->yawTarget)});
}

// Pitch, distance and the stored distance survive a reset; the yaws and smoothed points become
// unset.
void GmCamRigReset(GmCamRig * rig, float fov) {
    rig->yawTarget = rig->yaw = rig->storedYaw = GM_CAM_UNSET;
    rig->lastRate = DEFAULT_RATE;
    rig->timers[GM_CAM_TIMER_RESET] = 0.0f;
    rig->heightOffsetTarget = 0.0f;
    rig->flags &= ~GM_CAM_FLAG_FREE_LOOK;
    rig->fov = rig->fovTarget = fov;
    rig->eye = rig->reverseEye = rig->lookAt = GmCamSmoothedPoint{};
}

void GmCamRigSolve(GmCamRig * rig, float dt, float rate, const Vec3 & lookAt, const Vec2 & facing, float fov) {
    // The target comes first because the current and stored yaw are filled from it.
    if (GmCamIsUnset(rig->yawTarget))
        rig->yawTarget = std::atan2(facing.y, facing.x);
    if (GmCamIsUnset(rig->yaw))
        rig->yaw = rig->yawTarget;
    if (GmCamIsUnset(rig->storedYaw))
        rig->storedYaw = rig->yawTarget;
    ASSERT(!GmCamIsUnset(rig->storedYaw));
    // The default rate is eased in from the last frame's rate, so leaving a mode with another rate
    // does not change the speed abruptly. Other rates apply at once.
    if (rate == DEFAULT_RATE)
        rate = GmCamLerp(rig->lastRate, DEFAULT_RATE, 1.0f, dt);
    rig->lastRate = rate;
    SmoothView(rig, dt, rate);

    Vec3 target = {lookAt.x, lookAt.y, std::min(lookAt.z + rig->heightOffset, HIGHEST_GROUND)};
    const float cy = std::cos(rig->yaw), sy = std::sin(rig->yaw);
    const float d = rig->distance;
    float p1 = rig->pitch, p2 = rig->pitch;
    // The two eyes look along opposite directions over different terrain, so each gets its own
    // pitch.
    if (!(rig->flags & (GM_CAM_FLAG_FLOOR | GM_CAM_FLAG_NO_FLOOR))) {
        p1 = GmCamClearancePitch(rig, {cy, sy}, rig->pitch, d, target);
        p2 = GmCamClearancePitch(rig, {-cy, -sy}, rig->pitch, d, target);
    }
    Vec3 eye = {target.x - d * std::cos(p1) * cy, target.y - d * std::cos(p1) * sy, target.z - d * std::sin(p1)};
    Vec3 reverse = {target.x + d * std::cos(p2) * cy, target.y + d * std::cos(p2) * sy, target.z - d * std::sin(p2)};
    if ((rig->flags & GM_CAM_FLAG_FLOOR) && !(rig->flags & GM_CAM_FLAG_NO_FLOOR)) {
        Floor(&eye);
        Floor(&reverse);
    }
    // The lift is negative, and the larger of the two needed is used. Eye z 5 and reverse z -10
    // need -25 and -10, so all three points rise by 25 and the viewing angle is kept.
    float lift = 0.0f;
    if (eye.z > HIGHEST_GROUND)
        lift = HIGHEST_GROUND - eye.z;
    if (reverse.z > HIGHEST_GROUND && HIGHEST_GROUND - reverse.z <= lift)
        lift = HIGHEST_GROUND - reverse.z;
    if (lift != 0.0f) {
        eye.z += lift;
        reverse.z += lift;
        target.z += lift;
    }
    // Only the main eye is clipped. A fraction of 0.5 halves its distance to the look-at point;
    // the terrain push follows because it must act on the shortened position.
    if (!(rig->flags & GM_CAM_FLAG_NO_CLIP) && d > CLIP_DISTANCE) {
        float fraction = 1.0f;
        if (MapQueryLineOfSight(target, eye, SIGHT_FLAGS, &fraction))
            eye = Vec3Add(target, Vec3MulScalar(Vec3Sub(eye, target), fraction));
        eye = GmCamPushOutOfTerrain(eye, PUSH_RADIUS);
    }
    constexpr float UNLIMITED = GM_CAM_UNSET;
    GmCamSmoothPoint(&rig->eye, dt, UNLIMITED, SMOOTH_RATE, eye, true);
    GmCamSmoothPoint(&rig->reverseEye, dt, UNLIMITED, SMOOTH_RATE, reverse, true);
    GmCamSmoothPoint(&rig->lookAt, dt, UNLIMITED, SMOOTH_RATE, target, true);
    SmoothFov(rig, dt, fov);
    // Timers that start infinite stay so, and an event that never happened reads as endlessly old.
    for (float & timer : rig->timers)
        timer += dt;
}

void GmCamRigSetDirect(GmCamRig * rig, float dt, const Vec3 & eye, const Vec3 & lookAt, float fov, bool smooth) {
    // Mirrored horizontally only, at the eye's own height: look-at x 100 and eye x 40 give 160.
    const Vec3 reverse = {2.0f * lookAt.x - eye.x, 2.0f * lookAt.y - eye.y, eye.z};
    if (smooth) {
        GmCamSmoothPointAbout(&rig->eye, dt, eye, lookAt);
        GmCamSmoothPointAbout(&rig->reverseEye, dt, reverse, lookAt);
        GmCamSmoothPoint(&rig->lookAt, dt, GM_CAM_UNSET, SMOOTH_RATE, lookAt, true);
        SmoothFov(rig, dt, fov);
        return;
    }
    // Current and target are both written, so no leftover smoothing carries on from the earlier
    // view.
    rig->eye = {eye, eye};
    rig->reverseEye = {reverse, reverse};
    rig->lookAt = {lookAt, lookAt};
    rig->fov = rig->fovTarget = fov;
}
