// Texture task phases 3 and 4 of a far chunk: its colour image composed cell by cell from the
// layers' variation tiles directly in DXT1 blocks, each level from the chunk's texture level down
// to a block a cell, then the remaining mip levels from 2 x 2 block averages.
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnTask.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrImage.h"

#include <algorithm>
#include <bit>
#include <cstring>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr uint32_t LEVELS = 4;  // blended levels d, 8 >> d blocks on a cell's side
constexpr uint32_t ROWS_PER_STEP[LEVELS] = {1, 4, 16, 32};
constexpr int64_t COST_PER_1024[LEVELS] = {700, 748, 983, 1147};
constexpr int64_t STEP_CAP = 1000;
constexpr int64_t MIP_COST = 265;
constexpr uint32_t BASE_TILES[4] = {12, 2, 5, 8};  // the base layer's tile by rotation
constexpr uint32_t DXT3_BLOCK = 16;

// Fully transparent, and the transparent mid grey that stands for a layer the list lacks.
constexpr uint8_t CLEAR_BLOCK[DXT3_BLOCK] = {};
constexpr uint8_t GREY_BLOCK[DXT3_BLOCK] = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};

uint32_t BlocksPerCellSide(uint32_t d) {
    return 8u >> d;
}

int64_t StepCost(uint32_t d) {
    const int64_t blocksPerRow = int64_t(TRN_CHUNK_CELLS) * BlocksPerCellSide(d) * BlocksPerCellSide(d);
    return std::min(blocksPerRow * COST_PER_1024[d] * ROWS_PER_STEP[d] >> 10, STEP_CAP);
}

struct Source {
    const uint8_t * block;
    uint32_t        step;  // bytes from one block of the tile to the next
};

// Tile `tile` of the layer's variation image at level d; map data may name a layer the list lacks.
Source Tile(const TrnTexSet & set, uint32_t layer, uint32_t d, uint32_t tile, const uint8_t * missing) {
    if (layer >= set.textures.size())
        return {missing, 0};
    const uint32_t side = BlocksPerCellSide(d);
    return {set.textures[layer]->low[d] + size_t(tile) * side * side * DXT3_BLOCK, DXT3_BLOCK};
}

} // namespace

void TrnTexBlendCell(TrnTexSet * set, const TrnMap & map, uint32_t d, const uint8_t types[4], uint8_t order,
                     uint32_t blendCode, uint32_t pitch, uint8_t * out) {
    ASSERT(set && d < LEVELS && out);
    const TrnTexCellGroups groups = TrnTexGroupLayers(map, types, order);
    const uint32_t rotation = TrnTexCellRotation(set, blendCode);
    Source base = Tile(*set, groups.base, d, BASE_TILES[rotation], GREY_BLOCK);
    Source over[2] = {{CLEAR_BLOCK, 0}, {CLEAR_BLOCK, 0}};
    if (groups.count > 2)
        TrnTexNoteLayersCut(set);
    for (uint32_t g = 0; g < std::min(groups.count, 2u); ++g)
        over[g] = Tile(*set, groups.layer[g], d, groups.mask[g], CLEAR_BLOCK);
    const uint32_t side = BlocksPerCellSide(d);
    for (uint32_t by = 0; by < side; ++by) {
        uint8_t * row = out + size_t(by) * pitch * TRN_DXT_BLOCK_BYTES;
        for (uint32_t bx = 0; bx < side; ++bx) {
            TrnTexComposite(base.block, over[0].block, over[1].block, row + size_t(bx) * TRN_DXT_BLOCK_BYTES);
            for (Source * s : {&base, &over[0], &over[1]})
                s->block += s->step;
        }
    }
}

int32_t TrnTexBlendPhase(CTerrain * terrain, int64_t * units) {
    ITerrain::TextureTask * task = TrnTaskRunning<ITerrain::TextureTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    const Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    ASSERT(chunk);
    const auto level = uint32_t(chunk->previousTextureLevel);
    const uint32_t done = task->subStep >> 16, row = task->subStep & 0xFFFF, d = level + done;
    ASSERT(d < LEVELS && row < TRN_CHUNK_CELLS);
    if (!TrnTaskPay(units, StepCost(d)))
        return 0;
    TrnTexSet & set = terrain->texSet;
    TrnTexCornerOrder(&set, terrain, task->x, task->y);
    const uint32_t side = TRN_FAR_SIDE >> level;
    if (task->subStep == 0) {
        TrnTexSeedChunk(&set, task->x, task->y);
        ASSERT(!set.farImage);
        set.farImage = GrImageAlloc(IMG_DXT1, {side, side}, uint32_t(std::countr_zero(side)) + 1, nullptr);
    }
    const TrnMap & map = terrain->map;
    const uint32_t cellSide = BlocksPerCellSide(d), pitch = (side >> done) / 4;
    uint8_t * image = set.farImage[done];
    const uint32_t x0 = uint32_t(task->x) * TRN_CHUNK_CELLS, y0 = uint32_t(task->y) * TRN_CHUNK_CELLS;
    for (uint32_t r = row; r < row + ROWS_PER_STEP[d]; ++r) {
        for (uint32_t x = 0; x < TRN_CHUNK_CELLS; ++x) {
            uint8_t types[4];
            TrnTexCellTypes(map, x0 + x, y0 + r, types);
            uint8_t * out = image + (size_t(r) * cellSide * pitch + size_t(x) * cellSide) * TRN_DXT_BLOCK_BYTES;
            TrnTexBlendCell(&set, map, d, types, set.cornerOrder[r * TRN_CHUNK_CELLS + x],
                            TrnTexBlendCode(map, x0 + x, y0 + r), pitch, out);
        }
    }
    if (row + ROWS_PER_STEP[d] < TRN_CHUNK_CELLS) {
        task->subStep += ROWS_PER_STEP[d];
        return 1;
    }
    // Each level repeats the same rotations.
    TrnTexSeedChunk(&set, task->x, task->y);
    if (d + 1 < LEVELS) {
        task->subStep = (done + 1) << 16;
        return 1;
    }
    task->phase = 4;
    task->subStep = 0;
    return 1;
}

int32_t TrnTexMipPhase(CTerrain * terrain, int64_t * units) {
    ITerrain::TextureTask * task = TrnTaskRunning<ITerrain::TextureTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    const Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    ASSERT(chunk && terrain->texSet.farImage);
    if (!TrnTaskPay(units, MIP_COST))
        return 0;
    const auto level = uint32_t(chunk->previousTextureLevel);
    const uint32_t side = TRN_FAR_SIDE >> level, last = uint32_t(std::countr_zero(side));
    ImgBuffer * image = terrain->texSet.farImage;
    for (uint32_t m = LEVELS - level; m <= last; ++m) {
        const uint32_t above = std::max((side >> (m - 1)) / 4, 1u), blocks = std::max((side >> m) / 4, 1u);
        const uint8_t * source = image[m - 1];
        uint8_t * out = image[m];
        for (uint32_t by = 0; by < blocks; ++by) {
            for (uint32_t bx = 0; bx < blocks; ++bx, out += TRN_DXT_BLOCK_BYTES) {
                // A level of one block takes its one block for all four.
                const uint8_t * quad[4];
                for (uint32_t q = 0; q < 4; ++q) {
                    const uint32_t sy = std::min(2 * by + (q >> 1), above - 1), sx = std::min(2 * bx + (q & 1), above - 1);
                    quad[q] = source + (size_t(sy) * above + sx) * TRN_DXT_BLOCK_BYTES;
                }
                TrnTexMipBlock(quad, out);
            }
        }
    }
    task->phase = 5;
    task->subStep = 0;
    return 1;
}
