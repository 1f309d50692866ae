// Stands in for the game camera until it is built: its calls are logged (level 0) and its mode
// requests kept; each drawn frame the camera rig solves toward the player's agent view (from a
// fixed place until it has one), framed as the stand-in always framed the characters: 300 units
// away, from 0.588 rad above, in a field of view of 0.8 rad until the camera applies its preference.
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Camera/GmCamRig.h"
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"

namespace IGmCamStandIn {
namespace {

// The camera before the rig has solved once.
constexpr Vec3  CAMERA_EYE = {0.0f, -900.0f, -600.0f};
constexpr Vec3  CAMERA_LOOK_AT = {0.0f, 0.0f, 0.0f};
// Near enough that a figure a few units tall still covers some pixels.
constexpr float CHARACTER_DISTANCE = 300.0f;
constexpr float VIEW_PITCH = 0.5880026f;  // atan2(600, 900)
constexpr float FIELD_OF_VIEW = 0.8f;     // vertical, radians

GmCamRig s_rig;

constexpr uint32_t MODE_REQUESTS = 11;
bool s_requests[MODE_REQUESTS];

#ifdef OV_DEV
// The view the camera followed last: each new place goes to the log (the checks click once the
// camera is on the place they expect).
Vec3 s_lookAt;
#endif

} // namespace
} // namespace IGmCamStandIn

void GmCamComputeStartView(const Vec3 & point, Vec3 * eye, float yaw, Vec3 * target) {
    ASSERT(eye && target);
    LogPrintA(0, "GmCamComputeStartView(%g)", double(yaw));
    *eye = *target = point;
}

void GmCamSetFovDeg(float degrees) {
    LogPrintA(0, "GmCamSetFovDeg(%g)", double(degrees));
}

void GmCamSetRotateSpeed(float factor) {
    ASSERT(factor >= 0.001f);
    LogPrintA(0, "GmCamSetRotateSpeed(%g)", double(factor));
}

void GmCamFollowPlayer() {
    LogPrintA(0, "GmCamFollowPlayer()");
}

void GmCamReset() {
    LogPrintA(0, "GmCamReset()");
    using namespace IGmCamStandIn;
    GmCamRigReset(&s_rig, FIELD_OF_VIEW);
    GmCamRigAddPitch(&s_rig, VIEW_PITCH - s_rig.pitchTarget, true);
    GmCamRigAddDistance(&s_rig, CHARACTER_DISTANCE - s_rig.distanceTarget, true);
#ifdef OV_DEV
    s_lookAt = {};
#endif
}

void GmCamSetModeRequest(uint32_t request, bool on) {
    ASSERT(request < IGmCamStandIn::MODE_REQUESTS);
    LogPrintA(0, "GmCamSetModeRequest(%u, %d)", request, int(on));
    IGmCamStandIn::s_requests[request] = on;
}

uint32_t GmCamGetModeRequest(uint32_t request) {
    ASSERT(request < IGmCamStandIn::MODE_REQUESTS);
    return IGmCamStandIn::s_requests[request];
}

Vec3 GmCamGetViewVector(bool) {
    using namespace IGmCamStandIn;
    if (GmCamIsUnset(s_rig.eye.current.x))
        return {CAMERA_LOOK_AT.x - CAMERA_EYE.x, CAMERA_LOOK_AT.y - CAMERA_EYE.y, CAMERA_LOOK_AT.z - CAMERA_EYE.z};
    const Vec3 & eye = s_rig.eye.current;
    const Vec3 & look = s_rig.lookAt.current;
    return {look.x - eye.x, look.y - eye.y, look.z - eye.z};
}

bool GmCamIsFreeLook() {
    return false;
}

void GmCamResetWalkTimer() {
    LogPrintA(0, "GmCamResetWalkTimer()");
}

void GmCamSetInvertY(bool invert) {
    LogPrintA(0, "GmCamSetInvertY(%d)", int(invert));
}

void GmCamUpdate(float elapsed, Vec3 * eye, Vec3 * target, float * fieldOfView) {
    using namespace IGmCamStandIn;
    const uint32_t agent = CharCliGetPlayerAgentId();
    if (!GmCamRigFollowAgent(&s_rig, elapsed, agent, FIELD_OF_VIEW) && GmCamIsUnset(s_rig.eye.current.x)) {
        *eye = CAMERA_EYE;
        *target = CAMERA_LOOK_AT;
        *fieldOfView = FIELD_OF_VIEW;
        return;
    }
    *eye = s_rig.eye.current;
    *target = s_rig.lookAt.current;
    *fieldOfView = s_rig.fov;
#ifdef OV_DEV
    // The point followed: the checks act once the camera is on it.
    const Vec3 view = AvAgentExists(agent) ? AvGetViewPosition(agent) : s_lookAt;
    if (view.x != s_lookAt.x || view.y != s_lookAt.y || view.z != s_lookAt.z) {
        s_lookAt = view;
        LogPrintA(0, "Game view camera on (%.1f, %.1f, %.1f)", double(view.x), double(view.y), double(view.z));
    }
#endif
}
