// The vertices of both chunk forms and the geosets made from them.
#include "Engine/Gr/GrGeo.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Mesh/TrnMeshTestTerrain.h"
#include "Engine/Terrain/TrnLodTables.h"

#include <gtest/gtest.h>

#include <cstring>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

// The edge rule spelt out: each neighbour beyond the grid is the vertex itself.
void Normal(const CTerrain * t, int64_t x, int64_t y, float out[3]) {
    const int64_t w = t->map.width, h = t->map.height;
    // Heights are 96 units apart, so the inner difference spans 192. Dividing by 96 and fixing z
    // at -2 gives twice the slope normal, not a unit vector. At x = 0 the difference covers one
    // step, H(1) - H(0), yet is still divided by 96.
    out[0] = (TrnMeshH(t, x + 1 > w ? x : x + 1, y) - TrnMeshH(t, x - 1 < 0 ? x : x - 1, y)) / 96.0f;
    // North minus south, the reverse of the x line, because world Y falls as the row grows.
    out[1] = (TrnMeshH(t, x, y - 1 < 0 ? y : y - 1) - TrnMeshH(t, x, y + 1 > h ? y : y + 1)) / 96.0f;
    out[2] = -2.0f;
}

} // namespace

TEST(TrnMeshVertices, FormatsAreTheCoresLayouts) {
    EXPECT_EQ(GrFvfGetVertexSize(TRN_MESH_FORMAT), 32u);
    // Fourteen floats: position 3, normal 3, texture coordinates 2 and blend coordinates 6.
    EXPECT_EQ(GrFvfGetVertexSize(TRN_MESH_NEAR_FORMAT), 56u);
    EXPECT_EQ(GrFvfGetVertexSize(GR_FVF_POSITION), 12u);
}

// A chunk on the west edge (and one on the north and south edges): its missing samples are its own.
TEST(TrnMeshVertices, NormalFormInVertexMapOrderWithTheEdgeRule) {
    TrnTestTerrain t = TrnMeshRandomTerrain(3, 3, 7);
    CTerrain * terrain = t.get();
    // On a 3 x 3 map these touch the west edge, the north and east edges together, and the south
    // edge.
    for (const auto & [cx, cy] : {std::pair{0, 1}, std::pair{2, 0}, std::pair{1, 2}}) {
        Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
        if (!chunk)
            chunk = TrnMeshBuilt(terrain, cx, cy);
        // Coordinates off the grid match none of the three chunks, so no earlier staging can pass
        // for this one.
        terrain->update.staged = {-1, -1};
        TrnMeshStageNormal(terrain, chunk);
        const TrnLodTables & lod = TrnLod();
        ASSERT_EQ(terrain->update.staging.size(), 1089u);
        for (uint32_t row = 0; row <= 32; ++row) {
            for (uint32_t col = 0; col <= 32; ++col) {
                // The staging array is not row by row; vertexMap turns a row and column into its
                // index.
                const TrnMeshVertex & v = terrain->update.staging[lod.vertexMap[row][col]];
                const int64_t x = cx * 32 + col, y = cy * 32 + row;
                float n[3];
                Normal(terrain, x, y, n);
                const float expected[8] = {float(x) * 96.0f, terrain->extent.maxY - float(y) * 96.0f,
                                           TrnMeshH(terrain, x, y), n[0], n[1], n[2], lod.texCoord[col],
                                           lod.texCoord[row]};
                // A bitwise comparison, so the expected values must use the same float arithmetic
                // as the mesh code; even 0 against -0 fails.
                ASSERT_EQ(std::memcmp(&v, expected, sizeof expected), 0) << cx << "," << cy << " " << col << "," << row;
            }
        }
    }
}

TEST(TrnMeshVertices, NearFormFourVerticesACellAndItsQuadIndices) {
    TrnTestTerrain t = TrnMeshRandomTerrain(2, 2, 11);
    CTerrain * terrain = t.get();
    Chunk * chunk = TrnMeshBuilt(terrain, 1, 0);
    TrnMeshStageNear(terrain, chunk);
    const TrnMeshNearVertex * v = terrain->update.nearStaging.get();
    for (uint32_t cell = 0; cell < 1024; ++cell) {
        const uint32_t col = cell % 32, row = cell / 32;
        for (uint32_t corner = 0; corner < 4; ++corner, ++v) {
            // Bit 0 of the corner steps east and bit 1 south. Cell 33, corner 3 has col 1 and row
            // 1, giving x = 34, y = 2.
            const int64_t x = 32 + col + (corner & 1), y = row + (corner >> 1);
            float n[3];
            Normal(terrain, x, y, n);
            const float position[6] = {float(x) * 96.0f, terrain->extent.maxY - float(y) * 96.0f,
                                       TrnMeshH(terrain, x, y), n[0], n[1], n[2]};
            // Six floats are read from position onward, so the normal must follow it directly in
            // the vertex.
            ASSERT_EQ(std::memcmp(v->position, position, sizeof position), 0) << cell << " " << corner;
            EXPECT_EQ(v->uv[0], float(col + (corner & 1)) / 32.0f);
            EXPECT_EQ(v->uv[1], float(row + (corner >> 1)) / 32.0f);
            // The layers' coordinates lie in the atlas.
            float layers[6];
            std::memcpy(layers, v->blend, sizeof layers);
            for (float c : layers)
                ASSERT_TRUE(c >= 0.0f && c <= 1.0f) << cell << " " << corner;
        }
    }
    TrnMeshMakeGeoset(terrain, chunk);
    // The staging buffer is gone from the terrain here, so v must not be used past this point.
    EXPECT_FALSE(terrain->update.nearStaging);
    ASSERT_TRUE(chunk->newGeoset);
    EXPECT_TRUE(chunk->flags & TRN_CHUNK_GEO_NEAR);
    const CIGrGeosetData & d = TrnMeshGeosetData(chunk->newGeoset);
    EXPECT_EQ(d.format, TRN_MESH_NEAR_FORMAT);
    EXPECT_EQ(d.vertexCount, 4096u);
    ASSERT_EQ(d.indexCount, 6144u);
    // The last index of the last cell names its fourth vertex, 1023 x 4 + 3 = 4095.
    EXPECT_EQ(d.indices[6 * 1023 + 5], 4095u);
}

