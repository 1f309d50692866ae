// The vertices of both chunk forms, the geosets made from them and their commit into the chunk's
// draw model: form matching, index ranges, the near list discarded.
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnLodTables.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

TrnTestTerrain RandomTerrain(int32_t w, int32_t h, uint32_t seed) {
    TrnTestTerrain t = TrnTestMakeTerrain(w, h);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-800.0f, 300.0f);
    for (uint32_t y = 0; y <= t->map.height; ++y)
        for (uint32_t x = 0; x <= t->map.width; ++x)
            *TrnMapHeight(t->map, x, y) = height(random);
    return t;
}

Chunk * Built(CTerrain * t, int32_t x, int32_t y) {
    TrnTestView(t, float(x) + 0.5f, float(y) + 0.5f, false);
    while (t->tasks.total)
        TrnRunTasks(t, 5000);
    Chunk * chunk = TrnChunkAt(&t->chunks, x, y);
    EXPECT_TRUE(chunk && (chunk->flags & TRN_CHUNK_PRESENT));
    return chunk;
}

float H(const CTerrain * t, int64_t x, int64_t y) {
    return *TrnMapHeight(t->map, uint32_t(x), uint32_t(y));
}

// The edge rule spelt out: each neighbour beyond the grid is the vertex itself.
void Normal(const CTerrain * t, int64_t x, int64_t y, float out[3]) {
    const int64_t w = t->map.width, h = t->map.height;
    out[0] = (H(t, x + 1 > w ? x : x + 1, y) - H(t, x - 1 < 0 ? x : x - 1, y)) / 96.0f;
    out[1] = (H(t, x, y - 1 < 0 ? y : y - 1) - H(t, x, y + 1 > h ? y : y + 1)) / 96.0f;
    out[2] = -2.0f;
}

const CIGrGeosetData & Data(HandleRec * geoset) {
    return *GrGeosetFromHandle(geoset)->data;
}

} // namespace

TEST(TrnMeshVertices, FormatsAreTheCoresLayouts) {
    EXPECT_EQ(GrFvfGetVertexSize(TRN_MESH_FORMAT), 32u);
    EXPECT_EQ(GrFvfGetVertexSize(TRN_MESH_NEAR_FORMAT), 56u);
    EXPECT_EQ(GrFvfGetVertexSize(GR_FVF_POSITION), 12u);
}

// A chunk on the west edge (and one on the north and south edges): its missing samples are its own.
TEST(TrnMeshVertices, NormalFormInVertexMapOrderWithTheEdgeRule) {
    TrnTestTerrain t = RandomTerrain(3, 3, 7);
    CTerrain * terrain = t.get();
    for (const auto & [cx, cy] : {std::pair{0, 1}, std::pair{2, 0}, std::pair{1, 2}}) {
        Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
        if (!chunk)
            chunk = Built(terrain, cx, cy);
        terrain->update.staged = {-1, -1};
        TrnMeshStageNormal(terrain, chunk);
        const TrnLodTables & lod = TrnLod();
        ASSERT_EQ(terrain->update.staging.size(), 1089u);
        for (uint32_t row = 0; row <= 32; ++row) {
            for (uint32_t col = 0; col <= 32; ++col) {
                const TrnMeshVertex & v = terrain->update.staging[lod.vertexMap[row][col]];
                const int64_t x = cx * 32 + col, y = cy * 32 + row;
                float n[3];
                Normal(terrain, x, y, n);
                const float expected[8] = {float(x) * 96.0f, terrain->extent.maxY - float(y) * 96.0f, H(terrain, x, y),
                                           n[0], n[1], n[2], lod.texCoord[col], lod.texCoord[row]};
                ASSERT_EQ(std::memcmp(&v, expected, sizeof expected), 0) << cx << "," << cy << " " << col << "," << row;
            }
        }
    }
}

TEST(TrnMeshVertices, NearFormFourVerticesACellAndItsQuadIndices) {
    TrnTestTerrain t = RandomTerrain(2, 2, 11);
    CTerrain * terrain = t.get();
    Chunk * chunk = Built(terrain, 1, 0);
    TrnMeshStageNear(terrain, chunk);
    const TrnMeshNearVertex * v = terrain->update.nearStaging.get();
    for (uint32_t cell = 0; cell < 1024; ++cell) {
        const uint32_t col = cell % 32, row = cell / 32;
        for (uint32_t corner = 0; corner < 4; ++corner, ++v) {
            const int64_t x = 32 + col + (corner & 1), y = row + (corner >> 1);
            float n[3];
            Normal(terrain, x, y, n);
            const float position[6] = {float(x) * 96.0f, terrain->extent.maxY - float(y) * 96.0f, H(terrain, x, y),
                                       n[0], n[1], n[2]};
            ASSERT_EQ(std::memcmp(v->position, position, sizeof position), 0) << cell << " " << corner;
            EXPECT_EQ(v->uv[0], float(col + (corner & 1)) / 32.0f);
            EXPECT_EQ(v->uv[1], float(row + (corner >> 1)) / 32.0f);
            for (uint32_t b : v->blend)
                ASSERT_EQ(b, 0u);
        }
    }
    TrnMeshMakeGeoset(terrain, chunk);
    EXPECT_FALSE(terrain->update.nearStaging);
    ASSERT_TRUE(chunk->newGeoset);
    EXPECT_TRUE(chunk->flags & TRN_CHUNK_GEO_NEAR);
    const CIGrGeosetData & d = Data(chunk->newGeoset);
    EXPECT_EQ(d.format, TRN_MESH_NEAR_FORMAT);
    EXPECT_EQ(d.vertexCount, 4096u);
    ASSERT_EQ(d.indexCount, 6144u);
    EXPECT_EQ(d.indices[6 * 1023 + 5], 4095u);
}

namespace {

// A new geoset of the form (the chunk's near flag follows it, as the build's classification does).
void NewGeoset(CTerrain * t, Chunk * chunk, bool near) {
    chunk->flags = near ? chunk->flags | TRN_CHUNK_NEAR : chunk->flags & ~TRN_CHUNK_NEAR;
    if (near) {
        TrnMeshStageNear(t, chunk);
    } else {
        t->update.staged = {-1, -1};
        TrnMeshStageNormal(t, chunk);
    }
    TrnMeshMakeGeoset(t, chunk);
}

void NewMaterial(Chunk * chunk, bool near) {
    const uint32_t was = chunk->flags;
    chunk->flags = near ? was | TRN_CHUNK_NEAR : was & ~TRN_CHUNK_NEAR;
    HandleRec * material = TrnMeshSolidMaterial(near ? 0xFF102030 : 0xFF405060, 0);
    TrnChunkSetNewMaterial(chunk, material);
    HandleClose(material);
    chunk->flags = (chunk->flags & ~TRN_CHUNK_NEAR) | (was & TRN_CHUNK_NEAR);
}

uint32_t PartGeosetId(const Chunk * chunk) {
    return GrModelTestPart(chunk->model, 0).geosetId;
}

uint32_t GeosetId(HandleRec * geoset) {
    return GrGeosetFromHandle(geoset)->Id();
}

void PendingList(Chunk * chunk, std::initializer_list<uint16_t> indices, uint32_t highest) {
    TrnChunkDropPending(chunk);
    chunk->pending.count = uint32_t(indices.size());
    chunk->pending.highest = highest;
    chunk->pending.indices = static_cast<uint16_t *>(ALLOC(indices.size() * sizeof(uint16_t), 0));
    std::copy(indices.begin(), indices.end(), chunk->pending.indices);
}

} // namespace

// A chunk's geoset arriving while its material is still being made.
TEST(TrnMeshCommit, GeometryAndTextureOfOneFormGoTogether) {
    struct Case {
        const char * name;
        bool modelNear, geoNear, materialToo, materialNear;
        bool rebuilt, geosetSwapped, geosetWaits, materialWaits;
    };
    const Case cases[] = {
        {"same form, geoset only: swapped in", false, false, false, false, false, true, false, false},
        {"near model, near geoset only: swapped in", true, true, false, false, false, true, false, false},
        {"other form, geoset only: the old model stays", false, true, false, false, false, false, true, false},
        {"other form, both halves: rebuilt", false, true, true, true, true, true, false, false},
        {"near to normal, both halves: rebuilt", true, false, true, false, true, true, false, false},
        {"other form, material of the model's form: only the material", false, true, true, false, false, false, true,
         false},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        TrnTestTerrain t = RandomTerrain(2, 2, 3);
        CTerrain * terrain = t.get();
        Chunk * chunk = Built(terrain, 0, 0);
        NewGeoset(terrain, chunk, c.modelNear);
        NewMaterial(chunk, c.modelNear);
        TrnMeshCommit(chunk);
        ASSERT_TRUE(chunk->model);
        ASSERT_EQ(bool(chunk->flags & TRN_CHUNK_MODEL_NEAR), c.modelNear);
        EXPECT_EQ(GrModelTestLayer(chunk->model), 5u);
        EXPECT_EQ(GrModelTestPartCount(chunk->model), 1u);
        HandleRec * model = HandleDuplicate(chunk->model);  // kept alive, so a rebuilt one is another
        const void * material = chunk->material->object;
        NewGeoset(terrain, chunk, c.geoNear);
        const uint32_t newId = GeosetId(chunk->newGeoset);
        if (c.materialToo)
            NewMaterial(chunk, c.materialNear);
        TrnMeshCommit(chunk);
        EXPECT_EQ(chunk->model->object != model->object, c.rebuilt);
        HandleClose(model);
        EXPECT_EQ(PartGeosetId(chunk) == newId, c.geosetSwapped);
        EXPECT_EQ(chunk->newGeoset != nullptr, c.geosetWaits);
        EXPECT_EQ(chunk->newMaterial != nullptr, c.materialWaits);
        if (!c.materialToo) {
            EXPECT_EQ(chunk->material->object, material);
        }
        EXPECT_EQ(GrModelTestLayer(chunk->model), 5u);
        EXPECT_EQ(bool(chunk->flags & TRN_CHUNK_MODEL_NEAR), c.rebuilt ? c.geoNear : c.modelNear);
        EXPECT_FALSE(chunk->flags & (TRN_CHUNK_NEAR_PENDING | TRN_CHUNK_IN_COMMIT_LIST));
    }
}

// The pending list becomes the drawn normal geoset's index range (taken over, kind 1); a near
// chunk's or a near model's is let go.
TEST(TrnMeshCommit, IndexRanges) {
    TrnTestTerrain t = RandomTerrain(2, 2, 5);
    CTerrain * terrain = t.get();
    Chunk * chunk = Built(terrain, 1, 1);
    NewGeoset(terrain, chunk, false);
    NewMaterial(chunk, false);
    TrnMeshCommit(chunk);
    PendingList(chunk, {1, 2, 0, 3, 0, 2}, 4);
    const uint16_t * block = chunk->pending.indices;
    TrnMeshCommit(chunk);
    const CIGrGeosetData & d = Data(chunk->geoset);
    EXPECT_EQ(d.indexCount, 6u);
    EXPECT_EQ(d.verticesInUse, 4u);
    EXPECT_EQ(d.indices.get(), block);
    EXPECT_EQ(chunk->triangles, 2u);
    EXPECT_FALSE(chunk->pending.indices);

    // A new geoset of the same form keeps drawing the last list until the next one.
    NewGeoset(terrain, chunk, false);
    TrnMeshCommit(chunk);
    EXPECT_EQ(Data(chunk->geoset).indexCount, 6u);
    EXPECT_EQ(Data(chunk->geoset).indices[5], 2u);

    chunk->flags |= TRN_CHUNK_NEAR;
    PendingList(chunk, {0, 1, 2}, 3);
    TrnMeshCommit(chunk);
    EXPECT_EQ(Data(chunk->geoset).indexCount, 6u);
    EXPECT_FALSE(chunk->pending.indices);
    EXPECT_EQ(chunk->pending.count, 0u);
}

// Chunk (1, 5) of a 10 x 10 terrain: green tents along its north and west edges, a blue one
// along its middle column; the display turned off closes the model.
TEST(TrnMeshBorder, TentsAlongTheEdgesAndTheMiddleColumn) {
    TrnTestTerrain t = RandomTerrain(10, 10, 9);
    CTerrain * terrain = t.get();
    Chunk * chunk = Built(terrain, 1, 5);
    TrnDevSetDebugDisplay(terrain, true);
    TrnMeshBorderUpdate(terrain, chunk);
    ASSERT_TRUE(chunk->border);
    ASSERT_EQ(GrModelTestPartCount(chunk->border), 3u);
    const float west = chunk->westX, north = chunk->northY;
    // Part: start of its line, step along it, the near feet's offset.
    const struct {
        float x, y, stepX, stepY, nearX, nearY;
    } lines[3] = {{west, north, 96, 0, 0, -12}, {west, north, 0, -96, 12, 0}, {west + 16 * 96, north, 0, -96, 12, 0}};
    for (uint32_t part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        const CIGrGeosetData & d = *static_cast<CIGrGeoset *>(
            GrObjectFromId(GR_KIND_GEOSET, GrModelTestPart(chunk->border, part).geosetId))->data;
        ASSERT_EQ(d.format, uint32_t(GR_FVF_POSITION));
        ASSERT_EQ(d.vertexCount, 32u * 6u);
        ASSERT_EQ(d.indexCount, 32u * 12u);
        const auto * p = reinterpret_cast<const float(*)[3]>(d.vertices.get());
        const auto & l = lines[part];
        for (uint32_t i = 0; i < 32; ++i, p += 6) {
            const float ax = l.x + l.stepX * float(i), ay = l.y + l.stepY * float(i);
            const float h = H(terrain, int64_t((ax - terrain->extent.minX) / 96), int64_t((terrain->extent.maxY - ay) / 96));
            EXPECT_EQ(p[0][0], ax);
            EXPECT_EQ(p[0][1], ay);
            EXPECT_EQ(p[0][2], h);
            EXPECT_EQ(p[2][0], ax + l.nearX);
            EXPECT_EQ(p[2][1], ay + l.nearY);
            EXPECT_EQ(p[2][2], h - 50);
            EXPECT_EQ(p[4][0], ax - l.nearX);
            EXPECT_EQ(p[4][1], ay - l.nearY);
        }
        const uint16_t tent[12] = {0, 5, 4, 0, 1, 5, 0, 3, 1, 0, 2, 3};
        for (uint32_t k = 0; k < 12; ++k)
            EXPECT_EQ(d.indices[12 * 31 + k], 6 * 31 + tent[k]);
    }
    TrnDevSetDebugDisplay(terrain, false);
    TrnMeshBorderUpdate(terrain, chunk);
    EXPECT_FALSE(chunk->border);
}

// A seeded flight: every drawn model's geoset is of the model's form, and no normal-form one
// draws an empty index range.
TEST(TrnMeshCommit, SeededFlightDrawsWholeModels) {
    TrnTestTerrain t = RandomTerrain(12, 10, 21);
    CTerrain * terrain = t.get();
    std::mt19937 random(4);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    float fx = 6.0f, fy = 5.0f;
    uint32_t drawnModels = 0, nearModels = 0;
    for (uint32_t frame = 0; frame < 300; ++frame) {
        fx = std::clamp(fx + step(random), 0.2f, 11.8f);
        fy = std::clamp(fy + step(random), 0.2f, 9.8f);
        TrnTestView(terrain, fx, fy, true);
        std::vector<HandleRec *> out;
        TrnDraw(terrain, 0, &out);
        for (const Chunk * chunk : terrain->chunks.slots) {
            if (!chunk || !chunk->model)
                continue;
            const CIGrGeosetData & d = Data(chunk->geoset);
            const bool near = chunk->flags & TRN_CHUNK_MODEL_NEAR;
            ASSERT_EQ(d.format, near ? TRN_MESH_NEAR_FORMAT : TRN_MESH_FORMAT) << frame;
            ASSERT_EQ(GrModelTestPart(chunk->model, 0).geosetId, GeosetId(chunk->geoset));
            if (!near) {
                ASSERT_GT(d.indexCount, 0u) << frame << " chunk " << chunk->x << "," << chunk->y;
            }
            ++drawnModels;
            nearModels += near;
        }
    }
    EXPECT_GT(nearModels, 0u);
    EXPECT_GT(drawnModels, nearModels);
}
