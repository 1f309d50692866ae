// Stands in for the visibility grids until the sweep is built: the ten level arrays, seen
// everywhere as they start, and what the development seam sets.
#include "Base/rtl/EdError.h"
#include "Engine/Map/Map.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

size_t LevelWords(uint32_t level) {
    return size_t(MAP_VIS_CELLS >> level) * MapVisRowWords(level);
}

// Grid 0 levels 0-4, then grid 1 levels 0-4.
std::array<std::vector<uint32_t>, 2 * MAP_VIS_LEVELS> s_levels = [] {
    std::array<std::vector<uint32_t>, 2 * MAP_VIS_LEVELS> levels;
    for (uint32_t i = 0; i < levels.size(); ++i)
        levels[i].assign(LevelWords(i % MAP_VIS_LEVELS), 0xFFFFFFFF);
    return levels;
}();

std::vector<uint32_t> & Level(uint32_t grid, uint32_t level) {
    ASSERT(grid <= 1 && level < MAP_VIS_LEVELS);
    return s_levels[grid * MAP_VIS_LEVELS + level];
}

} // namespace

const uint32_t * MapVisGetLevelCells(uint32_t grid, uint32_t level, const uint32_t ** end) {
    const std::vector<uint32_t> & words = Level(grid, level);
    if (end)
        *end = words.data() + words.size();
    return words.data();
}

void MapVisMarkAllVisible() {
    for (std::vector<uint32_t> & words : s_levels)
        std::fill(words.begin(), words.end(), 0xFFFFFFFF);
}

#ifdef OV_DEV
void MapDevSetVisMask(uint32_t grid, uint32_t level, const uint32_t * words, size_t count) {
    std::vector<uint32_t> & cells = Level(grid, level);
    ASSERT(count <= cells.size() && (words || !count));
    std::fill(std::copy_n(words, count, cells.begin()), cells.end(), 0xFFFFFFFF);
}
#endif
