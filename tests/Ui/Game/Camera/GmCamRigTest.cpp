/*
 * Checks the camera rig's solve, its target setters and its angle, pitch and sweep helpers against
 * values worked out by hand. The fixture gives each of its tests a flat ground at z = 0 and a
 * freshly reset rig, and afterwards unhooks the terrain and sight functions, which are global to
 * the map. A typical test moves the rig's targets through the setters, solves once or twice and
 * compares the current and target values. Tests that need a real terrain grid build a
 * CGmCamTestMap and reset the hooks, so that the map answers for itself. z grows down throughout,
 * so a smaller z is higher.
 */
#include "Ui/Game/Camera/GmCamRig.h"
#include "Engine/Map/Map.h"
#include "GmCamTestMap.h"
#include "Support/TestLog.h"
#include "Support/TestSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// 75 degrees in radians.
constexpr float FOV = 1.3089969f;
// Smoothing covers dt * 10 of a gap in one solve, so a step of this length closes 0.16 of it.
constexpr float DT = 0.016f;

float Flat(float, float) { return 0.0f; }
// A ridge 300 units high (z grows down) across x = -200 .. -100.
float Ridge(float x, float) { return x > -200.0f && x < -100.0f ? -300.0f : 0.0f; }

// Sight is a plain function, so its counter and its answer live outside the fixture; SetUp puts
// both back before each test.
int   s_sightCalls;
// Share of the line from the look-at point that is free. 1 means a clear line, and anything below
// makes Sight report a hit.
float s_sightFraction = 1.0f;
bool Sight(const Vec3 &, const Vec3 &, uint32_t flags, float * fraction) {
    ++s_sightCalls;
    EXPECT_EQ(flags, 4u);
    *fraction = s_sightFraction;
    return s_sightFraction < 1.0f;
}

class GmCamRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        MapDevReset();
        // Wide enough that the look-at points of the tests on flat ground stay well inside the
        // map.
        MapDevSetRect(-5000.0f, -5000.0f, 5000.0f, 5000.0f);
        MapDevSetTerrain(Flat);
        s_sightCalls = 0;
        s_sightFraction = 1.0f;
        GmCamRigReset(&rig, FOV);
    }
    void TearDown() override {
        MapDevSetTerrain(nullptr);
        MapDevSetSight(nullptr);
        MapDevReset();
    }
    // The facing along +x gives a reset rig a yaw of 0 and puts the eye on the -x side of the
    // look-at point.
    void Solve(const Vec3 & lookAt, float dt = DT) { GmCamRigSolve(&rig, dt, 6.0f, lookAt, {1.0f, 0.0f}, FOV); }
    GmCamRig rig;
};

void ExpectNear(const Vec3 & a, const Vec3 & b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

float Distance(const Vec3 & a, const Vec3 & b) {
    const Vec3 d = Vec3Sub(a, b);
    return std::sqrt(Vec3Dot(d, d));
}

TEST_F(GmCamRigTest, FirstSolveAfterResetSnaps) {
    Solve({100.0f, 200.0f, -100.0f});
    for (const GmCamSmoothedPoint * p : {&rig.eye, &rig.reverseEye, &rig.lookAt})
        ExpectNear(p->current, p->target, 0.0f);
    ExpectNear(rig.lookAt.current, {100.0f, 200.0f, -100.0f}, 0.0f);
    // The yaw came from the facing; the eye stands behind the look-at point at the distance.
    EXPECT_FLOAT_EQ(rig.yaw, 0.0f);
    // Holds because nothing shortens the view here: the ground is flat and no sight hook is set.
    EXPECT_NEAR(Distance(rig.eye.current, rig.lookAt.current), rig.distance, 1e-3f);
    EXPECT_LT(rig.eye.current.x, 100.0f);
}

TEST_F(GmCamRigTest, JumpsOf500SnapAndOf499AreSmoothed) {
    struct Case {
        float jump;
        bool  snaps;
    };
    for (const Case c : {Case{500.0f, true}, Case{499.0f, false}}) {
        SCOPED_TRACE(c.jump);
        GmCamRigReset(&rig, FOV);
        // Uses up the snap that follows a reset, so that the second solve is judged by the length
        // of the jump alone.
        Solve({0.0f, 0.0f, -100.0f});
        Solve({c.jump, 0.0f, -100.0f});
        EXPECT_EQ(rig.lookAt.current.x == c.jump, c.snaps);
        if (!c.snaps) {
            // 499 * 0.016 * 10 = 79.84 units of the way in one step.
            EXPECT_NEAR(rig.lookAt.current.x, c.jump * DT * 10.0f, 1e-3f);
        }
    }
}

TEST_F(GmCamRigTest, AutoPitchCurve) {
    // The curve runs on (distance - 24) ^ 0.35, where 24 is the near distance less 1, so the near
    // end gives 1. A distance of 100 gives about 4.553 and 900 about 10.712, a share of 3.553 /
    // 9.712 = 0.366 and a pitch of about -0.0575. A straight line would have covered only 75 / 875
    // = 0.086 of the range.
    const double u900 = std::pow(876.0, 0.35), u100 = std::pow(76.0, 0.35);
    const float between = float(-0.3926991 + (0.5235988 + 0.3926991) * (u100 - 1.0) / (u900 - 1.0));
    struct Case {
        float distance, pitch;
    };
    for (const Case c : {Case{25.0f, -0.3926991f}, Case{100.0f, between}, Case{900.0f, 0.5235988f}}) {
        SCOPED_TRACE(c.distance);
        // In the first round no range has been set yet, so this also checks that a reset rig
        // starts with the same pitches and distances as those set below.
        EXPECT_NEAR(GmCamAutoPitch(&rig, c.distance), c.pitch, 1e-6f);
        // Through the solve in automatic pitch: the distance target gives the pitch target.
        GmCamRigSetAutoPitch(&rig, -0.3926991f, 0.5235988f, 25.0f, 900.0f);
        // The setter adds to the target, so the wanted distance is passed as a difference.
        GmCamRigAddDistance(&rig, c.distance - rig.distanceTarget, true);
        Solve({0.0f, 0.0f, -100.0f});
        EXPECT_NEAR(rig.pitchTarget, c.pitch, 1e-6f);
    }
    EXPECT_GT(between, -0.3926991f);
    EXPECT_LT(between, 0.5235988f);
}

TEST_F(GmCamRigTest, PitchTargetIsClamped) {
    GmCamRigSetAutoPitch(&rig, -0.3f, 0.5f, 25.0f, 900.0f);
    // Asks for 0.95, just over the limit of 0.9424779 (0.3 pi). Adding pitch also takes the rig
    // out of automatic pitch, and with true the current pitch follows at once.
    GmCamRigAddPitch(&rig, 0.95f - rig.pitchTarget, true);
    EXPECT_EQ(rig.pitchMode, uint32_t(GM_CAM_PITCH_MANUAL));
    EXPECT_FLOAT_EQ(rig.pitchTarget, 0.9424779f);
    EXPECT_FLOAT_EQ(rig.pitch, 0.9424779f);
    // 0.942 - 2 = -1.058 is held at the lower limit. With false only the target moves and the
    // current pitch waits for a solve.
    GmCamRigAddPitch(&rig, -2.0f, false);
    EXPECT_FLOAT_EQ(rig.pitchTarget, -0.9424779f);
    EXPECT_FLOAT_EQ(rig.pitch, 0.9424779f);
}

TEST_F(GmCamRigTest, LowLookAtIsRaisedAndNoEyeEndsBelowIt) {
    // Both a level view and one from under the look-at point (the eye 60 units lower).
    for (float pitch : {0.224f, -0.5f}) {
        SCOPED_TRACE(pitch);
        GmCamRigReset(&rig, FOV);
        GmCamRigAddPitch(&rig, pitch - rig.pitchTarget, true);
        // Only 5 units above the ground; the solve has to lift the point to at least 20, which is
        // z = -20 or less. Both eyes keep to the same height even when the pitch would put them
        // lower.
        Solve({0.0f, 0.0f, -5.0f});
        EXPECT_LE(rig.lookAt.current.z, -20.0f);
        EXPECT_LE(rig.eye.current.z, -20.0f + 1e-4f);
        EXPECT_LE(rig.reverseEye.current.z, -20.0f + 1e-4f);
    }
}

TEST_F(GmCamRigTest, NoClipOrPushWithin55Units) {
    MapDevSetSight(Sight);
    s_sightFraction = 0.5f;
    struct Case {
        float distance;
        int   calls;
        float eyeDistance;
    };
    // At 55 units the line is not even queried. At 56 it is queried once, and a fraction of 0.5
    // leaves the eye 28 units from the look-at point.
    for (const Case c : {Case{55.0f, 0, 55.0f}, Case{56.0f, 1, 28.0f}}) {
        SCOPED_TRACE(c.distance);
        GmCamRigReset(&rig, FOV);
        s_sightCalls = 0;
        GmCamRigAddDistance(&rig, c.distance - rig.distanceTarget, true);
        Solve({0.0f, 0.0f, -300.0f});
        EXPECT_EQ(s_sightCalls, c.calls);
        EXPECT_NEAR(Distance(rig.eye.current, rig.lookAt.current), c.eyeDistance, 1e-3f);
    }
}

TEST_F(GmCamRigTest, ClearancePitchOverARidge) {
    MapDevSetTerrain(Ridge);
    const Vec3 lookAt = {0.0f, 0.0f, -100.0f};
    // The facing is +x and the eye would stand behind, so the line searched runs toward -x, across
    // the ridge.
    const float raised = GmCamClearancePitch(&rig, {1.0f, 0.0f}, 0.1f, 400.0f, lookAt);
    // The ridge stands 200 units above the look-at point within r = 100..200, its clearance
    // 40 r / 400 over it: a slope of at least 220 / 200.
    EXPECT_GT(raised, 0.1f);
    EXPECT_GE(std::tan(raised), 1.1f - 1e-3f);
    // Nothing in the way on the other side.
    EXPECT_FLOAT_EQ(GmCamClearancePitch(&rig, {-1.0f, 0.0f}, 0.1f, 400.0f, lookAt), 0.1f);
    // A zero facing gives no direction to search, so the pitch comes back as it was passed.
    EXPECT_FLOAT_EQ(GmCamClearancePitch(&rig, {0.0f, 0.0f}, 0.1f, 400.0f, lookAt), 0.1f);
    rig.flags |= GM_CAM_FLAG_NO_FLOOR;
    EXPECT_FLOAT_EQ(GmCamClearancePitch(&rig, {1.0f, 0.0f}, 0.1f, 400.0f, lookAt), 0.1f);
}

// A line off the terrain gives the map's line query too few points: the pitch stays, and the
// first such line of a map is logged.
TEST_F(GmCamRigTest, ShortTerrainProfileKeepsThePitch) {
    CGmCamTestMap map(6144.0f);
    // Drops the fixture's flat terrain, so that the line query is answered by the test map's own
    // grid.
    MapDevReset();
    CTestLogLines log;
    const Vec3 off = {20000.0f, 20000.0f, -100.0f};
    EXPECT_FLOAT_EQ(GmCamClearancePitch(&rig, {1.0f, 0.0f}, 0.1f, 400.0f, off), 0.1f);
    EXPECT_FLOAT_EQ(GmCamClearancePitch(&rig, {0.0f, 1.0f}, 0.2f, 400.0f, off), 0.2f);
    EXPECT_LE(rig.profile.size(), 1u);
    // Two short profiles, one line: the second call on the same map adds nothing to the log.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has("terrain profile"));
}

TEST_F(GmCamRigTest, AngleHelpers) {
    constexpr float E = 1e-3f;
    struct Wrap {
        float in, out;
    };
    // Both ends of the range are kept, 3 pi as pi and -3 pi as -pi. Input more than a turn out is
    // brought back as well: 3 pi + 1 - 4 pi = 1 - pi.
    for (const Wrap w : {Wrap{3 * PI, PI}, Wrap{-3 * PI, -PI}, Wrap{PI + E, -PI + E}, Wrap{-PI - E, PI - E},
                         Wrap{3 * PI + 1.0f, -PI + 1.0f}, Wrap{0.5f, 0.5f}}) {
        SCOPED_TRACE(w.in);
        EXPECT_NEAR(GmCamWrapAngle(w.in), w.out, 1e-5f);
    }
    struct Lerp {
        float a, b, out;
    };
    // Across +-pi the short way: half of the way from 3 to -3 is pi.
    for (const Lerp l : {Lerp{3.0f, -3.0f, PI}, Lerp{-3.0f, 3.0f, -PI}, Lerp{-1.0f, 1.0f, 0.0f}}) {
        SCOPED_TRACE(l.a);
        // pi and -pi are the same angle, so the size is compared here and the wrapped difference
        // below.
        EXPECT_NEAR(std::fabs(GmCamLerpAngle(l.a, l.b, 0.5f, 1.0f)), std::fabs(l.out), 1e-5f);
        EXPECT_NEAR(GmCamWrapAngle(GmCamLerpAngle(l.a, l.b, 0.5f, 1.0f) - l.out), 0.0f, 1e-5f);
    }
    // The blend share is the product of the last two arguments, held to 0..1: 10 ends on the
    // target and -10 stays at the start.
    EXPECT_FLOAT_EQ(GmCamLerp(1.0f, 3.0f, 10.0f, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ(GmCamLerp(1.0f, 3.0f, 10.0f, -1.0f), 1.0f);
}

TEST_F(GmCamRigTest, YawUnwrapAndWrap) {
    GmCamRigSetYaw(&rig, 3.0f, true);
    GmCamRigSetYaw(&rig, -3.0f, false);
    // From 3 to -3 the short way is 0.283 across pi. The current yaw moves down a full turn to
    // -3.283, so smoothing toward -3 does not go the long way round.
    EXPECT_FLOAT_EQ(rig.yaw, 3.0f - 2 * PI);
    GmCamRigSetYaw(&rig, -3.0f, true);
    GmCamRigSetYaw(&rig, 3.0f, false);
    EXPECT_FLOAT_EQ(rig.yaw, -3.0f + 2 * PI);
    // Added yaw wraps once; under the stored view the change is copied.
    rig.flags |= GM_CAM_FLAG_STORED_VIEW;
    GmCamRigAddYaw(&rig, 1.0f, false);
    // 3 + 1 = 4 lies beyond pi and wraps to about -2.283.
    EXPECT_FLOAT_EQ(rig.yawTarget, 4.0f - 2 * PI);
    EXPECT_FLOAT_EQ(rig.storedYaw, rig.yawTarget);
    GmCamRigAddDistance(&rig, 1000.0f, false);
    EXPECT_FLOAT_EQ(rig.distanceTarget, 900.0f);
    EXPECT_FLOAT_EQ(rig.storedDistance, 900.0f);
    // From here on changes are no longer copied: the distance target drops to its minimum of 25
    // while the stored 900 stays, and the restore brings 900 and the stored yaw back.
    GmCamRigSetView(&rig, 0.5f, 300.0f);
    GmCamRigAddDistance(&rig, -1000.0f, false);
    EXPECT_FLOAT_EQ(rig.distanceTarget, 25.0f);
    EXPECT_FLOAT_EQ(rig.storedDistance, 900.0f);
    GmCamRigRestoreStoredView(&rig);
    EXPECT_FLOAT_EQ(rig.distanceTarget, 900.0f);
    EXPECT_FLOAT_EQ(rig.yawTarget, 4.0f - 2 * PI);
}

TEST_F(GmCamRigTest, ManualPitchBelowKeepsTheEyeWithin60Units) {
    GmCamRigAddPitch(&rig, -0.5f - rig.pitchTarget, true);
    // With clipping and the floor switched off, only the limit of 60 units below the look-at point
    // can shorten the distance.
    rig.flags |= GM_CAM_FLAG_NO_CLIP | GM_CAM_FLAG_NO_FLOOR;
    Solve({0.0f, 0.0f, -500.0f});
    // The eye lies distance * sin(0.5) below the look-at point, so the limit is reached at 60 /
    // 0.4794, about 125.15 units.
    EXPECT_NEAR(rig.distance, 60.0f / std::sin(0.5f), 1e-3f);
    EXPECT_NEAR(rig.eye.current.z - rig.lookAt.current.z, 60.0f, 1e-3f);
}

TEST_F(GmCamRigTest, SetDirect) {
    GmCamRigSetDirect(&rig, DT, {100.0f, 0.0f, -50.0f}, {0.0f, 0.0f, -50.0f}, 0.7f, false);
    // The reverse eye is the eye mirrored through the look-at point. Without smoothing, all values
    // are taken at once.
    ExpectNear(rig.reverseEye.current, {-100.0f, 0.0f, -50.0f}, 0.0f);
    EXPECT_FLOAT_EQ(rig.fov, 0.7f);
    // Smoothed about the look-at point: the eye turns at its distance.
    GmCamRigSetDirect(&rig, 0.05f, {0.0f, 100.0f, -50.0f}, {0.0f, 0.0f, -50.0f}, 0.9f, true);
    EXPECT_NEAR(Distance(rig.eye.current, {0.0f, 0.0f, -50.0f}), 100.0f, 1e-3f);
    EXPECT_NEAR(std::atan2(rig.eye.current.y, rig.eye.current.x), PI / 4, 1e-5f);
    EXPECT_NEAR(rig.fov, 0.8f, 1e-6f);
}

TEST(GmCamSweep, SphereAgainstTriangles) {
    const Vec3 start = {0.0f, 0.0f, -10000.0f}, down = {0.0f, 0.0f, 1.0f};
    const float inf = GM_CAM_UNSET;
    struct Case {
        const char * name;
        Vec3 a, b, c;
        float travel;
    };
    // Travel is 10000 less the height of the sphere's centre at contact. On the tilted plane z = x
    // / 2 that height is 50 * sqrt(1 + 0.25), about 55.9. The edge is 30 units aside, and so is
    // the vertex (18, 24), which leaves sqrt(2500 - 900) = 40. The miss begins 60 units aside,
    // beyond the radius. The degenerate triangle is a line under the centre and still stops the
    // sphere at 50.
    const Case cases[] = {
        {"face", {-100, -100, 0}, {100, -100, 0}, {0, 100, 0}, 9950.0f},
        {"tilted face", {-300, -300, -150}, {300, -300, 150}, {0, 300, 0}, 10000.0f - 50.0f * std::sqrt(1.25f)},
        {"edge", {-200, 30, 0}, {200, 30, 0}, {0, 200, 0}, 9960.0f},
        {"vertex", {18, 24, 0}, {200, 24, 0}, {18, 200, 0}, 9960.0f},
        {"miss", {60, -100, 0}, {200, -100, 0}, {60, 100, 0}, inf},
        {"degenerate", {-10, 0, 0}, {10, 0, 0}, {0, 0, 0}, 9950.0f},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        const float t = GmCamSweepSphereTriangle(start, down, 50.0f, c.a, c.b, c.c);
        if (c.travel == inf) {
            EXPECT_EQ(t, inf);
        } else {
            EXPECT_NEAR(t, c.travel, 1e-3f);
        }
    }
}

// Any rig state, step and terrain: no assertion and finite outputs for finite inputs. The map's
// own terrain first (cliffs of a thousand units in a checkerboard of 3 x 3 cells; its line query,
// its grid under the eye push), then a flat terrain double.
TEST_F(GmCamRigTest, Mutation) {
    // The seed is printed with each failed finite check, so that the same run can be repeated.
    const uint32_t seed = TestSeed("GmCamRigTest.Mutation");
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto range = [&](float a, float b) { return a + (b - a) * unit(random); };
    // A zero and a nearly zero step try the divisions by time, and 5 seconds tries smoothing that
    // would overshoot.
    const float steps[] = {0.0f, 1e-6f, 5.0f, 0.016f};
    CGmCamTestMap map(6144.0f);
    for (uint32_t r = 0; r <= 64; ++r) {
        for (uint32_t c = 0; c <= 64; ++c)
            map.SetHeight(c, r, (c / 3 + r / 3) % 2 ? -1000.0f : 0.0f);
    }
    MapDevReset();
    // Shows that the test map is the one now answering: its 64 cells have 65 points on a side.
    ASSERT_EQ(MapGetTerrainExtent().x1, 65);
    for (int i = 0; i < 20000; ++i) {
        if (i == 10000)
            MapDevSetTerrain(Flat);
        if (i % 997 == 0)
            GmCamRigReset(&rig, FOV);
        switch (random() % 8) {
        case 0: GmCamRigAddYaw(&rig, range(-10.0f, 10.0f), random() % 2); break;
        case 1: GmCamRigAddPitch(&rig, range(-2.0f, 2.0f), random() % 2); break;
        case 2: GmCamRigAddDistance(&rig, range(-1000.0f, 1000.0f), random() % 2); break;
        case 3: GmCamRigSetAutoPitch(&rig, range(-1.0f, 0.0f), range(0.0f, 1.0f), 25.0f, range(100.0f, 1000.0f)); break;
        // Any mix of the six lowest flag bits, including ones that contradict each other.
        case 4: rig.flags = random() & 0x3F; break;
        case 5: GmCamRigSetHeightOffset(&rig, range(-200.0f, 200.0f)); break;
        default: break;
        }
        const float dt = steps[random() % 4];
        // Inside the map and well beyond its edge.
        const Vec3 lookAt = {range(-8000.0f, 8000.0f), range(-8000.0f, 8000.0f), range(-1500.0f, 100.0f)};
        if (random() % 10 == 0)
            GmCamRigSetDirect(&rig, dt, {range(-8000.0f, 8000.0f), 0.0f, -300.0f}, lookAt, FOV, random() % 2);
        else
            GmCamRigSolve(&rig, dt, random() % 2 ? 6.0f : range(0.5f, 20.0f), lookAt, {range(-1, 1), range(-1, 1)}, FOV);
        for (const GmCamSmoothedPoint * p : {&rig.eye, &rig.reverseEye, &rig.lookAt}) {
            ASSERT_TRUE(std::isfinite(p->current.x) && std::isfinite(p->current.y) && std::isfinite(p->current.z))
                << "solve " << i << " seed " << seed;
        }
        ASSERT_TRUE(std::isfinite(rig.fov)) << "solve " << i << " seed " << seed;
    }
}

} // namespace
