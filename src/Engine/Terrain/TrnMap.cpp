/*
 * Creates, fills and queries the terrain-wide grids and per-chunk arrays. After TrnMapCreate, the
 * interior samples come from TrnMapFillTiles and the extra last column and row from
 * TrnMapDuplicateEdges. TrnMapUpdateChunkRanges reads those border heights too, so it has to run
 * after both, and TrnMapGetChunkBounds returns the ranges it stored.
 */
#include "Engine/Terrain/TrnMap.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>
#include <limits>

void TrnMapCreate(TrnMap * map, uint32_t width, uint32_t height) {
    ASSERT(width % TRN_CHUNK_CELLS == 0 && height % TRN_CHUNK_CELLS == 0);
    map->width = width;
    map->height = height;
    MapIterGridCreate(&map->heights, width, height, sizeof(float));
    MapIterGridCreate(&map->textureIndices, width, height, 1);
    MapIterGridCreate(&map->intensity, width, height, 1);
    const size_t chunks = size_t(TrnMapChunksX(*map)) * TrnMapChunksY(*map);
    map->chunkRanges.Resize(chunks, chunks);
    map->shadows.Resize(chunks, chunks);
    map->shadowBlocks.Resize(chunks * TRN_SHADOW_BLOCK_BYTES, chunks * TRN_SHADOW_BLOCK_BYTES);
    std::memset(map->shadowBlocks.Data(), 0, map->shadowBlocks.Count());
    // Each record points into shadowBlocks, so that array must not be reallocated while the
    // records are in use.
    for (size_t c = 0; c < chunks; ++c)
        map->shadows[c] = {0, nullptr, map->shadowBlocks.Data() + c * TRN_SHADOW_BLOCK_BYTES};
    // Four cells share a byte at two bits each: a map 64 cells wide takes 16 bytes a row.
    const size_t blend = size_t(width / 4) * height;
    map->blendBits.Resize(blend, blend);
    std::memset(map->blendBits.Data(), 0, blend);
}

void TrnMapFree(TrnMap * map) {
    MapIterGridFree(&map->heights);
    MapIterGridFree(&map->textureIndices);
    MapIterGridFree(&map->intensity);
    map->chunkRanges.Free();
    map->groundTypes.Free();
    map->textureOrder.Free();
    map->shadows.Free();
    map->shadowCoded.Free();
    map->shadowBlocks.Free();
    map->blendBits.Free();
}

void TrnMapDuplicateEdges(MapIterGrid * grid, uint32_t width, uint32_t height) {
    const uint32_t size = grid->sampleSize;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(MapIterGridSample(grid, width, y), MapIterGridSample(grid, width - 1, y), size);
    // Runs up to and including x = width, so the corner copies a sample that the column pass has
    // just written. Swapping the two loops would copy the corner from an unfilled one.
    for (uint32_t x = 0; x <= width; ++x)
        std::memcpy(MapIterGridSample(grid, x, height), MapIterGridSample(grid, x, height - 1), size);
}

void TrnMapFillTiles(MapIterGrid * grid, uint32_t width, uint32_t height, const uint8_t * tiles) {
    const size_t tileBytes = size_t(TRN_CHUNK_CELLS) * TRN_CHUNK_CELLS * grid->sampleSize;
    for (uint32_t ty = 0; ty < height / TRN_CHUNK_CELLS; ++ty) {
        // The source tiles are packed without gaps, while the grid's rows of tiles are tilesAcross
        // apart, which may be more than the tiles filled here.
        for (uint32_t tx = 0; tx < width / TRN_CHUNK_CELLS; ++tx, tiles += tileBytes)
            std::memcpy(grid->tiles[size_t(ty) * grid->tilesAcross + tx], tiles, tileBytes);
    }
}

void TrnMapUpdateChunkRanges(TrnMap * map, const CellRect * chunks) {
    const CellRect all{0, 0, int32_t(TrnMapChunksX(*map)), int32_t(TrnMapChunksY(*map))};
    const CellRect & r = chunks ? *chunks : all;
    ASSERT(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= all.x1 && r.y1 <= all.y1);
    for (int32_t cy = r.y0; cy < r.y1; ++cy) {
        for (int32_t cx = r.x0; cx < r.x1; ++cx) {
            TrnChunkRange range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            // Includes vertex 32, which is also the next chunk's vertex 0, so both ranges cover
            // the shared edge.
            for (uint32_t y = 0; y <= TRN_CHUNK_CELLS; ++y) {
                for (uint32_t x = 0; x <= TRN_CHUNK_CELLS; ++x) {
                    float h = *TrnMapHeight(*map, cx * TRN_CHUNK_CELLS + x, cy * TRN_CHUNK_CELLS + y);
                    range.minimum = std::min(range.minimum, h);
                    range.maximum = std::max(range.maximum, h);
                }
            }
            map->chunkRanges[size_t(cy) * all.x1 + cx] = range;
        }
    }
}

// Chunk rows count southwards while y grows northwards: with maxY = 6144 and cy = 1, the box spans
// y from 0 to 3072. The heights are those of the last range update.
TrnBox TrnMapGetChunkBounds(const TrnMap * map, const RectF & extent, uint32_t cx, uint32_t cy) {
    ASSERT(cx < TrnMapChunksX(*map) && cy < TrnMapChunksY(*map));
    const TrnChunkRange & range = map->chunkRanges[size_t(cy) * TrnMapChunksX(*map) + cx];
    const float x = extent.minX + TRN_CHUNK_SIZE * float(cx);
    const float top = extent.maxY - TRN_CHUNK_SIZE * float(cy);
    return {{x, top - TRN_CHUNK_SIZE, range.minimum}, {x + TRN_CHUNK_SIZE, top, range.maximum}};
}
