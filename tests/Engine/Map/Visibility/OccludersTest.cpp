// Occluders: the section's load and its failures, the tree's edge cases, the gather against a
// brute force over every occluder, and the main pass handing the gathered ones to the culling.
#include "Engine/Map/Visibility/Occluders.h"
#include "Os/OsMemGuard.h"
#include "VisTestMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

template <typename T> void Put(Bytes * out, T value) {
    const size_t at = out->size();
    out->resize(at + sizeof(T));
    std::memcpy(out->data() + at, &value, sizeof(T));
}

struct Quad {
    uint32_t value;
    Vec3     centre;
    uint8_t  points = 4;
};

// An upright square of side 200 about `centre`, in the x-z plane.
Bytes Body(const std::vector<Quad> & quads, uint32_t signature = 0x46554342, uint32_t version = 1, uint8_t tag = 0) {
    Bytes b;
    Put(&b, signature);
    Put(&b, version);
    b.push_back(tag);
    Put(&b, uint16_t(quads.size()));
    for (const Quad & q : quads) {
        b.push_back(q.points);
        Put(&b, q.value);
        for (uint32_t k = 0; k < q.points; ++k) {
            const float dx = (k == 1 || k == 2) ? 100.0f : -100.0f, dz = k >= 2 ? 100.0f : -100.0f;
            Put(&b, q.centre.x + dx);
            Put(&b, q.centre.y);
            Put(&b, q.centre.z + dz);
        }
    }
    return b;
}

Occluders * Load(const Bytes & b) {
    return OccludersLoad(b.data(), b.size());
}

std::set<uint32_t> Values(Occluders * o, const Vec3 & camera) {
    std::vector<const Occluder *> found;
    OccluderTreeQuery(o, camera, OCCLUDER_GATHER_RADIUS, &found);
    std::set<uint32_t> values;
    for (const Occluder * p : found)
        values.insert(p->value);
    EXPECT_EQ(values.size(), found.size());
    return values;
}

TEST(Occluders, MalformedSectionsFailTheLoad) {
    const std::vector<Quad> two = {{1, {0, 0, 0}}, {2, {500, 0, 0}}};
    Bytes shortBody = Body(two);
    shortBody.pop_back();
    std::vector<Quad> three = two;
    three[1].points = 3;
    std::vector<Quad> five = two;
    five[0].points = 5;
    struct Case {
        const char * what;
        Bytes        body;
    };
    const Case cases[] = {
        {"signature", Body(two, 0x46554343)}, {"version", Body(two, 0x46554342, 2)},
        {"tag", Body(two, 0x46554342, 1, 1)}, {"short", shortBody},
        {"three points", Body(three)},        {"five points", Body(five)},
        {"header only", Bytes(shortBody.begin(), shortBody.begin() + 8)},
    };
    for (const Case & c : cases) {
        CTestLogLines log(true);
        EXPECT_EQ(Load(c.body), nullptr) << c.what;
        EXPECT_TRUE(log.Has("Occluders section")) << c.what;
    }
    Occluders * o = Load(Body(two));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->list.size(), 2u);
    EXPECT_EQ(o->list[1].value, 2u);
    EXPECT_FLOAT_EQ(o->list[1].centroid.x, 500.0f);
    EXPECT_FLOAT_EQ(o->list[1].centroid.z, 0.0f);
    OccludersDestroy(o);
}

// The edge cases: nothing to gather, the equidistant occluder on B's side, and the
// 20,000-unit limit.
TEST(Occluders, TreeEdgeCases) {
    Occluders * empty = OccludersCreate();
    std::vector<Vec3> points;
    EXPECT_EQ(OccludersGather(empty, {0, 0, 0}, &points), 0u);
    EXPECT_TRUE(points.empty());
    OccludersDestroy(empty);

    Occluders * o = Load(Body({{1, {0, 0, 0}}, {2, {1000, 0, 0}}, {3, {500, 0, 0}}, {4, {100, 0, 0}}}));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(Values(o, {0, 0, 0}), (std::set<uint32_t>{1, 2, 3, 4}));
    const OccluderNode & root = o->nodes[0];
    ASSERT_GE(root.right, 0);
    EXPECT_EQ(o->nodes[size_t(root.right)].pivotA->value, 3u);
    EXPECT_FLOAT_EQ(root.rightRadius, 500.0f);
    ASSERT_GE(root.left, 0);
    EXPECT_EQ(o->nodes[size_t(root.left)].pivotA->value, 4u);
    EXPECT_FLOAT_EQ(root.leftRadius, 100.0f);
    OccludersDestroy(o);

    struct Case {
        float x;
        bool  gathered;
    };
    const Case cases[] = {{19999.0f, true}, {20000.0f, true}, {20001.0f, false}, {-20001.0f, false}, {-5.0f, true}};
    for (const Case & c : cases) {
        Occluders * one = Load(Body({{7, {c.x, 0, 0}}, {8, {c.x * 3.0f + 90000.0f, 0, 0}}}));
        ASSERT_NE(one, nullptr);
        points.clear();
        EXPECT_EQ(OccludersGather(one, {0, 0, 0}, &points), c.gathered ? 1u : 0u) << c.x;
        EXPECT_EQ(points.size(), c.gathered ? 4u : 0u);
        OccludersDestroy(one);
    }
}

// The tree finds what a test of every occluder finds, for cameras all over and around the field.
TEST(Occluders, GatherEqualsABruteForce) {
    std::mt19937 rng(0x0cc1);
    std::uniform_real_distribution<float> field(-60000.0f, 60000.0f), height(-3000.0f, 0.0f);
    std::vector<Quad> quads;
    for (uint32_t i = 0; i < 400; ++i)
        quads.push_back({i, {field(rng), field(rng), height(rng)}});
    // A cluster of near neighbours and a line, which make deep and lopsided subtrees.
    for (uint32_t i = 0; i < 50; ++i)
        quads.push_back({400 + i, {1000.0f + float(i), 2000.0f, -100.0f}});
    Occluders * o = Load(Body(quads));
    ASSERT_NE(o, nullptr);
    size_t total = 0;
    for (int k = 0; k < 1000; ++k) {
        const Vec3 camera = {field(rng) * 1.2f, field(rng) * 1.2f, height(rng)};
        std::set<uint32_t> expected;
        for (const Occluder & p : o->list) {
            const Vec3 d = Vec3Sub(p.centroid, camera);
            if (Vec3Dot(d, d) <= OCCLUDER_GATHER_RADIUS * OCCLUDER_GATHER_RADIUS)
                expected.insert(p.value);
        }
        ASSERT_EQ(Values(o, camera), expected) << k;
        total += expected.size();
    }
    EXPECT_GT(total, 10000u);
    OccludersDestroy(o);
}

// Damaged bodies ending at a no-access page: a clean failure or occluders, never a stray read.
TEST(Occluders, DamagedBodiesFailCleanly) {
    std::mt19937 rng(0xbcf);
    const Bytes seed = Body({{1, {0, 0, 0}}, {2, {500, 0, 0}}, {3, {9000, 100, -50}}});
    int loaded = 0;
    for (int k = 0; k < 3000; ++k) {
        Bytes b = seed;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e)
            b[rng() % b.size()] = uint8_t(rng());
        if (rng() % 3 == 0)
            b.resize(rng() % b.size());
        auto * placed = static_cast<uint8_t *>(OsGuardedAlloc(b.size()));
        if (!b.empty())
            std::memcpy(placed, b.data(), b.size());
        CTestLogLines log(true);
        Occluders * o = OccludersLoad(placed, b.size());
        if (o) {
            std::vector<Vec3> points;
            OccludersGather(o, {0, 0, 0}, &points);
            ++loaded;
        }
        OccludersDestroy(o);
        OsGuardedFree(placed);
    }
    EXPECT_GT(loaded, 100);
}

// The main pass hands the gathered occluders' corners to the culling: five planes each, on the
// view the pass binds its models to.
class OccludersDraw : public CVisTestMap {
protected:
    OccludersDraw() : CVisTestMap(false) {}
};

TEST_F(OccludersDraw, TheMainPassSendsFivePlanesPerGatheredOccluder) {
    MapObject * map = MapGetCurrent();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->occluders, nullptr);  // the section's default: none
    Update({0.0f, -1000.0f, -500.0f}, {0.0f, 2000.0f, 0.0f});
    EXPECT_EQ(MainPassPlanes(), 0u);
    OccludersDestroy(map->occluders);
    map->occluders = Load(Body({{1, {0, 1000, -100}}, {2, {500, 3000, -100}}, {3, {30000, 0, 0}}}));
    ASSERT_NE(map->occluders, nullptr);
    EXPECT_EQ(MainPassPlanes(), 10u);
}

} // namespace
