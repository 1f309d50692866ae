// Until the game camera's controllers exist: one rig follows the player's agent view.
#include "Ui/Game/Camera/GmCamRig.h"
#include "AgentView/Av.h"
#include "Client/Character/CharCliModel.h"
#include "Engine/Agent/Agent.h"

namespace {

constexpr float LOOK_AT_HEIGHT = 0.92f;  // of the view's height, above its position
constexpr float RATE = 6.0f;

GmCamRig s_rig;
uint32_t s_followed;  // the agent the rig was reset for

} // namespace

bool GmCamStandInFollow(float dt, float fov, Vec3 * eye, Vec3 * lookAt) {
    const AgentId agent = CharCliGetPlayerAgentId();
    if (!agent || !AvAgentExists(agent) || !AgIsAgentPresent(agent))
        return false;
    if (agent != s_followed) {
        s_followed = agent;
        GmCamRigReset(&s_rig, fov);
    }
    const Vec3 position = AvGetViewPosition(agent);
    const Vec3 target = {position.x, position.y, position.z - LOOK_AT_HEIGHT * AvGetViewHeight(agent)};
    const AgVector facing = AgGetAgentDirection(agent);
    GmCamRigSolve(&s_rig, dt, RATE, target, {facing.x, facing.y}, fov);
    *eye = s_rig.eye.current;
    *lookAt = s_rig.lookAt.current;
    return true;
}
