// A chunk's waiting geoset, material and index list committed into its draw model and drawn on the
// recorder's device with the solid-material seam: form matching, index ranges, the near list
// discarded, the debug border model, the map-wide texture's transform, and a seeded flight over
// the generated map.
#include "Base/rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Gr/Support/GrTexFixture.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Map/Map.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Mesh/TrnMeshTestTerrain.h"
#include "Engine/Terrain/TrnQuery.h"
#include "Engine/Terrain/TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <regex>
#include <sstream>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

// A part the recorder's back end was sent: its geoset and the colour of its material's texture
// (0 when neither seam colour).
struct DrawnPart {
    uint32_t geoset;
    uint32_t colour;
    uint32_t textures;  // of the material's collage
};

class TrnMeshRecorded : public GrTextureFixture {
protected:
    ~TrnMeshRecorded() override { GrDevicePresent(m_device); }

    // The models drawn by a camera high above `over` looking straight down, as the back end got them.
    std::vector<DrawnPart> Render(const std::vector<HandleRec *> & models, const Vec3 & over) {
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, 1.5f, 200000.0f, 1.0f);
        GrTransformLookAt(GR_TRANSFORM_VIEW, {over.x, over.y, -60000.0f}, {over.x, over.y, 0}, {0, 1, 0});
        GrModelsBindView(uint32_t(models.size()), models.data());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        m_recorder.Clear();
        GrDeviceRenderModels(m_device, uint32_t(models.size()), models.data(), 0);
        GrDeviceFlush(m_device);
        std::vector<DrawnPart> parts;
        const std::regex record("BATCH_TEXTURES collage=([0-9]+)|BATCH_GEOSET_PART model=[0-9]+ part=[0-9]+ "
                                "geometry=([0-9]+)");
        std::istringstream lines(m_recorder.Text());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("DRAW_BATCH") == std::string::npos)
                continue;
            uint32_t colour = 0, textures = 0;
            for (std::sregex_iterator it(line.begin(), line.end(), record), end; it != end; ++it) {
                if ((*it)[1].matched) {
                    const auto collage = uint32_t(std::stoul((*it)[1]));
                    colour = CollageColour(collage);
                    const uint32_t * ids = nullptr;
                    textures = DdiMaterialGetTextures(collage, &ids);
                } else {
                    parts.push_back({uint32_t(std::stoul((*it)[2])), colour, textures});
                }
            }
        }
        GrDevicePresent(m_device);
        m_recorder.Clear();
        return parts;
    }

    // Which seam colour the collage's first texture holds, fetched as a back end fetches it.
    uint32_t CollageColour(uint32_t collage) const {
        const uint32_t * ids = nullptr;
        if (!DdiMaterialGetTextures(collage, &ids) || !ids)
            return 0;
        const DdiCallbacks & table = m_recorder.Table();
        uint32_t format = 0, bits = 0;
        if (!table.textureGetFormat(ids[0], 0, &format, &bits))
            return 0;
        // Only a 4 x 4 texture can be a seam colour (the atlas is far larger).
        DdiSize size{};
        uint32_t levels = 0, flags = 0;
        table.textureGetData(ids[0], &size, &levels, &flags);
        if (size.width != 4 || size.height != 4)
            return 0;
        const auto f = ImgFormat(format);
        std::vector<uint8_t> level(size_t(ImgCalcLevelSize(f, {4, 4}, 0)));
        uint32_t pitch = 0;
        ImgBltCalcPitches(f, 4, 1, &pitch);
        table.textureBltAll(ids[0], level.data(), format, pitch, 0);
        for (uint32_t colour : {TRN_DEV_SOLID_NEAR, TRN_DEV_SOLID_NORMAL}) {
            ImgFormat solid;
            uint8_t block[16];
            GrBuildSolidBlock(colour, &solid, block);
            if (solid == f && level.size() <= sizeof block && !std::memcmp(level.data(), block, level.size()))
                return colour;
        }
        return 0;
    }
};

const CIGrGeosetData & DrawnData(uint32_t geoset) {
    return *static_cast<CIGrGeoset *>(GrObjectFromId(GR_KIND_GEOSET, geoset))->data;
}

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

// The seam's material of the form, whichever form the waiting geoset has.
void NewMaterial(Chunk * chunk, bool near) {
    const uint32_t was = chunk->flags;
    chunk->flags = near ? was | TRN_CHUNK_GEO_NEAR : was & ~TRN_CHUNK_GEO_NEAR;
    TrnDevSolidMaterial(chunk);
    chunk->flags = (chunk->flags & ~TRN_CHUNK_GEO_NEAR) | (was & TRN_CHUNK_GEO_NEAR);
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
TEST_F(TrnMeshRecorded, GeometryAndTextureOfOneFormGoTogether) {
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
        TrnTestTerrain t = TrnMeshRandomTerrain(2, 2, 3);
        CTerrain * terrain = t.get();
        Chunk * chunk = TrnMeshBuilt(terrain, 0, 0);
        NewGeoset(terrain, chunk, c.modelNear);
        NewMaterial(chunk, c.modelNear);
        TrnMeshCommit(terrain, chunk);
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
        TrnMeshCommit(terrain, chunk);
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
        // The back end gets the model's geometry with the texture of its form (a normal geoset
        // waiting for its first index list draws nothing).
        const uint32_t colour = chunk->flags & TRN_CHUNK_MODEL_NEAR ? TRN_DEV_SOLID_NEAR : TRN_DEV_SOLID_NORMAL;
        for (const DrawnPart & part : Render({chunk->model}, {chunk->westX + 1536, chunk->northY - 1536, 0})) {
            EXPECT_EQ(part.geoset, PartGeosetId(chunk));
            EXPECT_EQ(part.colour, colour);
        }
    }
}

// The pending list becomes the drawn normal geoset's index range (taken over, kind 1); a near
// chunk's or a near model's is let go.
TEST_F(TrnMeshRecorded, IndexRanges) {
    TrnTestTerrain t = TrnMeshRandomTerrain(2, 2, 5);
    CTerrain * terrain = t.get();
    Chunk * chunk = TrnMeshBuilt(terrain, 1, 1);
    NewGeoset(terrain, chunk, false);
    NewMaterial(chunk, false);
    TrnMeshCommit(terrain, chunk);
    PendingList(chunk, {1, 2, 0, 3, 0, 2}, 4);
    const uint16_t * block = chunk->pending.indices;
    TrnMeshCommit(terrain, chunk);
    const CIGrGeosetData & d = TrnMeshGeosetData(chunk->geoset);
    EXPECT_EQ(d.indexCount, 6u);
    EXPECT_EQ(d.verticesInUse, 4u);
    EXPECT_EQ(d.indices.get(), block);
    EXPECT_EQ(chunk->triangles, 2u);
    EXPECT_FALSE(chunk->pending.indices);

    // A new geoset of the same form keeps drawing the last list until the next one.
    NewGeoset(terrain, chunk, false);
    TrnMeshCommit(terrain, chunk);
    EXPECT_EQ(TrnMeshGeosetData(chunk->geoset).indexCount, 6u);
    EXPECT_EQ(TrnMeshGeosetData(chunk->geoset).indices[5], 2u);

    chunk->flags |= TRN_CHUNK_NEAR;
    PendingList(chunk, {0, 1, 2}, 3);
    TrnMeshCommit(terrain, chunk);
    EXPECT_EQ(TrnMeshGeosetData(chunk->geoset).indexCount, 6u);
    EXPECT_FALSE(chunk->pending.indices);
    EXPECT_EQ(chunk->pending.count, 0u);
}

// Chunk (1, 5) of a 10 x 10 terrain: green tents along its north and west edges, a blue one
// along its middle column; the display turned off closes the model.
TEST_F(TrnMeshRecorded, TentsAlongTheEdgesAndTheMiddleColumn) {
    TrnTestTerrain t = TrnMeshRandomTerrain(10, 10, 9);
    CTerrain * terrain = t.get();
    Chunk * chunk = TrnMeshBuilt(terrain, 1, 5);
    TrnSetDebugDisplay(terrain, true);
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
            const float h = TrnMeshH(terrain, int64_t((ax - terrain->extent.minX) / 96),
                                     int64_t((terrain->extent.maxY - ay) / 96));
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
    TrnSetDebugDisplay(terrain, false);
    TrnMeshBorderUpdate(terrain, chunk);
    EXPECT_FALSE(chunk->border);
}

// A seeded flight over the generated map, drawn on the recorder: every part the back end gets has
// a geoset and a material of one form, and no normal-form one an empty index range.
TEST_F(TrnMeshRecorded, SeededFlightDrawsWholeModels) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    ASSERT_TRUE(t);
    CTerrain * terrain = t.get();
    MapVisMarkAllVisible();
    const float w = float(terrain->chunks.w), h = float(terrain->chunks.h);
    std::mt19937 random(4);
    std::uniform_real_distribution<float> step(-0.3f, 0.3f);
    float fx = w / 2, fy = h / 2;
    uint32_t drawn = 0, near = 0, textured = 0;
    for (uint32_t frame = 0; frame < 300; ++frame) {
        SCOPED_TRACE(frame);
        fx = std::clamp(fx + step(random), 0.2f, w - 0.2f);
        fy = std::clamp(fy + step(random), 0.2f, h - 0.2f);
        Vec3 viewer = TrnTestAt(terrain, fx, fy);
        float ground = 0;
        TrnQueryAltitude(terrain, viewer, &ground, nullptr);
        viewer.z = ground - 150;  // low over the ground, where chunks take the near form
        const uint32_t view[3] = {};
        TrnUpdateView(terrain, viewer, view, true);
        std::vector<HandleRec *> out;
        TrnDraw(terrain, 0, &out);
        for (const DrawnPart & part : Render(out, viewer)) {
            const CIGrGeosetData & d = DrawnData(part.geoset);
            const bool nearForm = d.format == TRN_MESH_NEAR_FORMAT;
            ASSERT_TRUE(nearForm || d.format == TRN_MESH_FORMAT);
            // The seam's colour of the form until the texture task's material: near chunks blend
            // three layers under their light texture, far ones light their colours.
            ASSERT_TRUE(part.colour == (nearForm ? TRN_DEV_SOLID_NEAR : TRN_DEV_SOLID_NORMAL) ||
                        part.textures == (nearForm ? 4u : 2u))
                << part.geoset << " colour " << part.colour << " textures " << part.textures;
            textured += part.textures > 1;
            ASSERT_GT(d.indexCount, 0u) << part.geoset;
            ++drawn;
            near += nearForm;
        }
    }
    EXPECT_GT(near, 0u);
    EXPECT_GT(drawn, near);
    EXPECT_GT(textured, 0u);
}

// With one texture over the whole map (the debug texture), chunk (2, 1) of a 4 x 3 terrain shows its
// share of it once the mode's change has rebuilt the materials; in the normal mode models carry no texture transform.
TEST_F(TrnMeshRecorded, MapTextureTransform) {
    TrnTestTerrain t = TrnMeshRandomTerrain(4, 3, 13);
    const Chunk * chunk = TrnMeshBuilt(t.get(), 2, 1);
    ASSERT_TRUE(chunk && chunk->model);
    const GrMatrix4x3 * m = nullptr;
    EXPECT_EQ(GrModelObjectGetTextureTransforms(chunk->model, &m), 0u);
    // The set keeps its own handle of the debug texture.
    HandleRec * texture = GrTestCreateTexture();
    TrnTexDebugSetTexture(t.get(), texture);
    ASSERT_TRUE(t->texSet.debugTexture);
    EXPECT_NE(t->texSet.debugTexture, texture);
    EXPECT_EQ(t->texSet.debugTexture->object, texture->object);
    HandleClose(texture);
    TrnSetTextureMode(t.get(), TRN_TEX_MODE_DEBUG);
    EXPECT_EQ(t->texSet.mode, TRN_TEX_MODE_DEBUG);
    chunk = TrnMeshBuilt(t.get(), 2, 1);
    ASSERT_EQ(GrModelObjectGetTextureTransforms(chunk->model, &m), 1u);
    const float want[3][4] = {{1.0f / 4, 0, 0, (2 - 1.0f / 64) / 4}, {0, 1.0f / 3, 0, (1 - 1.0f / 64) / 3}, {}};
    for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(m->m[r][c], want[r][c]) << r << "," << c;
}
