// The camera manager on scripted views: the requests and their mode, when a controller is made
// anew, the read-out, the player's fade, the look target, the two-shot buffs, the shakes, and a
// seeded run of random calls against the creation rules.
#include "GmCamScript.h"
#include "Ui/Game/Camera/GmCamNoise.h"

#include "Engine/Map/Map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace {

using Camera = CGmCamScript;

// The rows run in order on one manager and each keeps the requests left on by the rows before it,
// so a row's mode follows from the whole set and not from its own request alone. Moving or
// dropping a row changes what the later ones should expect.
TEST_F(Camera, RequestsPickTheModeByPriority) {
    FollowPlayer();
    struct Case {
        uint32_t request;
        bool     on;
        uint32_t mode;
        bool     recreated;
    };
    // For example, the observer request comes on while the free request still holds, so the mode
    // stays and no controller is made; it takes over only when the free request goes off. The walk
    // keys, mouse walk and two-shot requests stay on to the end, each beaten by the next one, and
    // the last row falls back to orbit because the dead request is still on.
    const Case cases[] = {
        {GM_CAM_REQUEST_FREE, true, GM_CAM_MODE_FREE, true},
        {GM_CAM_REQUEST_OBSERVER, true, GM_CAM_MODE_FREE, false},
        {GM_CAM_REQUEST_FREE, false, GM_CAM_MODE_OBSERVE, true},
        {GM_CAM_REQUEST_OBSERVER, false, GM_CAM_MODE_FOLLOW, true},
        {GM_CAM_REQUEST_MOUSE_HELD, true, GM_CAM_MODE_FOLLOW, false},
        {GM_CAM_REQUEST_OUTPOST, true, GM_CAM_MODE_FOLLOW, false},
        {GM_CAM_REQUEST_MOUSE_HELD, false, GM_CAM_MODE_FOLLOW, false},
        {GM_CAM_REQUEST_WALK_KEYS, true, GM_CAM_MODE_WALK, true},
        {GM_CAM_REQUEST_WALK_KEYS, true, GM_CAM_MODE_WALK, false},
        {GM_CAM_REQUEST_MOUSE_WALK, true, GM_CAM_MODE_MOUSE_WALK, true},
        {GM_CAM_REQUEST_TWO_SHOT, true, GM_CAM_MODE_TWO_SHOT, true},
        {GM_CAM_REQUEST_DEAD, true, GM_CAM_MODE_ORBIT, true},
        {GM_CAM_REQUEST_OBSERVER_AUTO, true, GM_CAM_MODE_OBSERVE_AUTO, true},
        {GM_CAM_REQUEST_OBSERVER_AUTO, false, GM_CAM_MODE_ORBIT, true},
    };
    for (const Case & c : cases) {
        // Read before the request, so that a difference afterwards means this call made a
        // controller, even where the mode has the same number as before.
        const uint32_t before = GmCamDevCreations();
        ASSERT_NE(GmCamGetController(), nullptr);
        GmCamSetModeRequest(c.request, c.on);
        EXPECT_EQ(GmCamGetMode(), c.mode) << "request " << c.request << " " << c.on;
        EXPECT_EQ(GmCamGetModeRequest(c.request), c.on ? 1u : 0u);
        EXPECT_EQ(GmCamDevCreations() != before, c.recreated) << "request " << c.request << " " << c.on;
    }
}

TEST_F(Camera, AResetLeavesNoControllerUntilSomethingIsFollowed) {
    FollowPlayer();
    ASSERT_NE(GmCamGetController(), nullptr);
    GmCamReset();
    EXPECT_EQ(GmCamGetController(), nullptr);
    EXPECT_EQ(GmCamGetFollowed(), 0u);
    // This request picks no mode, so the mode does not change and nothing is created after the
    // reset.
    GmCamSetModeRequest(GM_CAM_REQUEST_OUTPOST, true);
    EXPECT_EQ(GmCamGetController(), nullptr);
    // Observer modes need an agent or a player to watch.
    GmCamSetModeRequest(GM_CAM_REQUEST_OBSERVER, true);
    // The mode did change here, but an observer mode with nobody followed or observed gets no
    // controller; naming a player below is enough to bring one.
    EXPECT_EQ(GmCamGetController(), nullptr);
    GmCamSetObservedPlayer(3);
    EXPECT_NE(GmCamGetController(), nullptr);
    // Without the followed view the follow camera answers no camera: the outputs stay.
    GmCamSetModeRequest(GM_CAM_REQUEST_OBSERVER, false);
    // Marker values: if the frame had written a camera, they would be gone after it.
    m_eye = {7.0f, 8.0f, 9.0f};
    Run(1);
    EXPECT_EQ(m_eye.x, 7.0f);
    EXPECT_EQ(m_eye.z, 9.0f);
}

TEST_F(Camera, RemovingTheFollowedAgentDropsIt) {
    FollowPlayer();
    const uint32_t before = GmCamDevCreations();
    // Agent 2 is not the followed one, so its removal must not cost a new controller. Removing
    // agent 1 clears the followed agent and makes exactly one.
    GmCamOnAgentRemoved(2);
    EXPECT_EQ(GmCamDevCreations(), before);
    GmCamOnAgentRemoved(1);
    EXPECT_EQ(GmCamGetFollowed(), 0u);
    EXPECT_EQ(GmCamDevCreations(), before + 1);
}

TEST_F(Camera, AnEyeOverTheLookAtPointGivesThePreviousCamera) {
    FollowPlayer();
    Run(5);
    const Vec3 eye = m_eye, lookAt = m_lookAt;
    // Both points share x = 10 and y = 20, so the line between them is vertical and has no
    // horizontal direction to turn the camera by. The query still answers 1, with the eye and
    // look-at of the last good frame, while the field of view is the 1.0 given here.
    GmCamRigSetDirect(GmCamDevRig(), 0.0f, {10.0f, 20.0f, -500.0f}, {10.0f, 20.0f, -100.0f}, 1.0f, false);
    Vec3 e, l;
    float fov = 0.0f;
    EXPECT_EQ(GmCamGetCurrent(&e, &l, &fov), 1);
    EXPECT_EQ(e.x, eye.x);
    EXPECT_EQ(e.z, eye.z);
    EXPECT_EQ(l.y, lookAt.y);
    EXPECT_EQ(fov, 1.0f);
    // The view vector has to come from the same previous camera, not from the vertical pair in the
    // rig.
    const Vec3 view = GmCamGetViewVector(true);
    EXPECT_FLOAT_EQ(view.z, lookAt.z - eye.z);
}

TEST_F(Camera, ThePlayerFadesAsTheCameraComesIntoIt) {
    FollowPlayer();
    GmCamRig * rig = GmCamDevRig();
    struct Case {
        float    distance;
        int      opacity;
        bool     touched;
    };
    // 60 units: (60 - 55) x 0.1 x 255 = 127.5.
    const Case cases[] = {{200.0f, 255, false}, {55.0f, 0, true}, {60.0f, 128, true}, {64.0f, 230, true},
                          {66.0f, 255, true},   {300.0f, 255, false}};
    // The order matters for the touched column. The 66 row gives (66 - 55) x 0.1 x 255 = 280.5,
    // held to 255, and still needs a call because the 64 row left about 230. The 300 row then
    // finds 255 already set and makes none.
    for (const Case & c : cases) {
        rig->flags |= GM_CAM_FLAG_NO_CLIP;
        // Distance and target are set together, so the rig has nothing left to ease toward and the
        // eye distance can be checked after a single frame.
        rig->distance = rig->distanceTarget = c.distance;
        const uint32_t calls = s_opacityCalls;
        // A tenth of a second moves the smoothed eye all the way.
        Run(1, 0.1f);
        EXPECT_NEAR(EyeDistance(), c.distance, 0.01f);
        EXPECT_NEAR(int(s_views[1].opacity), c.opacity, 1) << c.distance;
        EXPECT_EQ(s_opacityCalls != calls, c.touched) << c.distance;
    }
    // With buff 2504 on the player nothing fades.
    GmCamOnBuffAdded({2504, 0, 77});
    rig->flags |= GM_CAM_FLAG_NO_CLIP;
    // At 40 units the fade would give 0, being below 55. The opacity must instead stay at the 255
    // left by the last row, without a call.
    rig->distance = rig->distanceTarget = 40.0f;
    const uint32_t calls = s_opacityCalls;
    Run(1, 0.1f);
    EXPECT_EQ(s_opacityCalls, calls);
    EXPECT_EQ(s_views[1].opacity, 255u);
}

TEST_F(Camera, TheLookTargetToggles) {
    FollowPlayer();
    s_views[2] = {};
    const uint32_t first = GmCamDevCreations();
    // Clearing a target that is not set is no change, so it makes no controller.
    GmCamSetLookTarget(0);
    EXPECT_EQ(GmCamDevCreations(), first);
    GmCamSetLookTarget(2);
    EXPECT_EQ(GmCamGetLookTarget(), 2u);
    EXPECT_EQ(GmCamDevCreations(), first + 1);
    // Asking for the target already set clears it, and that counts as a change: one more
    // controller.
    GmCamSetLookTarget(2);
    EXPECT_EQ(GmCamGetLookTarget(), 0u);
    EXPECT_EQ(GmCamDevCreations(), first + 2);
    GmCamSetLookTarget(2);
    GmCamSetLookTarget(1);  // the followed agent clears it too
    EXPECT_EQ(GmCamGetLookTarget(), 0u);
}

TEST_F(Camera, TwoShotBuffsCountOnTheirMapsOnly) {
    FollowPlayer();
    struct Case {
        uint32_t map, skill;
        bool     twoShot;
    };
    const Case cases[] = {{687, 2310, true},  {686, 2327, true}, {688, 2410, true}, {687, 2408, true},
                          {687, 2409, false}, {687, 2328, false}, {100, 2310, false}, {689, 2401, false}};
    // Every row gets its own key, from 501 up, because a buff is removed by key and not by skill.
    uint32_t buff = 500;
    for (const Case & c : cases) {
        // Set before the buff is added, since the same skill counts on one map and not on another:
        // 2310 does on 687 but not on 100.
        s_mapId = c.map;
        EXPECT_EQ(GmCamIsTwoShotBuff(c.skill), c.twoShot) << c.map << " " << c.skill;
        GmCamOnBuffAdded({c.skill, 0, ++buff});
        EXPECT_EQ(GmCamGetMode(), c.twoShot ? GM_CAM_MODE_TWO_SHOT : GM_CAM_MODE_FOLLOW) << c.map << " " << c.skill;
        GmCamOnBuffRemoved(buff);
        EXPECT_EQ(GmCamGetModeRequest(GM_CAM_REQUEST_TWO_SHOT), 0u);
        EXPECT_EQ(GmCamGetMode(), GM_CAM_MODE_FOLLOW);
    }
    // An unknown buff changes nothing.
    s_mapId = 687;
    GmCamOnBuffAdded({2311, 0, 900});
    // Key 901 was never added, so the request raised by key 900 has to stay on.
    GmCamOnBuffRemoved(901);
    EXPECT_EQ(GmCamGetMode(), GM_CAM_MODE_TWO_SHOT);
}

TEST_F(Camera, APlainShakeMovesEyeAndLookAtAlike) {
    FollowPlayer();
    const float magnitude = 12.0f;
    GmCamShake(magnitude, 1.0f);
    bool moved = false;
    for (int i = 0; i < 15; ++i) {
        Run(1);
        const GmCamRig & rig = GmCamGetRig();
        // The rig keeps the unshaken points and the outputs carry the shake, so the difference is
        // the offset alone. Each axis stays within half the magnitude, here 6, and eye and look-at
        // share one offset, which shifts the picture without turning it.
        const Vec3 a = Vec3Sub(m_eye, rig.eye.current), b = Vec3Sub(m_lookAt, rig.lookAt.current);
        for (float v : {a.x, a.y, a.z}) {
            EXPECT_LE(std::fabs(v), magnitude / 2.0f);
            moved = moved || v != 0.0f;
        }
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
    EXPECT_TRUE(moved);
    // 0.75 s in, the shake has ended after 1 s.
    Run(6);
    // Six more frames of 0.05 s bring the time to 1.05 s, past the end of the shake, so the output
    // equals the rig's eye exactly.
    EXPECT_EQ(m_eye.x, GmCamGetRig().eye.current.x);
}

TEST_F(Camera, TheNoiseShakeBlendsItsControlPoints) {
    GmCamNoise noise;
    GmCamNoiseInit(&noise, 10.0f, 0.5f);
    const Vec3 p1 = noise.p1, p2 = noise.p2;
    EXPECT_FLOAT_EQ(GmCamNoiseSample(noise).x, p1.x);
    // A quarter second of a half-second period puts t at 0.5. The three weights add up to 1, and
    // at t = 0 the sample is p1 itself.
    GmCamNoiseAdvance(&noise, 0.25f);
    const Vec3 half = GmCamNoiseSample(noise);
    // At t = 0.5 the weights are -0.09375, 0.6875 and 0.40625.
    EXPECT_NEAR(half.y, -0.09375f * noise.p0.y + 0.6875f * p1.y + 0.40625f * p2.y, 1e-4f);
    // This completes the period: t wraps to 0, the old p2 becomes p1, and a new p2 is drawn within
    // half the magnitude, 5 per axis.
    GmCamNoiseAdvance(&noise, 0.25f);
    EXPECT_FLOAT_EQ(noise.t, 0.0f);
    EXPECT_FLOAT_EQ(noise.p1.x, p2.x);
    for (float v : {noise.p2.x, noise.p2.y, noise.p2.z})
        EXPECT_LE(std::fabs(v), 5.0f);
    // A tiny period steps at most three times, whatever the frame.
    GmCamNoiseInit(&noise, 10.0f, 1e-30f);
    // One second is about 1e30 of these periods, so stepping them one by one would not end; t must
    // still land in 0 up to but not including 1.
    GmCamNoiseAdvance(&noise, 1.0f);
    EXPECT_GE(noise.t, 0.0f);
    EXPECT_LT(noise.t, 1.0f);
    // Through the manager: the offset is the sample, and the noise goes with the shake.
    FollowPlayer();
    GmCamShakeNoise(10.0f, 0.2f, 0.5f);
    // Three frames are 0.15 s, less than either 0.2 or 0.5; the ten after them reach 0.65 s, more
    // than both.
    Run(3);
    EXPECT_NE(m_eye.x, GmCamGetRig().eye.current.x);
    Run(10);
    EXPECT_EQ(m_eye.x, GmCamGetRig().eye.current.x);
}

TEST_F(Camera, TheStartViewLooksFromBehindTheYaw) {
    m_map.SetHeight(33, 34, -200.0f);
    const Vec2 point = {100.0f, -200.0f};
    // Asked of the map rather than assumed, because the expected heights are measured from the
    // ground under the point; the z of 0 passed in plays no part in them.
    const float ground = MapGetTerrainAltitude(point);
    Vec3 eye, target;
    GmCamComputeStartView({point.x, point.y, 0.0f}, &eye, 0.0f, &target);
    EXPECT_FLOAT_EQ(target.x, 100.0f);
    EXPECT_FLOAT_EQ(target.z, ground - 80.0f);
    // Up is negative z. With yaw 0 the eye stands 400 x cos(0.224), about 390, back along x, at
    // about -290, and about 89 higher than the target. A quarter turn of yaw moves the same 390
    // onto y, giving about -590.
    EXPECT_NEAR(eye.x, 100.0f - 400.0f * std::cos(0.224f), 1e-3f);
    EXPECT_NEAR(eye.y, -200.0f, 1e-3f);
    EXPECT_NEAR(eye.z, ground - 80.0f - 400.0f * std::sin(0.224f), 1e-3f);
    GmCamComputeStartView({point.x, point.y, 0.0f}, &eye, 1.5707964f, &target);
    EXPECT_NEAR(eye.x, 100.0f, 1e-3f);
    EXPECT_NEAR(eye.y, -200.0f - 400.0f * std::cos(0.224f), 1e-3f);
}

TEST_F(Camera, SettingsAndInput) {
    GmCamSetFovDeg(90.0f);
    EXPECT_NEAR(GmCamGetFov(), 1.5707963f, 1e-6f);
    // Zero, negative, 180 and non-finite angles are refused outright, not clamped, so the 90
    // degrees set before remain.
    for (float refused : {0.0f, -10.0f, 180.0f, NAN, INFINITY})
        GmCamSetFovDeg(refused);
    EXPECT_NEAR(GmCamGetFov(), 1.5707963f, 1e-6f);
    // Unlike the angle, a speed of 0 is raised to the floor of 0.001.
    GmCamSetRotateSpeed(0.0f);
    EXPECT_EQ(GmCamGetRotateSpeed(), 0.001f);
    GmCamSetRotateSpeed(1.0f);
    GmCamSetInvertY(true);
    FollowPlayer();
    Run(1);
    const float pitch = GmCamGetRig().pitchTarget;
    GmCamOnMouseMove(GM_CAM_INPUT_ROTATE, 0.0f, 100.0f);
    // Inverted: the pitch goes the other way than dy says.
    EXPECT_GT(GmCamGetRig().pitchTarget, pitch);
    EXPECT_EQ(GmCamGetRig().timers[GM_CAM_TIMER_INPUT], 0.0f);
    GmCamSetInvertY(false);
    GmCamSetModeRequest(GM_CAM_REQUEST_FREE, true);
    // Reverse has no effect on the view in free mode: this vector must match the forward one taken
    // later in follow mode.
    GmCamSetReverse(true);
    Run(1);
    const Vec3 plain = GmCamGetViewVector(true);
    GmCamSetModeRequest(GM_CAM_REQUEST_FREE, false);
    // Set again after the mode change, so the check does not depend on the flag outliving it.
    // Passing true asks for the vector with reverse applied, false for the one without.
    GmCamSetReverse(true);
    const Vec3 reverse = GmCamGetViewVector(true), forward = GmCamGetViewVector(false);
    EXPECT_FLOAT_EQ(plain.x, forward.x);
    EXPECT_NE(reverse.x, forward.x);
}

// The creation rules, mirrored: a controller exists once something was followed, observed or a
// mode picked since the reset, except in the observer modes without anyone to watch.
struct Mirror {
    uint32_t requests[GM_CAM_REQUESTS] = {};
    uint32_t mode = 0, followed = 0, observed = 0, target = 0;
    // Only a whole new Mirror, as after a reset, clears this; losing the followed agent does not.
    bool     made = false;
    std::vector<std::pair<uint32_t, uint32_t>> buffs;  // key, skill
    void Request(uint32_t request, bool on) {
        requests[request] = on;
        const uint32_t picked = Pick();
        // A request that leaves the picked mode alone makes nothing, so right after a reset one
        // that picks no mode leaves the manager without a controller.
        if (picked != mode) {
            mode = picked;
            made = true;
        }
    }
    uint32_t Pick() const {
        // Pairs of request and mode, highest priority first. With requests 2 and 0 both on the
        // answer is mode 3; with 2 off it is 1; with none of the listed ones on it is 0. Requests
        // 3, 5 and 9 are absent because they pick no mode.
        const uint32_t order[][2] = {{2, 3}, {8, 8}, {7, 7}, {0, 1}, {1, 2}, {10, 9}, {6, 6}, {4, 5}};
        for (const auto & o : order) {
            if (requests[o[0]])
                return o[1];
        }
        return 0;
    }
    // Modes 7 and 8 are the observer modes, which need a followed agent or an observed player; in
    // the others, having been made is enough.
    bool Exists() const { return made && (mode != 7 && mode != 8 ? true : followed || observed); }
};

TEST_F(Camera, RandomCallsKeepTheCreationRules) {
    // Fixed and printed, and the checks below name the call, so a failure can be reached again by
    // the same run.
    const uint32_t seed = 263;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    const auto value = [&]() {
        // Huge, negative and non-finite numbers are mixed in, since no input or frame time may
        // upset the creation rules.
        const float values[] = {0.0f, 1.0f, -3.0f, 1e30f, -1e30f, NAN, INFINITY, 0.016f, 250.0f};
        return values[pick(9)];
    };
    Mirror mirror;
    s_player = 1;
    int solved = 0;
    // Following and observing exclude each other, so each clears the other. Following makes a
    // controller even for agent 0 or the agent already followed.
    const auto follow = [&](uint32_t agent) {
        GmCamSetFollowed(agent);
        mirror.followed = agent;
        mirror.observed = 0;
        mirror.made = true;
    };
    for (uint32_t agent = 1; agent <= 3; ++agent)
        s_views[agent] = {{float(agent) * 100.0f, 0.0f, -50.0f}, {1.0f, 0.0f}, 100.0f, 0, 8 | 128};
    for (int i = 0; i < 20000; ++i) {
        // 0 none, 4 never has a view; mostly the three that may have one.
        const uint32_t agent = pick(4) ? 1 + pick(3) : pick(2) * 4;
        switch (pick(16)) {
        case 0:
        case 1: {
            // Without a running cinematic the cinematic camera keeps the last camera.
            const uint32_t request = pick(11);
            const bool on = pick(2);
            GmCamSetModeRequest(request, on);
            mirror.Request(request, on);
            break;
        }
        case 2: follow(agent); break;
        case 3:
            // Mostly the player is followed: observing is rarer.
            if (pick(4)) {
                follow(agent);
                break;
            }
            GmCamSetObservedPlayer(agent);
            mirror.observed = agent;
            mirror.followed = 0;
            mirror.made = true;
            break;
        case 4:
            GmCamSetLookTarget(agent);
            // Zero, the followed agent and the current target all clear the target, and a
            // controller is made only if there was one to clear. Anything else becomes the new
            // target and makes one.
            if (!agent || agent == mirror.followed || agent == mirror.target) {
                if (mirror.target)
                    mirror.made = true;
                mirror.target = 0;
            } else {
                mirror.target = agent;
                mirror.made = true;
            }
            break;
        case 5:
            GmCamOnAgentRemoved(agent);
            // The test for 0 is needed because 0 also stands for nobody followed: without it,
            // removing agent 0 would count as a change and mark a controller as made.
            if (agent && agent == mirror.followed) {
                mirror.followed = 0;
                mirror.made = true;
            }
            s_views.erase(agent);
            break;
        case 6: {
            GmCamScriptView view;
            view.position = {value(), value(), value()};
            if (pick(3))
                view.position = {float(pick(4000)) - 2000.0f, float(pick(4000)) - 2000.0f, -float(pick(300))};
            view.facing = {pick(4) ? 1.0f : value(), 0.0f};
            view.height = pick(4) ? 100.0f : value();
            view.mask = 8 | 128;
            view.team = pick(2) ? 0x6E6F6E63 : 0;
            if (agent && agent != 4 && pick(4))
                s_views[agent] = view;
            break;
        }
        case 7: {
            s_mapId = pick(2) ? 687 : 100;
            // Only eight keys, so the same key is often added more than once, and a range of
            // skills that takes in both the ones that count and the ones that do not.
            const uint32_t skill = 2300 + pick(120), key = pick(8);
            GmCamOnBuffAdded({skill, 0, key});
            if (GmCamIsTwoShotBuff(skill))
                mirror.Request(GM_CAM_REQUEST_TWO_SHOT, true);
            mirror.buffs.push_back({key, skill});
            break;
        }
        case 8: {
            const uint32_t key = pick(8);
            GmCamOnBuffRemoved(key);
            // Of several buffs under one key the one added first goes, and the mirror has to drop
            // the same one to stay in step.
            const auto it = std::find_if(mirror.buffs.begin(), mirror.buffs.end(),
                                         [key](const auto & b) { return b.first == key; });
            if (it != mirror.buffs.end()) {
                // Judged on the map of the moment of removal, not of adding: a buff added on 687
                // and removed on 100 leaves the request on. The request is a flag and no count, so
                // removing one such buff turns it off even if another is still held.
                if (GmCamIsTwoShotBuff(it->second))
                    mirror.Request(GM_CAM_REQUEST_TWO_SHOT, false);
                mirror.buffs.erase(it);
            }
            break;
        }
        case 9: GmCamOnMouseMove(pick(2) ? GM_CAM_INPUT_ROTATE : GM_CAM_INPUT_ZOOM, value(), value()); break;
        case 10: GmCamWheel(value()); break;
        case 11: GmCamShake(value(), value()); break;
        case 12: GmCamShakeNoise(value(), pick(2) ? 0.1f : value(), value()); break;
        case 13:
            // About one call in 800 resets, some 25 in the whole run, which leaves time for
            // requests, buffs and targets to pile up between resets.
            if (pick(50) == 0) {
                GmCamReset();
                mirror = {};
            }
            break;
        default: {
            // A frame with a camera writes it.
            m_fov = -1.0f;
            Run(1, pick(4) ? 0.016f : value());
            solved += m_fov != -1.0f;
            break;
        }
        }
        // Compared after every call, frames included, so the first call that breaks a rule is the
        // one named.
        ASSERT_EQ(GmCamGetController() != nullptr, mirror.Exists()) << "call " << i;
        ASSERT_EQ(GmCamGetMode(), mirror.mode) << "call " << i;
    }
    std::printf("%d frames solved\n", solved);
    // Two of the sixteen choices run a frame, about 2500 in all. The floor keeps the run from
    // passing with hardly a camera ever solved.
    EXPECT_GT(solved, 400);
}

} // namespace
