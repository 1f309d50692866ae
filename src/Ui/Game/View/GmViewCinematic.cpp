// The in-game view's cinematic notifications: the game camera's mode and its answer to the
// cinematic client's camera query.
#include "Ui/Game/View/GmViewCinematic.h"
#include "Ui/Game/Camera/GmCam.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliNotice.h"

void GmViewCinematicSubscribe(FrameId view) {
    for (uint32_t message : {UI_MSG_CINEMATIC_GET_CAMERA, UI_MSG_CINEMATIC_SKIP_VOTES, UI_MSG_CINEMATIC_BEGIN,
                             UI_MSG_CINEMATIC_END, UI_MSG_CINEMATIC_NO_SKIP})
        FrSubscribeMessage(view, message);
}

bool GmViewCinematicMessage(FrameId view, uint32_t message, uintptr_t data) {
    switch (message) {
    case UI_MSG_CINEMATIC_GET_CAMERA: {
        const auto & query = *reinterpret_cast<const CiCliCameraQuery *>(data);
        GmCamGetCurrent(query.eye, query.lookAt, query.fieldOfView);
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
        GmCamSetModeRequest(GM_CAM_REQUEST_CINEMATIC, true);
        FrUnsubscribeMessage(view, UI_MSG_CHAR_VALUES166);
        return true;
    case UI_MSG_CINEMATIC_END:
        LogPrintA(0, "Game view: cinematic ended");
        GmCamSetModeRequest(GM_CAM_REQUEST_CINEMATIC, false);
        FrSubscribeMessage(view, UI_MSG_CHAR_VALUES166);
        return true;
    case UI_MSG_CINEMATIC_NO_SKIP: LogPrintA(0, "Game view: cinematic cannot be skipped"); return true;
    default: return false;
    }
}
