/*
 * Keeps, for five levels of cell size, the objects on the cells of a window around the viewer.
 * ZnMapSetWindow drives it: leaving cells go back to the pools through ZnReleaseCell, entering
 * ones are filled by ZnPopulateCell and kept by ZnMapStoreCell, and level 0 then renews its
 * batches. A grid entry packs block, mask and count, which lead to the instances in the pool for
 * that count. Storing or releasing a cell sets `stale`, since the draw lists hold pointers into
 * the pools.
 */
#include "Engine/Terrain/Zones/ZnMap.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Engine/Terrain/Zones/ZnDef.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <algorithm>
#include <cmath>

namespace IZnMap {
namespace {

constexpr float   LEVEL0_CELL = 96.0f;
constexpr int32_t EXTRA_CELLS[ZN_LEVELS] = {4, 1, 1, 1, 1};
constexpr size_t  POOL_GROWTH = 8192;  // records
constexpr float   FAR_AWAY = -1.0e8f;  // the first update finds the viewer moved by more than any window

// The remainder of a negative number is negative or zero in C++, so Wrap(-1, 8) turns -1 into 7.
int32_t Wrap(int32_t v, int32_t n) {
    const int32_t m = v % n;
    return m < 0 ? m + n : m;
}

// A cell keeps its slot as the window moves, and cells `width` apart share one; a window at most
// `width` cells wide holds no two that clash. The slot does not tell which cell it belongs to, so
// callers test the window first.
uint32_t & Slot(ZnLevel & level, int32_t cx, int32_t cy) {
    return level.grid[size_t(Wrap(cy, level.width)) * size_t(level.width) + size_t(Wrap(cx, level.width))];
}

bool Inside(const CellRect & r, int32_t x, int32_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

CellRect Clip(const CellRect & r, const CellRect & bounds) {
    CellRect c{std::max(r.x0, bounds.x0), std::max(r.y0, bounds.y0), std::min(r.x1, bounds.x1),
               std::min(r.y1, bounds.y1)};
    // Either side being empty gives the same default rectangle, so all empty windows compare
    // equal.
    if (c.x0 >= c.x1 || c.y0 >= c.y1)
        return {};
    return c;
}

// Closes the models and resets the records, but leaves the caller to zero the grid entry. The pool
// does not shrink; the block is only listed as free.
void FreeBlock(ZnGroundMap * map, uint32_t value) {
    const uint32_t count = ZnCellCount(value);
    ASSERT(count >= 1 && count <= ZN_MAX_CELL_OBJECTS);
    ZnPool & pool = map->pools[count - 1];
    ZnInstance * instances = ZnMapCellInstances(map, value);
    for (uint32_t i = 0; i < count; ++i) {
        if (instances[i].model)
            HandleClose(instances[i].model);
        instances[i] = ZnInstance{};
    }
    pool.freeBlocks.push_back(ZnCellBlock(value));
}

// Division that rounds down for negative cells too: with blocks of 4, cells -1 to -4 would lie in
// block -1 and cell -5 in block -2.
int32_t BlockOf(int32_t cell) {
    return cell >= 0 ? cell / ZN_BLOCK_CELLS : -((-cell + ZN_BLOCK_CELLS - 1) / ZN_BLOCK_CELLS);
}

bool Overlaps(const CellRect & r, int32_t bx, int32_t by) {
    return r.x0 < (bx + 1) * ZN_BLOCK_CELLS && bx * ZN_BLOCK_CELLS < r.x1 && r.y0 < (by + 1) * ZN_BLOCK_CELLS &&
           by * ZN_BLOCK_CELLS < r.y1;
}

// Whether every cell of the block lies in both windows or in neither.
bool Unchanged(const CellRect & old, const CellRect & now, int32_t bx, int32_t by) {
    for (int32_t y = by * ZN_BLOCK_CELLS; y < (by + 1) * ZN_BLOCK_CELLS; ++y)
        for (int32_t x = bx * ZN_BLOCK_CELLS; x < (bx + 1) * ZN_BLOCK_CELLS; ++x)
            if (Inside(old, x, y) != Inside(now, x, y))
                return false;
    return true;
}

// The batches of the level-0 blocks whose cells left or entered: released, and built again
// while the block still touches the window.
void Rebatch(ZnZones * zones, const CellRect & old, const CellRect & now) {
    for (const CellRect & r : {old, now}) {
        if (r.x0 >= r.x1)
            continue;
        for (int32_t by = BlockOf(r.y0); by <= BlockOf(r.y1 - 1); ++by) {
            for (int32_t bx = BlockOf(r.x0); bx <= BlockOf(r.x1 - 1); ++bx) {
                if (&r == &now && Overlaps(old, bx, by))
                    continue;  // seen with the old window
                if (Unchanged(old, now, bx, by))
                    continue;
                ZnBatchRelease(zones, bx, by);
                // An export run places without drawing.
                if (!zones->exportList && Overlaps(now, bx, by))
                    ZnBatchBuild(zones, bx, by);
            }
        }
    }
}

} // namespace
} // namespace IZnMap

void ZnMapInit(ZnGroundMap * map, const RectF & rect, uint32_t flags, uint32_t detail) {
    using namespace IZnMap;
    ASSERT(map);
    map->rect = rect;
    map->flags = flags;
    map->detail = std::max(detail, 1u);
    for (uint32_t l = 0; l < ZN_LEVELS; ++l) {
        ZnLevel & level = map->levels[l];
        level.cellSize = LEVEL0_CELL * float(1u << l);
        // With a view distance of 2000, level 1 has cells of 192 and a radius of 1 + 10 = 11,
        // hence a grid of 22 x 22.
        level.radius = EXTRA_CELLS[l] + ZnDefViewDistance(l, map->detail) / int32_t(level.cellSize);
        level.width = 2 * level.radius;
        level.window = {};
        level.bounds = {MathRoundToInt(rect.minX / level.cellSize), MathRoundToInt(rect.minY / level.cellSize),
                        MathRoundToInt(rect.maxX / level.cellSize), MathRoundToInt(rect.maxY / level.cellSize)};
        // Forgets the cell values without freeing their blocks, so a map in use needs ZnMapClear
        // first.
        level.grid.assign(size_t(level.width) * size_t(level.width), 0);
    }
    for (uint32_t i = 0; i < ZN_MAX_CELL_OBJECTS; ++i)
        map->pools[i].size = i + 1;
    map->viewer = {FAR_AWAY, FAR_AWAY, 0};
    map->target = map->viewer;
    map->stale = true;
}

void ZnMapClear(ZnGroundMap * map) {
    ASSERT(map);
    for (ZnLevel & level : map->levels) {
        for (uint32_t & value : level.grid) {
            if (value)
                IZnMap::FreeBlock(map, value);
            value = 0;
        }
        level.window = {};
    }
    // These lists point at records that were just reset. Batches are only dropped from their lists
    // below, not released.
    for (std::vector<ZnInstance *> & list : map->drawList)
        list.clear();
    for (std::vector<ZnBatch *> & list : map->batchList)
        list.clear();
}

CellRect ZnMapWindowAround(const ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy) {
    ASSERT(level < ZN_LEVELS);
    const ZnLevel & l = map->levels[level];
    return IZnMap::Clip({cx - l.radius, cy - l.radius, cx + l.radius, cy + l.radius}, l.bounds);
}

uint32_t ZnMapCellValue(const ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy) {
    ASSERT(level < ZN_LEVELS);
    ZnLevel & l = const_cast<ZnLevel &>(map->levels[level]);
    // Outside the window the slot may hold the value of another cell.
    return IZnMap::Inside(l.window, cx, cy) ? IZnMap::Slot(l, cx, cy) : 0;
}

// The count picks the pool and scales the block number: block 4 of count 3 is records 12 to 14.
// The pointer lasts only until ZnMapStoreCell makes that pool grow.
ZnInstance * ZnMapCellInstances(ZnGroundMap * map, uint32_t value) {
    const uint32_t count = ZnCellCount(value);
    ASSERT(count >= 1 && count <= ZN_MAX_CELL_OBJECTS);
    ZnPool & pool = map->pools[count - 1];
    const size_t first = size_t(ZnCellBlock(value)) * count;
    ASSERT(first + count <= pool.records.size());
    return &pool.records[first];
}

void ZnMapStoreCell(ZnGroundMap * map, uint32_t level, int32_t cx, int32_t cy, const ZnInstance * instances,
                    uint32_t count, uint32_t mask) {
    ASSERT(level < ZN_LEVELS && count >= 1 && count <= ZN_MAX_CELL_OBJECTS);
    ZnLevel & l = map->levels[level];
    ASSERT(IZnMap::Inside(l.window, cx, cy));
    uint32_t & slot = IZnMap::Slot(l, cx, cy);
    ASSERT(!slot);
    ZnPool & pool = map->pools[count - 1];
    uint32_t block;
    if (!pool.freeBlocks.empty()) {
        block = pool.freeBlocks.back();
        pool.freeBlocks.pop_back();
    } else {
        block = uint32_t(pool.records.size() / count);
        ASSERT(block <= ZN_CELL_BLOCK_MASK);
        // Capacity grows by a fixed amount, not by the vector's own factor. The records move, so
        // earlier pointers into this pool are lost.
        if (pool.records.size() + count > pool.records.capacity())
            pool.records.reserve(pool.records.capacity() + IZnMap::POOL_GROWTH);
        pool.records.resize(pool.records.size() + count);
    }
    // FreeBlock later closes the model handles copied here, so the caller must leave them open.
    std::copy(instances, instances + count, &pool.records[size_t(block) * count]);
    // Cannot be 0, the mark of an empty cell, as a count of at least 1 sets the top bits: block 0,
    // mask 1 and count 1 give 0x21000000.
    slot = ZnCellValue(block, mask, count);
    map->stale = true;  // the pool may have moved under the draw lists
}

void ZnReleaseCell(ZnZones * zones, uint32_t level, int32_t cx, int32_t cy) {
    ASSERT(zones && level < ZN_LEVELS);
    ZnLevel & l = zones->map.levels[level];
    // The slot of a cell outside may belong to one inside, which must not be freed.
    if (!IZnMap::Inside(l.window, cx, cy))
        return;
    uint32_t & slot = IZnMap::Slot(l, cx, cy);
    if (slot)
        IZnMap::FreeBlock(&zones->map, slot);
    slot = 0;
    zones->map.stale = true;
}

void ZnMapSetWindow(ZnZones * zones, uint32_t level, const CellRect & wanted) {
    using namespace IZnMap;
    ASSERT(zones && level < ZN_LEVELS);
    ZnLevel & l = zones->map.levels[level];
    const CellRect window = Clip(wanted, l.bounds);
    ASSERT(window.x1 - window.x0 <= l.width && window.y1 - window.y0 <= l.width);
    const CellRect old = l.window;
    if (window == old)
        return;
    // Must come before the window changes: ZnReleaseCell ignores cells outside l.window, and
    // entering cells may need the slots of leaving ones.
    for (int32_t y = old.y0; y < old.y1; ++y)
        for (int32_t x = old.x0; x < old.x1; ++x)
            if (!Inside(window, x, y))
                ZnReleaseCell(zones, level, x, y);
    // Set before populating, since ZnMapStoreCell accepts only cells of the current window.
    l.window = window;
    for (int32_t y = window.y0; y < window.y1; ++y)
        for (int32_t x = window.x0; x < window.x1; ++x)
            if (!Inside(old, x, y))
                ZnPopulateCell(zones, level, x, y);
    // Last, so that batches are built with the entering cells already in place.
    if (level == 0)
        Rebatch(zones, old, window);
}

// For a viewer anywhere in the window's centre cell, an unclipped edge is at least R - 1 cells
// away, so objects are gone before their cells leave. A radius of 11 with cells of 192 gives 1920.
float ZnMapFadeEnd(const ZnGroundMap * map, uint32_t level) {
    ASSERT(level < ZN_LEVELS);
    const ZnLevel & l = map->levels[level];
    return float(l.radius - 1) * l.cellSize;
}
