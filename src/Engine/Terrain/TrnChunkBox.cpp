/*
 * Records quadtree splits as bits in a map and moves leaf lists between boxes. Node c has children
 * 4c + 1 to 4c + 4, and its nibble follows the header byte. A box needs TrnChunkBoxInit before the
 * other calls, and lists move only between boxes that share a pool.
 */
#include "Engine/Terrain/TrnChunkBox.h"

#include "Base/rtl/EdError.h"

#include <cstring>

void TrnChunkBoxInit(TrnChunkBox * box, TrnChain * owner) {
    ASSERT(box && owner);
    // The chain goes back to its old pool before the owner changes.
    if (box->owner)
        TrnChunkBoxFreeLeaves(box);
    if (!box->map)
        box->map = new uint8_t[TRN_BOX_MAP_BYTES];
    box->owner = owner;
    TrnChunkBoxClear(box);
}

void TrnChunkBoxFreeLeaves(TrnChunkBox * box) {
    ASSERT(box && box->owner);
    TrnChainFree(box->owner, box->chainHead);
    box->chainHead = box->chainCursor = box->listed = box->inlineCount = 0;
}

void TrnChunkBoxDestroy(TrnChunkBox * box) {
    ASSERT(box);
    if (box->owner)
        TrnChunkBoxFreeLeaves(box);
    delete[] box->map;
    box->map = nullptr;
}

namespace {

// Node c (above 0) exists when its parent's nibble has its bit: bit c - 1 of the nibble area.
bool Exists(const TrnChunkBox * box, uint32_t c) {
    return box->map[(c - 1) / 8 + 1] >> ((c - 1) % 8) & 1;
}

} // namespace

void TrnChunkBoxClear(TrnChunkBox * box) {
    ASSERT(box && box->map);
    std::memset(box->map + TRN_BOX_BIN_BYTE, 0, TRN_BOX_MAP_BYTES - TRN_BOX_BIN_BYTE);
    TrnChunkBoxClearSplits(box);
}

void TrnChunkBoxClearSplits(TrnChunkBox * box) {
    ASSERT(box && box->map);
    std::memset(box->map, 0, TRN_BOX_BIN_BYTE);
    box->map[0] = 255;
    box->leafCount = 1;
    box->hash = 0;
}

uint32_t TrnChunkBoxNibble(const TrnChunkBox * box, uint32_t c) {
    ASSERT(c < TRN_QUAD_NODES);
    // Node 3 starts at bit 12: byte 2, shifted by 4.
    return box->map[4 * c / 8 + 1] >> (4 * c % 8) & 15u;
}

void TrnChunkBoxMarkSplit(TrnChunkBox * box, uint32_t c) {
    ASSERT(box && box->map);
    if (c) {
        ASSERT(c < TRN_QUAD_NODES);
        ASSERT(Exists(box, c));
    }
    box->map[4 * c / 8 + 1] |= uint8_t(15u << (4 * c % 8));
    // One leaf becomes four. Splitting all 341 nodes gives 1 + 3 * 341 = 1024, the full count, so
    // a node should be marked once.
    box->leafCount += 3;
    box->hash += (c ^ box->leafCount) | (c << 16);
}

uint32_t TrnChunkBoxLeafContaining(const TrnChunkBox * box, uint32_t a) {
    ASSERT(box && box->map);
    while (a && !Exists(box, a))
        a = (a - 1) / 4;
    return a;
}

void TrnChunkBoxFullSplit(TrnChunkBox * box) {
    ASSERT(box && box->map);
    std::memset(box->map, 255, TRN_BOX_MAP_BYTES);
    box->leafCount = 1024;
    box->hash = ~0u;
}

void TrnChunkBoxTakeBack(TrnChunkBox * box, TrnChunkBox * other) {
    ASSERT(box && other && box != other && box->owner == other->owner);
    // Its own chain is freed first, or the nodes would be lost to the pool.
    TrnChunkBoxFreeLeaves(box);
    box->leafCount = other->leafCount;
    std::memcpy(box->inlineLeaves, other->inlineLeaves, sizeof box->inlineLeaves);
    box->chainHead = other->chainHead;
    box->chainCursor = other->chainCursor;
    box->listed = other->listed;
    box->inlineCount = other->inlineCount;
    // Leaves the chain with one owner, so it cannot be freed twice.
    other->chainHead = other->chainCursor = other->listed = other->inlineCount = 0;
}

void TrnChunkBoxCopyFrom(TrnChunkBox * box, TrnChunkBox * other) {
    TrnChunkBoxTakeBack(box, other);
    std::memcpy(box->map, other->map, TRN_BOX_MAP_BYTES);
    box->hash = other->hash;
}
