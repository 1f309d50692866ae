// The blending atlas's layout, a cell's layer codes, the chunks' repeatable rotations and the far
// colour blocks' shortcuts and encoder.
#include "Base/rtl/Prop.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Texture/TrnTexTestArchive.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Support/TestContext.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// n tiles (with the transparent one): b = n + 1 up to a power of two, c = log2 b, columns
// 2^(c - c / 2), rows 2^(c / 2); the transparent tile first, the cursor after it.
TEST(TrnTexBlend, AtlasLayout) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    struct Case {
        uint32_t n, columns, rows;
    };
    const Case cases[] = {{1, 2, 1}, {3, 2, 2}, {4, 4, 2}, {7, 4, 2}, {8, 4, 4}, {63, 8, 8}};
    TrnBlendAtlas atlas;
    for (const Case & c : cases) {
        SCOPED_TRACE(c.n);
        TrnBlendAtlasSetup(&atlas, c.n);
        ASSERT_TRUE(atlas.texture);
        EXPECT_EQ(atlas.columns, c.columns);
        EXPECT_EQ(atlas.rows, c.rows);
        EXPECT_FLOAT_EQ(atlas.texel[0], 1.0f / float(256 * c.columns));
        EXPECT_FLOAT_EQ(atlas.texel[1], 1.0f / float(256 * c.rows));
        EXPECT_FLOAT_EQ(atlas.clearCentre[0], 0.5f / float(c.columns));
        EXPECT_FLOAT_EQ(atlas.halfTileInset[1], 0.5f / float(c.rows) - 17.0f / float(256 * c.rows));
        EXPECT_FLOAT_EQ(atlas.offsets[3][0], (128.0f + 8.5f) / float(256 * c.columns));
        EXPECT_FLOAT_EQ(atlas.offsets[2][0], 8.5f / float(256 * c.columns));
        EXPECT_EQ(atlas.column, 1u);
        EXPECT_FLOAT_EQ(atlas.next[0], 1.0f / float(c.columns));
        // Every place filled: the cursor ends past the last row.
        for (uint32_t i = 1; i < c.columns * c.rows; ++i)
            TrnBlendAtlasAdvance(&atlas);
        EXPECT_EQ(atlas.row, c.rows);
        TrnBlendAtlasClear(&atlas);
        EXPECT_EQ(atlas.row, 0u);
        EXPECT_EQ(atlas.next[1], 0.0f);
    }
    HandleClose(atlas.texture);
}

// A list of more than 63 textures: the first 63 take atlas tiles (the last tile of an 8 x 8 atlas
// is the 63rd), the rest the transparent tile's place, logged once.
TEST(TrnTexBlend, AtlasHoldsTheFirst63) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < 70; ++i)
        names.push_back(L"missing" + std::to_wstring(i) + L".qttx");
    std::vector<const wchar_t *> list;
    for (const std::wstring & name : names)
        list.push_back(name.c_str());
    CTestLogLines log;
    TrnTexSet set;
    TrnTexLoadList(&set, uint32_t(list.size()), list.data());
    ASSERT_EQ(set.textures.size(), 70u);
    EXPECT_EQ(set.atlas.columns, 8u);
    EXPECT_EQ(set.atlas.rows, 8u);
    EXPECT_EQ(set.atlas.row, 8u);  // every place taken
    EXPECT_FLOAT_EQ(set.textures[62]->atlasU, 7.0f / 8);
    EXPECT_FLOAT_EQ(set.textures[62]->atlasV, 7.0f / 8);
    for (uint32_t i = 63; i < 70; ++i) {
        EXPECT_EQ(set.textures[i]->atlasU, set.atlas.clear[0]);
        EXPECT_EQ(set.textures[i]->atlasV, set.atlas.clear[1]);
    }
    uint32_t lines = 0;
    for (const std::string & line : log.Lines())
        lines += line.find("70 textures; near cells draw only the first 63") != std::string::npos;
    EXPECT_EQ(lines, 1u);
}

// The layer codes of one cell: the base at its rotation, then each priority group's patterns.
TEST(TrnTexBlend, CellLayerCodes) {
    TrnMap map;
    const uint8_t order[4] = {0, 1, 2, 1};  // priorities of layers 0-3: 1 and 3 alike
    map.textureOrder.Append(order, 4);
    struct Case {
        uint8_t  types[4];  // north-west, north-east, south-west, south-east
        uint32_t blend;
        uint32_t codes[3];
        bool     cut;
    };
    const uint32_t NO = TRN_NO_LAYER;
    const Case cases[] = {
        {{2, 2, 2, 2}, 1, {0x00010002, NO, NO}, false},                // one layer: one code
        {{0, 1, 1, 1}, 3, {0x00030000, 0x00000001, 0x00010001}, false},  // 1110: patterns 0 and 1
        {{1, 1, 0, 0}, 2, {0x00020000, 0x80000001, NO}, false},        // 0011: pattern 0 mirrored
        {{0, 0, 0, 2}, 1, {0x00010000, 0x00030002, NO}, false},        // 1000: pattern 3
        {{0, 3, 1, 0}, 1, {0x00010000, 0x80010001, 0x00010001}, false},  // 0110 by its first layer
        {{0, 1, 1, 2}, 2, {0x00020000, 0x80010001, 0x00010001}, true},   // 0110 then 1000: cut
        {{9, 9, 9, 2}, 1, {0x00010009, 0x00030002, NO}, false},         // beyond the table: lowest
    };
    CTestLogLines log;
    TrnTexSet set;
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.types[0]) << int(c.types[1]) << int(c.types[2]) << int(c.types[3]));
        uint8_t values[4];
        for (uint32_t k = 0; k < 4; ++k)
            values[k] = c.types[k] < 4 ? order[c.types[k]] : 0;
        uint32_t codes[3];
        set.layersCut = false;
        TrnTexCellLayers(&set, map, c.types, TrnTexCornerByte(values), c.blend, codes);
        EXPECT_EQ(codes[0], c.codes[0]);
        EXPECT_EQ(codes[1], c.codes[1]);
        EXPECT_EQ(codes[2], c.codes[2]);
        EXPECT_EQ(set.layersCut, c.cut);
    }
    EXPECT_TRUE(log.Has("Terrain: a cell has more layers than it can blend; it keeps the first ones"));
    TrnMapFree(&map);
}

std::vector<uint8_t> StagedBlend(ITerrain::CTerrain * terrain, int32_t x, int32_t y) {
    ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, x, y);
    EXPECT_TRUE(chunk);
    if (!chunk)
        return {};
    TrnMeshStageNear(terrain, chunk);
    std::vector<uint8_t> out;
    const TrnMeshNearVertex * v = terrain->update.nearStaging.get();
    for (uint32_t i = 0; i < TRN_MESH_NEAR_VERTICES; ++i) {
        const auto * b = reinterpret_cast<const uint8_t *>(v[i].blend);
        out.insert(out.end(), b, b + sizeof v[i].blend);
    }
    return out;
}

// A chunk's cells take the same rotations whichever chunks were staged before it.
TEST(TrnTexBlend, RotationsRepeat) {
    TrnTexArchive archive;
    TrnTestTerrain t = TrnTestGeneratedFullDetail();
    ASSERT_TRUE(t);
    const std::vector<uint8_t> first = StagedBlend(t.get(), 2, 1);
    StagedBlend(t.get(), 5, 4);
    StagedBlend(t.get(), 2, 2);
    EXPECT_EQ(StagedBlend(t.get(), 2, 1), first);
    EXPECT_NE(StagedBlend(t.get(), 3, 1), first);
}

std::vector<uint8_t> Dxt3(uint8_t alpha, uint16_t c0, uint16_t c1, uint32_t indices) {
    std::vector<uint8_t> b(16, alpha);
    std::memcpy(&b[8], &c0, 2);
    std::memcpy(&b[10], &c1, 2);
    std::memcpy(&b[12], &indices, 4);
    return b;
}

// The three shortcuts copy one layer's colour half; a uniform colour encodes with equal end
// points and indices 0; a half-transparent overlay blends on 5-6-5 values.
TEST(TrnTexBlend, CompositeBlocks) {
    const auto base = Dxt3(0x00, 0xF800, 0x001F, 0x1B1B1B1B);
    const auto solid = Dxt3(0xFF, 0x07E0, 0x07E0, 0);
    const auto other = Dxt3(0xFF, 0x1234, 0x0101, 0xE4E4E4E4);
    const auto clear = Dxt3(0x00, 0xFFFF, 0xFFFF, 0);
    const auto half = Dxt3(0x88, 0xFFFF, 0xFFFF, 0);
    struct Case {
        const std::vector<uint8_t> *a, *b, *c, *copied;
    };
    const Case cases[] = {
        {&base, &solid, &other, &other}, {&base, &clear, &other, &other}, {&base, &other, &clear, &other},
        {&base, &clear, &clear, &base},  {&other, &clear, &clear, &other},
    };
    for (const Case & c : cases) {
        uint8_t out[8];
        TrnTexComposite(c.a->data(), c.b->data(), c.c->data(), out);
        EXPECT_EQ(std::memcmp(out, c.copied->data() + 8, 8), 0);
    }
    uint8_t texels[16][3], out[8];
    for (auto & t : texels)
        t[0] = 20, t[1] = 41, t[2] = 7;
    TrnTexEncode565(texels, out);
    const uint8_t uniform[8] = {0x27, 0xA5, 0x27, 0xA5, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(out, uniform, 8), 0);
    // Solid green under white at alpha 8 x 17 = 136: (136 x 31 x 258) >> 16 = 16 red, blue; green
    // (136 x 63 + 119 x 63) x 258 >> 16 = 63.
    TrnTexComposite(solid.data(), half.data(), clear.data(), out);
    uint8_t decoded[16][3];
    TrnTexDecode565(out, decoded);
    for (const auto & t : decoded) {
        EXPECT_EQ(t[0], 16);
        EXPECT_EQ(t[1], 63);
        EXPECT_EQ(t[2], 16);
    }
}

// A cell of one layer copies its base tile's colour halves; the phase steps of a far chunk at
// level 3 blend once at d = 3 and make mip levels 1-7.
TEST(TrnTexBlend, FarChunk) {
    TrnTexArchive archive;
    TrnTestTerrain t = TrnTestGeneratedFullDetail();
    ASSERT_TRUE(t);
    ITerrain::CTerrain * terrain = t.get();
    TrnTexSet & set = terrain->texSet;
    ASSERT_GE(set.textures.size(), 2u);
    const uint8_t types[4] = {1, 1, 1, 1};
    for (uint32_t d = 0; d < 4; ++d) {
        const uint32_t side = 8u >> d;
        std::vector<uint8_t> out(size_t(side) * side * 8);
        TrnTexSeedChunk(&set, 0, 0);
        TrnTexBlendCell(&set, terrain->map, d, types, 0xE4, 2, side, out.data());
        const uint8_t * tile = set.textures[1]->low[d] + size_t(5) * side * side * 16;  // rotation 2: tile 5
        for (uint32_t b = 0; b < side * side; ++b)
            ASSERT_EQ(std::memcmp(&out[8 * b], tile + 16 * b + 8, 8), 0) << d << " " << b;
    }
    ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, 3, 2);
    ASSERT_TRUE(chunk);
    TrnTaskCreateChunk(&terrain->tasks, TRN_TASK_TEXTURE, 0, 3, 2);
    auto * task = static_cast<ITerrain::TextureTask *>(TrnTaskHead(&terrain->tasks, TRN_TASK_TEXTURE));
    ASSERT_TRUE(task);
    chunk->previousTextureLevel = 3;
    task->phase = 3;
    task->subStep = 0;
    int64_t units = 1000;
    ASSERT_EQ(TrnStepTexture(terrain, &units), 1);
    EXPECT_EQ(units, 0);  // 32 blocks a row x 1147 x 32 rows >> 10, at most 1000
    EXPECT_EQ(task->phase, 4u);
    units = 264;
    EXPECT_EQ(TrnStepTexture(terrain, &units), 0);
    units = 265;
    ASSERT_EQ(TrnStepTexture(terrain, &units), 1);
    EXPECT_EQ(task->phase, 5u);
    ASSERT_TRUE(set.farImage);
    EXPECT_EQ(ImgMemLevelCount(set.farImage), 8u);
    TrnTexFreeChunkImages(&set);
    TrnTaskFinish(&terrain->tasks, TRN_TASK_TEXTURE);
}

} // namespace
