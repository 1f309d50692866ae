// Run by tools/terrain_query.py with its folder in OV_TRN_DIR: the generated section imported and
// the script's fixture grids (terrains.bin) built, their height grids dumped (grids.out), and
// the script's discs (discs.bin) put to the three queries (queries.out), for the script's
// brute-force model to check; every chunk's node errors and lowest vertices (nodes.out); the
// script's rays and segments (rays.bin) put to the generated terrain (rays.out); and discs, lines
// and ground regions put to the drawn surface of a window the script places (DrawnSurface below).
#include "Engine/Gr/GrGeo.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnPythonDrawn.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnQueryGeo.h"
#include "Engine/Terrain/TrnQueryRay.h"
#include "Engine/Terrain/TrnQueryTest.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TrnQueryForPython, DISABLED_Discs) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    std::vector<TrnTerrainPtr> terrains;
    TArray<uint8_t> bloated;
    terrains.emplace_back(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(terrains[0]);

    // Fixtures: top-left corner, size in cells, then (width + 1) x (height + 1) heights by rows.
    CInput fixtures(TestReadFile(folder + "\\terrains.bin"));
    for (uint32_t i = 0, count = fixtures.U32(); i < count; ++i) {
        const float x0 = F32(fixtures), y1 = F32(fixtures);
        const uint32_t w = fixtures.U32(), h = fixtures.U32();
        std::vector<float> heights(size_t(w + 1) * (h + 1));
        for (float & z : heights)
            z = F32(fixtures);
        ASSERT_TRUE(fixtures.Good());
        const RectF extent{x0, y1 - TRN_CELL_SIZE * float(h), x0 + TRN_CELL_SIZE * float(w), y1};
        terrains.push_back(TrnShapedTerrain(extent, 0, [&](int32_t col, int32_t row) {
            return heights[size_t(row) * (w + 1) + size_t(col)];
        }));
        ASSERT_EQ(terrains.back()->width, w);
    }

    COutput grids(folder + "\\grids.out");
    grids.U32(uint32_t(terrains.size()));
    for (const TrnTerrainPtr & t : terrains) {
        grids.U32(t->width);
        grids.U32(t->height);
        grids.Bytes(&t->extent, sizeof(t->extent));
        for (uint32_t row = 0; row <= t->height; ++row) {
            for (uint32_t col = 0; col <= t->width; ++col)
                grids.Bytes(TrnMapHeight(t->map, col, row), sizeof(float));
        }
    }

    // Discs: terrain, flags, then x, y and radius.
    CInput discs(TestReadFile(folder + "\\discs.bin"));
    COutput out(folder + "\\queries.out");
    for (uint32_t i = 0, count = discs.U32(); i < count; ++i) {
        const uint32_t terrain = discs.U32(), flags = discs.U32();
        const Vec3 point{F32(discs), F32(discs), F32(discs)};
        ASSERT_TRUE(discs.Good());
        ASSERT_LT(terrain, terrains.size());
        ITerrain::CTerrain * t = terrains[terrain].get();
        t->flags = flags;  // the map's flags, as given at creation
        float altitude = 0, drawn = 0;
        Vec3 altitudeNormal{}, normal{};
        out.U8(TrnQueryAltitude(t, point, &altitude, &altitudeNormal));
        out.Bytes(&altitude, 4);
        out.Vec(altitudeNormal);
        out.U8(TrnQueryAltitudeDrawn(t, point, &drawn));
        out.Bytes(&drawn, 4);
        TrnQueryNormal(t, point, &normal);
        out.Vec(normal);
    }
}

// Rays (kind 0: origin, unit direction, distance) and segments (kind 1: start, end) with the
// map's flags; out: hit, then the distance or fraction.
TEST(TrnQueryForPython, DISABLED_Rays) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TArray<uint8_t> bloated;
    TrnTerrainPtr terrain(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(terrain);
    CInput rays(TestReadFile(folder + "\\rays.bin"));
    COutput out(folder + "\\rays.out");
    for (uint32_t i = 0, count = rays.U32(); i < count; ++i) {
        TrnPythonRay ray = ReadRay(rays);
        ASSERT_TRUE(rays.Good());
        terrain->flags = ray.flags;
        const bool hit = ray.kind == 0 ? TrnIntersectRay(terrain.get(), ray.a, ray.b, &ray.value)
                                       : TrnIntersectRayEx(terrain.get(), ray.a, ray.b, &ray.value);
        out.U8(hit);
        out.Bytes(&ray.value, 4);
    }
}

TEST(TrnQueryForPython, DISABLED_NodeTables) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TArray<uint8_t> bloated;
    TrnTerrainPtr terrain(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(terrain);
    const TrnLodTables & tables = TrnLod();
    COutput out(folder + "\\nodes.out");
    out.Bytes(tables.vertex, sizeof(tables.vertex));
    const uint32_t chunksX = terrain->width / TRN_CHUNK_CELLS, chunksY = terrain->height / TRN_CHUNK_CELLS;
    out.U32(chunksX);
    out.U32(chunksY);
    TrnChunkGrid grid;
    TrnChunkGridCreate(&grid, terrain->width, terrain->height);
    for (uint32_t y = 0; y < chunksY; ++y)
        for (uint32_t x = 0; x < chunksX; ++x) {
            ITerrain::Chunk * chunk = TrnChunkGetOrCreate(TrnChunkCursorBegin(&grid, CellRect{int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1)}));
            TrnChunkPlace(chunk, int32_t(x), int32_t(y), terrain->extent);
            TrnChunkNodeErrors(terrain.get(), chunk);
            TrnChunkLowestPoints(terrain.get(), chunk);
            out.Bytes(chunk->errors, TRN_QUAD_NODES);
            for (uint32_t c = 0; c < TRN_QUAD_NODES; ++c) {
                const uint16_t vertex = TrnChunkLowest(chunk, c);
                out.Bytes(&vertex, 2);
            }
            out.Bytes(&chunk->lowest, 4);
            out.Bytes(&chunk->highest, 4);
        }
    TrnChunkGridDestroy(&grid);
}

// The generated section's window built around a viewer the script names (viewer.bin: x, y and
// z), every chunk's drawn triangles and quadtree leaves dumped (drawn.out), and the script's
// discs (drawn_discs.bin) put to the drawn-surface query (drawn_queries.out).
TEST(TrnQueryForPython, DISABLED_DrawnSurface) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TArray<uint8_t> bloated;
    TrnTerrainPtr terrain(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(terrain);
    ITerrain::CTerrain * t = terrain.get();
    TrnPythonBuildWindow(t, folder);
    TrnPythonDumpDrawn(t, folder + "\\drawn.out");

    CInput discs(TestReadFile(folder + "\\drawn_discs.bin"));
    COutput out(folder + "\\drawn_queries.out");
    for (uint32_t i = 0, count = discs.U32(); i < count; ++i) {
        const Vec3 point{F32(discs), F32(discs), F32(discs)};
        ASSERT_TRUE(discs.Good());
        float altitude = 0;
        out.U8(TrnQueryAltitudeDrawn(t, point, &altitude));
        out.Bytes(&altitude, 4);
    }

    // Lines (start, end); out: result, point count, points, and the drawn altitude under the
    // first point (its height by the query, which the drawn discs above check).
    CInput lines(TestReadFile(folder + "\\lines.bin"));
    COutput traced(folder + "\\lines.out");
    TArray<Vec3> points;
    for (uint32_t i = 0, count = lines.U32(); i < count; ++i) {
        const Vec2 start{F32(lines), F32(lines)};
        const Vec2 end{F32(lines), F32(lines)};
        ASSERT_TRUE(lines.Good());
        traced.U8(TrnIntersectLine(t, start, end, &points));
        traced.U32(uint32_t(points.Count()));
        traced.Bytes(points.Data(), points.Count() * sizeof(Vec3));
        float first = 0;
        TrnQueryAltitudeDrawn(t, {points[0].x, points[0].y, 0}, &first);
        traced.Bytes(&first, 4);
    }

    // Regions (kind 0: a disc x, y, radius and five unused floats; kind 1: a quadrilateral's four
    // corners); out: the gathered vertices of each, from a caller with no mesh yet.
    CInput regions(TestReadFile(folder + "\\regions.bin"));
    COutput gathered(folder + "\\regions.out");
    for (uint32_t i = 0, count = regions.U32(); i < count; ++i) {
        const uint32_t kind = regions.U32();
        float v[8];
        for (float & f : v)
            f = F32(regions);
        ASSERT_TRUE(regions.Good());
        HandleRec * geoset = nullptr;
        uint32_t key = 0;
        bool changed = false;
        if (kind == 0) {
            TrnQueryGeometry(t, {v[0], v[1], v[2]}, &geoset, &key, &changed);
        } else {
            const Vec2 quad[4] = {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
            TrnQueryGeometryRect(t, quad, &geoset, &key, &changed);
        }
        EXPECT_TRUE(changed) << "region " << i;
        const CIGrGeosetData * data = geoset ? GrGeosetFromHandle(geoset)->data : nullptr;
        const uint32_t vertices = data ? data->vertexCount : 0;
        gathered.U32(vertices);
        if (data) {
            ASSERT_EQ(data->indexCount, vertices);
            for (uint32_t k = 0; k < vertices; ++k)
                ASSERT_EQ(data->indices[k], k);
            gathered.Bytes(data->vertices.get(), vertices * sizeof(Vec3));
            HandleClose(geoset);
        }
    }
}
