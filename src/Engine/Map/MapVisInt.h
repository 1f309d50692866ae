// What the visibility grids' update, height bounds and sweep share: one state per program, the
// current map's, on the application thread.
#pragma once
#include "Engine/Map/Map.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace IMapVis {

constexpr int32_t CELLS = int32_t(MAP_VIS_CELLS);   // grid cells a side, 192 units each
constexpr int32_t HEIGHT_COLUMNS = 416;             // the height grid's row pitch in cells
constexpr int32_t RAW_WORDS = int32_t(MapVisRowWords(0));
constexpr int32_t BLOCK_BASE_CELLS = 32;            // 96-unit base cells a 3,072-unit block
constexpr int32_t BLOCK_CELLS = 16;                 // grid cells a block side
constexpr int32_t GRID_BLOCKS = 25;                 // blocks a grid side, the camera's at 12
constexpr int32_t CACHE_BLOCKS = 26;
constexpr float   BASE_CELL = 96.0f;
constexpr float   GRID_CELL = 192.0f;
constexpr float   DEFAULT_BIAS = 240.0f;
constexpr float   OUTSIDE = -3.4028235e38f;         // a cell outside the map
constexpr float   INF = std::numeric_limits<float>::infinity();

// The highest (top) and lowest (bottom) z of the ground in a cell.
struct Bounds {
    float top;
    float bottom;
};

struct Block {
    std::array<Bounds, BLOCK_CELLS * BLOCK_CELLS> cells;
    float    highestTop;
    uint32_t valid;
    uint32_t column;
    uint32_t row;
};

struct State {
    // Grid 0 levels 0-4, then grid 1 levels 0-4.
    std::array<std::vector<uint32_t>, 2 * MAP_VIS_LEVELS> levels;
    std::array<std::vector<uint32_t>, 2> raw;  // the sweep's bits, before the frustum mask
    std::vector<Bounds> heights;               // CELLS rows of HEIGHT_COLUMNS
    std::vector<Block>  cache;
    int32_t originColumn = 0;  // base cells
    int32_t originRow = 0;
    int32_t covered[4] = {};   // base cells of the map under the grid: x0, y0, x1, y1
    int32_t cameraColumn = -1;
    int32_t cameraRow = -1;
    float   eyeHeight = INF;
    float   highestTop = INF;
    float   sweepLimit = 0.0f;
    float   reflectionHeight = 0.0f;
    float   heightBias = DEFAULT_BIAS;
    bool    useVisData = true;
    bool    testDouble = false;  // a test set the levels: the update leaves them alone
};

State & Vis();

inline Bounds & HeightAt(State & s, int32_t column, int32_t row) {
    return s.heights[size_t(row) * HEIGHT_COLUMNS + size_t(column)];
}

} // namespace IMapVis

// The frame cycle's visibility step for the camera and the reflection height (z of the water
// plane): whether the sweep was redone or the grid moved, and whether any block is seen past the
// water plane.
struct MapVisResult {
    bool changed;
    bool reflectionNeeded;
};
MapVisResult MapVisUpdate(float x, float y, float z, float reflectionHeight);
// Forgets the cached height bounds and forces a sweep; the height bias back to 240.
void MapVisReset();
void MapVisSetHeightBias(float bias);
// The height bounds of the covered range, block by block from the cache.
void MapVisBuildHeights();
// The horizon sweep from the camera cell over the height bounds into the raw grids.
void MapVisSweep();

#ifdef OV_DEV
// Test seam of the sweep's checker: the height grid (CELLS rows of 416 (top, bottom) pairs) to
// fill, the sweep over it from a camera cell and eye, and the raw grids it wrote.
IMapVis::Bounds * MapDevVisHeights();
void              MapDevVisSweep(int32_t cameraColumn, int32_t cameraRow, float eye, float highestTop,
                                 float reflectionHeight);
const uint32_t *  MapDevVisRaw(uint32_t grid);
// The coarser levels of both grids from the level 0 a test set.
void              MapDevVisReduce();
#endif
