// The agent view's shared utilities: sequence fallbacks and aliases, the pick cylinder and
// angle folding.
#include "AgentView/AvRecords.h"
#include "AgentView/AvUtil.h"
#include "Client/Mission/MsCliContext.h"
#include "Const/ConstMission.h"
#include "Const/ConstView.h"

#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Column 0 is the id itself, even for an id without a row such as 0x12345678. Columns 1 and 2 come
// from the id's row, and a missing row or an empty column gives AV_SEQ_NO_ID.
TEST(AvSeq, FallbackColumnsAndAliasIds) {
    struct Case {
        uint32_t id, n, expected;
    } const cases[] = {
        {0x337C96C1, 0, 0x337C96C1}, {0x337C96C1, 1, 0x3712868A}, {0x337C96C1, 2, AV_SEQ_NO_ID},
        {0x34D2901F, 1, 0x337C96C1}, {0x34D2901F, 2, 0x3712868A},
        {0x33E47BF0, 1, AV_SEQ_NO_ID}, {0x33E47BF0, 2, AV_SEQ_NO_ID},
        {0x365BD0E4, 1, 0x365BEA51}, {0x365BD0E4, 2, 0x365BE353},
        {0x365BE353, 1, 0x365BEA51}, {0x365BE353, 2, 0x337428C9},
        {0x12345678, 0, 0x12345678}, {0x12345678, 1, AV_SEQ_NO_ID}, {0xFFFFFFFF, 2, AV_SEQ_NO_ID},
    };
    for (const Case & c : cases)
        EXPECT_EQ(AvSeqFallback(c.id, c.n), c.expected) << std::hex << c.id << " n " << c.n;

    // Row id x 23 + letter code - 0x20000000, in 32-bit arithmetic.
    struct Alias {
        // The letter is an index, and the number added is its code: 1 for letter 0, 7 for letter
        // 1, while letter 8 subtracts 97. The u suffixes make the expected values wrap as uint32_t
        // does: 0x337C96C1 with letter 0 overflows in the product and ends as 0x80318B58.
        uint32_t id, letter, expected;
    } const aliases[] = {
        {0x337C96C1, 0, 0x337C96C1u * 23u + 1u - 0x20000000u},
        {0x337C96C1, 1, 0x337C96C1u * 23u + 7u - 0x20000000u},
        {0x34D2901F, 2, 0x34D2901Fu * 23u + 20u - 0x20000000u},
        {0x365BD0E4, 3, 0x365BD0E4u * 23u + 17u - 0x20000000u},
        {0x365BE353, 4, 0x365BE353u * 23u + 19u - 0x20000000u},
        {0x365BE353, 5, 0x365BE353u * 23u + 18u - 0x20000000u},
        {0x337C96C1, 6, 0x337C96C1u * 23u + 14u - 0x20000000u},
        {0x337C96C1, 7, 0x337C96C1u * 23u + 3u - 0x20000000u},
        {0x337C96C1, 8, 0x337C96C1u * 23u - 97u - 0x20000000u},
    };
    for (const Alias & a : aliases)
        EXPECT_EQ(AvSeqAliasId(a.id, a.letter), a.expected) << std::hex << a.id << " letter " << a.letter;
}

// The lookup goes by id, not by row, so two rows with the same id but different fallbacks would
// fail here.
TEST(AvSeq, EveryRowAnswersItsOwnColumns) {
    const ConstSeqFallback * rows = ConstGetSeqFallbacks();
    uint32_t aliased = 0;
    for (uint32_t r = 0; r < CONST_SEQ_FALLBACKS; ++r) {
        EXPECT_EQ(AvSeqFallback(rows[r].id, 1), rows[r].fallbacks[0]);
        EXPECT_EQ(AvSeqFallback(rows[r].id, 2), rows[r].fallbacks[1]);
        // The comparison adds 0 or 1. The total is pinned below, so adding or removing a row of
        // this alias class means changing the 37 too.
        aliased += rows[r].aliasClass == 0x9F04883F;
    }
    EXPECT_EQ(aliased, 37u);
}

// One turn at most is added or taken off: 4 pi becomes 2 pi and is still outside the half-turn
// range. Both ends, pi and -pi, stay as they are.
TEST(AvGeom, AngleWrapFoldsOnce) {
    struct Case {
        float angle, expected;
    } const cases[] = {
        {1.5f * PI, -0.5f * PI}, {4.0f * PI, 2.0f * PI}, {-1.5f * PI, 0.5f * PI}, {PI, PI}, {-PI, -PI}, {0.25f, 0.25f},
    };
    for (const Case & c : cases)
        EXPECT_NEAR(AvAngleWrap(c.angle), c.expected, 1e-5f) << c.angle;
}

// The first sample of the ray inside the cylinder, by walking it in small steps.
bool SampledHit(const Vec3 & centre, const Vec3 & origin, float radius, float top, float bottom, const Vec3 & dir,
                float limit, float * at) {
    // With the limit of 200 used below, a step is 0.01 units.
    const int steps = 20000;
    for (int i = 0; i <= steps; ++i) {
        const float t = limit * float(i) / steps;
        const float x = origin.x + t * dir.x - centre.x, y = origin.y + t * dir.y - centre.y;
        // Unlike x and y, z is not taken relative to the centre: top and bottom are compared with
        // it directly. The centre is at 0 in these tests, so the two readings agree.
        const float z = origin.z + t * dir.z;
        // The side counts as inside, the end planes do not. Height grows towards negative z, so
        // top is the smaller number.
        if (x * x + y * y <= radius * radius && z > top && z < bottom) {
            *at = t;
            return true;
        }
    }
    // A miss leaves *at untouched; the caller reads it only after a hit.
    return false;
}

TEST(AvGeom, RayHitsCylinderCases) {
    const Vec3 centre = {0, 0, 0};
    const float radius = 10, top = -100, bottom = 0;
    struct Case {
        const char * name;
        Vec3         origin, dir;
        bool         hit;
        // Counted in multiples of dir, not in length: the slanted ray with dir {1, 0, 2} reaches x
        // = -10 from -50 at 40, though it has travelled further than 40 units.
        float        entry;
    } const cases[] = {
        {"level through the middle", {-50, 0, -50}, {1, 0, 0}, true, 40},
        {"entry above the top, exit below the bottom", {-50, 0, -150}, {1, 0, 2}, true, 40},
        {"passes above", {-50, 0, -150}, {1, 0, 0}, false, 0},
        {"passes below", {-50, 0, 10}, {1, 0, 0}, false, 0},
        {"grazing the side", {-50, 10, -50}, {1, 0, 0}, true, 50},
        {"beside", {-50, 10.5f, -50}, {1, 0, 0}, false, 0},
        {"parallel to the axis over it", {3, 0, -500}, {0, 0, 1}, true, 400},
        {"parallel to the axis beside it", {30, 0, -500}, {0, 0, 1}, false, 0},
        {"too far for the distance", {-1500, 0, -50}, {1, 0, 0}, false, 0},
    };
    for (const Case & c : cases) {
        // Goes in as the furthest distance allowed and comes out as the entry, so it is set anew
        // for each case. The last ray would enter at 1490 and is refused by the 1000.
        float distance = 1000;
        const bool hit = AvRayHitsCylinder(centre, c.origin, radius, top, bottom, c.dir, &distance);
        EXPECT_EQ(hit, c.hit) << c.name;
        if (hit && c.hit) {
            EXPECT_NEAR(distance, c.entry, 1e-3f) << c.name;
        }
    }
}

TEST(AvGeom, RayHitsCylinderAgreesWithSampling) {
    const uint32_t seed = 1760017;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> across(-20, 20), height(-80, 40), slope(-0.4f, 0.4f);
    const Vec3 centre = {0, 0, 0};
    const float radius = 10, top = -40, bottom = 0, limit = 200;
    int agreed = 0, hits = 0;
    for (int i = 0; i < 300; ++i) {
        // Braced lists are evaluated left to right, so the draws come in a fixed order; reordering
        // them gives other rays for the same seed.
        const Vec3 origin = {-60, across(random), height(random)};
        Vec3 dir = {1, slope(random), slope(random)};
        const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // Unit length makes the distance a length, which the sampling step and the tolerance below
        // rely on.
        dir = {dir.x / length, dir.y / length, dir.z / length};
        float distance = limit, sampled = 0;
        const bool hit = AvRayHitsCylinder(centre, origin, radius, top, bottom, dir, &distance);
        const bool expected = SampledHit(centre, origin, radius, top, bottom, dir, limit, &sampled);
        // Rays within a sampling step of an edge may go either way.
        if (hit == expected) {
            ++agreed;
            // Counts only hits both methods found, as it is reached only when they agree.
            hits += hit;
        }
        if (hit && expected) {
            // The first sample inside lies up to a step behind the true entry, so the exact
            // distance may be smaller but not noticeably larger.
            EXPECT_LE(distance, sampled + 0.02f) << "seed " << seed << " ray " << i;
        }
    }
    EXPECT_GE(agreed, 297) << "seed " << seed;
    // Without this, rays that all miss would pass as full agreement.
    EXPECT_GT(hits, 30) << "seed " << seed;
}

TEST(AvMapHooks, FactsOfTheMapAtStart) {
    CTestPropContext context;
    struct Case {
        uint32_t instanceKind, map;
        // False for ids without a mission: type and flags are then expected to be 0 and
        // ConstGetMission is not asked. The instance kind is expected either way.
        bool     known;
    } const cases[] = {{0, 1, true}, {1, 300, true}, {0, CONST_MAP_NONE, false}, {2, 0xFFFF, false}};
    for (const Case & c : cases) {
        MsCliGetContext()->instanceKind = c.instanceKind;
        MsCliGetContext()->mapId = c.map;
        AvMapHooksInit();
        EXPECT_EQ(AvMapGetInstanceKind(), c.instanceKind) << c.map;
        EXPECT_EQ(AvMapGetType(), c.known ? ConstGetMission(c.map)->type : 0u) << c.map;
        EXPECT_EQ(AvMapGetFlags(), c.known ? ConstGetMission(c.map)->flags : 0u) << c.map;
        AvMapHooksShutdown();
        // The mission context still holds the case's kind, 0 or 1 in the first three, so the 2 is
        // the hooks' own value after shutdown.
        EXPECT_EQ(AvMapGetInstanceKind(), 2u);
        EXPECT_EQ(AvMapGetType(), 0u);
    }
}

TEST(AvRecords, PooledRecordsStartUnlinked) {
    std::vector<IAgentView::ActionChar *> actions;
    std::vector<IAgentView::EffectChar *> effects;
    for (int i = 0; i < 300; ++i) {
        actions.push_back(AvActionRecordAlloc());
        effects.push_back(AvEffectRecordAlloc());
        const IAgentView::ActionChar * a = actions.back();
        // An unlinked link points to itself, not to null.
        for (const CListLink * link : {&a->viewLink, &a->globalLink, &a->triggerLink})
            EXPECT_EQ(link->prev, link);
        EXPECT_TRUE(a->boundEffects.Empty());
        const IAgentView::EffectChar * e = effects.back();
        for (const CListLink * link : {&e->viewLink, &e->actionLink})
            EXPECT_EQ(link->prev, link);
        EXPECT_EQ(e->bound, nullptr);
    }
    // A freed record is handed out again, initialised again.
    IAgentView::ActionChar * freed = actions.back();
    // Taken out before it is freed, so that the vector holds live records only and its size can be
    // compared with the live count.
    actions.pop_back();
    AvActionRecordFree(freed);
    IAgentView::ActionChar * again = AvActionRecordAlloc();
    EXPECT_EQ(again, freed);
    EXPECT_TRUE(again->boundEffects.Empty());
    actions.push_back(again);
    // The counts cover the whole pool: a record left alive by an earlier test would fail here.
    EXPECT_EQ(AvActionRecordsLive(), actions.size());
    for (IAgentView::ActionChar * record : actions)
        AvActionRecordFree(record);
    EXPECT_EQ(AvActionRecordsLive(), 0u);
    EXPECT_EQ(AvEffectRecordsLive(), effects.size());
    for (IAgentView::EffectChar * record : effects)
        AvEffectRecordFree(record);
    EXPECT_EQ(AvEffectRecordsLive(), 0u);
    // Comes last, once both live counts are back at 0 and no record is in use.
    AvRecordPoolsDestroy();
}

} // namespace
