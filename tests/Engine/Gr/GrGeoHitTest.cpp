#include "Engine/Gr/GrGeoHit.h"
#include "Engine/Gr/GrTrans.h"
#include "Support/TestAssert.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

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

// Run by tools/ray_check.py with its folder in OV_RAY_DIR. Input: per mesh a line
// "mesh groups vertices indices", a line of 12 floats per group matrix, a line "x y z group" per
// vertex, a line of indices, then query lines "query volume ox oy oz dx dy dz size distance".
// Output: per query "hit distance".
TEST(GrGeoHitForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_RAY_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\rays.txt");
    std::ofstream out(std::string(folder) + "\\rays_out.txt");
    ASSERT_TRUE(in && out);
    std::string word;
    std::vector<GrMatrix4x3> matrices;
    HGrGeoset geoset = nullptr;
    char text[64];
    while (in >> word) {
        if (word == "mesh") {
            if (geoset)
                HandleClose(geoset);
            uint32_t groups, vertexCount, indexCount;
            in >> groups >> vertexCount >> indexCount;
            matrices.assign(groups, {});
            for (GrMatrix4x3 & m : matrices) {
                for (auto & row : m.m)
                    for (float & value : row)
                        in >> value;
                m.flags = GR_MATRIX_ROTATION | GR_MATRIX_SCALE;
            }
            std::vector<float> vertices(size_t(vertexCount) * 4);
            for (uint32_t v = 0; v < vertexCount; ++v) {
                uint32_t group;
                in >> vertices[v * 4] >> vertices[v * 4 + 1] >> vertices[v * 4 + 2] >> group;
                std::memcpy(&vertices[v * 4 + 3], &group, 4);
            }
            std::vector<uint16_t> indices(indexCount);
            for (uint16_t & index : indices)
                in >> index;
            geoset = GrGeosetCreateEx(vertexCount, 0x3, vertices.data(), indexCount, indices.data(), groups, nullptr,
                                      0, nullptr, 0);
        } else {
            ASSERT_EQ(word, "query");
            uint32_t volume;
            Vec3 origin, direction;
            float size, distance;
            in >> volume >> origin.x >> origin.y >> origin.z >> direction.x >> direction.y >> direction.z >> size >>
                distance;
            bool hit = GrGeosetIntersect(GrGeosetFromHandle(geoset), matrices.data(), true, origin, direction, volume,
                                         size, &distance);
            std::snprintf(text, sizeof(text), "%d %.9g\n", hit ? 1 : 0, double(distance));
            out << text;
        }
    }
    ASSERT_TRUE(in.eof());
    if (geoset)
        HandleClose(geoset);
}
