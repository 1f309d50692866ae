// The camera manager: the requests and the mode they select, the controller of that mode, the
// frame update with its shakes and the player's fade, and the buffs on the player.
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamControllers.h"
#include "Ui/Game/Camera/GmCamNoise.h"
#include "Ui/Game/Camera/GmCamViews.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/Character/CharCli.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace IGmCam {
namespace {

// Keeps the camera's state in one static Manager, s, which the calls below change. Mode requests
// are stored as flags; PickMode chooses one mode from them and Recreate swaps the controller when
// that choice changes, while a new followed agent, observed player or look target rebuilds it in
// the same mode. GmCamUpdate runs the shake down, lets the controller move the rig, reads eye,
// look-at point and field of view out of it and fades the player. After GmCamReset there is no
// controller until one of these calls builds it.
constexpr float    DEFAULT_FOV = 1.3089969f;
constexpr float    DEGREES = 0.017453292f;
constexpr float    MIN_ROTATE_SPEED = 0.001f;
// Fade uses 0.1 as one over the width of this band, so that factor must change together with these
// two.
constexpr float    FADE_NEAR = 55.0f, FADE_FAR = 65.0f;
constexpr uint32_t SKILL_NO_FADE = 2504;
constexpr uint32_t SKILL_NONE = 3422;
constexpr float    START_PITCH = 0.224f;
constexpr float    START_DISTANCE = 400.0f;
constexpr float    START_HEIGHT = 80.0f;

struct Manager {
    uint32_t followed = 0;
    GmCamRig rig;
    std::unique_ptr<CGmCamController> controller;
    // The controller replaced while its own Update ran: freed once that returns.
    std::unique_ptr<CGmCamController> retired;
    // Set just around the controller's Update, so DropController can tell whether the object it
    // drops is still running.
    bool     updating = false;
    uint32_t faded = 0;
    uint8_t  fadedOpacity = 255;
    uint32_t lookTarget = 0;
    // Differs from lastLookAt in x and y, which gives ReadOut a usable direction to fall back on
    // before it has stored one.
    Vec3     lastEye{1.0f, 1.0f, 1.0f};
    Vec3     lastLookAt{};
    uint32_t observed = 0;
    bool     reverse = false;
    float    shakeTime = 0.0f;
    float    shakeMagnitude = 0.0f;
    // Nonzero selects the noise shake in ReadOut; zero selects the plain random one.
    float    noisePeriod = 0.0f;
    uint32_t mode = GM_CAM_MODE_FOLLOW;
    GmCamNoise noise;
    std::vector<GmCamBuff> buffs;  // in the order they came
    uint32_t requests[GM_CAM_REQUESTS] = {};
    float    fov = DEFAULT_FOV;
    float    rotateSpeed = 1.0f;
#ifdef OV_DEV
    float    devDistance = 0.0f, devPitch = 0.0f, devFov = 0.0f;
#endif
    // Counts calls of Recreate, including those that end without a controller.
    uint32_t creations = 0;
#ifdef OV_DEV
    Vec3     followedPlace{};
#endif

    Manager();
};
Manager s;

// The view's and the shell's calls, at level 0 in development builds: their checks read them in
// order.
template <class... Args>
void Trace([[maybe_unused]] const char * format, [[maybe_unused]] Args... args) {
#ifdef OV_DEV
    LogPrintA(0, format, args...);
#endif
}

// The order of the tests is the priority. With the dead and walk-key requests both set the mode is
// orbit; once the dead request is cleared the walk request, still stored, takes over.
uint32_t PickMode() {
    const uint32_t * r = s.requests;
    if (r[GM_CAM_REQUEST_FREE])
        return GM_CAM_MODE_FREE;
    if (r[GM_CAM_REQUEST_OBSERVER_AUTO])
        return GM_CAM_MODE_OBSERVE_AUTO;
    if (r[GM_CAM_REQUEST_OBSERVER])
        return GM_CAM_MODE_OBSERVE;
    if (r[GM_CAM_REQUEST_CINEMATIC])
        return GM_CAM_MODE_CINEMATIC;
    if (r[GM_CAM_REQUEST_DEAD])
        return GM_CAM_MODE_ORBIT;
    if (r[GM_CAM_REQUEST_TWO_SHOT])
        return GM_CAM_MODE_TWO_SHOT;
    if (r[GM_CAM_REQUEST_MOUSE_WALK])
        return GM_CAM_MODE_MOUSE_WALK;
    if (r[GM_CAM_REQUEST_WALK_KEYS])
        return GM_CAM_MODE_WALK;
    return GM_CAM_MODE_FOLLOW;
}

void DropController() {
    if (!s.controller)
        return;
    // The outgoing controller gets the rig while it still exists and before a successor is built
    // from that rig.
    s.controller->OnLeave(&s.rig);
    // A controller can be replaced from inside its own Update. Destroying it there would free the
    // object whose method is on the stack, so it moves to retired; the reset below then acts on an
    // empty pointer.
    if (s.updating)
        s.retired = std::move(s.controller);
    s.controller.reset();
}

// A new controller has heard of no buff, so the stored ones are told to it in the order they came.
// Needs a controller in place.
void ReplayBuffs() {
    for (const GmCamBuff & buff : s.buffs)
        s.controller->OnBuffAdded(buff.skill);
}

// The free, orbit and observer cameras follow like mode 0 until they are built.
void Recreate() {
    DropController();
    ++s.creations;
    GmCamRig * rig = &s.rig;
    switch (s.mode) {
    case GM_CAM_MODE_FREE: s.controller = GmCamCreateFollow(rig, s.lookTarget); return;
    case GM_CAM_MODE_OBSERVE:
    case GM_CAM_MODE_OBSERVE_AUTO:
        // With nobody followed or observed, the observer modes are left without a controller, and
        // GmCamUpdate then leaves its outputs alone.
        if (s.followed || s.observed)
            s.controller = GmCamCreateFollow(rig, s.lookTarget);
        return;
    default: break;
    }
    // The modes below need an existing agent. Without one even the cinematic and two-shot modes
    // get the follow camera, and no buffs are replayed.
    if (!s.followed || !GmCamGetViews().exists(s.followed)) {
        s.controller = GmCamCreateFollow(rig, s.lookTarget);
        return;
    }
    // Cinematic and two-shot return at once, so they skip the replay; walk, mouse walk and the
    // default go on to it.
    switch (s.mode) {
    case GM_CAM_MODE_CINEMATIC: s.controller = GmCamCreateCinematic(); return;
    case GM_CAM_MODE_TWO_SHOT: s.controller = GmCamCreateTwoShot(rig); return;
    case GM_CAM_MODE_WALK: s.controller = GmCamCreateWalk(rig); break;
    case GM_CAM_MODE_MOUSE_WALK: s.controller = GmCamCreateMouseWalk(rig); break;
    default: s.controller = GmCamCreateFollow(rig, s.lookTarget); break;
    }
    ReplayBuffs();
}

// Leaves the requests, the rotate speed and, outside development overrides, the field of view as
// they are. The controller goes first, so whatever its OnLeave does to the rig comes before the
// rig's reset.
void ResetManager() {
    DropController();
    s.followed = 0;
    s.buffs.clear();
#ifdef OV_DEV
    if (s.devFov != 0.0f)
        s.fov = s.devFov;
    if (s.devDistance != 0.0f) {
        s.rig.distance = s.rig.distanceTarget = s.rig.storedDistance = s.devDistance;
        s.rig.pitch = s.rig.pitchTarget = s.devPitch;
    }
#endif
    GmCamRigReset(&s.rig, s.fov);
    s.lastEye = {1.0f, 1.0f, 1.0f};
    s.lastLookAt = {};
    s.observed = 0;
    s.reverse = false;
    s.shakeTime = s.shakeMagnitude = s.noisePeriod = 0.0f;
    s.mode = GM_CAM_MODE_FOLLOW;
    s.faded = 0;
    s.fadedOpacity = 255;
    s.lookTarget = 0;
#ifdef OV_DEV
    s.followedPlace = {};
#endif
}

// Works on its own members because s is still being constructed here; fov already holds its
// default, as member initialisers run before the body.
Manager::Manager() {
    GmCamNoiseReset(&noise);
    GmCamRigReset(&rig, fov);
}

// The camera with its shake; an eye straight above or below the look-at point has no direction
// and gives the last one that had.
void ReadOut(bool honourReverse, Vec3 * eye, Vec3 * lookAt, float * fov) {
    *eye = honourReverse && s.reverse ? s.rig.reverseEye.current : s.rig.eye.current;
    *lookAt = s.rig.lookAt.current;
    *fov = s.rig.fov;
    ASSERT(*fov != 0.0f);
    // The same offset goes to eye and look-at point, so the shake moves the camera without turning
    // it. The plain shake draws new numbers at each call, so two reads in one frame differ; the
    // noise reads the same until it is advanced.
    if (s.shakeTime != 0.0f) {
        Vec3 offset;
        if (s.noisePeriod != 0.0f) {
            offset = GmCamNoiseSample(s.noise);
        } else {
            const float x = (RandFloat() - 0.5f) * s.shakeMagnitude;
            const float y = (RandFloat() - 0.5f) * s.shakeMagnitude;
            const float z = (RandFloat() - 0.5f) * s.shakeMagnitude;
            offset = {x, y, z};
        }
        *eye = Vec3Add(*eye, offset);
        *lookAt = Vec3Add(*lookAt, offset);
    }
    // Height is left out of the test on purpose of direction: equal x and y mean a vertical view,
    // whatever the heights. The stored pair includes the shake, and every caller of ReadOut
    // refreshes it.
    if (eye->x != lookAt->x || eye->y != lookAt->y) {
        s.lastEye = *eye;
        s.lastLookAt = *lookAt;
    } else {
        *eye = s.lastEye;
        *lookAt = s.lastLookAt;
    }
}

// The player's figure fades out as the camera comes into it.
void Fade(const Vec3 & eye, const Vec3 & lookAt) {
    const Vec3 d = Vec3Sub(eye, lookAt);
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    uint32_t agent = 0;
    uint8_t opacity = 255;
    // Beyond the far distance agent stays 0 and opacity 255, which makes the code below restore
    // whoever was faded before.
    if (d2 < FADE_FAR * FADE_FAR) {
        const GmCamViews & views = GmCamGetViews();
        agent = views.player();
        // Squared distances spare the root when fully hidden. At 60 units the opacity is (60 - 55)
        // * 0.1 * 255 = 127.5, rounded to 128.
        opacity = d2 <= FADE_NEAR * FADE_NEAR
                      ? 0
                      : uint8_t(std::min(std::lround((std::sqrt(d2) - FADE_NEAR) * 0.1f * 255.0f), 255L));
    }
    // The views are called only on a change, not on each update.
    if (agent == s.faded && opacity == s.fadedOpacity)
        return;
    const GmCamViews & views = GmCamGetViews();
    // The previous agent is made opaque before the new one is set, so that the hidden flag ends up
    // with the new agent's value.
    if (s.faded && s.faded != agent && views.exists(s.faded)) {
        views.setOpacity(s.faded, 255);
        CharCliOwnCharacterSetHidden(false);
    }
    if (agent && views.exists(agent)) {
        views.setOpacity(agent, opacity);
        CharCliOwnCharacterSetHidden(opacity == 0);
    }
    s.faded = agent;
    s.fadedOpacity = opacity;
}

} // namespace
} // namespace IGmCam

using IGmCam::s;
using IGmCam::Trace;

void CGmCamController::OnMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta) {
    GmCamDefaultMouseMove(rig, flags, delta);
}

void CGmCamController::OnWheel(GmCamRig * rig, float notches) {
    GmCamDefaultWheel(rig, notches);
}

void GmCamUpdate(float dt, Vec3 * eye, Vec3 * lookAt, float * fov) {
    using namespace IGmCam;
    // A negative or non-finite step counts as no time, so it can't lengthen the shake or reach the
    // controller.
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    if (s.shakeTime != 0.0f) {
        s.shakeTime = std::max(s.shakeTime - dt, 0.0f);
        if (s.noisePeriod != 0.0f)
            GmCamNoiseAdvance(&s.noise, dt);
    }
    // Runs in the same call in which the time reaches zero, so the read-out below already has no
    // offset.
    if (s.shakeTime == 0.0f && s.noisePeriod != 0.0f) {
        s.noisePeriod = 0.0f;
        GmCamNoiseReset(&s.noise);
    }
    // The shake has run down by now even without a controller; eye, look-at point and field of
    // view stay as the caller passed them.
    if (!s.controller)
        return;
#ifdef OV_DEV
    // The followed view's place, each new one: the checks act once the camera is on it.
    const GmCamViews & views = GmCamGetViews();
    const Vec3 place = s.followed && views.exists(s.followed) ? views.position(s.followed) : s.followedPlace;
    if (place.x != s.followedPlace.x || place.y != s.followedPlace.y || place.z != s.followedPlace.z) {
        s.followedPlace = place;
        LogPrintA(0, "Game view camera on (%.1f, %.1f, %.1f)", double(place.x), double(place.y), double(place.z));
    }
#endif
    s.updating = true;
    const int ok = s.controller->Update(&s.rig, dt, s.followed);
    s.updating = false;
    // Update has returned, so a controller it replaced can now be freed.
    s.retired.reset();
    // A zero result leaves the outputs and the player's opacity untouched.
    if (!ok)
        return;
    ReadOut(true, eye, lookAt, fov);
    // While this buff is held Fade isn't called, so the opacity stays at whatever was last set.
    if (GmCamHasBuffSkill(SKILL_NO_FADE))
        return;
    Fade(*eye, *lookAt);
}

int GmCamGetCurrent(Vec3 * eye, Vec3 * lookAt, float * fov) {
    ASSERT(eye && lookAt && fov);
    *eye = *lookAt = {};
    *fov = 0.0f;
    IGmCam::ReadOut(true, eye, lookAt, fov);
    return 1;
}

// Runs from eye to look-at point and isn't normalised. For a vertical view it is the last stored
// vector that wasn't.
Vec3 GmCamGetViewVector(bool honourReverse) {
    Vec3 eye, lookAt;
    float fov = 0.0f;
    IGmCam::ReadOut(honourReverse, &eye, &lookAt, &fov);
    return Vec3Sub(lookAt, eye);
}

void GmCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target) {
    using namespace IGmCam;
    // The height of the point is ignored in favour of the terrain's. Heights grow downward, so
    // subtracting START_HEIGHT puts the target 80 units above the ground.
    ASSERT(eye && target);
    *target = {point.x, point.y, MapGetTerrainAltitude({point.x, point.y}) - START_HEIGHT};
    // Splits the 400 units by pitch: about 390 level and 89 up, so at yaw 0 the eye is 390 units
    // back along x and 89 above the target.
    const float c = std::cos(START_PITCH);
    *eye = {target->x - START_DISTANCE * c * std::cos(yaw), target->y - START_DISTANCE * c * std::sin(yaw),
            target->z - START_DISTANCE * std::sin(START_PITCH)};
}

float GmCamGetFov() {
    return s.fov;
}

float GmCamGetRotateSpeed() {
    return s.rotateSpeed;
}

#ifdef OV_DEV
// The distance, pitch and field of view take effect at the next GmCamReset, where a distance or
// angle of 0 means no override. A nonzero angle makes GmCamSetFovDeg ignore its setting at once.
void GmCamDevSetFraming(float distance, float pitch, float degrees) {
    s.devDistance = distance;
    s.devPitch = pitch;
    s.devFov = degrees * IGmCam::DEGREES;
}
#endif

void GmCamSetFovDeg(float degrees) {
    IGmCam::Trace("GmCamSetFovDeg(%g)", double(degrees));
#ifdef OV_DEV
    if (s.devFov != 0.0f)
        return;
#endif
    // The setting comes from a file: a field of view the camera cannot have keeps the last one.
    if (!(degrees > 0.0f && degrees < 180.0f)) {
        LogPrintA(LOG_LEVEL_ERROR, "Camera field of view %g degrees refused", double(degrees));
        return;
    }
    // 75 degrees gives 1.3089969, the default.
    s.fov = degrees * IGmCam::DEGREES;
}

void GmCamSetRotateSpeed(float factor) {
    IGmCam::Trace("GmCamSetRotateSpeed(%g)", double(factor));
    // Zero and negative factors are raised to the minimum, so the speed stays positive.
    s.rotateSpeed = std::max(factor, IGmCam::MIN_ROTATE_SPEED);
}

void GmCamSetInvertY(bool invert) {
    Trace("GmCamSetInvertY(%d)", int(invert));
    s.rig.flags = invert ? s.rig.flags | GM_CAM_FLAG_INVERT_Y : s.rig.flags & ~GM_CAM_FLAG_INVERT_Y;
}

void GmCamSetFreeLook(bool on) {
    s.rig.flags = on ? s.rig.flags | GM_CAM_FLAG_FREE_LOOK : s.rig.flags & ~GM_CAM_FLAG_FREE_LOOK;
}

bool GmCamIsFreeLook() {
    return (s.rig.flags & GM_CAM_FLAG_FREE_LOOK) != 0;
}

void GmCamSetReverse(bool on) {
    // Only switching on is refused under the free request; a reverse view that is already on stays
    // on.
    if (on && s.requests[GM_CAM_REQUEST_FREE])
        return;
    s.reverse = on;
}

void GmCamSetModeRequest(uint32_t request, bool on) {
    Trace("GmCamSetModeRequest(%u, %d)", request, int(on));
    ASSERT(request < GM_CAM_REQUESTS);
    // The request is stored even when a stronger one hides it. Walk keys pressed during a two-shot
    // leave the mode and its controller alone, and count once the two-shot request goes.
    s.requests[request] = on ? 1 : 0;
    const uint32_t mode = IGmCam::PickMode();
    if (mode == s.mode)
        return;
    // Recreate reads s.mode, so it has to be set first.
    s.mode = mode;
    IGmCam::Recreate();
}

uint32_t GmCamGetModeRequest(uint32_t request) {
    ASSERT(request < GM_CAM_REQUESTS);
    return s.requests[request];
}

uint32_t GmCamGetMode() {
    return s.mode;
}

const CGmCamController * GmCamGetController() {
    return s.controller.get();
}

uint32_t GmCamGetFollowed() {
    return s.followed;
}

uint32_t GmCamGetLookTarget() {
    return s.lookTarget;
}

const GmCamRig & GmCamGetRig() {
    return s.rig;
}

#ifdef OV_DEV
GmCamRig * GmCamDevRig() {
    return &s.rig;
}

uint32_t GmCamDevCreations() {
    return s.creations;
}
#endif

void GmCamFollowPlayer() {
    Trace("GmCamFollowPlayer()");
    GmCamSetFollowed(GmCamGetViews().player());
}

// Following and observing exclude each other, so each setter clears the other's field. The
// controller is rebuilt even for the same agent.
void GmCamSetFollowed(uint32_t agent) {
    s.observed = 0;
    s.followed = agent;
    IGmCam::Recreate();
}

void GmCamSetObservedPlayer(uint32_t player) {
    s.followed = 0;
    s.observed = player;
    IGmCam::Recreate();
}

void GmCamSetLookTarget(uint32_t agent) {
    // Naming the current target again clears it: 7 sets agent 7, a second 7 removes it. Naming the
    // followed agent or 0 clears it too.
    if (!agent || agent == s.followed || agent == s.lookTarget) {
        if (!s.lookTarget)
            return;
        s.lookTarget = 0;
    } else {
        s.lookTarget = agent;
    }
    // Controllers receive the look target when they are created, hence the rebuild.
    IGmCam::Recreate();
}

void GmCamOnAgentRemoved(uint32_t agent) {
    if (!agent || agent != s.followed)
        return;
    s.followed = 0;
    // The cinematic controller is kept, because Recreate would replace it with a follow camera now
    // that nobody is followed.
    if (s.mode != GM_CAM_MODE_CINEMATIC)
        IGmCam::Recreate();
}

void GmCamOnMouseMove(uint32_t flags, float dx, float dy) {
    if (!s.controller || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Inverted here, ahead of the controller, so controllers needn't look at the flag for this.
    if (s.rig.flags & GM_CAM_FLAG_INVERT_Y)
        dy = -dy;
    s.controller->OnMouseMove(&s.rig, flags, {dx, dy});
    // Restarted after the controller has handled the move, so during the call it still sees the
    // old timer.
    s.rig.timers[GM_CAM_TIMER_INPUT] = 0.0f;
}

void GmCamWheel(float notches) {
    if (!s.controller || !std::isfinite(notches))
        return;
    s.controller->OnWheel(&s.rig, notches);
    s.rig.timers[GM_CAM_TIMER_INPUT] = 0.0f;
}

void GmCamResetWalkTimer() {
    s.rig.timers[GM_CAM_TIMER_WALK_TURN] = 0.0f;
}

void GmCamResetClickTimer() {
    s.rig.timers[GM_CAM_TIMER_CLICK] = 0.0f;
}

void GmCamResetSelectTimer() {
    s.rig.timers[GM_CAM_TIMER_SELECT] = 0.0f;
}

bool GmCamIsTwoShotBuff(uint32_t skill) {
    const uint32_t map = GmCamGetViews().mapId();
    if (map < 686 || map > 688)
        return false;
    // Both ranges include their ends; 2409 falls in the gap and doesn't count.
    return (skill >= 2310 && skill <= 2327) || (skill >= 2401 && skill <= 2408) || skill == 2410;
}

bool GmCamHasBuffSkill(uint32_t skill) {
    return std::any_of(s.buffs.begin(), s.buffs.end(), [skill](const GmCamBuff & b) { return b.skill == skill; });
}

void GmCamOnBuffAdded(const GmCamBuff & buff) {
    // The request goes first so that this buff reaches the two-shot controller, which Recreate
    // builds without a replay.
    if (GmCamIsTwoShotBuff(buff.skill))
        GmCamSetModeRequest(GM_CAM_REQUEST_TWO_SHOT, true);
    s.buffs.push_back(buff);
    if (s.controller)
        s.controller->OnBuffAdded(buff.skill);
}

void GmCamOnBuffRemoved(uint32_t buffId) {
    // Lies outside the two-shot ranges, so an unknown buffId leaves the request as it is.
    uint32_t skill = IGmCam::SKILL_NONE;
    const auto it = std::find_if(s.buffs.begin(), s.buffs.end(),
                                 [buffId](const GmCamBuff & b) { return b.buffId == buffId; });
    if (it != s.buffs.end()) {
        // Copied because the erase below invalidates the iterator, and the skill is still needed
        // after it.
        skill = it->skill;
        if (s.controller)
            s.controller->OnBuffRemoved(skill);
        s.buffs.erase(it);
    }
    if (GmCamIsTwoShotBuff(skill))
        GmCamSetModeRequest(GM_CAM_REQUEST_TWO_SHOT, false);
}

void GmCamShake(float magnitude, float seconds) {
    s.shakeMagnitude = magnitude;
    s.shakeTime = seconds;
}

// A period of 0 gives no offset: ReadOut then takes the plain branch, with a magnitude of 0.
void GmCamShakeNoise(float amplitude, float period, float seconds) {
    GmCamNoiseInit(&s.noise, amplitude, period);
    s.shakeMagnitude = 0.0f;
    s.shakeTime = seconds;
    s.noisePeriod = period;
}

void GmCamReset() {
    Trace("GmCamReset()");
    // Cleared together with the mode, since ResetManager sets the follow mode, which is what
    // PickMode gives for no requests.
    for (uint32_t & request : s.requests)
        request = 0;
    IGmCam::ResetManager();
}
