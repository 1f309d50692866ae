// Run by tools/terrain_query.py --map with its folder in OV_TRN_DIR: the generated terrain section
// imported as the current map's terrain, the script's discs of that terrain (discs.bin, terrain 0
// without the floor flag) put to the map's altitude and normal queries (map_queries.out) and its
// rays (rays.bin, rays without the floor flag) to MapIntersectTerrain (map_rays.out), and, over
// the window the script places (map_drawn.out), its lines that meet the terrain (map_lines.bin)
// to MapQueryTerrainLine (map_lines.out), for the script's brute-force models to check, points
// outside the rectangle at the clamped point.
#include "Base/rtl/Prop.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapTestGenerated.h"
#include "Engine/Terrain/TrnPythonDrawn.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnQuery.h"

#include "Support/TestContext.h"

#include <gtest/gtest.h>

TEST(MapQueryForPython, DISABLED_Queries) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);  // the window builds chunk geometry
    TArray<uint8_t> bloated;
    ASSERT_TRUE(MapTestOpenGenerated(folder, &bloated));
    MapObject * map = MapGetCurrent();

    CInput discs(TestReadFile(folder + "\\discs.bin"));
    COutput queries(folder + "\\map_queries.out");
    for (uint32_t i = 0, count = discs.U32(); i < count; ++i) {
        const uint32_t t = discs.U32(), flags = discs.U32();
        const float x = F32(discs), y = F32(discs), r = F32(discs);
        ASSERT_TRUE(discs.Good());
        if (t != 0 || flags != 0)
            continue;
        float altitude = 0.0f;
        Vec3  normal{}, ground{};
        queries.U8(MapQueryAltitude(x, y, 0, r, &altitude, &normal));
        queries.Bytes(&altitude, sizeof(altitude));
        queries.Vec(normal);
        const float terrain = MapGetTerrainAltitude({x, y});
        queries.Bytes(&terrain, sizeof(terrain));
        MapGetGroundNormal({x, y, 0, 0}, &ground, uint32_t(r));
        queries.Vec(ground);
    }

    CInput rays(TestReadFile(folder + "\\rays.bin"));
    COutput out(folder + "\\map_rays.out");
    for (uint32_t i = 0, count = rays.U32(); i < count; ++i) {
        TrnPythonRay ray = ReadRay(rays);
        ASSERT_TRUE(rays.Good());
        if (ray.kind != 0 || ray.flags != 0)
            continue;
        out.U8(MapIntersectTerrain(ray.a, ray.b, &ray.value));
        out.Bytes(&ray.value, sizeof(ray.value));
    }

    // Lines over the drawn surface of the window the script places; out as TrnQueryForPython's.
    TrnPythonBuildWindow(map->terrain, folder);
    TrnPythonDumpDrawn(map->terrain, folder + "\\map_drawn.out");
    CInput lines(TestReadFile(folder + "\\map_lines.bin"));
    COutput traced(folder + "\\map_lines.out");
    std::vector<Vec3> points;
    for (uint32_t i = 0, count = lines.U32(); i < count; ++i) {
        const Vec2 start{F32(lines), F32(lines)};
        const Vec2 end{F32(lines), F32(lines)};
        ASSERT_TRUE(lines.Good());
        traced.U8(MapQueryTerrainLine(start, end, &points));
        traced.U32(uint32_t(points.size()));
        traced.Bytes(points.data(), points.size() * sizeof(Vec3));
        float first = 0;
        if (!points.empty())
            TrnQueryAltitudeDrawn(map->terrain, {points[0].x, points[0].y, 0}, &first);
        traced.Bytes(&first, 4);
    }
    MapSetCurrent(nullptr);
}
