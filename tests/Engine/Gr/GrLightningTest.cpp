/*
 * Checks lightning effects that strike bolts from sources to targets as time advances: when bolts
 * appear and end, how their paths are drawn and which ribbon vertices a back end receives. A test
 * makes a seeded effect, adds targets and a source, advances it with masks of the enabled sources
 * and targets, and then reads the bolts through test hooks or pulls the geometry. The fixture
 * keeps a fixed view on the transform stack, because the ribbons are turned towards the camera.
 */
#include "Engine/Gr/GrCloudPull.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// A spread of zero, so a bolt starts and ends exactly at the given positions and the tests can
// compare coordinates.
constexpr GrCloudRange EXACT{0, 0};

class GrLightning : public GrTextureFixture {
protected:
    // The camera at (10, 0, 5) looking at the origin.
    GrLightning() {
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {10, 0, 5}, {0, 0, 0}, {0, 0, 1});
    }
    ~GrLightning() override {
        for (HGrLightning effect : m_effects)
            HandleClose(effect);
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
    }
    HGrLightning Effect(float life, uint32_t segments = 4, float flicker = 0, float displacement = 0.2f) {
        // The same value is passed as the shortest and the longest life, which makes the life
        // exact; the seed below makes the random choices repeat from run to run.
        HGrLightning effect = GrLightningCreate(0, life, life, flicker, segments, 0, 1, 0.5f, displacement, 0);
        GrLightningSeed(effect, 7);
        m_effects.push_back(effect);
        return effect;
    }
    // A source at the origin aimed at every target, its accumulator at 0.
    static void Source(HGrLightning effect, float interval, uint32_t targets = ~0u) {
        const uint32_t s = GrLightningAddSource(effect, GR_LIGHTNING_BALL, interval, EXACT, {0, 0, 0}, targets);
        // From a known start the number of strikes follows from the interval and the time steps
        // alone.
        GrLightningTestSetAccumulator(effect, s, 0);
    }
    GrPulled Pull(HGrLightning effect, uint32_t passThrough = 0) {
        return GrTestPull(m_recorder.Table(), effect, GrTransformGetView()->Id(), nullptr, passThrough);
    }
    // The lateral offsets of a bolt's points, x and y of each.
    static std::vector<float> Path(HGrLightning effect, uint32_t bolt, uint32_t segments) {
        Vec3 ends[2];
        const Vec2 * offsets = nullptr;
        GrLightningTestBolt(effect, bolt, ends, &offsets);
        std::vector<float> out;
        // A bolt of n segments has n + 2 points, so 6 segments give 8 points and 16 numbers here.
        for (uint32_t i = 0; i < segments + 2; ++i)
            out.insert(out.end(), {offsets[i].x, offsets[i].y});
        return out;
    }

    std::vector<HGrLightning> m_effects;
};

} // namespace

TEST_F(GrLightning, StrikesWhenTheAccumulatorExceedsTheInterval) {
    struct Case {
        const char *       what;
        float              interval;
        std::vector<float> steps;
        uint32_t           sourceMask, targetMask;
        uint32_t           bolts;
    };
    // Each strike takes one interval off the accumulator while it is above the interval: 1.0, 0.75
    // and 0.5 strike, and the 0.25 left over does not, which makes three. With the interval raised
    // to 0.01, 0.045 strikes at 0.045, 0.035, 0.025 and 0.015, which makes four. Source mask 2
    // names source 1, and only source 0 exists.
    const Case cases[] = {
        {"0.25 s over 1 s strikes three times", 0.25f, {1.0f}, 1, 1, 3},
        {"dt above 1 counts as 1", 0.25f, {5.0f}, 1, 1, 3},
        {"exactly the interval does not strike", 0.25f, {0.25f}, 1, 1, 0},
        {"then a little more does", 0.25f, {0.25f, 0.01f}, 1, 1, 1},
        {"the interval is at least 0.01 s", 0.001f, {0.045f}, 1, 1, 4},
        {"a disabled source", 0.25f, {1.0f}, 0, 1, 0},
        {"no target enabled", 0.25f, {1.0f}, 1, 0, 0},
        {"a source number beyond the sources", 0.25f, {1.0f}, 2, 1, 0},
    };
    for (const Case & c : cases) {
        HGrLightning effect = Effect(10);
        GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {0, 0, 10});
        Source(effect, c.interval);
        uint32_t alive = 0;
        for (float dt : c.steps)
            alive = GrLightningAdvance(effect, c.sourceMask, dt, c.targetMask);
        EXPECT_EQ(GrLightningTestBolts(effect), c.bolts) << c.what;
        // The advance tells whether bolts are alive and not how many: three bolts still give 1.
        EXPECT_EQ(alive, c.bolts ? 1u : 0u) << c.what;
    }
    // Targets enabled but none in the source's mask: nothing, and no fault.
    HGrLightning effect = Effect(10);
    GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {0, 0, 10});
    Source(effect, 0.25f, 0x2);
    EXPECT_EQ(GrLightningAdvance(effect, 1, 1, 1), 0u);
    EXPECT_EQ(GrLightningTestBolts(effect), 0u);
}

TEST_F(GrLightning, BoltsLiveTheirLifeAndBoundTheFollowingAdvance) {
    HGrLightning effect = Effect(0.3f);
    GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {4, 0, 10});
    Source(effect, 0.5f);
    // A reference, so that it shows what each later advance writes. The bounds cover the bolts
    // that were alive when an advance began: none in the first, then the one from (0, 0, 0) to (4,
    // 0, 10), with its centre at x = 2 and a half height of 5.
    const GrBoundVolume & bounds = static_cast<CIGrDynGeometry *>(GrGeometryFromHandle(effect))->bounds;
    EXPECT_EQ(GrLightningAdvance(effect, 1, 1, 1), 1u);
    EXPECT_EQ(GrLightningTestBolts(effect), 1u);
    EXPECT_EQ(bounds.radius, 0.0f);  // the bolt came in this advance
    EXPECT_EQ(GrLightningAdvance(effect, 0, 0.2f, 1), 1u);
    EXPECT_NEAR(bounds.centre.x, 2, 1e-5f);
    EXPECT_NEAR(bounds.halfExtents.z, 5, 1e-5f);
    EXPECT_EQ(GrLightningAdvance(effect, 0, 0.2f, 1), 0u);  // 0.4 s is past its life
    EXPECT_EQ(GrLightningTestBolts(effect), 0u);
}

TEST_F(GrLightning, FlickerRedrawsThePaths) {
    struct Case {
        const char * what;
        float        flicker;
        bool         redrawn;
    };
    const Case cases[] = {{"no flicker", 0, false}, {"ten a second", 10, true}};
    for (const Case & c : cases) {
        HGrLightning effect = Effect(5, 6, c.flicker);
        GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {3, 0, 10});
        Source(effect, 0.5f);
        GrLightningAdvance(effect, 1, 0.6f, 1);
        const std::vector<float> before = Path(effect, 0, 6);
        // Numbers 0, 1, 14 and 15 are the offsets of the first and the last point, which stay on
        // the source and the target; number 6 belongs to an inner point.
        EXPECT_EQ(before[0], 0.0f);
        EXPECT_EQ(before[1], 0.0f);
        EXPECT_EQ(before[14], 0.0f);
        EXPECT_EQ(before[15], 0.0f);
        EXPECT_NE(before[6], 0.0f) << c.what;
        // Five steps of 0.05 s make 0.25 s, long enough for a redraw at ten a second and far below
        // the life of 5 s. The source is off, so bolt 0 is still the same bolt.
        for (int i = 0; i < 5; ++i)
            GrLightningAdvance(effect, 0, 0.05f, 1);
        EXPECT_EQ(Path(effect, 0, 6) != before, c.redrawn) << c.what;
    }
}

TEST_F(GrLightning, RibbonsThroughTheCallbackTable) {
    HGrLightning effect = Effect(5, 2, 0, 0.3f);
    GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {0, 0, 9});
    Source(effect, 0.4f);
    const float time = 0;
    const uint32_t colour = 0xFF8040C0;
    GrLightningSetKeyTable(effect, 1, &time, &colour);
    // 1.0 and 0.6 are above the interval of 0.4 and the remaining 0.2 is not: two bolts.
    GrLightningAdvance(effect, 1, 1, 1);
    ASSERT_EQ(GrLightningTestBolts(effect), 2u);
    // 2 (n + 1) vertices and 6 n indices a bolt.
    const GrPulled pulled = Pull(effect);
    ASSERT_EQ(pulled.vertices.size(), 12u);
    ASSERT_EQ(pulled.indices.size(), 24u);
    EXPECT_EQ(pulled.transformed, 0u);
    EXPECT_EQ(std::vector<uint16_t>(pulled.indices.begin(), pulled.indices.begin() + 12),
              (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}));
    EXPECT_EQ(pulled.indices[12], 6);
    // Along the vertical axis the path has no lateral displacement: the interior points lie on
    // the axis, half a width either side of it towards the camera's side (the y axis).
    for (uint32_t i = 0; i < 6; ++i) {
        // Each end of the bolt is one vertex and each inner point a pair, so vertices 0 to 5 lie
        // at heights 0, 3, 3, 6, 6 and 9. In (i + 1) / 2 * 3 the division is a whole-number one,
        // which gives both vertices of a pair the same height.
        const IGrCloud::Vertex & v = pulled.vertices[i];
        EXPECT_NEAR(v.position.x, 0, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(v.position.y), (i == 0 || i == 5) ? 0 : 0.5f, 5e-3f) << i;
        EXPECT_NEAR(v.position.z, i == 0 ? 0 : i == 5 ? 9 : (i + 1) / 2 * 3, 1e-5f) << i;
        EXPECT_EQ(v.colour, colour);
        EXPECT_EQ(v.v, (i == 0 || i == 5) ? 0.5f : float((i + 1) % 2));
    }
    // Texture length 1: u advances by a segment's length.
    EXPECT_NEAR(pulled.vertices[5].u - pulled.vertices[0].u, 9, 1e-4f);
    // Flag 0x2000 halves every byte of the colour, rounding down: FF to 7F, 80 to 40, 40 to 20 and
    // C0 to 60.
    EXPECT_EQ(Pull(effect, 0x2000).vertices[0].colour, 0x7F402060u);

    // A slanted bolt is displaced sideways.
    HGrLightning slanted = Effect(5, 2, 0, 0.3f);
    GrLightningAddTarget(slanted, GR_LIGHTNING_BALL, EXACT, {6, 0, 9});
    Source(slanted, 0.4f);
    GrLightningAdvance(slanted, 1, 0.5f, 1);
    const GrPulled aside = Pull(slanted);
    const IGrCloud::Vertex & mid = aside.vertices[1];
    EXPECT_GT(std::fabs(mid.position.x / mid.position.z - 6.0f / 9.0f), 1e-3f);
}

TEST_F(GrLightning, ThirtyTwoTargetsAndMovingEnds) {
    // The very short life keeps bolts of one round out of the next, and the short interval gives
    // many strikes a round. Target t lies at x = t, so the x of a bolt's end tells which target
    // was struck; over four rounds each of the 32 has to turn up.
    HGrLightning effect = Effect(0.001f, 1);
    for (uint32_t t = 0; t < GR_LIGHTNING_MAX_TARGETS; ++t)
        GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {float(t), 0, 10});
    EXPECT_ASSERTS(GrLightningAddTarget(effect, GR_LIGHTNING_BALL, EXACT, {0, 0, 0}));
    Source(effect, 0.01f);
    std::set<int> struck;
    for (int round = 0; round < 4; ++round) {
        GrLightningAdvance(effect, ~0u, 1, ~0u);
        for (uint32_t b = 0; b < GrLightningTestBolts(effect); ++b) {
            Vec3 ends[2];
            const Vec2 * offsets = nullptr;
            GrLightningTestBolt(effect, b, ends, &offsets);
            struck.insert(int(ends[1].x));
        }
    }
    EXPECT_EQ(struck.size(), GR_LIGHTNING_MAX_TARGETS);

    // Moving a source or a target moves the ends of its bolts.
    HGrLightning moving = Effect(10, 1);
    GrLightningAddTarget(moving, GR_LIGHTNING_CIRCLE, EXACT, {0, 0, 10});
    Source(moving, 0.5f);
    GrLightningAdvance(moving, 1, 0.6f, 1);
    // The bolt has already struck. Its ends still follow the source and the target, so they are
    // not fixed at the moment of the strike.
    GrLightningSetSource(moving, 0, GR_LIGHTNING_BALL, 0.5f, EXACT, {1, 2, 3}, ~0u);
    GrLightningSetTarget(moving, 0, GR_LIGHTNING_CIRCLE, EXACT, {0, 0, 20});
    Vec3 ends[2];
    const Vec2 * offsets = nullptr;
    GrLightningTestBolt(moving, 0, ends, &offsets);
    EXPECT_EQ(ends[0].x, 1.0f);
    EXPECT_EQ(ends[0].z, 3.0f);
    EXPECT_EQ(ends[1].z, 20.0f);

    // In turn: no segments, a shortest life above the longest, an unknown kind, a range with its
    // ends swapped, and a source and a target number that were never added.
    EXPECT_ASSERTS(GrLightningCreate(0, 1, 1, 0, 0, 0, 1, 1, 1, 0));
    EXPECT_ASSERTS(GrLightningCreate(0, 2, 1, 0, 4, 0, 1, 1, 1, 0));
    EXPECT_ASSERTS(GrLightningAddSource(moving, GrLightningKind(3), 1, EXACT, {0, 0, 0}, 1));
    EXPECT_ASSERTS(GrLightningAddSource(moving, GR_LIGHTNING_BALL, 1, {2, 1}, {0, 0, 0}, 1));
    EXPECT_ASSERTS(GrLightningSetSource(moving, 1, GR_LIGHTNING_BALL, 1, EXACT, {0, 0, 0}, 1));
    EXPECT_ASSERTS(GrLightningSetTarget(moving, 1, GR_LIGHTNING_BALL, EXACT, {0, 0, 0}));
}
