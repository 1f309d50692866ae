// The agent view's answers to the camera.
#include "Ui/Game/Camera/GmCamViews.h"
#include "AgentView/Av.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Agent/Agent.h"

#include <cmath>

namespace IGmCamViews {
namespace {

// Camera code reaches the agent views through one table of function pointers, and GmCamReadPose
// builds a checked pose from it. The entries must follow the field order of GmCamViews.
const GmCamViews AGENT_VIEWS = {AvAgentExists,    AvGetViewPosition,   AvGetViewFacing, AvGetViewHeight,
                                AvGetPlayerAgent, AvSetViewAlphaLimit, AvCollectViews,  AgGetAgentTeam,
                                MsCliGetMapId};
const GmCamViews * s_views = &AGENT_VIEWS;

bool Finite(float v) { return std::isfinite(v); }

} // namespace
} // namespace IGmCamViews

const GmCamViews & GmCamGetViews() {
    return *IGmCamViews::s_views;
}

#ifdef OV_DEV
void GmCamDevSetViews(const GmCamViews * views) {
    // Only the pointer is kept, so the table passed in must outlive its use.
    IGmCamViews::s_views = views ? views : &IGmCamViews::AGENT_VIEWS;
}
#endif

bool GmCamReadPose(uint32_t agent, GmCamPose * pose) {
    using IGmCamViews::Finite;
    const GmCamViews & views = GmCamGetViews();
    if (!agent || !views.exists(agent))
        return false;
    *pose = {views.position(agent), views.facing(agent), views.height(agent)};
    // The pose is already written when this fails, so callers must check the result before using
    // it.
    return Finite(pose->position.x) && Finite(pose->position.y) && Finite(pose->position.z) &&
           Finite(pose->facing.x) && Finite(pose->facing.y) && Finite(pose->height);
}
