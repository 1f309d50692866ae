// Run by tools/terrain_query.py with its folder in OV_TRN_DIR: every chunk of the generated section
// staged in both forms, the vertex bytes dumped (vertices.out) for the script's float32 model.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Mesh/TrnMeshVertex.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

// The dump holds the chunk counts across and down, then row by row each chunk's normal vertices
// followed by its near ones. No sizes or separators are written between them, so the reader must
// follow the same order.
TEST(TrnQueryForPython, DISABLED_ChunkVertices) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TArray<uint8_t> bloated;
    TrnTestTerrain terrain(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(terrain);
    ITerrain::CTerrain * t = terrain.get();
    const uint32_t chunksX = t->width / TRN_CHUNK_CELLS, chunksY = t->height / TRN_CHUNK_CELLS;
    COutput out(folder + "\\vertices.out");
    out.U32(chunksX);
    out.U32(chunksY);
    TrnChunkGrid grid;
    TrnChunkGridCreate(&grid, t->width, t->height);
    for (uint32_t y = 0; y < chunksY; ++y) {
        for (uint32_t x = 0; x < chunksX; ++x) {
            const CellRect one{int32_t(x), int32_t(y), int32_t(x + 1), int32_t(y + 1)};
            ITerrain::Chunk * chunk = TrnChunkGetOrCreate(TrnChunkCursorBegin(&grid, one));
            // The chunk comes from the local grid, not the terrain's own, so it is given its
            // position here before either form is staged.
            TrnChunkPlace(chunk, int32_t(x), int32_t(y), t->extent);
            TrnMeshStageNormal(t, chunk);
            // Raw struct bytes: a change to the vertex layout changes the file's format too.
            out.Bytes(t->update.staging.data(), t->update.staging.size() * sizeof(TrnMeshVertex));
            TrnMeshStageNear(t, chunk);
            out.Bytes(t->update.nearStaging.get(), TRN_MESH_NEAR_VERTICES * sizeof(TrnMeshNearVertex));
            // Dropped each round, so the next chunk starts with no near buffer.
            t->update.nearStaging.reset();
        }
    }
    // The asserts that can return early all come before the grid is created, so this call is not
    // skipped by them.
    TrnChunkGridDestroy(&grid);
}
