// The camera rig: the yaw, pitch and distance every camera mode steers, turned each frame into an
// eye kept clear of the terrain and the map's sight geometry, smoothed with the look-at point and
// the field of view.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>
#include <limits>
#include <vector>

// A value not known yet.
inline constexpr float GM_CAM_UNSET = std::numeric_limits<float>::infinity();
inline bool GmCamIsUnset(float value) { return value == GM_CAM_UNSET; }

enum : uint32_t {
    GM_CAM_FLAG_FREE_LOOK = 0x01,
    GM_CAM_FLAG_INVERT_Y = 0x02,
    GM_CAM_FLAG_NO_CLIP = 0x04,       // no sight clipping and no terrain push of the eye
    GM_CAM_FLAG_FLOOR = 0x08,         // the eyes stay 100 units over the altitude under them
    GM_CAM_FLAG_NO_FLOOR = 0x10,      // no floor even with 0x08, and no clearance pitch
    GM_CAM_FLAG_STORED_VIEW = 0x20,   // yaw and distance changes are copied to the stored view
};
enum : uint32_t { GM_CAM_PITCH_AUTO = 0, GM_CAM_PITCH_MANUAL = 1 };

// Timers, seconds since their event.
enum : uint32_t {
    GM_CAM_TIMER_WALK_TURN,
    GM_CAM_TIMER_INPUT,
    GM_CAM_TIMER_CLICK,
    GM_CAM_TIMER_SELECT,
    GM_CAM_TIMER_RESET,
    GM_CAM_TIMER_ZOOM,
    GM_CAM_TIMERS
};

struct GmCamSmoothedPoint {
    Vec3 current{GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET};
    Vec3 target{GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET};
};

struct GmCamRig {
    uint32_t pitchMode = GM_CAM_PITCH_MANUAL;
    float    farPitch = 0.5235988f;
    float    nearPitch = -0.3926991f;
    float    farDistance = 900.0f;
    float    nearDistance = 25.0f;
    float    yaw = GM_CAM_UNSET;
    float    pitch = 0.0f;
    float    distance = 400.0f;
    float    heightOffset = 0.0f;
    uint32_t flags = 0;
    float    storedYaw = GM_CAM_UNSET;
    float    storedDistance = 400.0f;
    float    lastRate = 6.0f;
    float    timers[GM_CAM_TIMERS] = {GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET, GM_CAM_UNSET, 0.0f, GM_CAM_UNSET};
    float    yawTarget = GM_CAM_UNSET;
    float    pitchTarget = 0.224f;
    float    distanceTarget = 400.0f;
    float    maxDistance = 900.0f;
    float    minDistance = 25.0f;
    float    heightOffsetTarget = 0.0f;
    GmCamSmoothedPoint eye;
    GmCamSmoothedPoint reverseEye;  // the mirror eye in front of the look-at point
    GmCamSmoothedPoint lookAt;
    float    fov = 0.0f;
    float    fovTarget = 0.0f;
    std::vector<Vec3> profile;  // the clearance's terrain profile, kept between frames
};

constexpr float GM_CAM_PITCH_LIMIT = 0.9424779f;

// Immediate: the current value takes the target at once.
void GmCamRigSetMaxDistance(GmCamRig * rig, float distance);
void GmCamRigSetMinDistance(GmCamRig * rig, float distance);
void GmCamRigSetHeightOffset(GmCamRig * rig, float offset);
// Stores the curve and makes the pitch automatic.
void GmCamRigSetAutoPitch(GmCamRig * rig, float nearPitch, float farPitch, float nearDistance, float farDistance);
void GmCamRigSetManualPitch(GmCamRig * rig);
void GmCamRigSetYaw(GmCamRig * rig, float yaw, bool immediate);
void GmCamRigAddYaw(GmCamRig * rig, float delta, bool immediate);
void GmCamRigSetYawFromDirection(GmCamRig * rig, const Vec2 & direction);
void GmCamRigAddPitch(GmCamRig * rig, float delta, bool immediate);
void GmCamRigAddDistance(GmCamRig * rig, float delta, bool immediate);
void GmCamRigRestoreStoredView(GmCamRig * rig);
void GmCamRigSetView(GmCamRig * rig, float yaw, float distance);
// 1 when the yaw target is within a degree of the own character's steering direction.
int  GmCamRigIsFacingAligned(const GmCamRig * rig);
// Steers the own character along the yaw target.
void GmCamRigPushFacing(const GmCamRig * rig);
// The camera manager's reset: `fov` is the camera's field of view setting.
void GmCamRigReset(GmCamRig * rig, float fov);
// One frame: yaw, pitch and distance toward their targets about `lookAt`, the eye kept clear of
// the terrain and the sight geometry, then eye, reverse eye, look-at and field of view smoothed.
// `facing` gives the yaw while none is known.
void GmCamRigSolve(GmCamRig * rig, float dt, float rate, const Vec3 & lookAt, const Vec2 & facing, float fov);
// The cinematic step: eye and look-at given, smoothed about the look-at point or set.
void GmCamRigSetDirect(GmCamRig * rig, float dt, const Vec3 & eye, const Vec3 & lookAt, float fov, bool smooth);

// Helpers.
float GmCamLerp(float a, float b, float rate, float dt);
// Into [-pi, pi] for angles within a few turns of it.
float GmCamWrapAngle(float a);
float GmCamLerpAngle(float a, float b, float rate, float dt);
float GmCamAutoPitch(const GmCamRig * rig, float distance);
// Teleports (500 units or more, with `snap`) jump; otherwise the current point moves toward the
// target at `rate`, at most `maxSpeed` units a second.
void  GmCamSmoothPoint(GmCamSmoothedPoint * point, float dt, float maxSpeed, float rate, const Vec3 & target, bool snap);
// The same in spherical coordinates about `centre`, without a speed limit.
void  GmCamSmoothPointAbout(GmCamSmoothedPoint * point, float dt, const Vec3 & target, const Vec3 & centre);
// The pitch that keeps the eye ray behind `lookAt` (along -direction) clear of the terrain.
float GmCamClearancePitch(GmCamRig * rig, const Vec2 & direction, float pitch, float distance, const Vec3 & lookAt);
// The travel along `direction` (unit) at which a sphere of `radius` from `start` first touches the
// triangle; +infinity when it never does.
float GmCamSweepSphereTriangle(const Vec3 & start, const Vec3 & direction, float radius, const Vec3 & a,
                               const Vec3 & b, const Vec3 & c);
// The eye raised to where a sphere of `radius` coming down onto it first touches the terrain.
Vec3  GmCamPushOutOfTerrain(const Vec3 & eye, float radius);
