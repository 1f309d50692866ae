// Terrain chunks: the record of one 32 x 32-cell chunk of the window around the viewer, and the
// grid that owns the records (slots, the free list of released records, the chain pool).
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Terrain/TrnChunkBox.h"
#include "Engine/Terrain/TrnMap.h"

#include <cstdint>
#include <vector>

constexpr uint32_t TRN_CHUNK_NEAR_PENDING = 0x1;
constexpr uint32_t TRN_CHUNK_IN_DECIMATE_LIST = 0x2;
constexpr uint32_t TRN_CHUNK_IN_INDEX_LIST = 0x4;
constexpr uint32_t TRN_CHUNK_IN_COMMIT_LIST = 0x8;
constexpr uint32_t TRN_CHUNK_PRESENT = 0x10;
constexpr uint32_t TRN_CHUNK_BUILD_HALF = 0x20;
constexpr uint32_t TRN_CHUNK_LIGHTING = 0x40;
constexpr uint32_t TRN_CHUNK_TEXTURING = 0x80;
constexpr uint32_t TRN_CHUNK_FREE = 0x100;
constexpr uint32_t TRN_CHUNK_TABLES_STALE = 0x200;
constexpr uint32_t TRN_CHUNK_MODEL_NEAR = 0x400;
constexpr uint32_t TRN_CHUNK_INCOMPLETE = 0x800;
constexpr uint32_t TRN_CHUNK_FORCE_CHANGED = 0x1000;
constexpr uint32_t TRN_CHUNK_NEAR = 0x2000;
constexpr uint32_t TRN_CHUNK_FULL_DETAIL = 0x4000;
constexpr uint32_t TRN_CHUNK_GEO_NEAR = 0x8000;
constexpr uint32_t TRN_CHUNK_TEX_NEAR = 0x10000;
constexpr uint32_t TRN_CHUNK_Q_BUILD = 0x20000;
constexpr uint32_t TRN_CHUNK_Q_LIGHT = 0x40000;
constexpr uint32_t TRN_CHUNK_Q_PREDECIMATE = 0x80000;
constexpr uint32_t TRN_CHUNK_Q_TEXTURE = 0x100000;
constexpr uint32_t TRN_CHUNK_FRESH = TRN_CHUNK_INCOMPLETE | TRN_CHUNK_TABLES_STALE;

constexpr uint32_t TRN_CHUNK_BLOCK_BYTES = TRN_QUAD_NODES * 2 + TRN_QUAD_NODES;
constexpr uint32_t TRN_SCRATCH_BYTES = 16376;
constexpr uint32_t TRN_QUAD_INDICES = 1024 * 6;

namespace ITerrain {

struct CTerrain;

struct IndexList {
    uint32_t   count;
    uint32_t   highest;  // highest index + 1
    uint16_t * indices;
};

struct Chunk {
    int32_t   x;
    int32_t   y;
    float     westX;
    float     northY;
    Chunk *   neighbours[4];  // by TrnSide
    float     gap;
    float     corners[4];     // north-west, north-east, south-west, south-east
    uint8_t * errors;         // inside `block`
    IndexList pending;
    uint8_t * block;          // the lowest-vertex table, then the error table
    float     highest;
    float     lowest;
    TrnChunkBox boxA;
    TrnChunkBox boxB;
    TrnChunkBox * active;
    uint32_t  flags;
    int32_t   textureLevel;
    int32_t   previousTextureLevel;
    uint32_t  triangles;
    std::vector<uint16_t> sides[4];  // quadtree nodes to split in the neighbour on that side
    uint8_t   edgeDirty;
    uint8_t   edgeQueued;
    HandleRec * geoset;
    HandleRec * newGeoset;
    HandleRec * material;
    HandleRec * newMaterial;
    HandleRec * model;
    HandleRec * texture;
    HandleRec * border;
    Chunk *   freePrev;
    Chunk *   freeNext;
};

} // namespace ITerrain

struct TrnChunkGrid {
    std::vector<ITerrain::Chunk *> slots;
    int32_t           w = 0;
    int32_t           h = 0;
    ITerrain::Chunk * freeHead = nullptr;
    TrnChain          chain;
    uint32_t          records = 0;  // records ever made
};

// Walks the slots of a half-open chunk rectangle row by row, west to east.
struct TrnChunkCursor {
    TrnChunkGrid * grid;
    CellRect       rect;
    int32_t        x;
    int32_t        y;
};

void     TrnChunkGridCreate(TrnChunkGrid * grid, uint32_t cellsX, uint32_t cellsY);
void     TrnChunkGridDestroy(TrnChunkGrid * grid);
uint32_t TrnChunkSlotIndex(const TrnChunkGrid * grid, int32_t x, int32_t y);
// The chunk in slot (x, y); null when the slot is empty or outside the grid.
ITerrain::Chunk * TrnChunkAt(const TrnChunkGrid * grid, int32_t x, int32_t y);

TrnChunkCursor TrnChunkCursorBegin(TrnChunkGrid * grid, const CellRect & rect);
bool           TrnChunkCursorDone(const TrnChunkCursor & cursor);
void           TrnChunkCursorNext(TrnChunkCursor * cursor);

ITerrain::Chunk * TrnChunkGetOrCreate(const TrnChunkCursor & cursor);
void TrnChunkReset(TrnChunkGrid * grid, ITerrain::Chunk * chunk);
void TrnChunkRelease(const TrnChunkCursor & cursor);
void TrnChunkPlace(ITerrain::Chunk * chunk, int32_t x, int32_t y, const RectF & extent);
// Lets the pending index list go.
void TrnChunkDropPending(ITerrain::Chunk * chunk);
void TrnChunkSetCorners(ITerrain::Chunk * chunk, const float heights[4]);
void TrnChunkSetNewGeoset(ITerrain::Chunk * chunk, HandleRec * geoset);
void TrnChunkSetNewMaterial(ITerrain::Chunk * chunk, HandleRec * material);
void TrnChunkSetTexture(ITerrain::Chunk * chunk, HandleRec * texture);
void TrnChunkLink(TrnChunkGrid * grid, int32_t x, int32_t y);
void TrnChunkUnlink(ITerrain::Chunk * chunk);

// Scratch blocks 0-3 of TRN_SCRATCH_BYTES for the terrain queries.
void * TrnScratchAlloc(uint32_t number);
void * TrnScratchGet(uint32_t number);
void   TrnScratchFree(uint32_t number);

// Two triangles for each of 1024 quads of four vertices.
void TrnQuadIndices(uint16_t out[TRN_QUAD_INDICES]);
