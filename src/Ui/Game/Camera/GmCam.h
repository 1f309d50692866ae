// The game camera: one manager per program that turns the followed agent, the mode requests and
// the player's camera input into the frame's eye, look-at point and field of view, through one
// rig and at most one controller of the active mode. The view's calls are in GmHud.h and the
// shell's in UiGame.h.
#pragma once
#include "Ui/Game/Camera/GmCamRig.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"

#include <cstdint>

// Mode requests, set while their condition holds.
enum : uint32_t {
    GM_CAM_REQUEST_CINEMATIC = 0,
    GM_CAM_REQUEST_DEAD = 1,
    GM_CAM_REQUEST_FREE = 2,
    GM_CAM_REQUEST_WALK_KEYS = 4,
    GM_CAM_REQUEST_MOUSE_HELD = 5,
    GM_CAM_REQUEST_MOUSE_WALK = 6,
    GM_CAM_REQUEST_OBSERVER = 7,
    GM_CAM_REQUEST_OBSERVER_AUTO = 8,
    GM_CAM_REQUEST_OUTPOST = 9,
    GM_CAM_REQUEST_TWO_SHOT = 10,
    GM_CAM_REQUESTS = 11
};

enum : uint32_t {
    GM_CAM_MODE_FOLLOW = 0,
    GM_CAM_MODE_CINEMATIC = 1,
    GM_CAM_MODE_ORBIT = 2,
    GM_CAM_MODE_FREE = 3,
    GM_CAM_MODE_WALK = 5,
    GM_CAM_MODE_MOUSE_WALK = 6,
    GM_CAM_MODE_OBSERVE = 7,
    GM_CAM_MODE_OBSERVE_AUTO = 8,
    GM_CAM_MODE_TWO_SHOT = 9
};

// Mouse input flags.
enum : uint32_t { GM_CAM_INPUT_ZOOM = 2, GM_CAM_INPUT_ROTATE = 4 };

// One camera mode. The manager creates it anew whenever the mode, the followed agent, the
// observed player or the look target changes, and calls OnLeave before it goes.
class CGmCamController {
public:
    virtual ~CGmCamController() = default;
    // This frame's look-at point, rate and limits through the rig's solve; 0 when there is no
    // camera this frame (the last one stays).
    virtual int  Update(GmCamRig * rig, float dt, uint32_t agent) = 0;
    virtual void OnBuffAdded(uint32_t) {}
    virtual void OnLeave(GmCamRig *) {}
    virtual void OnMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta);
    // Positive notches move toward the agent.
    virtual void OnWheel(GmCamRig * rig, float notches);
    virtual void OnBuffRemoved(uint32_t) {}
};

// Camera reads of the frame; 1.
int      GmCamGetCurrent(Vec3 * eye, Vec3 * lookAt, float * fov);
// Look-at minus eye; the reverse view only when asked for.
Vec3     GmCamGetViewVector(bool honourReverse);
uint32_t GmCamGetModeRequest(uint32_t request);
uint32_t GmCamGetMode();
const CGmCamController * GmCamGetController();
uint32_t GmCamGetFollowed();
uint32_t GmCamGetLookTarget();
const GmCamRig & GmCamGetRig();
#ifdef OV_DEV
// The rig itself, for the camera's checks.
GmCamRig * GmCamDevRig();
// Times the controller was made anew (or dropped for none) since the program started.
uint32_t   GmCamDevCreations();
#endif

// Settings.
float    GmCamGetFov();
float    GmCamGetRotateSpeed();
void     GmCamSetFreeLook(bool on);
bool     GmCamIsFreeLook();
// Ignored while the free camera is requested.
void     GmCamSetReverse(bool on);

// What the camera follows.
void     GmCamSetFollowed(uint32_t agent);
void     GmCamSetObservedPlayer(uint32_t player);
// The followed agent, the current target or 0 clear the target.
void     GmCamSetLookTarget(uint32_t agent);
void     GmCamOnAgentRemoved(uint32_t agent);

// Input; values that are not finite are ignored.
void     GmCamOnMouseMove(uint32_t flags, float dx, float dy);
void     GmCamWheel(float notches);
void     GmCamResetWalkTimer();
void     GmCamResetClickTimer();
void     GmCamResetSelectTimer();

// Buffs on the player's agent: the skill, the buff record's first word and its id.
struct GmCamBuff {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
};
void     GmCamOnBuffAdded(const GmCamBuff & buff);
void     GmCamOnBuffRemoved(uint32_t buffId);
bool     GmCamIsTwoShotBuff(uint32_t skill);
bool     GmCamHasBuffSkill(uint32_t skill);

// Shakes: a jitter of `magnitude` units, or a smooth noise of `amplitude` changing every `period`
// seconds, for `seconds`.
void     GmCamShake(float magnitude, float seconds);
void     GmCamShakeNoise(float amplitude, float period, float seconds);

// The follow controllers' shared input, and the wheel's first-person state.
void     GmCamDefaultMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta);
void     GmCamDefaultWheel(GmCamRig * rig, float notches);
// Turns the yaw toward the target's view; false (nothing changes) without both views.
bool     GmCamLookAtTarget(GmCamRig * rig, uint32_t agent, uint32_t target, float * rate);
void     GmCamFirstPersonTick(CGmCamController * controller, GmCamRig * rig, float dt);
bool     GmCamIsFirstPerson();
