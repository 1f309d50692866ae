// Chunk light textures: flat maps through the encoder, the texture task's phases with their
// costs, the chunks' textures against the phases' images after a relight, and the chunk texture
// and full-light queries at the window's edge and beside the extent.
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgDxt.h"
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnTestGenerated.h"
#include "Engine/Terrain/TrnTestLight.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <vector>

using ITerrain::Chunk;
using ITerrain::CTerrain;

namespace {

void Drain(CTerrain * t) {
    while (t->tasks.total)
        TrnRunTasks(t, 5000);
}

// Chunk (cx, cy)'s light image at a texture level, made by the phases' pieces.
ImgBuffer * LightImage(const CTerrain * t, int32_t cx, int32_t cy, uint32_t level) {
    std::vector<uint8_t> map;
    TrnTestLightMap(t, cx, cy, level, &map);
    return TrnTexLightEncode(map.data(), level, t->texSet.shadowColour);
}

// The coordinate that samples texel x of a level s texels wide.
float TexelCoordinate(uint32_t x, uint32_t s) {
    return s == 1 ? 0.0f : std::min((float(x) + 0.5f) / float(s - 1), 1.0f);
}

} // namespace

// Every block of every level of a light map that is one value throughout: both alpha ends 255
// minus that value, every code 0, the light colour word and zero colour indices.
TEST(TrnLight, UniformMapsEncodeFlatBlocks) {
    struct Case {
        const char * name;
        uint8_t      ends;
        std::function<void(CTerrain *, uint32_t level, std::vector<uint8_t> * map)> make;
    };
    const Case cases[] = {
        // A chunk wholly in shadow, and a uniform map of 200.
        {"every cell's shadow-block bit set", 255,
         [](CTerrain * t, uint32_t level, std::vector<uint8_t> * map) {
             std::fill_n(t->map.shadows[1].block, TRN_SHADOW_BLOCK_BYTES, uint8_t(0xFF));
             TrnTestLightMap(t, 1, 0, level, map);
         }},
        {"a uniform map of 200", 55,
         [](CTerrain *, uint32_t, std::vector<uint8_t> * map) { std::fill(map->begin(), map->end(), uint8_t(200)); }},
        // Every sub-sample of the bitmap set: the filters darken every texel wholly.
        {"every sub-sample of the bitmap set", 255,
         [](CTerrain * t, uint32_t level, std::vector<uint8_t> * map) {
             static std::vector<uint8_t> coded(2 * TRN_SHADOW_BYTES);
             const std::vector<uint8_t> ones(TRN_SHADOW_BYTES, 0xFF);
             size_t size = 0;
             TrnShadowEncode(ones.data(), TRN_SHADOW_SIDE, TRN_SHADOW_PITCH, TRN_SHADOW_SIDE, coded.data(),
                             coded.size(), &size);
             t->map.shadows[0] = {uint32_t(size), coded.data(), t->map.shadows[0].block};
             TrnTestLightMap(t, 0, 0, level, map);
         }},
        {"a uniform map of 255", 0,
         [](CTerrain *, uint32_t, std::vector<uint8_t> * map) { std::fill(map->begin(), map->end(), uint8_t(255)); }},
    };
    const uint32_t colour = 0x3186u * 0x10001u;
    for (const Case & c : cases) {
        for (uint32_t level = 0; level < TRN_LIGHT_LEVELS; ++level) {
            SCOPED_TRACE(testing::Message() << c.name << ", level " << level);
            TrnTestTerrain t = TrnTestMakeTerrain(2, 1);
            std::vector<uint8_t> map(TRN_LIGHT_BYTES);
            c.make(t.get(), level, &map);
            ImgBuffer * image = TrnTexLightEncode(map.data(), level, colour);
            const uint32_t side = TRN_LIGHT_SIDE >> level;
            ASSERT_EQ(ImgMemLevelCount(image), uint32_t(std::countr_zero(side)) + 1);
            for (uint32_t m = 0, s = side; m < ImgMemLevelCount(image); ++m, s /= 2) {
                const uint32_t blocks = std::max(s / 4, 1u);
                for (uint32_t b = 0; b < blocks * blocks; ++b) {
                    const uint8_t * block = image[m] + TRN_LIGHT_BLOCK_BYTES * b;
                    const uint8_t want[16] = {c.ends, c.ends, 0, 0, 0, 0, 0, 0, 0x86, 0x31, 0x86, 0x31, 0, 0, 0, 0};
                    ASSERT_TRUE(std::equal(block, block + 16, want)) << "level " << m << " block " << b;
                }
            }
            GrImageFree(image);
        }
    }
}

// A window over the generated map textured by its tasks, then relit through the light setter:
// each chunk's texture is the image the phases' pieces make at its texture level, every level.
TEST(TrnLight, ChunkTexturesAreThePhasesImages) {
    TrnTestTerrain t = TrnTestGeneratedTerrain();
    ASSERT_TRUE(t);
    static const uint32_t view[3] = {};
    TrnUpdateView(t.get(), TrnTestAt(t.get(), 1.5f, 1.5f), view, true);
    Drain(t.get());
    for (const float sun : {-1.0f, 1.1f}) {
        if (sun > 0) {
            TrnTexSetLightAngle(t.get(), sun);
            Drain(t.get());
        }
        for (int32_t cy = 0; cy < t->chunksY; ++cy) {
            for (int32_t cx = 0; cx < t->chunksX; ++cx) {
                SCOPED_TRACE(testing::Message() << "sun " << sun << ", chunk " << cx << "," << cy);
                int32_t level = -1;
                HandleRec * texture = TrnGetChunkTexture(t.get(), cx * 32 + 31, cy * 32 + 5, &level);
                ASSERT_TRUE(texture);
                ASSERT_TRUE(level >= 0 && level < int32_t(TRN_LIGHT_LEVELS));
                ImgBuffer * image = LightImage(t.get(), cx, cy, uint32_t(level));
                uint32_t differ = 0;
                for (uint32_t m = 0, s = TRN_LIGHT_SIDE >> level; m < ImgMemLevelCount(image); ++m, s /= 2) {
                    for (uint32_t y = 0; y < s; ++y) {
                        for (uint32_t x = 0; x < s; ++x) {
                            const float u = TexelCoordinate(x, s), v = TexelCoordinate(y, s);
                            differ += GrTextureSampleAlpha(texture, u, v, m) != ImgSampleAlpha(image[m], IMG_DXT5, {s, s}, u, v);
                        }
                    }
                }
                EXPECT_EQ(differ, 0u);
                GrImageFree(image);
                HandleClose(texture);
            }
        }
    }
}

// The texture task's steps by texture level: phase 1 costs 300, each strip and the encoder cost
// what the level's table says, the material 500 near and by level far; a step the units do not
// cover takes nothing and changes nothing.
TEST(TrnLight, TextureStepsPayByLevel) {
    struct Case {
        int32_t chunkX;  // the viewer stands over chunk 0
        int32_t level;
        bool    near;
        std::vector<int64_t> costs;  // phase 0, phase 1, the strips, the encoder, phase 3's steps, 4 and 5
    };
    // Phase 3 blends the far levels from the chunk's down to a block a cell, each step 1000 units:
    // 8 + 2 + 1 steps from level 1, 2 + 1 from level 2, 1 from level 3; phase 4 costs 265.
    auto far = [](std::vector<int64_t> light, uint32_t blendSteps, int64_t material) {
        light.insert(light.end(), blendSteps, 1000);
        light.push_back(265);
        light.push_back(material);
        return light;
    };
    const Case cases[] = {
        {1, 0, true, {0, 300, 1000, 1000, 1000, 500}},
        {2, 1, false, far({0, 300, 1000, 601}, 11, 900)},
        {3, 2, false, far({0, 300, 210, 151}, 3, 90)},
        {4, 3, false, far({0, 300, 125, 38}, 1, 50)},
    };
    TrnTestTerrain t = TrnTestMakeTerrain(10, 2);
    TrnSetViewDistance(t.get(), 8 * TRN_CHUNK_SIZE);
    TrnTestView(t.get(), 0.5f, 0.5f, true);
    Drain(t.get());
    for (const Case & c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunkX);
        const Chunk * chunk = TrnChunkAt(&t->chunks, c.chunkX, 0);
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->textureLevel, c.level);
        EXPECT_EQ(bool(chunk->flags & TRN_CHUNK_NEAR), c.near);
        TrnTaskCreateChunk(&t->tasks, TRN_TASK_TEXTURE, 0, c.chunkX, 0);
        for (size_t step = 0; step < c.costs.size(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            auto * task = static_cast<ITerrain::TextureTask *>(TrnTaskHead(&t->tasks, TRN_TASK_TEXTURE));
            ASSERT_TRUE(task);
            const uint32_t phase = task->phase, subStep = task->subStep;
            if (c.costs[step] > 0) {
                int64_t short_ = c.costs[step] - 1;
                EXPECT_EQ(TrnStepTexture(t.get(), &short_), 0);
                EXPECT_EQ(short_, c.costs[step] - 1);
                EXPECT_EQ(task->phase, phase);
                EXPECT_EQ(task->subStep, subStep);
            }
            int64_t units = c.costs[step];
            EXPECT_EQ(TrnStepTexture(t.get(), &units), 1);
            EXPECT_EQ(units, 0);
        }
        EXPECT_EQ(TrnTaskHead(&t->tasks, TRN_TASK_TEXTURE), nullptr);
        EXPECT_FALSE(t->texSet.lightImage);
        int32_t level = -1;
        HandleRec * texture = TrnGetChunkTexture(t.get(), c.chunkX * 32, 0, &level);
        ASSERT_TRUE(texture);
        EXPECT_EQ(level, c.level);
        // The created terrain is lit fully but for its last vertex row.
        EXPECT_EQ(GrTextureSampleAlpha(texture, 0.5f, 0.25f, 0), 0u);
        HandleClose(texture);
    }
}

// A chunk that leaves the window between its encoder and its material lets the light image go;
// the next chunk's texture task builds its own.
TEST(TrnLight, AChunkLeavingMidTaskDropsItsImage) {
    TrnTestTerrain t = TrnTestMakeTerrain(10, 2);
    TrnSetViewDistance(t.get(), 3 * TRN_CHUNK_SIZE);
    TrnTestView(t.get(), 0.5f, 0.5f, true);
    Drain(t.get());
    TrnTaskCreateChunk(&t->tasks, TRN_TASK_TEXTURE, 0, 3, 0);
    for (int64_t units = 5000; t->texSet.lightImage == nullptr; units = 5000)
        ASSERT_EQ(TrnStepTexture(t.get(), &units), 1);
    TrnTestView(t.get(), 9.5f, 0.5f, true);
    EXPECT_FALSE(t->texSet.lightImage);
    EXPECT_FALSE(TrnChunkAt(&t->chunks, 3, 0));
    Drain(t.get());
    for (int32_t x = 6; x < 10; ++x) {
        HandleRec * texture = TrnGetChunkTexture(t.get(), x * 32, 40, nullptr);
        EXPECT_TRUE(texture) << x;
        if (texture)
            HandleClose(texture);
    }
}

// Chunk textures and full light at the window's edge and the extent's.
TEST(TrnLight, QueriesBesideTheWindowAndTheExtent) {
    TrnTestTerrain t = TrnTestMakeTerrain(10, 2);
    TrnSetViewDistance(t.get(), 3 * TRN_CHUNK_SIZE);
    TrnTestView(t.get(), 0.5f, 0.5f, true);
    Drain(t.get());
    ASSERT_EQ(t->update.window, (CellRect{0, 0, 4, 2}));
    int32_t level = 7;
    EXPECT_EQ(TrnGetChunkTexture(t.get(), 5 * 32 + 7, 9, &level), nullptr);
    EXPECT_EQ(level, 0);
    HandleRec * texture = TrnGetChunkTexture(t.get(), 3 * 32 + 31, 63, &level);
    EXPECT_TRUE(texture);
    EXPECT_EQ(level, 2);
    HandleClose(texture);
    const RectF & e = t->extent;
    struct Point {
        Vec2 at;
        bool lit;
    };
    const Point points[] = {
        {{e.minX, e.maxY - 1}, true},            // the extent's corner
        {{e.minX + 1000, e.maxY - 2000}, true},
        {{e.minX + 3.5f * TRN_CHUNK_SIZE, e.maxY - 100}, true},  // a far chunk, level 2
        {{e.minX + 5.5f * TRN_CHUNK_SIZE, e.maxY - 100}, false}, // beyond the window: no texture
        {{e.minX - 1, e.maxY - 100}, false},
        {{e.maxX, e.maxY - 100}, false},
        {{e.minX + 100, e.maxY}, false},
        {{e.minX + 100, e.minY}, false},         // on the bottom edge: the last vertex row is dark
        {{e.minX + 100, e.minY - 0.01f}, false},
        {{std::nanf(""), e.maxY - 100}, false},
    };
    for (const Point & p : points)
        EXPECT_EQ(TrnIsPointFullyLit(t.get(), p.at), p.lit) << p.at.x << "," << p.at.y;
}
