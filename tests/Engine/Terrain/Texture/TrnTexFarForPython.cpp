// Run by tools/terrain_far.py with its folder in OV_TRN_DIR (the generated section, its names and
// rectangle, and terrain/textures): the terrain imported over the textures in an archive, then for
// every chunk and texture level 0-3 a texture task whose phases 3 and 4 make the chunk's far colour
// image (far.out: per chunk row by row and level, the count of phase-3 steps and every mip level's
// blocks), and the bloated texture files the list load wrote back (textures.out: per list entry its
// size and bytes).
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Texture/TrnTexTestArchive.h"
#include "Engine/Terrain/Texture/TrnTexTestImages.h"
#include "Engine/Terrain/TrnPythonIo.h"
#include "Engine/Terrain/TrnTask.h"
#include "Engine/Terrain/TrnTestGenerated.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace {

TEST(TrnTexFarForPython, DISABLED_Chunks) {
    const std::string folder = Folder();
    ASSERT_FALSE(folder.empty());
    TrnTexArchive archive(folder + "\\terrain\\textures");
    TArray<uint8_t> bloated;
    TrnTestTerrain t(TrnImportGenerated(folder, &bloated));
    ASSERT_TRUE(t);
    ITerrain::CTerrain * terrain = t.get();
    TrnSetBudgetMode(terrain, 0);
    // The whole map in the window, so that every chunk is there for its task.
    TrnSetLodScale(nullptr, 10);
    TrnTestView(terrain, 4.0f, 3.0f, true);
    TrnRunPending(terrain);
    TrnSetLodScale(nullptr, 1);
    COutput textures(folder + "\\textures.out");
    for (const std::wstring & name : terrain->texSet.names) {
        const std::string file = TrnTestRead(name);
        textures.U32(uint32_t(file.size()));
        textures.Bytes(file.data(), file.size());
    }
    COutput far(folder + "\\far.out");
    TrnTexSet & set = terrain->texSet;
    for (int32_t cy = 0; cy < terrain->chunksY; ++cy) {
        for (int32_t cx = 0; cx < terrain->chunksX; ++cx) {
            ITerrain::Chunk * chunk = TrnChunkAt(&terrain->chunks, cx, cy);
            ASSERT_TRUE(chunk) << cx << " " << cy;
            for (int32_t level = 0; level < 4; ++level) {
                TrnTaskCreateChunk(&terrain->tasks, TRN_TASK_TEXTURE, 0, cx, cy);
                auto * task = static_cast<ITerrain::TextureTask *>(TrnTaskHead(&terrain->tasks, TRN_TASK_TEXTURE));
                ASSERT_TRUE(task && task->x == cx && task->y == cy);
                chunk->previousTextureLevel = level;
                task->phase = 3;
                task->subStep = 0;
                uint32_t steps = 0;
                for (uint32_t guard = 0; task->phase != 5 && guard < 1000; ++guard) {
                    const bool blending = task->phase == 3;
                    int64_t units = 1000;
                    ASSERT_EQ(TrnStepTexture(terrain, &units), 1);
                    steps += blending;
                }
                ASSERT_EQ(task->phase, 5u);
                far.U32(steps);
                const uint32_t side = TRN_FAR_SIDE >> level;
                ASSERT_TRUE(set.farImage);
                ASSERT_EQ(ImgMemLevelCount(set.farImage), uint32_t(std::countr_zero(side)) + 1);
                for (uint32_t m = 0, s = side; s; ++m, s /= 2) {
                    const uint32_t blocks = std::max(s / 4, 1u);
                    far.Bytes(set.farImage[m], size_t(blocks) * blocks * TRN_DXT_BLOCK_BYTES);
                }
                TrnTexFreeChunkImages(&set);
                TrnTaskFinish(&terrain->tasks, TRN_TASK_TEXTURE);
            }
        }
    }
}

} // namespace
