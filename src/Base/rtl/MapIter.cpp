#include "Base/rtl/RtlMath.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

void MapIterInit(MapIter * it, const MapIterGrid * grid, int32_t firstColumn, int32_t endColumn, int32_t row) {
    ASSERT(grid && grid->tilesAcross && !grid->tiles.Empty());
    ASSERT(firstColumn >= 0 && firstColumn < endColumn);
    it->grid = grid;
    it->firstColumn = firstColumn;
    it->endColumn = endColumn;
    MapIterSeek(it, firstColumn, row);
}

void MapIterSeek(MapIter * it, int32_t x, int32_t y) {
    const MapIterGrid * grid = it->grid;
    // A column past the last tile of its row would reach into the next row's tiles.
    bool inside = x >= 0 && y >= 0 && uint32_t(x / MAP_TILE_SIZE) < grid->tilesAcross &&
                  size_t(y / MAP_TILE_SIZE) * grid->tilesAcross + size_t(x / MAP_TILE_SIZE) < grid->tiles.Count();
    if (!inside)
        x = y = 0;
    it->x = x;
    it->y = y;
    it->tileSlot = size_t(y / MAP_TILE_SIZE) * grid->tilesAcross + size_t(x / MAP_TILE_SIZE);
    it->cell = grid->tiles[it->tileSlot] + (y & (MAP_TILE_SIZE - 1)) * MAP_TILE_SIZE + (x & (MAP_TILE_SIZE - 1));
    it->runLength = std::max(0, std::min(it->endColumn - x, MAP_TILE_SIZE - (x & (MAP_TILE_SIZE - 1))));
    it->runLast = it->cell + (it->runLength ? it->runLength - 1 : 0);
}

void MapIterNext(MapIter * it) {
    int32_t x = it->x + it->runLength;
    if (x < it->endColumn && it->runLength)
        MapIterSeek(it, x, it->y);  // the next tile of the same row
    else
        MapIterSeek(it, it->firstColumn, it->y + 1);
}
