// The ground-cover map: five levels of cell grids around the viewer, each cell holding the objects
// placed on it, in pools of blocks of one to five instances; the draw lists of both passes and the
// viewer they were made for.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Model/Model.h"
#include "Engine/Terrain/Zones/ZnCluster.h"
#include "Engine/Terrain/Zones/ZnCoverage.h"

#include <cstdint>
#include <vector>

struct ZnDefEntry;
struct ZnZones;

constexpr uint32_t ZN_MAX_CELL_OBJECTS = 5;  // one per candidate position
constexpr uint32_t ZN_PASSES = 2;            // 0 main, 1 reflection
constexpr float    ZN_FADE_TIMER = 1.5f;
constexpr uint32_t ZN_STAMP_NONE = 0xFFFFFFFF;

struct ZnInstance {
    HModel   model = nullptr;   // levels 1-4 outside an export run
    uint32_t cluster = 0;       // level 0: the cluster model's index
    uint8_t  level = 0;
    uint8_t  modelIndex = 0;    // within the entry
    Vec3     position{};
    Vec3     forward{};
    Vec3     up{};
    float    scale = 1.0f;
    float    fadeTimer = ZN_FADE_TIMER;
    float    opacity = 1.0f;
    const ZnDefEntry * entry = nullptr;
    uint32_t frameStamp = ZN_STAMP_NONE;
};

// A cell's value: 0 empty, else the block index, the mask of the candidates that placed and the count.
constexpr uint32_t ZN_CELL_BLOCK_MASK = 0xFFFFFF;
inline uint32_t ZnCellValue(uint32_t block, uint32_t mask, uint32_t count) {
    return block | mask << 24 | count << 29;
}
inline uint32_t ZnCellBlock(uint32_t value) { return value & ZN_CELL_BLOCK_MASK; }
inline uint32_t ZnCellMask(uint32_t value) { return value >> 24 & 0x1F; }
inline uint32_t ZnCellCount(uint32_t value) { return value >> 29; }

// Blocks of `size` instances; a released block is taken again first.
struct ZnPool {
    uint32_t                size = 1;
    std::vector<ZnInstance> records;
    std::vector<uint32_t>   freeBlocks;
};

struct ZnLevel {
    float    cellSize = 0;
    int32_t  radius = 0;    // R: the window's half-size in cells
    CellRect window{};      // cells, half-open; empty before the first update
    CellRect bounds{};      // the map's cells at this level
    int32_t  width = 0;     // W = H = 2 R
    std::vector<uint32_t> grid;  // cell values, by cell coordinates modulo W
};

struct ZnGroundMap {
    RectF    rect{};
    uint32_t flags = 0;
    uint32_t detail = 1;
    ZnLevel  levels[ZN_LEVELS];
    ZnPool   pools[ZN_MAX_CELL_OBJECTS];
    std::vector<ZnInstance *> drawList[ZN_PASSES];
    std::vector<ZnBatch *>    batchList[ZN_PASSES];
    bool     stale = true;
    Vec3     viewer{};
    Vec3     target{};
    Vec3     direction{0, 0, 1};
    float    distance = 0;
    bool     seeThroughOff = false;
    float    windPhase = 0;
    ZnClusterSet clusters;
};

// Window sizes of the detail level; the viewer far outside the map, so the first update fills all.
void ZnMapInit(ZnGroundMap * map, const RectF & rect, uint32_t flags, uint32_t detail);
// Every cell released (models closed).
void ZnMapClear(ZnGroundMap * map);
// The level's window, clipped to its bounds: leaving cells released, entering ones populated row
// by row (ZnPopulateCell, which keeps them with ZnMapStoreCell).
void ZnMapSetWindow(ZnZones * zones, uint32_t level, const CellRect & window);
// The window [cx - R, cx + R) x [cy - R, cy + R) of the level around a cell.
CellRect ZnMapWindowAround(const ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy);
// The value of a cell of the level; 0 outside its window.
uint32_t ZnMapCellValue(const ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy);
// The instances of a non-empty cell value.
ZnInstance * ZnMapCellInstances(ZnGroundMap * map, uint32_t value);
// Keeps a cell's instances (1-5) in a block of its pool; the cell must lie in the window and be empty.
void ZnMapStoreCell(ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy, const ZnInstance * instances,
                    uint32_t count, uint32_t mask);
// Horizontal distance from the viewer beyond which a level's objects are not drawn: (R - 1) x cell.
float ZnMapFadeEnd(const ZnGroundMap * map, uint32_t level);
// The draw lists of both passes from the visibility grids, for the current viewer.
void ZnMapBuildDrawLists(ZnGroundMap * map);
