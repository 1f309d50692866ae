// The terrain map: the terrain-wide per-vertex grids, the per-texture tables, the chunks' height
// ranges and shadow records, and the cells' blend bits.
#pragma once
#include "Base/rtl/Array.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

constexpr uint32_t TRN_CHUNK_CELLS = 32;
constexpr float    TRN_CELL_SIZE = 96.0f;
constexpr float    TRN_CHUNK_SIZE = TRN_CELL_SIZE * TRN_CHUNK_CELLS;
constexpr uint32_t TRN_SHADOW_BLOCK_BYTES = 128;  // one bit per cell of a chunk

struct TrnChunkRange {
    float minimum;
    float maximum;
};

struct TrnShadowRecord {
    uint32_t        size;   // bytes of the coded bitmap
    const uint8_t * coded;  // run-length coded 272 x 272 bitmap
    uint8_t *       block;  // TRN_SHADOW_BLOCK_BYTES, cells wholly in shadow
};

struct TrnMap {
    uint32_t                width = 0;
    uint32_t                height = 0;
    MapIterGrid             heights;         // floats
    TArray<TrnChunkRange>   chunkRanges;     // chunksX x chunksY, row-major
    MapIterGrid             textureIndices;  // bytes
    TArray<uint32_t>        groundTypes;     // one per texture index
    TArray<uint8_t>         textureOrder;    // one per texture index
    MapIterGrid             intensity;       // bytes, 255 = full light
    TArray<TrnShadowRecord> shadows;         // one per chunk, row-major
    TArray<uint8_t>         shadowCoded{0x10000};
    TArray<uint8_t>         shadowBlocks;
    TArray<uint8_t>         blendBits;       // width / 4 bytes a row, 2 bits a cell
};

struct TrnBox {
    Vec3 minimum;
    Vec3 maximum;
};

// Grids and arrays for width x height cells; the interior tiles are left as they are.
void TrnMapCreate(TrnMap * map, uint32_t width, uint32_t height);
void TrnMapFree(TrnMap * map);

inline uint32_t TrnMapChunksX(const TrnMap & map) { return map.width / TRN_CHUNK_CELLS; }
inline uint32_t TrnMapChunksY(const TrnMap & map) { return map.height / TRN_CHUNK_CELLS; }
inline float * TrnMapHeight(const TrnMap & map, uint32_t x, uint32_t y) {
    return reinterpret_cast<float *>(MapIterGridSample(&map.heights, x, y));
}

// The last vertex column and row of a grid repeat the ones before them.
void TrnMapDuplicateEdges(MapIterGrid * grid, uint32_t width, uint32_t height);
// Fills the interior tiles of a grid from width x height samples in tile order.
void TrnMapFillTiles(MapIterGrid * grid, uint32_t width, uint32_t height, const uint8_t * tiles);

// Chunks [x0, x1) x [y0, y1); null: every chunk.
void   TrnMapUpdateChunkRanges(TrnMap * map, const CellRect * chunks);
TrnBox TrnMapGetChunkBounds(const TrnMap * map, const RectF & extent, uint32_t cx, uint32_t cy);
