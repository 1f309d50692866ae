// The terrain of one map: a grid of heights with a cell of 96 world units in chunks of 32 x 32
// cells, anchored at the top-left corner (minX, maxY) of its extent; vertex rows count downward.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/TrnChunk.h"
#include "Engine/Terrain/TrnMap.h"
#include "Engine/Terrain/TrnTask.h"
#include "Engine/Terrain/TrnTexSet.h"
#include "Engine/Terrain/TrnUpdateState.h"

#include <cstdint>

struct MsProgress;

constexpr uint32_t TRN_FLAG_FLOOR = 0x1;          // a floor plane at z = 0
constexpr uint32_t TRN_FLAG_SHINY_NAME = 0x8;     // the first texture name is the shiny texture
constexpr uint32_t TRN_FLAG_ALT_MATERIALS = 0x20;
constexpr uint32_t TRN_MAX_CELLS = 4096;          // a side of a created terrain

namespace ITerrain {

struct CTerrain {
    uint32_t reserved = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t  chunksX = 0;
    int32_t  chunksY = 0;
    uint32_t flags = 0;
    RectF    extent{};
    TrnMap   map;
    uint32_t reserved2 = 0;
    TrnTexSet texSet;
    float    viewDistance = 0.0f;  // world units, as the section gives it
    TrnChunkGrid   chunks;
    TrnTaskQueues  tasks;
    TrnUpdateState update;
};

} // namespace ITerrain

// An empty terrain over the extent, rounded to whole chunks from its top-left corner.
ITerrain::CTerrain * TrnCreateTerrain(const RectF & extent, uint32_t flags);
// The object with its map for width x height cells and an extent taken as given.
ITerrain::CTerrain * TrnBuildTerrain(uint32_t width, uint32_t height, const RectF & extent, uint32_t flags);
void TrnDestroyTerrain(ITerrain::CTerrain * terrain);

// Imports a bloated section; logs "Terrain: Failed to import data." and returns null on failure.
ITerrain::CTerrain * TrnLoadSection(const RectF & mapRect, uint32_t flags, const uint8_t * body, size_t size,
                                    const wchar_t * names, MsProgress * progress);

// Level 0: a chunk, level 1: a cell.
Vec2     TrnGetCellSize(uint32_t level);
CellRect TrnGetChunkExtent(const ITerrain::CTerrain * terrain);
bool     TrnPointToCell(const ITerrain::CTerrain * terrain, Vec2 point, int32_t * i, int32_t * j);
// The vertices under a world rectangle snapped to the grid, aligned to `alignment` (a power of
// two); the centre vertex and the sample counts of the snapped rectangle when asked for.
bool TrnQueryCellRect(const ITerrain::CTerrain * terrain, const RectF & rect, uint32_t alignment, CellRect * out,
                      int32_t centre[2], int32_t counts[2]);
MapIter TrnMapIterHeights(const ITerrain::CTerrain * terrain, const CellRect & vertices);
MapIter TrnMapIterCells(const ITerrain::CTerrain * terrain, const CellRect & vertices);
// Heights of rows 0..height - 1, columns 0..width - 1, row-major.
void TrnMapCopyHeights(const ITerrain::CTerrain * terrain, uint32_t size[2], TArray<float> * out);
const uint32_t * TrnMapGetGrid(const ITerrain::CTerrain * terrain, uint32_t * count);
uint32_t TrnMapGetCellType(const ITerrain::CTerrain * terrain, int32_t i, int32_t j);
// A duplicate of the chunk texture of the chunk holding cell (x, y) (the caller closes it), or null;
// *level (when asked) is the texture level the chunk was last textured at, 0 without a chunk.
HandleRec * TrnGetChunkTexture(const ITerrain::CTerrain * terrain, int32_t x, int32_t y, int32_t * level);
// Whether the point lies in the extent where its chunk's light texture says full light.
bool TrnIsPointFullyLit(const ITerrain::CTerrain * terrain, Vec2 point);
