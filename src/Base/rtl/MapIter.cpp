/*
 * Stores a grid of map samples as square tiles and walks a range of columns through it, row by
 * row, in runs that are contiguous in memory. Creation lays out the storage and a table of tile
 * pointers into it; sample lookup and the iterator both go through that table. An iterator keeps a
 * pointer to its grid, so the grid must stay in place and unchanged in layout while it is used.
 */
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t TILE_SAMPLES = MAP_TILE_SIZE * MAP_TILE_SIZE;

uint32_t BlocksFor(uint32_t tiles) { return (tiles + MAP_TILE_SIZE - 1) / MAP_TILE_SIZE; }

} // namespace

// A grid has one more sample than cells each way, hence the extra tile column and row. With
// 32-sample tiles, 64 by 64 cells give 3 by 3 tiles: 4 interior blocks, 1 column block and 1 row
// block, so 6 blocks serve 9 tiles.
void MapIterGridCreate(MapIterGrid * grid, uint32_t cellsX, uint32_t cellsY, uint32_t sampleSize) {
    ASSERT(cellsX % MAP_TILE_SIZE == 0 && cellsY % MAP_TILE_SIZE == 0);
    ASSERT(sampleSize == 1 || sampleSize == sizeof(float));
    const uint32_t across = cellsX / MAP_TILE_SIZE + 1;
    const uint32_t down = cellsY / MAP_TILE_SIZE + 1;
    const size_t tileBytes = size_t(TILE_SAMPLES) * sampleSize;
    const size_t interior = size_t(across - 1) * (down - 1);
    // Last-column tiles of 32 tile rows share a block, one sample apart; the last-row tiles
    // (the corner among them) share blocks one tile row apart.
    const size_t columnBlocks = BlocksFor(down - 1);
    const size_t rowBlocks = BlocksFor(across);
    const size_t interiorBytes = interior * tileBytes;
    const size_t packedBytes = (columnBlocks + rowBlocks) * tileBytes;

    MapIterGridFree(grid);
    grid->tilesAcross = across;
    grid->sampleSize = sampleSize;
    grid->storage.Resize(interiorBytes + packedBytes, interiorBytes + packedBytes);
    uint8_t * base = grid->storage.Data();
    std::memset(base + interiorBytes, 0, packedBytes);
    uint8_t * column = base + interiorBytes;
    uint8_t * row = column + columnBlocks * tileBytes;
    grid->tiles.Resize(size_t(across) * down, size_t(across) * down);
    for (uint32_t ty = 0; ty < down; ++ty) {
        for (uint32_t tx = 0; tx < across; ++tx) {
            uint8_t *& tile = grid->tiles[size_t(ty) * across + tx];
            // Tested before the last column so that the corner lands in the row blocks. An
            // edge-row tile uses only its first line of samples, an edge-column tile only the
            // first sample of each line, so their neighbours fill the gaps.
            if (ty == down - 1)
                tile = row + (tx / MAP_TILE_SIZE) * tileBytes + (tx % MAP_TILE_SIZE) * MAP_TILE_SIZE * sampleSize;
            else if (tx == across - 1)
                tile = column + (ty / MAP_TILE_SIZE) * tileBytes + (ty % MAP_TILE_SIZE) * sampleSize;
            else
                tile = base + (size_t(ty) * (across - 1) + tx) * tileBytes;
        }
    }
}

void MapIterGridFree(MapIterGrid * grid) {
    grid->tiles.Free();
    grid->storage.Free();
    grid->tilesAcross = 0;
}

// In edge tiles only the first column or row belongs to the tile, so x and y must not exceed the
// cell counts given at creation.
uint8_t * MapIterGridSample(const MapIterGrid * grid, uint32_t x, uint32_t y) {
    const size_t slot = size_t(y / MAP_TILE_SIZE) * grid->tilesAcross + x / MAP_TILE_SIZE;
    ASSERT(x / MAP_TILE_SIZE < grid->tilesAcross && slot < grid->tiles.Count());
    return grid->tiles[slot] + ((y % MAP_TILE_SIZE) * MAP_TILE_SIZE + x % MAP_TILE_SIZE) * grid->sampleSize;
}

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
    // An outside position restarts at the grid's origin, not at firstColumn.
    if (!inside)
        x = y = 0;
    it->x = x;
    it->y = y;
    it->tileSlot = size_t(y / MAP_TILE_SIZE) * grid->tilesAcross + size_t(x / MAP_TILE_SIZE);
    it->cell = grid->tiles[it->tileSlot] +
               size_t((y & (MAP_TILE_SIZE - 1)) * MAP_TILE_SIZE + (x & (MAP_TILE_SIZE - 1))) * grid->sampleSize;
    // A run ends at the tile border or at endColumn, whichever is nearer: columns 10 to 64 with
    // endColumn 65 give runs of 22, 32 and 1. It is 0 when x is already at or past endColumn.
    it->runLength = std::max(0, std::min(it->endColumn - x, MAP_TILE_SIZE - (x & (MAP_TILE_SIZE - 1))));
    it->runLast = it->cell + size_t(it->runLength ? it->runLength - 1 : 0) * grid->sampleSize;
}

// Nothing here signals the end of the map, so the caller has to count the rows.
void MapIterNext(MapIter * it) {
    int32_t x = it->x + it->runLength;
    if (x < it->endColumn && it->runLength)
        MapIterSeek(it, x, it->y);  // the next tile of the same row
    else
        MapIterSeek(it, it->firstColumn, it->y + 1);
}
