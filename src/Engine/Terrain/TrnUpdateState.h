// The terrain's per-frame update state: the chunk window around the viewer, the budget, the
// pass being run and the work lists of the decimation.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/Mesh/TrnMeshVertex.h"

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t TRN_VIEW_NEAR_PENDING = 0x1;
constexpr uint32_t TRN_VIEW_PAUSED = 0x2;
constexpr uint32_t TRN_VIEW_RECLASSIFY = 0x4;
constexpr uint32_t TRN_VIEW_BOOST_HELD = 0x8;

constexpr int32_t TRN_NO_CELL = INT32_MIN;

struct TrnChunkPos {
    int32_t x;
    int32_t y;
};

struct TrnEdgeEntry {
    int32_t  x;
    int32_t  y;
    uint32_t side;
};

struct TrnUpdateState {
    uint32_t    passStamp = 0;  // ~0u when the queues ran empty
    CellRect    window{};
    uint32_t    stampCounter = 0;
    uint32_t    boost = 3;
    uint32_t    modeBudget = 3;
    TrnChunkPos staged{-1, -1};  // the chunk whose vertices sit in the staging
    std::vector<TrnMeshVertex> staging;
    TrnChunkPos nearStaged{-1, -1};  // from a near chunk's build phase 0 to its phase 1
    std::unique_ptr<TrnMeshNearVertex[]> nearStaging;
    Vec3        viewer{-50000.0f, 50000.0f, 0.0f};
    uint32_t    view[3] = {};
    TrnChunkPos centre{TRN_NO_CELL, TRN_NO_CELL};
    TrnChunkPos halfCell{TRN_NO_CELL, TRN_NO_CELL};
    uint32_t    flags = 0;
    uint32_t    indexProgress = 0;
    uint32_t    edgeProgress = 0;
    uint32_t    decimateProgress = 0;
    std::vector<TrnChunkPos>  commitList;
    std::vector<TrnChunkPos>  indexList;
    std::vector<TrnEdgeEntry> edgeList;
    std::vector<TrnChunkPos>  decimateList;
    uint32_t    viewRadius = 8;  // chunks
    bool        debugDisplay = false;  // chunk border models drawn
};
