// The map queries' stand-in: rays against scripted terrain, ground facts, light, streaming,
// and the default cube map.
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Map.h"

#include "Support/TestAssert.h"
#include "Support/TestContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A slope rising towards +x: the terrain's z falls 1 per 10 units (z points down).
float Slope(float x, float) {
    return -x * 0.1f;
}

class MapQuery : public testing::Test {
protected:
    ~MapQuery() override {
        MapDevReset();
        MapDevSetWater(1.0e30f, 0);  // the default: far below everything
    }
};

TEST_F(MapQuery, RaysMeetTheScriptedTerrain) {
    MapDevSetTerrain(Slope);
    struct Case {
        const char * name;
        Vec3         origin, direction;
        float        length;
        bool         hit;
        float        at;
    } const cases[] = {
        {"straight down onto flat ground at x 0", {0, 0, -100}, {0, 0, 1}, 500, true, 100},
        {"straight down onto the slope at x 100", {100, 0, -100}, {0, 0, 1}, 500, true, 90},
        {"too short", {0, 0, -100}, {0, 0, 1}, 50, false, 50},
        {"level, into the rising slope", {0, 0, -20}, {1, 0, 0}, 1000, true, 200},
        {"level, away from it", {0, 0, -20}, {-1, 0, 0}, 1000, false, 1000},
        {"no length", {0, 0, -20}, {1, 0, 0}, NAN, false, NAN},
    };
    for (const Case & c : cases) {
        float length = c.length;
        EXPECT_EQ(MapIntersectTerrain(c.origin, c.direction, &length), c.hit) << c.name;
        if (c.hit) {
            EXPECT_NEAR(length, c.at, c.length / 256) << c.name;
        }
    }
    EXPECT_FLOAT_EQ(MapGetTerrainAltitude({50, 7}), -5);
    std::vector<Vec3> line;
    ASSERT_TRUE(MapQueryTerrainLine({0, 0}, {160, 0}, &line));
    ASSERT_EQ(line.size(), 17u);
    EXPECT_FLOAT_EQ(line[16].z, -16);
}

TEST_F(MapQuery, GroundWaterLightAndStreaming) {
    MapDevSetGround({0.6f, 0, -0.8f}, 12);
    MapDevSetWater(-40, 2);
    Vec3 normal = {};
    MapGetGroundNormal({1, 2, 0, 0}, &normal, 0);
    EXPECT_FLOAT_EQ(normal.x, 0.6f);
    MapGetGroundNormal({1, 2, 3, 0}, &normal, 0);
    EXPECT_FLOAT_EQ(normal.z, -1);  // a prop plane is level
    EXPECT_EQ(MapGetGroundType({1, 2, 0, 0}), 12u);
    EXPECT_FLOAT_EQ(MapGetWaterLevel(), -40);
    EXPECT_EQ(MapEnvGetWaterMode(), 2u);

    MapLighting light = {{1, 2, 3, 4}, 0.5f, {5, 6, 7, 8}, 0.75f, 1.0f};
    MapDevSetLighting(light);
    MapLighting out = {};
    MapGetLighting(0, &out);
    EXPECT_EQ(out.lightColor[2], 7);
    EXPECT_FLOAT_EQ(out.intensity, 0.75f);
    // The fixed record stays the default environment's.
    MapGetLighting(1, &out);
    EXPECT_FLOAT_EQ(out.intensity, 0.8f);
    EXPECT_EQ(out.shadowColor[0], 255);
    EXPECT_EQ(out.lightColor[0], 128);
    EXPECT_ASSERTS(MapGetLighting(2, &out));

    int32_t suspended = 0;
    uint32_t update = 0;
    MapSuspendStreaming();
    MapSuspendStreaming();
    MapResumeStreaming();
    MapSetTerrainUpdate(1);
    MapDevGetStreaming(&suspended, &update);
    EXPECT_EQ(suspended, 1);
    EXPECT_EQ(update, 1u);
    MapResumeStreaming();
    MapSetTerrainUpdate(0);

    const uint32_t * end = nullptr;
    const uint32_t * cells = MapVisGetLevelCells(1, 2, &end);
    ASSERT_EQ(end - cells, 100 * 4);
    EXPECT_EQ(end[-1], 0xFFFFFFFFu);
}

} // namespace

// Without cube-map samples every point gets the grey default, made once and kept until the map
// closes.
TEST_F(MapQuery, CubeMapDefaultIsGreyAndKept) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    HandleRec * cube = MapFindCubeMap({0, 0, 0});
    ASSERT_TRUE(cube);
    EXPECT_EQ(MapFindCubeMap({5000, -3000, -200}), cube);
    const uint32_t id = GrTextureGetId(GrTextureRefFromHandle(cube));
    for (uint32_t face = 0; face < 6; ++face) {
        uint32_t texels[16] = {};
        DdiTextureCubeBlt(id, face, texels, IMG_ARGB_8888, 16, 0);
        EXPECT_EQ(texels[0], 0xFF808080u) << face;
        EXPECT_EQ(texels[15], 0xFF808080u) << face;
    }
    // Without a map no sample is handed out.
    EXPECT_EQ(MapGetCubeMap(1), nullptr);
    MapDevReleaseCubeMaps();
}
