// Tests of the Effects folder: ghost models and projectiles.
// Projectiles over the scripted terrain with a model of the generated catalogue: the range
// limits, the raising over a ridge, seeded arcs checked against the terrain samples, and the
// impact at the end of the flight.
#include "AgentView/Effects/AvProj.h"
#include "Engine/Map/Map.h"

#include "AgentView/AvTestSupport.h"
#include "Support/TestMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// Drives the projectile code through its public calls: a launch yields an arc, AvProjGetArc reads
// it back, and AvProjDraw moves time on by the step it is given. Heights run downward, so a
// smaller z is higher, and the height at time t is start.z + t * (g * t + vz), with g the full
// factor of t squared. The fixture scripts the terrain and counts impacts through a hook into one
// shared counter, which has to be zeroed before each count.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Lives at file scope because the hook lambda that counts here captures nothing. The fixture
// zeroes it for each test, and the impact test again for each row.
int g_impacts;

// A ridge 300 units high (z points down) across x in [400, 600].
float Ridge(float x, float) {
    return x >= 400.0f && x <= 600.0f ? -300.0f : 0.0f;
}

// The first two waves reach 240 units together and the third 60, so heights stay within 300 of
// zero.
float Hills(float x, float y) {
    return -120.0f * (std::sin(x / 310.0f) + std::cos(y / 270.0f)) - 60.0f * std::sin((x + y) / 90.0f);
}

class AvProj : public testing::Test {
protected:
    AvProj() {
        g_impacts = 0;
        AvProjSetHooks({[](HModel, const Vec3 &) { ++g_impacts; }, nullptr});
        MapDevSetTerrain(TestLevelGround);
    }
    ~AvProj() override {
        // The shut-down comes first, while the hook and the terrain are still in place. Handles
        // left in m_models by the draws belong to the test and are closed last.
        AvProjShutdown();
        AvProjSetHooks({});
        MapDevSetTerrain(nullptr);
        for (HGrModel model : m_models)
            HandleClose(model);
    }

    AvProjectile * Launch(const Vec3 & start, const Vec3 & target, float duration, uint32_t flags = 0) {
        return AvProjLaunch(m_box.Id(), start, target, duration, flags);
    }

    CAvTestContext  m_context;
    CCatalogueModel m_box{"plain_box"};
    ModelRenderList m_models;
};

// The distance rows bracket each limit from both sides: 4999 flies and 5001 does not, 13 flies and
// 11 does not. The non-finite rows spoil one argument each, so the refusal can come only from that
// one.
TEST_F(AvProj, LaunchRefusesWhatCannotFly) {
    // In the steep row the end height gives vz = h / T - g * T = -20000 - 720 = -20720 at the
    // usual gravity of 720.
    struct Case {
        const char * name;
        Vec3         start, target;
        float        duration;
        bool         launches;
    } const cases[] = {
        {"4999 units", {0, 0, 0}, {4999, 0, 0}, 1.0f, true},
        {"5001 units", {0, 0, 0}, {5001, 0, 0}, 1.0f, false},
        {"11 units", {0, 0, 0}, {0, 11, 0}, 1.0f, false},
        {"13 units", {0, 0, 0}, {0, 13, 0}, 1.0f, true},
        {"zero time", {0, 0, 0}, {100, 0, 0}, 0.0f, false},
        {"negative time", {0, 0, 0}, {100, 0, 0}, -1.0f, false},
        {"infinite time", {0, 0, 0}, {100, 0, 0}, INF, false},
        {"NaN time", {0, 0, 0}, {100, 0, 0}, NAN_F, false},
        {"infinite start x", {INF, 0, 0}, {100, 0, 0}, 1.0f, false},
        {"NaN start y", {0, NAN_F, 0}, {100, 0, 0}, 1.0f, false},
        {"NaN target z", {0, 0, 0}, {100, 0, NAN_F}, 1.0f, false},
        {"too steep", {0, 0, 0}, {100, 0, -20000}, 1.0f, false},  // |vz| above 5000
    };
    for (const Case & c : cases) {
        // Taken again for each row, because projectiles launched by earlier rows are still in
        // flight and hold their models.
        const uint32_t live = ModelGetLiveCount();
        AvProjectile * projectile = Launch(c.start, c.target, c.duration);
        EXPECT_EQ(projectile != nullptr, c.launches) << c.name;
        if (!c.launches) {
            EXPECT_EQ(ModelGetLiveCount(), live) << c.name;  // nothing left behind
        }
    }
    EXPECT_EQ(AvProjLaunch(0x7FFFFF01, {0, 0, 0}, {100, 0, 0}, 1.0f, 0), nullptr);  // no such model file
}

// An unraised arc between level ends has z = -720 * t * (T - t). At T = 1 it meets the ridge's
// edge at t = 0.4 with z = -172.8, below the top at -300, so it must be raised; at T = 2 it is
// there at t = 0.8 with z = -691 and clears it.
TEST_F(AvProj, OnlyFlightsLongerThanAQuarterSecondRiseOverTheRidge) {
    MapDevSetTerrain(Ridge);
    struct Case {
        float duration;
        bool  raised;
    } const cases[] = {// 2 s arcs over the ridge by itself
                       {0.2f, false}, {0.25f, false}, {0.5f, true}, {1.0f, true}, {2.0f, false}};
    for (const Case & c : cases) {
        AvProjectile * projectile = Launch({0, 0, 0}, {1000, 0, 0}, c.duration);
        ASSERT_NE(projectile, nullptr) << c.duration;
        AvProjArc arc;
        AvProjGetArc(projectile, &arc);
        // Exact comparison is meant: an arc that is not raised keeps the constant 720 itself.
        EXPECT_EQ(arc.gravity != 720.0f, c.raised) << c.duration << " g " << arc.gravity;
    }
}

// Seeded launches: each arc that launches ends at the target's x, y and the end height h at T,
// keeps |g| <= 7200 and |vz| <= 5000, and clears every terrain sample when it was raised freely.
TEST_F(AvProj, SeededArcsReachTheTargetAndClearTheTerrain) {
    MapDevSetTerrain(Hills);
    const uint32_t seed = 1770104;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int launched = 0, raisedChecked = 0;
    for (int i = 0; i < 10000; ++i) {
        Vec3 start = {4000 * unit(random), 4000 * unit(random), 0};
        start.z = Hills(start.x, start.y) - 400 * unit(random);
        const float angle = 6.2831853f * unit(random), distance = 10.0f + 5000.0f * unit(random);
        Vec3 target = {start.x + distance * std::cos(angle), start.y + distance * std::sin(angle), 0};
        target.z = Hills(target.x, target.y) - 300 * unit(random);
        const float T = 0.05f + 3.0f * unit(random);
        AvProjectile * projectile = Launch(start, target, T);
        if (!projectile)
            continue;
        ++launched;
        AvProjArc arc;
        AvProjGetArc(projectile, &arc);
        const double vx = arc.velocity.x, vy = arc.velocity.y, vz = arc.velocity.z, g = arc.gravity;
        // The smaller z is the higher point, so this picks the higher of target and ground. Here
        // the target is drawn at or above the ground, so it decides.
        const double h = std::min(double(target.z) - start.z, double(Hills(target.x, target.y)) - start.z);
        // Tolerance 1e-3 of the flight's own scale (float arithmetic of several thousand units).
        const double scale = std::max({1.0, double(distance), std::fabs(g) * T * T});
        EXPECT_NEAR(start.x + vx * T, target.x, 1e-3 * scale) << i;
        EXPECT_NEAR(start.y + vy * T, target.y, 1e-3 * scale) << i;
        EXPECT_NEAR(T * (g * T + vz), h, 1e-3 * scale) << i;
        EXPECT_LE(std::fabs(g), 7200.0) << i;
        EXPECT_LE(std::fabs(vz), 5000.0) << i;
        // Short flights are not raised, and at the limit of 7200 the arc may still pass under the
        // terrain, so neither can be held to clearing it.
        if (T > 0.25f && g < 7200.0) {
            ++raisedChecked;
            std::vector<Vec3> samples;
            ASSERT_TRUE(MapQueryTerrainLine({start.x, start.y}, {target.x, target.y}, &samples));
            // Horizontal speed is constant, so a sample's distance from the start divided by it
            // gives the time of passing.
            const double s = std::hypot(vx, vy);
            for (const Vec3 & sample : samples) {
                const double t = std::hypot(double(sample.x) - start.x, double(sample.y) - start.y) / s;
                const double z = start.z + t * (g * t + vz);
                EXPECT_LE(z, sample.z + 1e-3 * scale) << i << " at t " << t;
            }
        }
        AvProjDraw(&m_models, T + 5.0f);  // retired at once
    }
    // Refused launches are skipped, so these floors keep the test from passing with hardly
    // anything checked.
    EXPECT_GT(launched, 5000);
    EXPECT_GT(raisedChecked, 3000);
}

// The flight lasts 1 second, so a single step of 1.9 lands 0.9 past the end and still strikes,
// while 2.1 lands 1.1 past it and the projectile goes without an impact.
TEST_F(AvProj, ImpactOnlyWithinASecondPastTheEnd) {
    struct Case {
        float step;
        int   impacts;
        bool  flying;
    } const cases[] = {{0.5f, 0, true}, {1.5f, 1, false}, {1.9f, 1, false}, {2.1f, 0, false}, {40.0f, 0, false}};
    for (const Case & c : cases) {
        g_impacts = 0;
        ASSERT_NE(Launch({0, 0, 0}, {500, 0, 0}, 1.0f, AV_PROJ_FACE_BACK), nullptr);
        AvProjDraw(&m_models, c.step);
        EXPECT_EQ(g_impacts, c.impacts) << c.step;
        EXPECT_EQ(AvProjActive(), c.flying ? 1u : 0u) << c.step;
        // Clears the projectile that the 0.5 row leaves flying, so that the next row's active
        // count starts from none.
        AvProjDraw(&m_models, 40.0f);
    }
}

} // namespace
