// Random terrains for the chunk geometry tests and their chunks built by the terrain's own tasks.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Terrain/TrnTestWindow.h"

#include <gtest/gtest.h>

#include <random>

inline TrnTestTerrain TrnMeshRandomTerrain(int32_t w, int32_t h, uint32_t seed) {
    TrnTestTerrain t = TrnTestMakeTerrain(w, h);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-800.0f, 300.0f);
    for (uint32_t y = 0; y <= t->map.height; ++y)
        for (uint32_t x = 0; x <= t->map.width; ++x)
            *TrnMapHeight(t->map, x, y) = height(random);
    return t;
}

// Chunk (x, y) built and committed with the viewer over it.
inline ITerrain::Chunk * TrnMeshBuilt(ITerrain::CTerrain * t, int32_t x, int32_t y) {
    TrnTestView(t, float(x) + 0.5f, float(y) + 0.5f, false);
    while (t->tasks.total)
        TrnRunTasks(t, 5000);
    ITerrain::Chunk * chunk = TrnChunkAt(&t->chunks, x, y);
    EXPECT_TRUE(chunk && (chunk->flags & TRN_CHUNK_PRESENT));
    return chunk;
}

inline float TrnMeshH(const ITerrain::CTerrain * t, int64_t x, int64_t y) {
    return *TrnMapHeight(t->map, uint32_t(x), uint32_t(y));
}

inline const CIGrGeosetData & TrnMeshGeosetData(HandleRec * geoset) {
    return *GrGeosetFromHandle(geoset)->data;
}
