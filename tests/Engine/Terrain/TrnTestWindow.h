// Terrains for the chunk and window tests: whole chunks from the origin, budget mode 0.
#pragma once
#include "Engine/Terrain/Terrain.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <memory>

struct TrnTestTerrainDeleter {
    void operator()(ITerrain::CTerrain * t) const { TrnDestroyTerrain(t); }
};
using TrnTestTerrain = std::unique_ptr<ITerrain::CTerrain, TrnTestTerrainDeleter>;

inline TrnTestTerrain TrnTestMakeTerrain(int32_t chunksX, int32_t chunksY) {
    TrnTestTerrain t(TrnCreateTerrain(RectF{0, 0, float(chunksX) * TRN_CHUNK_SIZE, float(chunksY) * TRN_CHUNK_SIZE}, 0));
    TrnSetBudgetMode(t.get(), 0);
    return t;
}

// The world point at (fx, fy) chunks east and south of the terrain's north-west corner.
inline Vec3 TrnTestAt(const ITerrain::CTerrain * t, float fx, float fy) {
    return {t->extent.minX + fx * TRN_CHUNK_SIZE, t->extent.maxY - fy * TRN_CHUNK_SIZE, 0.0f};
}

inline int32_t TrnTestView(ITerrain::CTerrain * t, float fx, float fy, bool run) {
    static const uint32_t view[3] = {};
    return TrnUpdateView(t, TrnTestAt(t, fx, fy), view, run);
}
