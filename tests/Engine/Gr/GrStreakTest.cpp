#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrCloudPull.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

class GrStreak : public GrTextureFixture {
protected:
    ~GrStreak() override { HandleClose(m_streak); }

    // Points A at (x, 0, 0) and B at (x, 1, 0), not moving by themselves.
    void Add(uint32_t trail, float step, float x) {
        GrStreakAddPoint(m_streak, trail, step, {x, 0, 0}, {0, 0, 0}, {x, 1, 0}, {0, 0, 0});
    }
    std::vector<std::array<float, 14>> Sections(uint32_t trail) {
        std::vector<std::array<float, 14>> out(64);
        out.resize(GrStreakTestSections(m_streak, trail, reinterpret_cast<float(*)[14]>(out.data()), 64));
        return out;
    }
    GrPulled Pull(uint32_t passThrough = 0) {
        return GrTestPull(m_recorder.Table(), m_streak, GrTransformGetView()->Id(), nullptr, passThrough);
    }

    HGrStreak m_streak = GrStreakCreate(0);
};

} // namespace

TEST_F(GrStreak, CrossSectionsAtTheSpacing) {
    struct Case {
        const char *       what;
        uint32_t           flags;
        std::vector<float> steps;  // A and B move 100 units a second along x
        size_t             sections;
        float              accumulator;
    };
    const Case cases[] = {
        {"a first step below the spacing leaves the head", 0, {0.03f}, 1, 0.03f},
        // The head of the first call stays as the oldest; two emitted; the new head.
        {"0.12 s at a spacing of 0.05 s", 0, {0, 0.12f}, 4, 0.02f},
        {"the previous head is dropped", 0, {0, 0.12f, 0.01f}, 4, 0.03f},
        // By distance: A travels 0.11.
        {"by distance", GR_STREAK_BY_DISTANCE, {0, 0.0011f}, 4, 0.01f},
    };
    for (const Case & c : cases) {
        const uint32_t trail = GrStreakSetup(m_streak, c.flags, 1, 0.05f, 1);
        float t = 0;
        for (float step : c.steps) {
            t += step;
            Add(trail, step, 100 * t);
        }
        EXPECT_EQ(Sections(trail).size(), c.sections) << c.what;
        EXPECT_NEAR(GrStreakTestAccumulator(m_streak, trail), c.accumulator, 1e-5f) << c.what;
    }
    // The two cross-sections of 0.12 s: at m = 5/12 and 10/12 of the step, blended from the
    // two previous positions (both 0 here) and the new one (12) by the cubic weight
    // 0.5 m + 0.75 m^2 - 0.25 m^3.
    const std::vector<std::array<float, 14>> s = Sections(1);
    EXPECT_NEAR(s[1][0], 12 * 0.3204571f, 1e-4f);
    EXPECT_NEAR(s[2][0], 12 * 0.7928241f, 1e-4f);
    EXPECT_NEAR(s[1][12], 1 - 0.07f, 1e-5f);  // life fraction 1 - accumulator / duration
    EXPECT_NEAR(s[2][12], 1 - 0.02f, 1e-5f);
    EXPECT_NEAR(s[2][13], 0.1f, 1e-6f);       // two spacings emitted so far
}

TEST_F(GrStreak, DistanceSpacingDoesNotEmitWhileStill) {
    const uint32_t trail = GrStreakSetup(m_streak, GR_STREAK_BY_DISTANCE, 1, 0.05f, 1);
    for (int i = 0; i < 20; ++i)
        Add(trail, 1, 3);
    // The first head, aged, and the newest head: nothing emitted.
    EXPECT_EQ(Sections(trail).size(), 2u);
    EXPECT_EQ(Sections(trail)[1][13], 0.0f);
    // 47 units at a spacing of 0.05 would be 940 cross-sections; beyond the duration only
    // those that can still be seen are emitted, and the ring holds them.
    Add(trail, 1, 50);
    const size_t kept = Sections(trail).size();
    EXPECT_GE(kept, 20u);
    EXPECT_LE(kept, 23u);
}

TEST_F(GrStreak, RibbonsThroughTheCallbackTable) {
    struct Case {
        const char * what;
        uint32_t     flags;
        uint32_t     passThrough;
        uint32_t     oldestAlpha, newestAlpha;
    };
    const Case cases[] = {
        {"fading", 0, 0, 0, 0x80},
        {"constant alpha", GR_STREAK_CONSTANT_ALPHA, 0, 0xFF, 0xFF},
        {"halved", 0, 0x2000, 0, 0x40},
    };
    for (const Case & c : cases) {
        HandleClose(m_streak);
        m_streak = GrStreakCreate(0);
        const uint32_t trail = GrStreakSetup(m_streak, c.flags, 0.2f, 0.05f, 2);
        GrStreakSetColors(m_streak, trail, 0x80102030);
        for (int i = 0; i < 12; ++i)
            Add(trail, 0.05f, float(i));
        const size_t n = Sections(trail).size();
        const GrPulled pulled = Pull(c.passThrough);
        ASSERT_EQ(pulled.vertices.size(), 2 * n) << c.what;
        ASSERT_EQ(pulled.indices.size(), 6 * (n - 1)) << c.what;
        EXPECT_EQ(pulled.transformed, 0u);
        EXPECT_EQ(std::vector<uint16_t>(pulled.indices.begin(), pulled.indices.begin() + 6),
                  (std::vector<uint16_t>{0, 2, 3, 0, 3, 1}));
        EXPECT_EQ(pulled.vertices.front().colour >> 24, c.oldestAlpha) << c.what;
        EXPECT_EQ(pulled.vertices.back().colour >> 24, c.newestAlpha) << c.what;
        EXPECT_EQ(pulled.vertices.back().colour & 0xFFFFFF, c.passThrough ? 0x081018u : 0x102030u);
        // A at v = 0, B at v = 1; the head at u = 1 and u falling by 2 x spacing / duration.
        EXPECT_EQ(pulled.vertices[2 * n - 2].v, 0.0f);
        EXPECT_EQ(pulled.vertices[2 * n - 1].v, 1.0f);
        EXPECT_NEAR(pulled.vertices[2 * n - 1].u, 1, 1e-5f) << c.what;
        EXPECT_NEAR(pulled.vertices[2 * n - 5].u, 0.5f, 1e-5f) << c.what;
    }
}

TEST_F(GrStreak, TwoTrailsBoundsAndMisuse) {
    // No trails: empty bounds.
    GrStreakUpdateBounds(m_streak);
    const GrBoundVolume & bounds = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(m_streak))->bounds;
    EXPECT_EQ(bounds.radius, 0.0f);
    const uint32_t first = GrStreakSetup(m_streak, 0, 1, 0.1f, 1);
    const uint32_t second = GrStreakSetup(m_streak, GR_STREAK_ABSOLUTE_TEXTURE, 1, 0.1f, 1);
    EXPECT_EQ(second, 1u);
    Add(first, 0, 0);
    Add(first, 0.25f, 4);
    GrStreakAddPoint(m_streak, second, 0, {-2, 0, 0}, {0, 0, 0}, {-2, 0, 5}, {0, 0, 0});
    GrStreakUpdateBounds(m_streak);
    EXPECT_NEAR(bounds.centre.x, 1, 1e-5f);
    EXPECT_NEAR(bounds.halfExtents.x, 3, 1e-5f);
    EXPECT_NEAR(bounds.halfExtents.z, 2.5f, 1e-5f);
    // Indices continue across trails: the second trail's single point adds no segment.
    const size_t n = Sections(first).size();
    const GrPulled pulled = Pull();
    EXPECT_EQ(pulled.vertices.size(), 2 * (n + 1));
    EXPECT_EQ(pulled.indices.size(), 6 * (n - 1));
    EXPECT_EQ(pulled.vertices.back().u, 0.0f);  // absolute: nothing emitted yet

    EXPECT_ASSERTS(GrStreakSetup(m_streak, 0, 0, 0.1f, 1));
    EXPECT_ASSERTS(GrStreakSetup(m_streak, 0, 1, 0, 1));
    EXPECT_ASSERTS(Add(2, 0.1f, 0));
    EXPECT_ASSERTS(GrStreakSetColors(m_streak, 2, 0));
    HGrCloud cloud = GrCloudCreate(0, {0, 0, 0}, 1, {0, 0, 0}, 0, 1, 1, 0, nullptr, 0);
    EXPECT_ASSERTS(GrStreakSetup(cloud, 0, 1, 0.1f, 1));
    HandleClose(cloud);
}

TEST_F(GrStreak, PointsBeyondTheWorldLeaveNoBounds) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const Vec3 far : {Vec3{inf, 0, 0}, Vec3{0, -inf, 0}, Vec3{nan, nan, nan}, Vec3{2e6f, 0, 0}}) {
        HandleClose(m_streak);
        m_streak = GrStreakCreate(0);
        const uint32_t trail = GrStreakSetup(m_streak, 0, 1, 0.1f, 1);
        Add(trail, 0, 0);
        GrStreakAddPoint(m_streak, trail, 0.25f, far, {0, 0, 0}, {4, 1, 0}, {0, 0, 0});
        GrStreakUpdateBounds(m_streak);
        // Bounds stay numbers within the world (a NaN point may drop out of the box instead).
        const GrBoundVolume & now = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(m_streak))->bounds;
        EXPECT_TRUE(std::isfinite(now.radius) && now.radius < 1e6f) << far.x << " " << far.y;
        EXPECT_TRUE(std::isfinite(now.centre.x) && std::isfinite(now.centre.y)) << far.x << " " << far.y;
    }
}
