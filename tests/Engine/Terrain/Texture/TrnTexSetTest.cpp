// The texture set: the list load over the generated texture files in a test archive, its
// non-interactive form, the corner order of cells and the cells' layer coordinates.
#include "Base/rtl/Prop.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnTestWindow.h"
#include "Engine/Terrain/Texture/TrnTexTestArchive.h"
#include "Engine/Terrain/Texture/TrnTexTestImages.h"
#include "Support/TestContext.h"
#include "Support/TestFolder.h"
#include "Support/TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

uint16_t ColourOf(const std::string & file) {
    TrnTexture record;
    EXPECT_TRUE(TrnTexLoadBytes(&record, uint32_t(file.size()), file.data()));
    return record.colour;
}

} // namespace

// Duplicates share one record, a missing name gets the solid white one with its message, an
// empty list one "SolidWhite" and no colours, and a second load replaces the first.
TEST(TrnTexSet, ListLoad) {
    TrnTexArchive archive;
    const uint32_t a = archive.Files().begin()->first, b = std::next(archive.Files().begin())->first;
    const uint32_t missing = archive.Files().rbegin()->first + 1;
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    TrnTexSet set;
    ASSERT_TRUE(set.interactive);
    const std::wstring names[] = {TrnTexArchive::Name(a), TrnTexArchive::Name(b), TrnTexArchive::Name(a),
                                  TrnTexArchive::Name(missing)};
    const wchar_t * list[] = {names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str()};
    CTestLogLines log;
    TrnTexLoadList(&set, 4, list);
    ASSERT_EQ(set.textures.size(), 4u);
    EXPECT_EQ(set.textures[0], set.textures[2]);
    EXPECT_NE(set.textures[0], set.textures[1]);
    const std::vector<uint16_t> colours = {ColourOf(archive.Files().at(a)), ColourOf(archive.Files().at(b)),
                                           ColourOf(archive.Files().at(a)), 0xFFFF};
    EXPECT_EQ(set.colours, colours);
    char line[96];
    std::snprintf(line, sizeof line, "Terrain texture '%#08x' failed to load.Solid texture substituted.", missing);
    EXPECT_TRUE(log.Has(line));
    // Each archive file was bloated and written back once.
    for (const uint32_t id : {a, b})
        EXPECT_EQ(TrnTestRead(TrnTexArchive::Name(id)), TrnTestBloat(archive.Files().at(id))) << id;

    TrnTexLoadList(&set, 0, nullptr);
    ASSERT_EQ(set.textures.size(), 1u);
    EXPECT_EQ(set.textures[0]->name, L"SolidWhite");
    EXPECT_TRUE(set.colours.empty());
    EXPECT_EQ(set.byName.Head(), set.textures[0]);
    EXPECT_EQ(set.byName.Next(set.textures[0]), nullptr);
}

// A name of the map's own choosing (a disk path) is read, never written back; without device
// objects (map conversion) no file is even opened.
TEST(TrnTexSet, FilesBeyondTheArchiveAreReadOnly) {
    TrnTexArchive archive;
    const std::string & original = archive.Files().begin()->second;
    const std::wstring path = archive.Folder().Path(L"ground.qttx");
    archive.Folder().Put(L"ground.qttx", original);
    const wchar_t * list[] = {path.c_str()};
    {
        CTestPropContext conversion(0);
        TrnTexSet quiet;
        ASSERT_FALSE(quiet.interactive);
        TrnTexLoadList(&quiet, 1, list);
        EXPECT_TRUE(quiet.textures.empty());
        EXPECT_EQ(quiet.names.size(), 1u);
    }
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    TrnTexSet set;
    TrnTexLoadList(&set, 1, list);
    ASSERT_EQ(set.colours.size(), 1u);
    EXPECT_EQ(set.colours[0], ColourOf(original));
    EXPECT_EQ(archive.Folder().Get(L"ground.qttx"), original);
}

// Equal values keep corner order; (2, 2, 1, 9) exchanges to corners 2, 1, 0, 3; every tuple of
// values 0-3 gives a permutation of the corners with non-decreasing values.
TEST(TrnTexSet, CornerOrder) {
    const uint8_t equal[4] = {5, 5, 5, 5}, mixed[4] = {2, 2, 1, 9};
    EXPECT_EQ(TrnTexCornerByte(equal), 0xE4);
    EXPECT_EQ(TrnTexCornerByte(mixed), 0xC6);
    for (uint32_t tuple = 0; tuple < 256; ++tuple) {
        const uint8_t v[4] = {uint8_t(tuple & 3), uint8_t(tuple >> 2 & 3), uint8_t(tuple >> 4 & 3),
                              uint8_t(tuple >> 6)};
        const uint8_t byte = TrnTexCornerByte(v);
        std::array<uint8_t, 4> corners{};
        for (uint32_t k = 0; k < 4; ++k)
            corners[k] = byte >> (2 * k) & 3;
        std::array<uint8_t, 4> sorted = corners;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::array<uint8_t, 4>{0, 1, 2, 3})) << tuple;
        for (uint32_t k = 0; k + 1 < 4; ++k)
            EXPECT_LE(v[corners[k]], v[corners[k + 1]]) << tuple;
    }
}

// A chunk's table over the map's texture indices through the order table; an index beyond the
// table counts as order 0.
TEST(TrnTexSet, ChunkCornerTable) {
    TrnTestTerrain t = TrnTestMakeTerrain(2, 1);
    ITerrain::CTerrain * terrain = t.get();
    terrain->map.textureOrder.Truncate(0);
    for (uint8_t order : {3, 1, 2})
        terrain->map.textureOrder.Push(order);
    // Chunk (1, 0): vertex (32 + i, j) gets index (i + 2 j) % 4; index 3 lies beyond the table.
    for (uint32_t j = 0; j <= 32; ++j)
        for (uint32_t i = 0; i <= 32; ++i)
            *MapIterGridSample(&terrain->map.textureIndices, 32 + i, j) = uint8_t((i + 2 * j) % 4);
    TrnTexSet & set = terrain->texSet;
    TrnTexCornerOrder(&set, terrain, 1, 0);
    EXPECT_EQ(set.cornerKey.x, 1);
    EXPECT_EQ(set.cornerKey.y, 0);
    const uint8_t orders[4] = {3, 1, 2, 0};
    for (uint32_t j = 0; j < 32; ++j)
        for (uint32_t i = 0; i < 32; ++i) {
            const uint8_t v[4] = {orders[(i + 2 * j) % 4], orders[(i + 1 + 2 * j) % 4], orders[(i + 2 * j + 2) % 4],
                                  orders[(i + 1 + 2 * j + 2) % 4]};
            ASSERT_EQ(set.cornerOrder[j * 32 + i], TrnTexCornerByte(v)) << i << "," << j;
        }
}

// The chunk a near staging (or a texture task) works on becomes the set's current one, with the
// generator seeded by its position; it stops being current when the window lets it go.
TEST(TrnTexSet, CurrentChunk) {
    TrnTestTerrain t = TrnTestMakeTerrain(30, 2);
    ITerrain::CTerrain * terrain = t.get();
    TrnTestView(terrain, 1.5f, 1.5f, false);
    while (terrain->tasks.total)
        TrnRunTasks(terrain, 5000);
    ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, 1, 1);
    ASSERT_TRUE(chunk);
    TrnMeshStageNear(terrain, chunk);
    EXPECT_EQ(terrain->texSet.cornerKey.x, 1);
    EXPECT_EQ(terrain->texSet.cornerKey.y, 1);
    // One value drawn a cell since the seeding.
    RandMinStd seeded;
    RandMinStdSeed(&seeded, 1u ^ 1u << 16);
    for (int i = 0; i < 1024; ++i)
        RandMinStdUnsigned(&seeded);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RandMinStdUnsigned(&terrain->texSet.random), RandMinStdUnsigned(&seeded));
    TrnTestView(terrain, 29.5f, 1.5f, false);
    EXPECT_FALSE(TrnChunkAt(&terrain->chunks, 1, 1));
    EXPECT_EQ(terrain->texSet.cornerKey.x, -1);
}

// A cell's three layer codes as coordinate pairs 0-2 of its four vertices (north-west, north-east,
// south-west, south-east): a layer's tile at its pattern's quadrant, mirrored with bit 15; no
// layer, or a layer the list lacks, one texel at the transparent tile's centre.
TEST(TrnTexSet, CellLayerCoordinates) {
    CTestPropContext context(PROP_CONTEXT_INTERACTIVE);
    TrnTexSet set;
    TrnTexture layers[2];
    layers[0].atlasU = 0.25f, layers[0].atlasV = 0.0f;
    layers[1].atlasU = 0.5f, layers[1].atlasV = 0.5f;
    set.textures = {&layers[0], &layers[1]};
    TrnBlendAtlas & atlas = set.atlas;
    atlas.clearCentre[0] = 0.125f, atlas.clearCentre[1] = 0.25f;
    atlas.texel[0] = 1.0f / 1024, atlas.texel[1] = 1.0f / 512;
    atlas.halfTileInset[0] = 0.1f, atlas.halfTileInset[1] = 0.2f;
    for (uint32_t p = 0; p < 4; ++p)
        atlas.offsets[p][0] = 0.01f * float(p + 1), atlas.offsets[p][1] = 0.001f * float(p + 1);
    using Corners = std::array<std::array<float, 2>, 4>;
    const float cu = 0.125f, cv = 0.25f, tu = 1.0f / 1024, tv = 1.0f / 512;
    const Corners clear = {{{cu, cv}, {cu + tu, cv}, {cu, cv + tv}, {cu + tu, cv + tv}}};
    struct Case {
        uint32_t code;
        Corners  corners;
    };
    const float u1 = 0.25f + 0.02f, v1 = 0.0f + 0.002f;  // layer 0, pattern 1
    const float u2 = 0.5f + 0.03f, v2 = 0.5f + 0.003f;   // layer 1, pattern 2 mirrored
    const Case cases[] = {
        {0xFFFF0000, clear},
        {0x00010000, {{{u1, v1}, {u1 + 0.1f, v1}, {u1, v1 + 0.2f}, {u1 + 0.1f, v1 + 0.2f}}}},
        {0x80020001, {{{u2 + 0.1f, v2 + 0.2f}, {u2, v2 + 0.2f}, {u2 + 0.1f, v2}, {u2, v2}}}},
        {0x00000002, clear},  // beyond the two textures
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // The code in each pair position, the others no layer.
        for (uint32_t k = 0; k < 3; ++k) {
            uint32_t codes[3] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
            codes[k] = c.code;
            TrnMeshNearVertex vertices[4] = {};
            TrnTexWriteCellUVs(&set, codes, vertices);
            for (uint32_t v = 0; v < 4; ++v) {
                for (uint32_t pair = 0; pair < 3; ++pair) {
                    float uv[2];
                    std::memcpy(uv, reinterpret_cast<const uint8_t *>(&vertices[v]) + 24 + 8 * pair, 8);
                    const auto & want = pair == k ? c.corners[v] : clear[v];
                    EXPECT_FLOAT_EQ(uv[0], want[0]) << "vertex " << v << " pair " << pair;
                    EXPECT_FLOAT_EQ(uv[1], want[1]) << "vertex " << v << " pair " << pair;
                }
            }
        }
    }
    set.textures.clear();
}
