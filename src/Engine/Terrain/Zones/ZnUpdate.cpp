// The ground-cover map follows the viewer: each level's window moves when the viewer's cell at
// that level changes (all at once after a long jump), and the draw lists follow the view.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"
#include "Engine/Terrain/Zones/ZnZones.h"

#include <cmath>
#include <cstdlib>

namespace IZnUpdate {
namespace {

constexpr float   LEVEL0_CELL = 96.0f;
constexpr int32_t JUMP_CELLS = 32;   // a longer move rebuilds every level
constexpr int32_t LEVEL0_STEP = 4;   // level 0 moves in steps of this many cells
constexpr float   CHUNK = 3072.0f;   // the visibility grids are centred on the viewer's chunk
constexpr int32_t VIS_BLOCKS = 12;   // chunks on each side of it
constexpr int32_t VIS_CHUNK_CELLS = 16;  // grid cells of level 0 a chunk

void Recentre(ZnZones * zones, uint32_t level, int32_t cx, int32_t cy) {
    ZnMapSetWindow(zones, level, ZnMapWindowAround(&zones->map, level, cx, cy));
}

bool Seen(const uint32_t * words, uint32_t level, int32_t column, int32_t row) {
    const int32_t cells = int32_t(MAP_VIS_CELLS >> level);
    if (column < 0 || row < 0 || column >= cells || row >= cells)
        return false;
    return words[size_t(row) * MapVisRowWords(level) + size_t(column) / 32] >> (column % 32) & 1;
}

} // namespace
} // namespace IZnUpdate

void ZnUpdate(ZnZones * zones, const Vec3 & viewer, const Vec3 & target) {
    using namespace IZnUpdate;
    ASSERT(zones);
    ZnGroundMap & map = zones->map;
    const Vec3 old = map.viewer;
    // New objects take their first opacity from the distance to the viewer as it is now.
    map.viewer = viewer;
    if (viewer.x != old.x || viewer.y != old.y) {
        const int32_t ox = int32_t(std::floor(old.x / LEVEL0_CELL));
        const int32_t oy = int32_t(std::floor(old.y / LEVEL0_CELL));
        const int32_t nx = int32_t(std::floor(viewer.x / LEVEL0_CELL));
        const int32_t ny = int32_t(std::floor(viewer.y / LEVEL0_CELL));
        const bool jump = std::abs(int64_t(nx) - ox) > JUMP_CELLS || std::abs(int64_t(ny) - oy) > JUMP_CELLS;
        for (uint32_t level = ZN_LEVELS - 1; level >= 1; --level)
            if (jump || ox >> level != nx >> level || oy >> level != ny >> level)
                Recentre(zones, level, nx >> level, ny >> level);
        if (jump)
            Recentre(zones, 0, nx & -LEVEL0_STEP, ny & -LEVEL0_STEP);
        else if (ox / LEVEL0_STEP != nx / LEVEL0_STEP || oy / LEVEL0_STEP != ny / LEVEL0_STEP)
            Recentre(zones, 0, nx / LEVEL0_STEP * LEVEL0_STEP, ny / LEVEL0_STEP * LEVEL0_STEP);
        map.stale = true;
    }
    if (target.x != map.target.x || target.y != map.target.y || target.z != map.target.z)
        map.stale = true;
    map.target = target;
    if (map.stale)
        ZnMapBuildDrawLists(&map);
}

void ZnMapBuildDrawLists(ZnGroundMap * map) {
    using namespace IZnUpdate;
    const Vec3 toTarget = Vec3Sub(map->target, map->viewer);
    map->distance = std::sqrt(Vec3Dot(toTarget, toTarget));
    if (map->distance > 0)
        map->direction = Vec3MulScalar(toTarget, 1 / map->distance);
    const RectF & r = map->rect;
    // The grids' first cell, in level-0 grid cells of 192 units from the map's top-left corner.
    const int32_t originColumn = (int32_t(std::floor((map->viewer.x - r.minX) / CHUNK)) - VIS_BLOCKS) * VIS_CHUNK_CELLS;
    const int32_t originRow = (int32_t(std::floor((r.maxY - map->viewer.y) / CHUNK)) - VIS_BLOCKS) * VIS_CHUNK_CELLS;
    for (uint32_t pass = 0; pass < ZN_PASSES; ++pass) {
        std::vector<ZnInstance *> & list = map->drawList[pass];
        list.clear();
        // Level 0 is drawn in cluster batches, not object by object.
        for (uint32_t level = 1; level < ZN_LEVELS; ++level) {
            const ZnLevel & l = map->levels[level];
            // Grid cells of the level at or above its own cell size.
            const uint32_t visLevel = level - 1;
            const uint32_t * words = MapVisGetLevelCells(pass, visLevel);
            for (int32_t y = l.window.y0; y < l.window.y1; ++y) {
                for (int32_t x = l.window.x0; x < l.window.x1; ++x) {
                    const uint32_t value = ZnMapCellValue(map, level, x, y);
                    if (!value)
                        continue;
                    const float wx = (float(x) + 0.5f) * l.cellSize, wy = (float(y) + 0.5f) * l.cellSize;
                    const int32_t column = MathFloorToInt((wx - r.minX) / 192.0f) - originColumn;
                    const int32_t row = MathFloorToInt((r.maxY - wy) / 192.0f) - originRow;
                    if (!Seen(words, visLevel, column >> visLevel, row >> visLevel))
                        continue;
                    ZnInstance * instances = ZnMapCellInstances(map, value);
                    for (uint32_t i = 0; i < ZnCellCount(value); ++i)
                        list.push_back(&instances[i]);
                }
            }
        }
        // Level 0: a block's batch when one of its cells is seen.
        std::vector<ZnBatch *> & batches = map->batchList[pass];
        batches.clear();
        const uint32_t * words = MapVisGetLevelCells(pass, 0);
        for (auto & [block, batch] : map->clusters.batches) {
            bool seen = false;
            for (int32_t y = 0; y < ZN_BLOCK_CELLS && !seen; ++y) {
                for (int32_t x = 0; x < ZN_BLOCK_CELLS && !seen; ++x) {
                    const float wx = (float(block.first * ZN_BLOCK_CELLS + x) + 0.5f) * LEVEL0_CELL;
                    const float wy = (float(block.second * ZN_BLOCK_CELLS + y) + 0.5f) * LEVEL0_CELL;
                    seen = Seen(words, 0, MathFloorToInt((wx - r.minX) / 192.0f) - originColumn,
                                MathFloorToInt((r.maxY - wy) / 192.0f) - originRow);
                }
            }
            if (seen)
                batches.push_back(&batch);
        }
    }
    map->stale = false;
}
