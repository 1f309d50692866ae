// Stands in for the game camera until it is built: its calls are logged (level 0) and its mode
// requests kept; each drawn frame it looks from a fixed direction at the first character shown,
// 300 units away.
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <cmath>

namespace IGmCamStandIn {
namespace {

constexpr Vec3  CAMERA_EYE = {0.0f, -900.0f, -600.0f};
constexpr Vec3  CAMERA_LOOK_AT = {0.0f, 0.0f, 0.0f};
// Near enough that a figure a few units tall still covers some pixels.
constexpr float CHARACTER_DISTANCE = 300.0f;
constexpr float FIELD_OF_VIEW = 0.8f;  // vertical, radians

constexpr uint32_t MODE_REQUESTS = 11;
bool s_requests[MODE_REQUESTS];

#ifdef OV_DEV
// The point the camera looked at last: each new one goes to the log (the checks click once the
// camera stands where they expect it).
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
#ifdef OV_DEV
    IGmCamStandIn::s_lookAt = {};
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
    return {CAMERA_LOOK_AT.x - CAMERA_EYE.x, CAMERA_LOOK_AT.y - CAMERA_EYE.y, CAMERA_LOOK_AT.z - CAMERA_EYE.z};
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

void GmCamUpdate(float, Vec3 * eye, Vec3 * target, float * fieldOfView) {
    using namespace IGmCamStandIn;
    *eye = CAMERA_EYE;
    *target = CAMERA_LOOK_AT;
    *fieldOfView = FIELD_OF_VIEW;
    Vec3 character;
    if (!AvCharGetFirstViewPosition(&character))
        return;
    const Vec3 d = {CAMERA_EYE.x - CAMERA_LOOK_AT.x, CAMERA_EYE.y - CAMERA_LOOK_AT.y, CAMERA_EYE.z - CAMERA_LOOK_AT.z};
    const float scale = CHARACTER_DISTANCE / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    *target = character;
    *eye = {character.x + d.x * scale, character.y + d.y * scale, character.z + d.z * scale};
#ifdef OV_DEV
    if (character.x != s_lookAt.x || character.y != s_lookAt.y || character.z != s_lookAt.z) {
        s_lookAt = character;
        LogPrintA(0, "Game view camera on (%.1f, %.1f, %.1f)", double(character.x), double(character.y),
                  double(character.z));
    }
#endif
}
