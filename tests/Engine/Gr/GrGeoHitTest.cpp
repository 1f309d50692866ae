#include "Engine/Gr/GrGeoHit.h"
#include "Engine/Gr/GrTrans.h"
#include "Support/TestAssert.h"

#include <limits>

namespace {

constexpr float FAR = std::numeric_limits<float>::infinity();

struct CGeoset {
    HGrGeoset handle;
    ~CGeoset() { HandleClose(handle); }
};

} // namespace

TEST(GrGeoHit, TriangleCases) {
    const Vec3 facing[3] = {{-1, -1, 5}, {0, 1, 5}, {1, -1, 5}};
    struct Case {
        const char * what;
        uint32_t     volume;
        float        size;
        float        distance;
        float        expected;
    };
    const Case cases[] = {
        {"thin ray", GR_HIT_RAY, 0, 100, 5},
        {"cone around the whole triangle: its smallest depth", GR_HIT_CONE, 0.5f, 100, 5},
        {"cylinder around the whole triangle", GR_HIT_CYLINDER, 2, 100, 5},
        {"thin ray beyond the distance", GR_HIT_RAY, 0, 4, 4},
    };
    for (const Case & c : cases) {
        float distance = c.distance;
        IGrGeoHit::TestTriangle(facing, c.volume, c.size, &distance);
        EXPECT_FLOAT_EQ(distance, c.expected) << c.what;
    }
    // A cone of spread 0.1 hits a small triangle within 0.1 z of the axis at its nearest vertex.
    const Vec3 small[3] = {{-0.1f, -0.1f, 6}, {0, 0.1f, 5}, {0.1f, -0.1f, 6}};
    float distance = 100;
    IGrGeoHit::TestTriangle(small, GR_HIT_CONE, 0.1f, &distance);
    EXPECT_FLOAT_EQ(distance, 5);

    EXPECT_EQ(IGrGeoHit::CylinderEdge({2, 0, 0}, {2, 0, 10}, 1), FAR);
    EXPECT_EQ(IGrGeoHit::CylinderEdge({2, 0, 0}, {2, 0, 10}, 3), 0.0f);
}

TEST(GrGeoHit, GeosetsUnderTheWorldMatrix) {
    // The facing triangle and its reversed copy, placed along +z from the origin.
    const float vertices[] = {-1, -1, 5, 0, 1, 5, 1, -1, 5};
    const uint16_t forward[] = {0, 1, 2}, reversed[] = {2, 1, 0};
    CGeoset front{GrGeosetCreate(3, 0x1, vertices, 3, forward, 0)};
    CGeoset back{GrGeosetCreate(3, 0x1, vertices, 3, reversed, 0)};
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    float distance = 100;
    EXPECT_TRUE(GrGeosetSweepTest(front.handle, {0, 0, 0}, {0, 0, 1}, 0, &distance));
    EXPECT_FLOAT_EQ(distance, 5);
    distance = 100;
    EXPECT_FALSE(GrGeosetSweepTest(back.handle, {0, 0, 0}, {0, 0, 1}, 0, &distance));
    distance = 4;
    EXPECT_FALSE(GrGeosetSweepTestEx(front.handle, {0, 0, 0}, {0, 0, 1}, 0.5f, &distance));
    // Moved by the world matrix: the ray now starts 2 units closer.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 0, -2});
    distance = 100;
    EXPECT_TRUE(GrGeosetSweepTestEx(front.handle, {0, 0, 0}, {0, 0, 1}, 0.5f, &distance));
    EXPECT_NEAR(distance, 3, 1e-5f);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);

    // A flat ground patch of 4 x 4 quads at z = 0 seen from above: every triangle the ray crosses.
    std::vector<float> ground;
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            ground.insert(ground.end(), {float(x), float(y), 0});
    std::vector<uint16_t> triangles;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint16_t a = uint16_t(y * 5 + x), b = uint16_t(a + 1), c = uint16_t(a + 5), d = uint16_t(a + 6);
            triangles.insert(triangles.end(), {a, b, c, c, b, d});
        }
    }
    CGeoset patch{GrGeosetCreate(25, 0x1, ground.data(), uint32_t(triangles.size()), triangles.data(), 0)};
    std::vector<Vec3> hits;
    GrGeosetCollectHits(patch.handle, {1.25f, 2.5f, 50}, {0, 0, -1}, 0, &hits);
    ASSERT_EQ(hits.size(), 3u);
    // With a radius of 0.6 the disc reaches the neighbouring triangles too.
    hits.clear();
    GrGeosetCollectHits(patch.handle, {1.25f, 2.5f, 50}, {0, 0, -1}, 0.6f, &hits);
    EXPECT_GT(hits.size(), 9u);
    EXPECT_EQ(hits.size() % 3, 0u);
}
