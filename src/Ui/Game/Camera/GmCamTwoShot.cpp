// Mode 9: the player and a non-combatant side by side, or the follow camera without one.
#include "Ui/Game/Camera/GmCamControllers.h"
#include "Ui/Game/Camera/GmCamViews.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/Agent.h"

#include <cmath>
#include <vector>

namespace IGmCamTwoShot {
namespace {

// Each update looks for a partner and frames the midpoint between it and the followed agent, seen
// nearly along the line joining them. Without a usable partner it solves about the agent alone
// with the wide zoom limits. The rig's timers decide whether walking was the latest action, and
// only then does the mode turn the camera or steer the character.
constexpr uint32_t MASK_NON_COMBATANTS = 128, MASK_OTHERS = 8;
constexpr uint32_t TEAM_NON_COMBATANT = 0x6E6F6E63;
constexpr float HEIGHT = 0.92f;
constexpr float TURN = -0.2007129f;  // the pair a little off the camera's axis
constexpr float RATE = 6.0f;
constexpr float QUIET = 0.25f;

// The first non-combatant view, else the first of the other mask; 0 for none.
uint32_t Partner() {
    const GmCamViews & views = GmCamGetViews();
    std::vector<uint32_t> found;
    views.collect(MASK_NON_COMBATANTS, &found);
    for (uint32_t agent : found) {
        if (views.team(agent) == TEAM_NON_COMBATANT && views.exists(agent))
            return agent;
    }
    found.clear();
    views.collect(MASK_OTHERS, &found);
    for (uint32_t agent : found) {
        if (views.exists(agent))
            return agent;
    }
    return 0;
}

class CGmCamTwoShot : public CGmCamController {
public:
    explicit CGmCamTwoShot(GmCamRig * rig) {
        GmCamRigRestoreStoredView(rig);
        GmCamRigSetMaxDistance(rig, 900.0f);
        GmCamRigSetMinDistance(rig, 25.0f);
    }

    int Update(GmCamRig * rig, float dt, uint32_t agent) override {
        GmCamPose pose;
        if (!GmCamReadPose(agent, &pose))
            return 0;
        const Vec3 & p = pose.position;
        const Vec3 lookAt = {p.x, p.y, p.z - HEIGHT * pose.height};
        const uint32_t partner = Partner();
        const float walk = rig->timers[GM_CAM_TIMER_WALK_TURN];
        // A smaller timer is a later event, so this holds while the walk turn is newer than both
        // the input and the click.
        const bool recent = walk < rig->timers[GM_CAM_TIMER_INPUT] && walk < rig->timers[GM_CAM_TIMER_CLICK];
        // Once aligned, the state holds while walking stays the latest event; otherwise it is
        // tested afresh each frame.
        m_aligned = (recent && m_aligned) || GmCamRigIsFacingAligned(rig);
        const Vec3 q = partner ? GmCamGetViews().position(partner) : Vec3{};
        if (!partner || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
            if (recent && m_aligned)
                CharCliOwnCharacterSetSteerDirection({pose.facing.x, pose.facing.y});
            // Set again each frame because the partner branch narrows the range to 600 to 800.
            GmCamRigSetMaxDistance(rig, 900.0f);
            GmCamRigSetMinDistance(rig, 25.0f);
            GmCamRigSolve(rig, dt, RATE, lookAt, pose.facing, GmCamGetFov());
            return 1;
        }
        GmCamRigSetMaxDistance(rig, 800.0f);
        GmCamRigSetMinDistance(rig, 600.0f);
        // The height term cancels the one inside lookAt, so v.z is simply q.z - p.z.
        const Vec3 v = {q.x - lookAt.x, q.y - lookAt.y, q.z - HEIGHT * pose.height - lookAt.z};
        const Vec3 middle = {lookAt.x + 0.5f * v.x, lookAt.y + 0.5f * v.y, lookAt.z + 0.5f * v.z};
        const float c = std::cos(TURN), s = std::sin(TURN);
        // Left at full length, since only its angle is used.
        const Vec2 facing = {c * v.x - s * v.y, s * v.x + c * v.y};
        // Waits a quarter second after input or a reset, so the automatic turn does not fight the
        // player's own.
        if (recent && rig->timers[GM_CAM_TIMER_INPUT] >= QUIET && rig->timers[GM_CAM_TIMER_RESET] >= QUIET)
            GmCamRigSetYawFromDirection(rig, facing);
        GmCamRigSolve(rig, dt, RATE, middle, facing, GmCamGetFov());
        return 1;
    }

    void OnMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta) override {
        // Leaves automatic pitch first, or the next solve would replace a pitch set by hand.
        GmCamRigSetManualPitch(rig);
        GmCamDefaultMouseMove(rig, flags, delta);
    }

    void OnWheel(GmCamRig * rig, float notches) override {
        GmCamRigSetManualPitch(rig);
        GmCamDefaultWheel(rig, notches);
    }

private:
    bool m_aligned = false;
};

} // namespace
} // namespace IGmCamTwoShot

std::unique_ptr<CGmCamController> GmCamCreateTwoShot(GmCamRig * rig) {
    return std::make_unique<IGmCamTwoShot::CGmCamTwoShot>(rig);
}
