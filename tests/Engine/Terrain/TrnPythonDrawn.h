// The drawn surface for tools/terrain_query.py: a terrain's window built around the viewer the
// script names (viewer.bin: x, y and z) with every task run, and every chunk's drawn triangles
// and quadtree leaves dumped for the script's models.
#pragma once
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <gtest/gtest.h>

#include <vector>

inline void TrnPythonBuildWindow(ITerrain::CTerrain * t, const std::string & folder) {
    CInput at(TestReadFile(folder + "\\viewer.bin"));
    const Vec3 viewer{F32(at), F32(at), F32(at)};
    ASSERT_TRUE(at.Good());
    TrnSetBudgetMode(t, 0);
    const uint32_t view[3] = {};
    TrnUpdateView(t, viewer, view, false);
    for (bool first = true; first || t->tasks.total; first = false)
        TrnRunTasks(t, 5000);
}

inline void TrnPythonDumpDrawn(const ITerrain::CTerrain * t, const std::string & path) {
    COutput drawn(path);
    drawn.U32(uint32_t(t->chunks.w));
    drawn.U32(uint32_t(t->chunks.h));
    for (const ITerrain::Chunk * chunk : t->chunks.slots) {
        ASSERT_TRUE(chunk && (chunk->flags & TRN_CHUNK_PRESENT));
        std::vector<TrnMeshCorner> corners;
        TrnDevChunkTriangles(chunk, &corners);
        uint16_t leaves[1024];
        const uint32_t count = TrnLodListLeaves(chunk->active->map, leaves);
        drawn.U32(uint32_t(chunk->x));
        drawn.U32(uint32_t(chunk->y));
        drawn.U32(uint32_t(corners.size() / 3));
        drawn.Bytes(corners.data(), corners.size() * sizeof(TrnMeshCorner));
        drawn.U32(count);
        drawn.Bytes(leaves, 2 * count);
    }
}
