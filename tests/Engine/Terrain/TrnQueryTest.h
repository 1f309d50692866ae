// Terrains for the query tests: a created terrain whose every vertex, the last column and row
// included, takes its height from a function of (column, row).
#pragma once
#include "Engine/Terrain/Terrain.h"

#include <functional>
#include <memory>

struct TrnTerrainDeleter {
    void operator()(ITerrain::CTerrain * t) const { TrnDestroyTerrain(t); }
};
using TrnTerrainPtr = std::unique_ptr<ITerrain::CTerrain, TrnTerrainDeleter>;

using TrnHeightFn = std::function<float(int32_t col, int32_t row)>;

inline TrnTerrainPtr TrnShapedTerrain(const RectF & extent, uint32_t flags, const TrnHeightFn & height) {
    TrnTerrainPtr t(TrnCreateTerrain(extent, flags));
    for (uint32_t row = 0; row <= t->height; ++row) {
        for (uint32_t col = 0; col <= t->width; ++col)
            *TrnMapHeight(t->map, col, row) = height(int32_t(col), int32_t(row));
    }
    TrnMapUpdateChunkRanges(&t->map, nullptr);
    return t;
}
