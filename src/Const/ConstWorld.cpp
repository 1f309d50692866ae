// Worlds of the world map and their tiles at three zoom levels.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstWorld {

// Level 0 uses width1 and height1, levels 1 and 2 the second and third pairs, so a column valid at
// one level can be out of range at another.
const wchar_t * Tile(uint32_t level, uint32_t world, uint32_t column, uint32_t row) {
    ASSERT(world < CONST_WORLDS);
    const ConstWorld & w = IConst::WORLDS[world];
    const uint32_t widths[3] = {w.width1, w.width2, w.width3};
    const uint32_t heights[3] = {w.height1, w.height2, w.height3};
    ASSERT(column < widths[level]);
    ASSERT(row < heights[level]);
    IConst::TileGrid grid = IConst::WORLD_TILES[world][level];
    // Names lie row by row: with a width of 4, column 1 of row 2 is entry 2 * 4 + 1 = 9. A world
    // without a grid at this level gives null.
    return grid ? grid[row * widths[level] + column] : nullptr;
}

} // namespace IConstWorld

const ConstWorld * ConstGetWorld(uint32_t world) {
    ASSERT(world < CONST_WORLDS);
    return &IConst::WORLDS[world];
}

const wchar_t * ConstGetWorldMapTileName(uint32_t world, uint32_t column, uint32_t row) {
    return IConstWorld::Tile(0, world, column, row);
}

const wchar_t * ConstGetWorldMapTileName2(uint32_t world, uint32_t column, uint32_t row) {
    return IConstWorld::Tile(1, world, column, row);
}

const wchar_t * ConstGetWorldMapTileName3(uint32_t world, uint32_t column, uint32_t row) {
    return IConstWorld::Tile(2, world, column, row);
}
