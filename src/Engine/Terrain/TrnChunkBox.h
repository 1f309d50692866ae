// A chunk's split state: which squares of its quadtree are split, with the leaf list that the
// triangulation fills. Each chunk has two, the one being built and the previous one.
#pragma once
#include "Engine/Terrain/TrnChain.h"
#include "Engine/Terrain/TrnLodTables.h"

#include <cstdint>

constexpr uint32_t TRN_BOX_MAP_BYTES = 684;  // a header byte, 341 nibbles, the 4096-bit bintree map
constexpr uint32_t TRN_BOX_BIN_BYTE = 1 + (TRN_QUAD_NODES * 4 + 7) / 8;  // where the bintree map begins
static_assert(TRN_BOX_BIN_BYTE + 4096 / 8 == TRN_BOX_MAP_BYTES);

struct TrnChunkBox {
    uint32_t   leafCount = 1;
    TrnChain * owner = nullptr;
    uint16_t   inlineLeaves[4] = {};
    uint16_t   chainHead = 0;
    uint16_t   chainCursor = 0;
    uint16_t   listed = 0;
    uint16_t   inlineCount = 0;
    uint8_t *  map = nullptr;
    uint32_t   hash = 0;
};

// Unsplit, with an empty leaf list; the map is allocated once and kept.
void TrnChunkBoxInit(TrnChunkBox * box, TrnChain * owner);
// The leaf list's chain goes back to the pool; the list is empty.
void TrnChunkBoxFreeLeaves(TrnChunkBox * box);
void TrnChunkBoxDestroy(TrnChunkBox * box);

// Unsplit again (leaf count 1, hash 0, empty map); the leaf list stays.
void     TrnChunkBoxClear(TrnChunkBox * box);
// The same for the quadtree only: the bintree bits stay, as a selection that changes nothing
// keeps the triangles they describe.
void     TrnChunkBoxClearSplits(TrnChunkBox * box);
// Node c's nibble: which of its children exist (non-zero when c is split).
uint32_t TrnChunkBoxNibble(const TrnChunkBox * box, uint32_t c);
// Splits node c, which must exist; the hash changes with every split.
void     TrnChunkBoxMarkSplit(TrnChunkBox * box, uint32_t c);
// The deepest existing node on the way from node a up to the root.
uint32_t TrnChunkBoxLeafContaining(const TrnChunkBox * box, uint32_t a);
void     TrnChunkBoxFullSplit(TrnChunkBox * box);
// Takes the other box's leaf list (the other's list becomes empty), with the map and hash.
void     TrnChunkBoxCopyFrom(TrnChunkBox * box, TrnChunkBox * other);
// Takes the other box's leaf list back, without the map and hash.
void     TrnChunkBoxTakeBack(TrnChunkBox * box, TrnChunkBox * other);
