// The in-game view's cinematic camera and notifications, until the game camera is built.
#include "Ui/Game/View/GmViewCinematic.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Log.h"

namespace IGmViewCinematic {
namespace {

// The camera of the last drawn frame: the game camera's answer.
Vec3  s_eye = {0.0f, -900.0f, -600.0f};
Vec3  s_lookAt = {0.0f, 0.0f, 0.0f};
float s_fov = 0.8f;

} // namespace
} // namespace IGmViewCinematic

using namespace IGmViewCinematic;

void GmViewCinematicSubscribe(FrameId view) {
    for (uint32_t message : {UI_MSG_CINEMATIC_GET_CAMERA, UI_MSG_CINEMATIC_SKIP_VOTES, UI_MSG_CINEMATIC_BEGIN,
                             UI_MSG_CINEMATIC_END, UI_MSG_CINEMATIC_NO_SKIP})
        FrSubscribeMessage(view, message);
}

bool GmViewCinematicMessage(uint32_t message, uintptr_t data) {
    switch (message) {
    case UI_MSG_CINEMATIC_GET_CAMERA: {
        const auto & query = *reinterpret_cast<const CiCliCameraQuery *>(data);
        *query.eye = s_eye;
        *query.lookAt = s_lookAt;
        *query.fieldOfView = s_fov;
        return true;
    }
    case UI_MSG_CINEMATIC_SKIP_VOTES: {
        const auto & votes = *reinterpret_cast<const CiCliSkipVotes *>(data);
        LogPrintA(0, "Game view: cinematic skip votes %u of %u", votes.votes, votes.total);
        return true;
    }
    case UI_MSG_CINEMATIC_BEGIN:
        LogPrintA(0, "Game view: cinematic begins (%s)",
                  *reinterpret_cast<const uint32_t *>(data) ? "playing" : "loading");
        return true;
    case UI_MSG_CINEMATIC_END: LogPrintA(0, "Game view: cinematic ended"); return true;
    case UI_MSG_CINEMATIC_NO_SKIP: LogPrintA(0, "Game view: cinematic cannot be skipped"); return true;
    default: return false;
    }
}

void GmViewCinematicCamera(Vec3 * eye, Vec3 * lookAt, float * fieldOfView, float elapsed) {
    if (CiCliIsCinematicRunning()) {
        Vec3 e, l;
        float fov = 0.0f;
        uint32_t flags = 0;
        CiCliGetCamera(&e, &l, elapsed, &fov, &flags);
        // A camera on its own look-at point has no direction: the view keeps its own.
        if (e.x != l.x || e.y != l.y || e.z != l.z) {
            *eye = e;
            *lookAt = l;
            *fieldOfView = fov;
        }
    }
    s_eye = *eye;
    s_lookAt = *lookAt;
    s_fov = *fieldOfView;
}
