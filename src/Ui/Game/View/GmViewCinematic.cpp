// The in-game view's cinematic notifications: the game camera's answer to the cinematic client's
// camera query, and the skip votes logged (the cinematic's begin and end are the view's notices).
#include "Ui/Game/View/GmViewCinematic.h"
#include "Ui/Game/Camera/GmCam.h"
#include "AgentView/Cinematic/CiCli.h"
#include "Base/rtl/Log.h"

void GmViewCinematicSubscribe(FrameId view) {
    for (uint32_t message : {UI_MSG_CINEMATIC_GET_CAMERA, UI_MSG_CINEMATIC_SKIP_VOTES, UI_MSG_CINEMATIC_NO_SKIP})
        FrSubscribeMessage(view, message);
}

bool GmViewCinematicMessage(uint32_t message, uintptr_t data) {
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
    case UI_MSG_CINEMATIC_NO_SKIP: LogPrintA(0, "Game view: cinematic cannot be skipped"); return true;
    default: return false;
    }
}
