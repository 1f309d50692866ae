// The follow cameras of play: mode 0, and its variants while moving by keys (5) and while walking
// toward the held cursor (6); the shared mouse and wheel input and the wheel's first person.
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Camera/GmCamControllers.h"
#include "Ui/Game/Camera/GmCamViews.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Engine/Agent/Agent.h"

#include <algorithm>
#include <cmath>

namespace IGmCamFollow {
namespace {

// Turns the followed agent's pose and the player's input into rig calls. Each Update reads the
// pose, picks a look-at point from the buff flags, may turn the yaw, sets the distance limits and
// ends in the rig's solve; without a pose it returns 0 before touching the rig. The rig's timers
// tell the controllers who acted last, and so whether to turn or creep. First-person state is
// shared by the three controllers and survives a switch between them, while buff flags belong to
// one controller.
constexpr uint32_t SKILL_FAR = 2504;   // the camera keeps its distance, ahead of the figure
constexpr uint32_t SKILL_LOW = 3401;   // the look-at point low on the figure
constexpr float ROTATE_STEP = -0.0013962634f;
constexpr float ZOOM_STEP = -750.0f;
// This is 1/375, so the zoom factor grows over the 375 units beyond MIN_DISTANCE: at a target
// distance of 175 it is 150/375 = 0.4, and from 400 on it is 1.
constexpr float ZOOM_SLOW_NEAR = 0.0026666666f;
constexpr float WHEEL_STEP = 93.75f;
constexpr float MIN_DISTANCE = 25.0f, MAX_DISTANCE = 900.0f;
constexpr float FAR_MIN = 400.0f, FAR_MAX = 550.0f;
constexpr float FIRST_PERSON_MIN = 1.0f, FIRST_PERSON_MAX = 2.0f;
constexpr float LEAVE_NOTCHES = 2.0f;
constexpr float NOTCH_DECAY = 0.5f;
constexpr float LOOK_AT_RATE = 3.0f;
constexpr float QUIET = 0.25f;           // seconds since camera input and since the reset
constexpr float CREEP_IDLE = 60.0f;      // seconds without clicks and selections
constexpr float CREEP_DISTANCE = 275.0f;
constexpr float CREEP_SPEED = 5.0f;
constexpr float FOLLOW_RATE = 6.0f, WALK_RATE = 8.0f, MOUSE_WALK_RATE = 0.8f;

// Program-wide: outlives controllers and camera resets.
struct FirstPerson {
    bool  on = false;
    float notches = 0.0f;  // outward wheel notches, decaying
};
// Switched on only by CGmCamFollow's wheel and off only by GmCamFirstPersonTick; Limits reads it
// for all three controllers.
FirstPerson s_firstPerson;

float Timer(const GmCamRig * rig, uint32_t timer) { return rig->timers[timer]; }

// Both timers must have reached a quarter of a second, so automatic turning does not fight a
// player who is moving the camera or act right after a reset.
bool Quiet(const GmCamRig * rig) {
    return Timer(rig, GM_CAM_TIMER_INPUT) >= QUIET && Timer(rig, GM_CAM_TIMER_RESET) >= QUIET;
}

// The walking logic turned the character last.
bool WalkedLast(const GmCamRig * rig) {
    // A smaller timer means a more recent event. The comparisons are strict, so a tie with input
    // or a click does not count as walking.
    const float walk = Timer(rig, GM_CAM_TIMER_WALK_TURN);
    return walk < Timer(rig, GM_CAM_TIMER_INPUT) && walk < Timer(rig, GM_CAM_TIMER_CLICK);
}

void SteerCharacter(const Vec2 & facing) {
    CharCliOwnCharacterSetSteerDirection({facing.x, facing.y});
}

// The buff flags of the follow cameras.
struct BuffFlags {
    bool far = false;
    bool low = false;
    void Set(uint32_t skill, bool on) {
        if (skill == SKILL_FAR)
            far = on;
        else if (skill == SKILL_LOW)
            low = on;
    }
};

// The far skill wins when both flags are set. Height grows toward negative z, hence the
// subtractions: a figure 100 high is looked at 92 above its position, or 80 with the low skill
// whatever its height.
Vec3 LookAtPoint(const GmCamPose & pose, const BuffFlags & buffs) {
    const Vec3 & p = pose.position;
    if (buffs.far)
        return {p.x + 150.0f * pose.facing.x, p.y + 150.0f * pose.facing.y, p.z - 180.0f};
    if (buffs.low)
        return {p.x, p.y, p.z - 80.0f};
    return {p.x, p.y, p.z - 0.92f * pose.height};
}

// Ignores first person, so a controller that leaves does not hand the 1 to 2 range to the next
// one. The maximum goes first: coming from that range, setting the minimum first would put it
// above the old maximum.
void LeaveLimits(GmCamRig * rig, const BuffFlags & buffs) {
    GmCamRigSetMaxDistance(rig, buffs.far ? FAR_MAX : MAX_DISTANCE);
    GmCamRigSetMinDistance(rig, buffs.far ? FAR_MIN : MIN_DISTANCE);
}

void Limits(GmCamRig * rig, const BuffFlags & buffs) {
    if (s_firstPerson.on) {
        // Here the minimum goes first, the reverse of LeaveLimits, because a maximum of 2 would
        // for a moment lie below the old minimum of 25 or 400.
        GmCamRigSetMinDistance(rig, FIRST_PERSON_MIN);
        GmCamRigSetMaxDistance(rig, FIRST_PERSON_MAX);
        return;
    }
    LeaveLimits(rig, buffs);
}

// The camera moves in slowly while the player neither zooms nor clicks.
void Creep(GmCamRig * rig, float dt) {
    if (Timer(rig, GM_CAM_TIMER_SELECT) >= CREEP_IDLE && Timer(rig, GM_CAM_TIMER_CLICK) >= CREEP_IDLE &&
        GmCamIsUnset(Timer(rig, GM_CAM_TIMER_ZOOM)) && rig->distanceTarget > CREEP_DISTANCE)
        GmCamRigAddDistance(rig, std::max(-CREEP_SPEED * dt, CREEP_DISTANCE - rig->distanceTarget), false);
}

// Outward notches in first person count toward leaving it.
void CountNotches(float notches) {
    if (notches < 0.0f)
        s_firstPerson.notches += -notches;
}

class CGmCamFollow : public CGmCamController {
public:
    CGmCamFollow(GmCamRig * rig, uint32_t lookTarget) : m_lookTarget(lookTarget) {
        GmCamRigRestoreStoredView(rig);
        // After a quiet spell the view starts behind the player's own character; otherwise the
        // restored yaw is kept.
        if (Quiet(rig)) {
            const AgVector facing = CharCliGetOwnCharacterPair();
            GmCamRigSetYawFromDirection(rig, {facing.x, facing.y});
        }
    }

    int Update(GmCamRig * rig, float dt, uint32_t agent) override {
        GmCamPose pose;
        if (!GmCamReadPose(agent, &pose))
            return 0;
        // Runs before Limits, so a frame that leaves first person already solves with the normal
        // distance range.
        GmCamFirstPersonTick(this, rig, dt);
        const Vec3 lookAt = LookAtPoint(pose, m_buffs);
        float rate = FOLLOW_RATE;
        // A usable look target takes over the yaw and lowers the rate from 6 to 3; the walking
        // logic below is then skipped, and m_aligned stays as it was.
        if (!GmCamLookAtTarget(rig, agent, m_lookTarget, &rate)) {
            if (WalkedLast(rig)) {
                // Latches while walking turned the character last: once camera and facing have
                // lined up, steering goes on even if they drift apart. After other input the flag
                // is measured afresh each frame.
                m_aligned = m_aligned || GmCamRigIsFacingAligned(rig);
                if (m_aligned) {
                    SteerCharacter(pose.facing);
                    if (CharCliOwnCharacterTimestampRecent())
                        GmCamRigSetYawFromDirection(rig, pose.facing);
                }
            } else {
                m_aligned = GmCamRigIsFacingAligned(rig) != 0;
            }
        }
        Limits(rig, m_buffs);
        GmCamRigSolve(rig, dt, rate, lookAt, pose.facing, GmCamGetFov());
        return 1;
    }

    void OnBuffAdded(uint32_t skill) override { m_buffs.Set(skill, true); }
    void OnBuffRemoved(uint32_t skill) override { m_buffs.Set(skill, false); }
    void OnLeave(GmCamRig * rig) override { LeaveLimits(rig, m_buffs); }

    void OnMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta) override {
        GmCamDefaultMouseMove(rig, flags, delta);
        if (!(rig->flags & GM_CAM_FLAG_FREE_LOOK))
            GmCamRigPushFacing(rig);
    }

    void OnWheel(GmCamRig * rig, float notches) override {
        // First person does not zoom. Notches are only collected here, and the tick in Update
        // decides when to leave.
        if (s_firstPerson.on) {
            CountNotches(notches);
            return;
        }
        GmCamDefaultWheel(rig, notches);
        GmCamRigPushFacing(rig);
        // Exact equality, so entering first person depends on the rig holding the target at the
        // 25-unit minimum instead of letting it pass below.
        if (rig->distanceTarget == MIN_DISTANCE)
            s_firstPerson.on = true;
    }

private:
    uint32_t  m_lookTarget;
    // Starts clear in each new controller, so a buff that is already running counts only after
    // OnBuffAdded is called on this one.
    BuffFlags m_buffs;
    bool      m_aligned = true;
};

class CGmCamWalk : public CGmCamController {
public:
    explicit CGmCamWalk(GmCamRig * rig) { GmCamRigRestoreStoredView(rig); }

    int Update(GmCamRig * rig, float dt, uint32_t agent) override {
        GmCamPose pose;
        if (!GmCamReadPose(agent, &pose))
            return 0;
        GmCamFirstPersonTick(this, rig, dt);
        const Vec3 lookAt = LookAtPoint(pose, m_buffs);
        const AgVector pair = CharCliGetOwnCharacterPair();
        // Yaw and solve use the own character's direction pair here, where the other two
        // controllers use the pose's facing.
        const Vec2 steering = {pair.x, pair.y};
        if (Quiet(rig) && !(rig->flags & GM_CAM_FLAG_FREE_LOOK))
            GmCamRigSetYawFromDirection(rig, steering);
        Creep(rig, dt);
        Limits(rig, m_buffs);
        GmCamRigSolve(rig, dt, WALK_RATE, lookAt, steering, GmCamGetFov());
        return 1;
    }

    void OnBuffAdded(uint32_t skill) override { m_buffs.Set(skill, true); }
    void OnBuffRemoved(uint32_t skill) override { m_buffs.Set(skill, false); }
    void OnLeave(GmCamRig * rig) override { LeaveLimits(rig, m_buffs); }

    void OnMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta) override {
        GmCamDefaultMouseMove(rig, flags, delta);
        if (!(rig->flags & GM_CAM_FLAG_FREE_LOOK))
            GmCamRigPushFacing(rig);
    }

    // Zooms outside first person but does not start it, even at the minimum distance.
    void OnWheel(GmCamRig * rig, float notches) override {
        if (s_firstPerson.on)
            CountNotches(notches);
        else
            GmCamDefaultWheel(rig, notches);
    }

private:
    BuffFlags m_buffs;
};

class CGmCamMouseWalk : public CGmCamController {
public:
    explicit CGmCamMouseWalk(GmCamRig * rig) { GmCamRigRestoreStoredView(rig); }

    // Has no first-person tick: if first person is on, its narrow limits still apply, and the
    // collected notches neither decay nor end it.
    int Update(GmCamRig * rig, float dt, uint32_t agent) override {
        GmCamPose pose;
        if (!GmCamReadPose(agent, &pose))
            return 0;
        const Vec3 lookAt = LookAtPoint(pose, m_buffs);
        if (Quiet(rig))
            GmCamRigSetYawFromDirection(rig, pose.facing);
        Creep(rig, dt);
        Limits(rig, m_buffs);
        GmCamRigSolve(rig, dt, MOUSE_WALK_RATE, lookAt, pose.facing, GmCamGetFov());
        return 1;
    }

    void OnBuffAdded(uint32_t skill) override { m_buffs.Set(skill, true); }
    void OnBuffRemoved(uint32_t skill) override { m_buffs.Set(skill, false); }

    // The follow camera that comes next starts from the heading walked.
    void OnLeave(GmCamRig * rig) override {
        const Vec3 & eye = rig->eye.current, & lookAt = rig->lookAt.current;
        // Without both points there is no heading to take, and the yaw stays as it is. The angle
        // runs from eye to look-at point: eye (0, 0) and look-at (0, 10) give a quarter turn.
        if (!GmCamIsUnset(eye.x) && !GmCamIsUnset(lookAt.x))
            GmCamRigSetYaw(rig, std::atan2(lookAt.y - eye.y, lookAt.x - eye.x), true);
        LeaveLimits(rig, m_buffs);
    }

    void OnMouseMove(GmCamRig *, uint32_t, const Vec2 &) override {}
    void OnWheel(GmCamRig *, float) override {}

private:
    BuffFlags m_buffs;
};

} // namespace
} // namespace IGmCamFollow

using namespace IGmCamFollow;

std::unique_ptr<CGmCamController> GmCamCreateFollow(GmCamRig * rig, uint32_t lookTarget) {
    return std::make_unique<CGmCamFollow>(rig, lookTarget);
}

std::unique_ptr<CGmCamController> GmCamCreateWalk(GmCamRig * rig) {
    return std::make_unique<CGmCamWalk>(rig);
}

std::unique_ptr<CGmCamController> GmCamCreateMouseWalk(GmCamRig * rig) {
    return std::make_unique<CGmCamMouseWalk>(rig);
}

void GmCamDefaultMouseMove(GmCamRig * rig, uint32_t flags, const Vec2 & delta) {
    // Rotation takes precedence: with both flags set the zoom part is not reached. At speed 1 a
    // delta.x of 100 adds about -0.14 to the yaw.
    if (flags & GM_CAM_INPUT_ROTATE) {
        const float speed = GmCamGetRotateSpeed();
        if (delta.x != 0.0f)
            GmCamRigAddYaw(rig, speed * delta.x * ROTATE_STEP, true);
        if (delta.y != 0.0f)
            GmCamRigAddPitch(rig, speed * delta.y * ROTATE_STEP, true);
        return;
    }
    if (!(flags & GM_CAM_INPUT_ZOOM) || delta.y == 0.0f)
        return;
    // Zooming out slows down near the figure.
    const float k = delta.y < 0.0f ? 1.0f : std::clamp((rig->distanceTarget - MIN_DISTANCE) * ZOOM_SLOW_NEAR, 0.2f, 1.0f);
    // A positive delta.y shortens the distance, and only then is the factor below 1 possible: 0.1
    // at a target of 175 gives 0.4 * 0.1 * -750 = -30. A negative one lengthens it at full speed.
    GmCamRigAddDistance(rig, k * delta.y * ZOOM_STEP, true);
    rig->timers[GM_CAM_TIMER_ZOOM] = 0.0f;
}

void GmCamDefaultWheel(GmCamRig * rig, float notches) {
    if (notches == 0.0f)
        return;
    // One notch inward takes 93.75 off the distance and one outward adds as much.
    GmCamRigAddDistance(rig, -notches * WHEEL_STEP, true);
    rig->timers[GM_CAM_TIMER_ZOOM] = 0.0f;
}

bool GmCamLookAtTarget(GmCamRig * rig, uint32_t agent, uint32_t target, float * rate) {
    ASSERT(rate);
    const GmCamViews & views = GmCamGetViews();
    if (!agent || !target || !views.exists(agent) || !views.exists(target))
        return false;
    const Vec3 from = views.position(agent), to = views.position(target);
    const Vec2 direction = {to.x - from.x, to.y - from.y};
    // Positions that are not finite are refused before the yaw or the caller's rate is changed, so
    // false leaves both untouched.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y))
        return false;
    GmCamRigSetYawFromDirection(rig, direction);
    *rate = LOOK_AT_RATE;
    return true;
}

void GmCamFirstPersonTick(CGmCamController * controller, GmCamRig * rig, float dt) {
    if (!s_firstPerson.on)
        return;
    // The count must exceed 2, so with whole notches it takes a third before the decay of 0.5 a
    // second eats the first two. The flag is cleared before OnWheel because the controllers would
    // otherwise count the outward notch again instead of zooming.
    if (s_firstPerson.notches > LEAVE_NOTCHES) {
        s_firstPerson.notches = 0.0f;
        s_firstPerson.on = false;
        controller->OnWheel(rig, -1.0f);
    } else if (s_firstPerson.notches > 0.0f) {
        s_firstPerson.notches = std::max(s_firstPerson.notches - dt * NOTCH_DECAY, 0.0f);
    }
}

bool GmCamIsFirstPerson() {
    return s_firstPerson.on;
}
