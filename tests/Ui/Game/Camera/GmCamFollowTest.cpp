// The follow controllers on scripted views: first person by the wheel, the buffs that keep the
// camera away, the creep of the walking modes, the two-shot without and with a partner, and the
// turn toward a look target.
#include "GmCamScript.h"

#include <cmath>

namespace {

using Follow = CGmCamScript;

// Wheel notches toward the figure until first person or `limit` notches.
void WheelIn(int limit) {
    for (int i = 0; i < limit && !GmCamIsFirstPerson(); ++i)
        GmCamWheel(1.0f);
}

TEST_F(Follow, TheWheelEntersFirstPersonAtTheMinimum) {
    FollowPlayer();
    Run(2);
    WheelIn(3);
    EXPECT_FALSE(GmCamIsFirstPerson());
    WheelIn(10);
    ASSERT_TRUE(GmCamIsFirstPerson());
    EXPECT_EQ(GmCamGetRig().distanceTarget, 25.0f);
    Run(1);
    EXPECT_EQ(GmCamGetRig().minDistance, 1.0f);
    EXPECT_EQ(GmCamGetRig().maxDistance, 2.0f);
    Run(60);
    EXPECT_LT(EyeDistance(), 3.0f);
    EXPECT_EQ(s_views[1].opacity, 0u);
}

TEST_F(Follow, ThreeOutwardNotchesWithinASecondLeaveFirstPerson) {
    FollowPlayer();
    WheelIn(20);
    ASSERT_TRUE(GmCamIsFirstPerson());
    Run(20);
    // Two notches, then the counter decays by half a notch a second.
    GmCamWheel(-1.0f);
    Run(4, 0.1f);
    GmCamWheel(-1.0f);
    Run(40, 0.1f);
    EXPECT_TRUE(GmCamIsFirstPerson());
    // Three within a second.
    for (int i = 0; i < 3; ++i) {
        GmCamWheel(-1.0f);
        Run(3, 0.1f);
    }
    EXPECT_FALSE(GmCamIsFirstPerson());
    Run(100);
    EXPECT_EQ(GmCamGetRig().minDistance, 25.0f);
    EXPECT_NEAR(GmCamGetRig().distance, 25.0f, 0.01f);
    EXPECT_EQ(s_views[1].opacity, 0u);  // 25 units is still inside the figure
}

TEST_F(Follow, Buff2504KeepsTheCameraAway) {
    FollowPlayer();
    GmCamOnBuffAdded({2504, 0, 40});
    Run(1);
    WheelIn(30);
    EXPECT_FALSE(GmCamIsFirstPerson());
    Run(1);
    EXPECT_EQ(GmCamGetRig().minDistance, 400.0f);
    EXPECT_EQ(GmCamGetRig().maxDistance, 550.0f);
    // A new controller gets the buff again.
    GmCamSetModeRequest(GM_CAM_REQUEST_WALK_KEYS, true);
    Run(1);
    EXPECT_EQ(GmCamGetRig().minDistance, 400.0f);
    GmCamOnBuffRemoved(40);
    Run(1);
    EXPECT_EQ(GmCamGetRig().minDistance, 25.0f);
}

TEST_F(Follow, KeyWalkingNeverEntersFirstPerson) {
    FollowPlayer();
    GmCamSetModeRequest(GM_CAM_REQUEST_WALK_KEYS, true);
    for (int i = 0; i < 20; ++i) {
        GmCamWheel(1.0f);
        Run(1);
    }
    EXPECT_FALSE(GmCamIsFirstPerson());
    EXPECT_EQ(GmCamGetRig().distanceTarget, 25.0f);
}

TEST_F(Follow, TheWalkingModesCreepInTo275UntilTheFirstZoom) {
    for (uint32_t request : {GM_CAM_REQUEST_WALK_KEYS, GM_CAM_REQUEST_MOUSE_WALK}) {
        GmCamReset();
        FollowPlayer();
        GmCamRig * rig = GmCamDevRig();
        rig->timers[GM_CAM_TIMER_ZOOM] = GM_CAM_UNSET;
        rig->timers[GM_CAM_TIMER_CLICK] = rig->timers[GM_CAM_TIMER_SELECT] = GM_CAM_UNSET;
        rig->storedDistance = 400.0f;
        GmCamSetModeRequest(request, true);
        Run(10);
        EXPECT_LT(GmCamGetRig().distanceTarget, 400.0f) << request;
        EXPECT_NEAR(GmCamGetRig().distanceTarget, 400.0f - 5.0f * 0.5f, 0.01f) << request;
        Run(1000);
        EXPECT_EQ(GmCamGetRig().distanceTarget, 275.0f) << request;
        // Once zoomed (by the wheel here, outside mode 6), it never creeps again.
        GmCamSetModeRequest(request, false);
        GmCamWheel(-2.0f);
        GmCamSetModeRequest(request, true);
        const float zoomed = GmCamGetRig().distanceTarget;
        EXPECT_GT(zoomed, 275.0f);
        Run(100);
        EXPECT_EQ(GmCamGetRig().distanceTarget, zoomed) << request;
        GmCamSetModeRequest(request, false);
    }
}

TEST_F(Follow, TheTwoShotWithoutAPartnerIsTheFollowCamera) {
    // Mode 0 and mode 9 from the same start.
    Vec3 eyes[2], lookAts[2];
    for (int twoShot = 0; twoShot < 2; ++twoShot) {
        GmCamReset();
        // What a reset keeps, the same for both.
        GmCamRig * rig = GmCamDevRig();
        rig->storedDistance = 500.0f;
        rig->pitchTarget = 0.3f;
        rig->pitch = 0.0f;
        rig->distance = 400.0f;
        rig->heightOffset = 0.0f;
        rig->pitchMode = GM_CAM_PITCH_MANUAL;
        FollowPlayer();
        s_views[1].position = {100.0f, 50.0f, 0.0f};
        s_views[1].facing = {0.0f, 1.0f};
        GmCamSetModeRequest(GM_CAM_REQUEST_TWO_SHOT, twoShot != 0);
        Run(30);
        EXPECT_EQ(GmCamGetRig().minDistance, 25.0f);
        EXPECT_EQ(GmCamGetRig().maxDistance, 900.0f);
        EXPECT_EQ(GmCamGetRig().lastRate, 6.0f);
        eyes[twoShot] = m_eye;
        lookAts[twoShot] = m_lookAt;
    }
    EXPECT_FLOAT_EQ(eyes[0].x, eyes[1].x);
    EXPECT_FLOAT_EQ(eyes[0].y, eyes[1].y);
    EXPECT_FLOAT_EQ(eyes[0].z, eyes[1].z);
    EXPECT_FLOAT_EQ(lookAts[0].x, lookAts[1].x);
}

TEST_F(Follow, TheTwoShotFramesThePlayerAndANonCombatant) {
    FollowPlayer();
    // A combatant first in the list, the non-combatant after it.
    s_views[2] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, 0x656E656D, 8 | 128};
    s_views[3] = {{400.0f, 200.0f, 0.0f}, {1.0f, 0.0f}, 100.0f, 0x6E6F6E63, 128};
    GmCamSetModeRequest(GM_CAM_REQUEST_TWO_SHOT, true);
    Run(200);
    EXPECT_EQ(GmCamGetRig().minDistance, 600.0f);
    EXPECT_EQ(GmCamGetRig().maxDistance, 800.0f);
    EXPECT_NEAR(m_lookAt.x, 200.0f, 0.5f);
    EXPECT_NEAR(m_lookAt.y, 100.0f, 0.5f);
    // Without the non-combatant the other mask's first view is the partner.
    s_views.erase(3);
    Run(200);
    EXPECT_NEAR(m_lookAt.x, 0.0f, 0.5f);
    // The first-person notches do nothing here, and the pitch becomes manual.
    GmCamWheel(1.0f);
    EXPECT_EQ(GmCamGetRig().pitchMode, uint32_t(GM_CAM_PITCH_MANUAL));
}

TEST_F(Follow, ALookTargetTurnsTheCameraAtRate3) {
    FollowPlayer();
    s_views[2] = {{-300.0f, 300.0f, 0.0f}};
    Run(5);
    GmCamSetLookTarget(2);
    Run(1);
    EXPECT_EQ(GmCamGetRig().lastRate, 3.0f);
    EXPECT_NEAR(GmCamGetRig().yawTarget, std::atan2(300.0f, -300.0f), 1e-5f);
    // The walking logic's facing counts for nothing while the target is set.
    GmCamResetWalkTimer();
    s_views[1].facing = {0.0f, -1.0f};
    Run(100);
    EXPECT_NEAR(GmCamGetRig().yaw, std::atan2(300.0f, -300.0f), 1e-3f);
    // A target without a view is no target.
    s_views.erase(2);
    Run(1);
    EXPECT_NE(GmCamGetRig().lastRate, 3.0f);
}

TEST_F(Follow, AFollowedViewThatIsNotFiniteKeepsTheLastCamera) {
    FollowPlayer();
    Run(10);
    const Vec3 eye = m_eye;
    for (const GmCamScriptView & bad : {GmCamScriptView{{NAN, 0.0f, 0.0f}}, GmCamScriptView{{}, {INFINITY, 0.0f}},
                                        GmCamScriptView{{}, {1.0f, 0.0f}, NAN}}) {
        s_views[1] = bad;
        Run(3);
        EXPECT_EQ(m_eye.x, eye.x);
        EXPECT_EQ(m_eye.z, eye.z);
    }
}

} // namespace
