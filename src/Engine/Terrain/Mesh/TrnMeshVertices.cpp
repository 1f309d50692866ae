// A chunk's vertices in both forms and the geoset made from them.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnLodTables.h"
#include "Engine/Terrain/Texture/TrnTexBlend.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrGeo.h"

#include <algorithm>
#include <cstring>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// The scratch slot that holds the normals while TrnMeshStageNear runs.
constexpr uint32_t NORMAL_SCRATCH = 2;

float Height(const CTerrain * terrain, uint32_t x, uint32_t y) {
    return *TrnMapHeight(terrain->map, x, y);
}

// Positions of the chunk's vertex (col, row).
void Place(const CTerrain * terrain, const Chunk * chunk, uint32_t col, uint32_t row, float out[3]) {
    out[0] = chunk->westX + TRN_CELL_SIZE * float(col);
    // Rows count southward while world y grows northward, hence the subtraction.
    out[1] = chunk->northY - TRN_CELL_SIZE * float(row);
    // Column 32 of one chunk and column 0 of the next read the same map height, so neighbouring
    // chunks meet without a gap in height.
    out[2] = Height(terrain, uint32_t(chunk->x) * TRN_CHUNK_CELLS + col, uint32_t(chunk->y) * TRN_CHUNK_CELLS + row);
}

} // namespace

// Takes the height differences across the vertex's neighbours on both axes. Between inner vertices
// they span two cells but are divided by one cell size, so the result is twice (slope east, slope
// north, -1), which is why z is -2. Ground rising by one cell size per cell eastward gives (2, 0,
// -2). On the map's border the vertex's own height replaces the missing neighbour, which keeps the
// reads inside the map.
void TrnMeshVertexNormal(const CTerrain * terrain, uint32_t x, uint32_t y, float out[3]) {
    ASSERT(terrain && x <= terrain->map.width && y <= terrain->map.height && out);
    const float h = Height(terrain, x, y);
    const float west = x > 0 ? Height(terrain, x - 1, y) : h;
    const float east = x < terrain->map.width ? Height(terrain, x + 1, y) : h;
    const float north = y > 0 ? Height(terrain, x, y - 1) : h;
    const float south = y < terrain->map.height ? Height(terrain, x, y + 1) : h;
    out[0] = (east - west) / TRN_CELL_SIZE;
    out[1] = (north - south) / TRN_CELL_SIZE;
    out[2] = -2.0f;
}

void TrnMeshStageNormal(CTerrain * terrain, const Chunk * chunk) {
    ASSERT(terrain && chunk);
    TrnUpdateState & u = terrain->update;
    // Vertices already staged for this chunk are reused without reading the heights again; they
    // are rebuilt once staging is empty or holds another chunk.
    if (u.staged.x == chunk->x && u.staged.y == chunk->y && !u.staging.empty())
        return;
    const TrnLodTables & lod = TrnLod();
    u.staging.resize(TRN_LOD_VERTICES);
    for (uint32_t row = 0; row <= TRN_CHUNK_CELLS; ++row) {
        for (uint32_t col = 0; col <= TRN_CHUNK_CELLS; ++col) {
            // Slots follow the vertex map, the same numbering that the index list uses, so the two
            // must stay in step.
            TrnMeshVertex & v = u.staging[lod.vertexMap[row][col]];
            Place(terrain, chunk, col, row, v.position);
            TrnMeshVertexNormal(terrain, uint32_t(chunk->x) * TRN_CHUNK_CELLS + col,
                                uint32_t(chunk->y) * TRN_CHUNK_CELLS + row, v.normal);
            v.uv[0] = lod.texCoord[col];
            v.uv[1] = lod.texCoord[row];
        }
    }
    u.staged = {chunk->x, chunk->y};
}

void TrnMeshStageNear(CTerrain * terrain, const Chunk * chunk) {
    ASSERT(terrain && chunk);
    TrnUpdateState & u = terrain->update;
    // Built afresh on each call, unlike the normal form. Cells do not share vertices, because the
    // blend data and texture coordinates belong to a single cell.
    u.nearStaging.reset(new TrnMeshNearVertex[TRN_MESH_NEAR_VERTICES]());
    u.nearStaged = {chunk->x, chunk->y};
    TrnTexPrepareChunk(terrain, chunk);
    // Each chunk's cells draw the same pattern whenever it is built.
    TrnTexSet & set = terrain->texSet;
    // Seeding comes before the cell loop, and the loop's row by row order is part of the pattern:
    // visiting cells in another order could change what each one gets.
    TrnTexSeedChunk(&set, chunk->x, chunk->y);
    TrnMeshNearVertex * v = u.nearStaging.get();
    constexpr float STEP = 1.0f / float(TRN_CHUNK_CELLS);
    for (uint32_t row = 0; row < TRN_CHUNK_CELLS; ++row) {
        for (uint32_t col = 0; col < TRN_CHUNK_CELLS; ++col, v += 4) {
            for (uint32_t corner = 0; corner < 4; ++corner) {
                // Bit 0 of the corner moves east and bit 1 south, so corner 2 is the south-west
                // one.
                const uint32_t east = corner & 1, south = corner >> 1;
                Place(terrain, chunk, col + east, row + south, v[corner].position);
                // A step of 1/32 is exact in binary, so column 31's east corner gives 31/32 + 1/32
                // = 1 without rounding.
                v[corner].uv[0] = float(col) / float(TRN_CHUNK_CELLS) + (east ? STEP : 0.0f);
                v[corner].uv[1] = float(row) / float(TRN_CHUNK_CELLS) + (south ? STEP : 0.0f);
            }
            const uint32_t x = uint32_t(chunk->x) * TRN_CHUNK_CELLS + col, y = uint32_t(chunk->y) * TRN_CHUNK_CELLS + row;
            uint8_t types[4];
            uint32_t codes[3];
            TrnTexCellTypes(terrain->map, x, y, types);
            TrnTexCellLayers(&set, terrain->map, types, set.cornerOrder[row * TRN_CHUNK_CELLS + col],
                             TrnTexBlendCode(terrain->map, x, y), codes);
            TrnTexWriteCellUVs(&set, codes, v);
        }
    }
    // The 33 x 33 normals once, then into the four vertices that share each.
    auto * normals = static_cast<float(*)[3]>(TrnScratchAlloc(NORMAL_SCRATCH));
    static_assert(TRN_LOD_VERTICES * 3 * sizeof(float) <= TRN_SCRATCH_BYTES);
    for (uint32_t row = 0; row <= TRN_CHUNK_CELLS; ++row) {
        for (uint32_t col = 0; col <= TRN_CHUNK_CELLS; ++col)
            TrnMeshVertexNormal(terrain, uint32_t(chunk->x) * TRN_CHUNK_CELLS + col,
                                uint32_t(chunk->y) * TRN_CHUNK_CELLS + row, normals[row * 33 + col]);
    }
    // The first pass left v past the last vertex, so it goes back to the start.
    v = u.nearStaging.get();
    for (uint32_t row = 0; row < TRN_CHUNK_CELLS; ++row) {
        for (uint32_t col = 0; col < TRN_CHUNK_CELLS; ++col) {
            // The corner bits pick the shared normal: row 0, column 0, corner 3 reads entry 1 * 33
            // + 1 = 34, and the last cell's corner 3 reads entry 1088, the final one.
            for (uint32_t corner = 0; corner < 4; ++corner, ++v)
                std::memcpy(v->normal, normals[(row + (corner >> 1)) * 33 + col + (corner & 1)], sizeof v->normal);
        }
    }
    TrnScratchFree(NORMAL_SCRATCH);
}

// Needs one of the two staging functions to have run for this same chunk. Near staging for the
// chunk wins over normal staging.
void TrnMeshMakeGeoset(CTerrain * terrain, Chunk * chunk) {
    ASSERT(terrain && chunk);
    TrnUpdateState & u = terrain->update;
    // The form phase 0 staged, even when the chunk's class changed since.
    const bool near = u.nearStaging && u.nearStaged.x == chunk->x && u.nearStaged.y == chunk->y;
    HandleRec * geoset = nullptr;
    if (near) {
        static uint16_t quads[TRN_QUAD_INDICES];
        // The quad indices are the same for every chunk, so the static initialiser fills the table
        // on first use only.
        static const bool made = (TrnQuadIndices(quads), true);
        (void)made;
        geoset = GrGeosetCreate(TRN_MESH_NEAR_VERTICES, TRN_MESH_NEAR_FORMAT, u.nearStaging.get(), TRN_QUAD_INDICES,
                                quads, 0);
        // The near vertices are dropped once the geoset is made, and the chunk mark is cleared
        // with them; normal staging is kept for reuse.
        u.nearStaging.reset();
        u.nearStaged = {-1, -1};
    } else {
        ASSERT(u.staged.x == chunk->x && u.staged.y == chunk->y && u.staging.size() == TRN_LOD_VERTICES);
        // The normal form is created without indices, since they depend on the chunk's
        // triangulation and are built separately by TrnMeshIndexList.
        geoset = GrGeosetCreate(TRN_LOD_VERTICES, TRN_MESH_FORMAT, u.staging.data(), 0, nullptr, 0);
    }
    ASSERT(geoset);
    TrnChunkSetNewGeoset(chunk, geoset);
    // Records the form of the geoset itself, which can differ from the chunk's current
    // TRN_CHUNK_NEAR flag.
    chunk->flags = near ? chunk->flags | TRN_CHUNK_GEO_NEAR : chunk->flags & ~TRN_CHUNK_GEO_NEAR;
    // Closes this function's own handle, and only after the chunk has been given the geoset.
    HandleClose(geoset);
}
