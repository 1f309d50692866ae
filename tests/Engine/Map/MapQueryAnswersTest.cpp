// The map's queries over a current map with a shaped terrain, and without a map: the clamp into
// the rectangle, ground types, rays, the path shortcuts and pair order over the navigation double,
// and the graphics preferences' effects on the terrain, ground cover and models.
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestSections.h"
#include "Engine/Model/Model.h"
#include "Engine/Terrain/Texture/TrnPrefs.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/Zones/ZnZones.h"
#include "Engine/Terrain/Zones/Zones.h"

#include "Engine/Terrain/TrnQueryTest.h"
#include "Support/TestContext.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr RectF EXTENT = {0.0f, 0.0f, 3072.0f, 3072.0f};  // one chunk

// A map of the client kind with empty ground cover and a terrain falling 2 per column and 1 per row
// (z points down), with ground types {0, 0x4D} and cell (10, 10) of texture index 1.
class MapQueryAnswers : public testing::Test {
protected:
    MapQueryAnswers() {
        auto * map = new MapObject;
        MapObjectInit(map);
        map->kind = MAP_KIND_CLIENT;
        map->params.rect = EXTENT;
        map->terrain = TrnShapedTerrain(EXTENT, 0, [](int32_t col, int32_t row) {
                           return -2.0f * float(col) - float(row);
                       }).release();
        ITerrain::CTerrain * terrain = map->terrain;
        terrain->map.textureOrder.Push(1);  // index 0, of type 0, comes with the terrain
        terrain->map.groundTypes.Push(0x4D);
        for (uint32_t j = 0; j <= terrain->height; ++j) {
            for (uint32_t i = 0; i <= terrain->width; ++i)
                *MapIterGridSample(&terrain->map.textureIndices, i, j) = i == 10 && j == 10 ? 1 : 0;
        }
        map->zones = ZnCreate(EXTENT, 0);  // the sections a client map always has
        MapTestAddSections(map);
        MapSetCurrent(map);
    }
    ~MapQueryAnswers() override {
        MapSetCurrent(nullptr);
        MapDevReset();
    }

    static size_t Count(const CTestLogLines & log, const std::string & part) {
        return size_t(std::count_if(log.Lines().begin(), log.Lines().end(),
                                    [&](const std::string & line) { return line.find(part) != std::string::npos; }));
    }

    CTestPropContext m_context;
};

TEST_F(MapQueryAnswers, PointsOutsideAreAnsweredOneUnitInsideAndLoggedOnce) {
    CTestLogLines log(true);
    struct Case {
        Vec2 outside, inside;
    } const cases[] = {
        {{-5.0f, 1500.0f}, {1.0f, 1500.0f}},
        {{1500.0f, 3077.0f}, {1500.0f, 3071.0f}},
        {{3077.0f, -5.0f}, {3071.0f, 1.0f}},
        {{NAN, 1500.0f}, {1.0f, 1500.0f}},  // not a number: the low edge
    };
    for (const Case & c : cases) {
        float out = 1.0f, in = 2.0f;
        Vec3  outNormal{}, inNormal{};
        EXPECT_TRUE(MapQueryAltitude(c.outside.x, c.outside.y, 0, 0.0f, &out, &outNormal));
        EXPECT_TRUE(MapQueryAltitude(c.inside.x, c.inside.y, 0, 0.0f, &in, &inNormal));
        EXPECT_EQ(out, in) << c.inside.x << " " << c.inside.y;
        EXPECT_EQ(outNormal.x, inNormal.x);
        EXPECT_EQ(MapGetTerrainAltitude(c.outside), MapGetTerrainAltitude(c.inside));
        Vec3 a{}, b{};
        MapGetGroundNormal({c.outside.x, c.outside.y, 0, 0}, &a, 0);
        MapGetGroundNormal({c.inside.x, c.inside.y, 0, 0}, &b, 0);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
    // The slope: 2 per column of 96 units along x, 1 per row along -y from the top edge.
    // The disc of radius 1 stands on its highest point, 0.023 above the centre.
    EXPECT_NEAR(MapGetTerrainAltitude({960.0f, 3072.0f - 480.0f}), -25.023f, 0.001f);
    EXPECT_EQ(Count(log, "MapQueryAltitude() invalid params point=(-5.000000,1500.000000,0) "
                         "mapRect=(0.000000,0.000000,3072.000000,3072.000000)"),
              1u);
    EXPECT_EQ(Count(log, "invalid params"), 1u);
}

TEST_F(MapQueryAnswers, GroundTypesNormalsAndRays) {
    struct Case {
        const char * name;
        MapPosition  point;
        uint32_t     type;
    } const cases[] = {
        {"type 0x4D masked", {960.0f, 3072.0f - 960.0f, 0, 0}, 12},
        {"type 0 is 4", {1920.0f, 1152.0f, 0, 0}, 4},
        {"outside, clamped onto type 0", {-50.0f, 1152.0f, 0, 0}, 4},
        {"a prop plane names no prop", {960.0f, 3072.0f - 960.0f, 2, 0}, 0},
    };
    for (const Case & c : cases)
        EXPECT_EQ(MapGetGroundType(c.point), c.type) << c.name;

    Vec3 normal{};
    MapGetGroundNormal({1500.0f, 1500.0f, 0, 0}, &normal, 0);
    EXPECT_LT(normal.z, -0.99f);
    EXPECT_LT(normal.x, -0.01f);  // the ground rises towards +x
    MapGetGroundNormal({1500.0f, 1500.0f, 1, 0}, &normal, 0);
    EXPECT_EQ(normal.z, -1.0f);

    Vec3     hit{};
    uint32_t plane = 7;
    ASSERT_TRUE(MapIntersectRay({1500.0f, 1500.0f, -1000.0f}, {0.0f, 0.0f, 1.0f}, &hit, &plane));
    // The altitude is the highest point of a disc of radius 1 (0.023 above the centre).
    EXPECT_NEAR(hit.z, MapGetTerrainAltitude({1500.0f, 1500.0f}) + 0.023f, 0.001f);
    EXPECT_EQ(plane, 0u);
    hit = {1, 2, 3};
    plane = 7;
    EXPECT_FALSE(MapIntersectRay({1500.0f, 1500.0f, -1000.0f}, {0.0f, 0.0f, -1.0f}, &hit, &plane));
    EXPECT_EQ(hit.x, 0.0f);
    EXPECT_EQ(hit.y, 0.0f);
    EXPECT_EQ(hit.z, 0.0f);
    EXPECT_EQ(plane, 0u);

    const CellRect extent = MapGetTerrainExtent();
    EXPECT_EQ(extent, (CellRect{0, 0, 33, 33}));
    MapIter cursor;
    MapIterTerrainHeights(&cursor, {0, 1, 33, 2});
    ASSERT_TRUE(cursor.grid);
    EXPECT_EQ(*MapIterFloats(cursor), -1.0f);
    std::vector<Vec3> line;
    ASSERT_TRUE(MapQueryTerrainLine({100.0f, 1500.0f}, {900.0f, 1500.0f}, &line));
    ASSERT_GE(line.size(), 2u);
}

// The graphics preferences reach the terrain, the ground cover and the models; high detail
// counts once however often it is switched on.
TEST_F(MapQueryAnswers, GraphicsPreferences) {
    const int32_t models = ModelGetHighDetail();
    const int32_t  reflections = MapGetGraphicsPref(MAP_PREF_REFLECTIONS);
    const int32_t  quality = MapGetGraphicsPref(MAP_PREF_TERRAIN_QUALITY);
    const uint32_t terrainDetail = TrnGetPref(TRN_PREF_DETAIL), terrainQuality = TrnGetPref(TRN_PREF_TEXTURE_QUALITY);
    struct Case {
        uint32_t type;
        int32_t  value;
        int32_t  stored;
        uint32_t zones;
        float    recipScale;
        int32_t  modelCount;
        float    fogScale;
    } const cases[] = {
        {MAP_PREF_NO_LOD, 1, -1, 2, 0.1f, 1, 1.55f},
        {MAP_PREF_NO_LOD, 5, -1, 2, 0.1f, 1, 1.55f},
        {MAP_PREF_NO_LOD, 0, -1, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_NO_LOD, 0, -1, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_VIS_DEBUG, 1, 1, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_VIS_DEBUG, 0, 0, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_REFLECTIONS, 3, 3, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_REFLECTIONS, 9, 3, 1, 1.0f, 0, 1.0f},  // out of range: the top
        {MAP_PREF_TERRAIN_QUALITY, 4, 4, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_TERRAIN_QUALITY, -2, 0, 1, 1.0f, 0, 1.0f},
        {MAP_PREF_TERRAIN_QUALITY, 1, 1, 1, 1.0f, 0, 1.0f},
    };
    for (const Case & c : cases) {
        MapSetGraphicsPref(c.type, c.value);
        if (c.stored >= 0) {
            EXPECT_EQ(MapGetGraphicsPref(c.type), c.stored) << c.type;
        }
        if (c.type == MAP_PREF_REFLECTIONS) {
            EXPECT_EQ(TrnGetPref(TRN_PREF_DETAIL), uint32_t(c.stored));
        }
        if (c.type == MAP_PREF_TERRAIN_QUALITY) {
            EXPECT_EQ(TrnGetPref(TRN_PREF_TEXTURE_QUALITY), uint32_t(c.stored));
        }
        EXPECT_EQ(ZnGetDetailLevel(), c.zones) << c.type << " " << c.value;
        EXPECT_FLOAT_EQ(1.0f / TrnLodRecipScale(), 1.0f / c.recipScale) << c.type << " " << c.value;
        EXPECT_EQ(ModelGetHighDetail(), models + c.modelCount) << c.type << " " << c.value;
        EXPECT_FLOAT_EQ(EnvGlobalFogScale(), c.fogScale) << c.type << " " << c.value;
    }
    // The process's values as they were, for the tests after this one.
    MapSetGraphicsPref(MAP_PREF_REFLECTIONS, reflections);
    MapSetGraphicsPref(MAP_PREF_TERRAIN_QUALITY, quality);
    TrnSetPref(terrainDetail, TRN_PREF_DETAIL);
    TrnSetPref(terrainQuality, TRN_PREF_TEXTURE_QUALITY);
}

// The shortcuts and the pair order over the navigation double's route, whatever it would say.
TEST(MapQueryPaths, ShortcutsAndPairOrder) {
    MapDevReset();
    MapDevSetRect(0.0f, 0.0f, 4096.0f, 4096.0f);
    const MapPosition detour[2] = {{2000.0f, 2000.0f, 0, 0}, {100.8f, 100.0f, 0, 0}};
    MapDevSetRoute(detour, 2);
    const MapPosition a = {100.0f, 100.0f, 0, 0}, b = {100.8f, 100.0f, 0, 0}, upper = {100.0f, 100.0f, 1, 0};
    EXPECT_FLOAT_EQ(MapGetPathDistance(&a, &b, 5000.0f, 0), b.x - a.x);  // no route search
    EXPECT_FLOAT_EQ(MapGetPathDistance(&a, &b, 5000.0f, 1), b.x - a.x);
    const float across = MapGetPathDistance(&upper, &b, 10000.0f, 0);
    EXPECT_GT(across, 5000.0f);  // another plane: the route, there and back
    struct Case {
        MapPosition from, to;
        float       limit;
    } const cases[] = {
        {upper, b, 10000.0f},
        {{100.0f, 900.0f, 0, 0}, b, 10000.0f},
        {{100.0f, 900.0f, 0, 0}, b, 1000.0f},  // longer than the limit: limit + 1
    };
    for (const Case & c : cases) {
        const float forth = MapGetPathDistance(&c.from, &c.to, c.limit, 0);
        EXPECT_EQ(forth, MapGetPathDistance(&c.to, &c.from, c.limit, 0)) << c.from.y;
        EXPECT_LE(forth, c.limit + 1.0f);
    }
    EXPECT_EQ(MapGetPathDistance(&cases[2].from, &b, 1000.0f, 0), 1001.0f);

    MapPosition points[4] = {};
    uint32_t    count = 9;
    const MapPosition near = {100.0001f, 100.0f, 0, 0};
    MapFindPath(&a, &near, 100.0f, 4, &count, points);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(points[0].x, near.x);
    MapDevReset();
}

// Game messages arrive before a map opens and after it closes: every query answers nothing.
TEST(MapQueryPaths, NothingWithoutAMap) {
    CTestPropContext context;
    MapDevReset();
    const MapRect rect = MapGetRect();
    EXPECT_EQ(rect.minX, 0.0f);
    EXPECT_EQ(rect.maxY, 0.0f);
    float altitude = 5.0f;
    Vec3  normal{};
    EXPECT_FALSE(MapQueryAltitude(10.0f, 10.0f, 0, 1.0f, &altitude, &normal));
    EXPECT_EQ(altitude, 0.0f);
    const float point[2] = {10.0f, 10.0f};
    EXPECT_EQ(MapGetAltitude(point, 1.0f), 0.0f);
    EXPECT_EQ(MapGetTerrainAltitude({10.0f, 10.0f}), 0.0f);
    EXPECT_EQ(MapGetGroundType({10.0f, 10.0f, 0, 0}), 0u);
    MapGetGroundNormal({10.0f, 10.0f, 0, 0}, &normal, 0);
    EXPECT_EQ(normal.z, -1.0f);
    const MapPosition a = {0.0f, 0.0f, 0, 0}, b = {500.0f, 0.0f, 0, 0};
    EXPECT_EQ(MapGetPathDistance(&a, &b, 100.0f, 1), 101.0f);
    MapPosition points[2];
    uint32_t    count = 3;
    MapFindPath(&a, &b, 100.0f, 2, &count, points);
    EXPECT_EQ(count, 0u);
    Vec3     hit{1, 1, 1};
    uint32_t plane = 1;
    EXPECT_FALSE(MapIntersectRay({0, 0, -100}, {0, 0, 1}, &hit, &plane));
    EXPECT_EQ(hit.z, 0.0f);
    std::vector<Vec3> line(3);
    EXPECT_FALSE(MapQueryTerrainLine({0, 0}, {100, 0}, &line));
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(CellRectIsEmpty(MapGetTerrainExtent()));
    MapIter cursor;
    MapIterTerrainCells(&cursor, {0, 0, 4, 4});
    EXPECT_EQ(cursor.grid, nullptr);
    EXPECT_EQ(MapGetTerrainChunkTexture(0, 0), nullptr);
    uint32_t n = 7;
    EXPECT_EQ(MapGetTerrainGrid(&n), nullptr);
    EXPECT_EQ(n, 0u);
    MapToggleTerrainDebug();
    MapSetTerrainUpdateMode(2);
    MapApplyTerrainPrefs();
}

} // namespace
