#include "Engine/Gr/GrBound.h"
#include "Support/TestAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Camera at the origin looking along +z: sides x = ±z and y = ±z, far plane z = 100.
const GrPlane VIEW[5] = {
    {{-0.70710678f, 0, -0.70710678f}, 0}, {{0, -0.70710678f, -0.70710678f}, 0},
    {{0.70710678f, 0, -0.70710678f}, 0},  {{0, 0.70710678f, -0.70710678f}, 0},
    {{0, 0, -1}, 0},
};
constexpr float FAR = 100;

GrBoundVolume Sphere(const Vec3 & c, float r) {
    return {c, r, {r, r, r}};
}

} // namespace

TEST(GrBound, Builders) {
    GrBoundVolume v;
    GrBoundSetBox(&v, {1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(v.radius, 0.0f);
    EXPECT_EQ(v.halfExtents.x, 0.0f);
    GrBoundSetBox(&v, {-1, -2, -2}, {1, 2, 2});
    EXPECT_NEAR(v.radius, 3.0f, 0.02f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_ASSERTS(GrBoundSetBox(&v, {nan, nan, nan}, {nan, nan, nan}));

    // Points give a tighter sphere than their box: three corners of a cube, not the fourth.
    const float points[][4] = {{0, 0, 0, 9}, {2, 0, 0, 9}, {0, 2, 0, 9}, {2, 2, 2, 9}};
    GrBoundFromPoints(&v, 4, points, sizeof(points[0]));
    EXPECT_NEAR(v.centre.x, 1, 1e-6f);
    EXPECT_NEAR(v.radius, std::sqrt(3.0f), 0.02f);
    GrBoundFromPoints(&v, 0, points, 16);
    EXPECT_EQ(v.radius, 0.0f);

    const float spheres[] = {0, 0, 0, 1, 4, 0, 0, 1};
    GrBoundFromSpheres(&v, 2, spheres);
    EXPECT_NEAR(v.centre.x, 2, 1e-6f);
    EXPECT_NEAR(v.halfExtents.x, 3, 1e-6f);
    EXPECT_NEAR(v.halfExtents.y, 1, 1e-6f);
    // Not numbers, and spheres so large that their squared extent overflows, give no volume.
    struct Broken {
        uint32_t count;
        float    spheres[12];
    } const brokenCases[] = {
        {1, {nan, 0, 0, 1}},
        {3, {3e19f, 0, 0, 1, 0, 3e19f, 0, 1, 0, 0, 3e19f, 1}},
        {1, {0, 0, 0, 1e30f}},
    };
    for (const Broken & broken : brokenCases) {
        SCOPED_TRACE(broken.spheres[0]);
        GrBoundFromSpheres(&v, broken.count, broken.spheres);
        EXPECT_EQ(v.radius, 0.0f);
        EXPECT_EQ(v.centre.x, 0.0f);
        EXPECT_LE(std::min({v.halfExtents.x, v.halfExtents.y, v.halfExtents.z}), v.radius);
    }
    EXPECT_ASSERTS(GrBoundFromSpheres(&v, 0, spheres));
}

TEST(GrBound, BoxRayAndCone) {
    GrBoundVolume v;
    GrBoundSetBox(&v, {0, 0, 0}, {1, 1, 1});
    // Sharing a face is no overlap.
    EXPECT_FALSE(GrBoundTest(v, {1, 0, 0}, {2, 1, 1}));
    EXPECT_TRUE(GrBoundTest(v, {0.99f, 0, 0}, {2, 1, 1}));

    GrBoundVolume s = Sphere({0, 0, 10}, 2);
    EXPECT_NEAR(GrBoundRayDistance(s, {0, 0, 0}, {0, 0, 1}), 8.0f, 0.05f);
    EXPECT_EQ(GrBoundRayDistance(s, {0, 0, 9}, {0, 0, 1}), 0.0f);
    EXPECT_EQ(GrBoundRayDistance(s, {0, 0, 0}, {0, 0, -1}), std::numeric_limits<float>::infinity());
    EXPECT_FALSE(GrBoundTestCone(s, {0, 3, 0}, {0, 0, 1}, 0.0f));
    EXPECT_TRUE(GrBoundTestCone(s, {0, 3, 0}, {0, 0, 1}, 0.2f));
}

TEST(GrBound, ViewCulling) {
    struct Case {
        const char *  what;
        GrBoundVolume volume;
        bool          visible;
    };
    const Case cases[] = {
        {"in front", Sphere({0, 0, 50}, 1), true},
        {"behind the viewer", Sphere({0, 0, -5}, 1), false},
        {"beyond the far distance", Sphere({0, 0, 102}, 1), false},
        {"centre exactly far + radius away is kept", Sphere({0, 0, 101}, 1), true},
        {"left of the view", Sphere({-60, 0, 50}, 1), false},
        {"above the view", Sphere({0, 60, 50}, 1), false},
        // The sphere crosses plane 0 but the thin box lies wholly outside it.
        {"box outside a crossed plane", {{-10.6f, 0, 10}, 1.0f, {0.1f, 0.1f, 0.1f}}, false},
    };
    for (const Case & c : cases) {
        float key = -1;
        EXPECT_EQ(GrBoundTestView(c.volume, VIEW, FAR, 0, nullptr, &key), c.visible) << c.what;
    }
    // Far side exactly at the far distance: key 1/1024; at the viewer: 1.
    float key = 0;
    ASSERT_TRUE(GrBoundTestView(Sphere({0, 0, 99}, 1), VIEW, FAR, 0, nullptr, &key));
    EXPECT_NEAR(key, 1.0f / 1024, 1e-6f);
    ASSERT_TRUE(GrBoundTestView(Sphere({0, 0, -1}, 1), VIEW, FAR, 0, nullptr, &key));
    EXPECT_NEAR(key, 1.0f, 1e-6f);
    EXPECT_ASSERTS(GrBoundTestView({{0, 0, 5}, 1, {2, 2, 2}}, VIEW, FAR, 0, nullptr, &key));

    // An occluder group: a slab between z = 20 and z = 30 hides what lies wholly in it.
    const GrPlane occluders[5] = {
        {{0, 0, -1}, 20}, {{0, 0, 1}, -30}, {{1, 0, 0}, -10}, {{-1, 0, 0}, -10}, {{0, 1, 0}, -10},
    };
    EXPECT_FALSE(GrBoundTestView(Sphere({0, 0, 25}, 1), VIEW, FAR, 5, occluders, &key));
    EXPECT_TRUE(GrBoundTestView(Sphere({0, 0, 25}, 1), VIEW, FAR, 4, occluders, &key));
    EXPECT_TRUE(GrBoundTestView(Sphere({0, 0, 29.5f}, 1), VIEW, FAR, 5, occluders, &key));
}
