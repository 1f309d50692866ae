// The visibility grids of one level as the partitions' queries read them.
#pragma once
#include "Engine/Map/Map.h"
#include "Engine/Services/Partition.h"

// The level whose cells are as large as a partition's cells of 96 x `sizeFactor` units.
constexpr uint32_t MapVisLevelOf(uint32_t sizeFactor) {
    uint32_t level = 0;
    while ((2u << level) < sizeFactor)
        ++level;
    return level;
}

inline PartitionVisGrids MapVisPartitionGrids(uint32_t level) {
    PartitionVisGrids grids{};
    grids.level = level;
    grids.side = MAP_VIS_CELLS >> level;
    grids.rowWords = MapVisRowWords(level);
    for (uint32_t g = 0; g < 2; ++g)
        grids.words[g] = MapVisGetLevelCells(g, level, &grids.ends[g]);
    return grids;
}
