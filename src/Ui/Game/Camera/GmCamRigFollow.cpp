// One rig solve toward an agent's view, the camera the in-game view uses while no camera mode
// steers the rig.
#include "Ui/Game/Camera/GmCamRig.h"
#include "AgentView/Av.h"
#include "Engine/Agent/Agent.h"

namespace {

constexpr float DEFAULT_RATE = 6.0f;
// The look-at point's height above the view, a share of the view's height: about the eyes.
constexpr float LOOK_AT_HEIGHT = 0.92f;

} // namespace

bool GmCamRigFollowAgent(GmCamRig * rig, float dt, uint32_t agent, float fov) {
    if (!agent || !AvAgentExists(agent))
        return false;
    const Vec3  view = AvGetViewPosition(agent);
    const Vec3  lookAt = {view.x, view.y, view.z - LOOK_AT_HEIGHT * AvGetViewHeight(agent)};
    const AgVector facing = AgGetAgentDirection(agent);
    GmCamRigSolve(rig, dt, DEFAULT_RATE, lookAt, {facing.x, facing.y}, fov);
    return true;
}
