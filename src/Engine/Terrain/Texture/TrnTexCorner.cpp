// The corner order of a chunk's cells: each cell's four corners sorted by the order of the
// textures on them, for the blending to lay the layers from the lowest up.
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"

#include <utility>

uint8_t TrnTexCornerByte(const uint8_t values[4]) {
    uint8_t v[4] = {values[0], values[1], values[2], values[3]};
    uint8_t corner[4] = {0, 1, 2, 3};
    // A fixed exchange order that moves only on strictly greater values.
    static constexpr uint8_t PAIRS[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto & [a, b] : PAIRS) {
        if (v[a] > v[b]) {
            std::swap(v[a], v[b]);
            std::swap(corner[a], corner[b]);
        }
    }
    return uint8_t(corner[0] | corner[1] << 2 | corner[2] << 4 | corner[3] << 6);
}

void TrnTexCornerOrder(TrnTexSet * set, const ITerrain::CTerrain * terrain, int32_t chunkX, int32_t chunkY) {
    ASSERT(set && terrain && terrain->map.textureOrder.Count());
    if (set->cornerKey.x == chunkX && set->cornerKey.y == chunkY)
        return;
    const TrnMap & map = terrain->map;
    const size_t orders = map.textureOrder.Count();
    // Map data may name a texture beyond the order table: it counts as the lowest.
    auto order = [&](uint32_t x, uint32_t y) {
        const uint8_t index = *MapIterGridSample(&map.textureIndices, x, y);
        return index < orders ? map.textureOrder[index] : uint8_t(0);
    };
    const uint32_t x0 = uint32_t(chunkX) * TRN_CHUNK_CELLS, y0 = uint32_t(chunkY) * TRN_CHUNK_CELLS;
    for (uint32_t j = 0; j < TRN_CHUNK_CELLS; ++j) {
        for (uint32_t i = 0; i < TRN_CHUNK_CELLS; ++i) {
            const uint32_t x = x0 + i, y = y0 + j;
            const uint8_t values[4] = {order(x, y), order(x + 1, y), order(x, y + 1), order(x + 1, y + 1)};
            set->cornerOrder[j * TRN_CHUNK_CELLS + i] = TrnTexCornerByte(values);
        }
    }
    set->cornerKey = {chunkX, chunkY};
}

void TrnTexPrepareChunk(ITerrain::CTerrain * terrain, const ITerrain::Chunk * chunk) {
    ASSERT(terrain && chunk);
    TrnTexCornerOrder(&terrain->texSet, terrain, chunk->x, chunk->y);
}
