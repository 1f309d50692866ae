/*
 * Keeps chunk records in a grid of slots and recycles them: a released record goes to the free
 * list with its buffers, and the next empty slot to be filled takes it from there before a new one
 * is allocated. The leaf chains of the chunks' boxes come from the grid's one pool, so the pool
 * must outlive the records. Linking ties a placed chunk to its present neighbours in both
 * directions; releasing does not undo that, so a linked chunk has to be unlinked first.
 */
#include "Engine/Terrain/TrnChunk.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Space.h"

#include <algorithm>

using ITerrain::Chunk;

namespace {

// Null marks a block that is not allocated. The blocks are shared by all callers, so a number has
// one user at a time.
void * s_scratch[4];

// The slot holds its own duplicate, so the caller still has to close the handle it passed. Null
// just empties the slot.
void ReplaceHandle(HandleRec ** slot, HandleRec * handle) {
    HandleCloseClear(slot);
    *slot = handle ? HandleDuplicate(handle) : nullptr;
}

void PushFree(TrnChunkGrid * grid, Chunk * chunk) {
    chunk->freePrev = nullptr;
    chunk->freeNext = grid->freeHead;
    if (grid->freeHead)
        grid->freeHead->freePrev = chunk;
    grid->freeHead = chunk;
}

// Also called for records that are in a slot: their links are null and they are not the head, so
// the list stays as it is.
void UnlinkFree(TrnChunkGrid * grid, Chunk * chunk) {
    if (chunk->freePrev)
        chunk->freePrev->freeNext = chunk->freeNext;
    else if (grid->freeHead == chunk)
        grid->freeHead = chunk->freeNext;
    if (chunk->freeNext)
        chunk->freeNext->freePrev = chunk->freePrev;
    chunk->freePrev = chunk->freeNext = nullptr;
}

// What release and destroy share: the handles, the pending list and the boxes' chains.
void Empty(Chunk * chunk) {
    // Freeing leaves needs a box with an owner, so the record must have been reset at least once.
    // The block and the box maps are kept for reuse.
    for (HandleRec ** slot : {&chunk->geoset, &chunk->newGeoset, &chunk->material, &chunk->newMaterial,
                              &chunk->model, &chunk->texture, &chunk->border})
        HandleCloseClear(slot);
    TrnChunkDropPending(chunk);
    TrnChunkBoxFreeLeaves(&chunk->boxA);
    TrnChunkBoxFreeLeaves(&chunk->boxB);
}

void Destroy(TrnChunkGrid * grid, Chunk * chunk) {
    Empty(chunk);
    // `errors` points into this block and goes with it.
    delete[] chunk->block;
    UnlinkFree(grid, chunk);
    TrnChunkBoxDestroy(&chunk->boxA);
    TrnChunkBoxDestroy(&chunk->boxB);
    delete chunk;
}

} // namespace

void TrnChunkGridCreate(TrnChunkGrid * grid, uint32_t cellsX, uint32_t cellsY) {
    ASSERT(grid);
    TrnChainInit(&grid->chain);
    grid->freeHead = nullptr;
    grid->w = int32_t(cellsX / 32);
    grid->h = int32_t(cellsY / 32);
    // The old slots are overwritten without being freed, so a grid in use must be destroyed before
    // it is created again.
    grid->slots.assign(size_t(grid->w) * size_t(grid->h), nullptr);
}

void TrnChunkGridDestroy(TrnChunkGrid * grid) {
    ASSERT(grid);
    for (Chunk *& chunk : grid->slots) {
        if (chunk)
            Destroy(grid, chunk);
        chunk = nullptr;
    }
    // Destroying a record unlinks it, which moves the head on until the list is empty.
    while (grid->freeHead)
        Destroy(grid, grid->freeHead);
    grid->slots.clear();
    // Last, because destroying the records returns their leaf chains to this pool.
    grid->chain.nodes.Truncate(0);
}

uint32_t TrnChunkSlotIndex(const TrnChunkGrid * grid, int32_t x, int32_t y) {
    ASSERT(grid && x >= 0 && y >= 0 && x < grid->w && y < grid->h);
    // Row by row: in a grid 8 wide, slot (3, 2) is 3 + 8 * 2 = 19.
    return uint32_t(x + grid->w * y);
}

Chunk * TrnChunkAt(const TrnChunkGrid * grid, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= grid->w || y >= grid->h)
        return nullptr;
    const uint32_t index = TrnChunkSlotIndex(grid, x, y);
    ASSERT(index < grid->slots.size());
    return grid->slots[index];
}

TrnChunkCursor TrnChunkCursorBegin(TrnChunkGrid * grid, const CellRect & rect) {
    ASSERT(grid && rect.x1 <= grid->w && rect.y1 <= grid->h && rect.x1 >= rect.x0 && rect.y1 >= rect.y0);
    ASSERT(rect.x0 >= 0 && rect.y0 >= 0);
    TrnChunkCursor cursor{grid, rect, rect.x0, rect.y0};
    // A rectangle of no width must be done at once; otherwise the walk would visit column x0 in
    // every row. One of no height is done already, as y0 equals y1.
    if (rect.x0 == rect.x1)
        cursor.y = rect.y1;
    return cursor;
}

bool TrnChunkCursorDone(const TrnChunkCursor & cursor) {
    return cursor.y >= cursor.rect.y1;
}

void TrnChunkCursorNext(TrnChunkCursor * cursor) {
    ASSERT(cursor && cursor->grid && !TrnChunkCursorDone(*cursor));
    if (++cursor->x >= cursor->rect.x1) {
        cursor->x = cursor->rect.x0;
        ++cursor->y;
    }
}

Chunk * TrnChunkGetOrCreate(const TrnChunkCursor & cursor) {
    TrnChunkGrid * grid = cursor.grid;
    // A reference, so the assignment at the end fills the grid's slot itself.
    Chunk *& slot = grid->slots[TrnChunkSlotIndex(grid, cursor.x, cursor.y)];
    if (slot)
        return slot;
    Chunk * chunk = grid->freeHead;
    if (chunk) {
        ASSERT(chunk->flags & TRN_CHUNK_FREE);
        UnlinkFree(grid, chunk);
    } else {
        chunk = new Chunk{};
        ++grid->records;
    }
    // Replaces the flags as a whole, which also takes TRN_CHUNK_FREE off a recycled record.
    TrnChunkReset(grid, chunk);
    slot = chunk;
    return chunk;
}

// Overwrites handles and the pending list without letting them go, so the record must be new or
// already emptied. A slot's position is not set here; TrnChunkPlace does that.
void TrnChunkReset(TrnChunkGrid * grid, Chunk * chunk) {
    ASSERT(grid && chunk);
    chunk->x = chunk->y = 0;
    chunk->westX = chunk->northY = 0.0f;
    std::fill_n(chunk->neighbours, 4, nullptr);
    chunk->gap = 0.0f;
    std::fill_n(chunk->corners, 4, 0.0f);
    chunk->pending = {};
    // Allocated once for the record's lifetime. With 341 quadtree nodes the first table takes 682
    // bytes and the error table starts there, 1023 bytes in all. A recycled record still has its
    // old tables, and the flags below mark them stale.
    if (!chunk->block) {
        ASSERT(!chunk->errors);
        chunk->block = new uint8_t[TRN_CHUNK_BLOCK_BYTES]();
        chunk->errors = chunk->block + TRN_QUAD_NODES * 2;
    }
    chunk->highest = chunk->lowest = 0.0f;
    TrnChunkBoxInit(&chunk->boxA, &grid->chain);
    TrnChunkBoxInit(&chunk->boxB, &grid->chain);
    chunk->active = &chunk->boxA;
    chunk->flags = TRN_CHUNK_FRESH;
    chunk->textureLevel = chunk->previousTextureLevel = -1;
    chunk->triangles = 0;
    for (auto & side : chunk->sides)
        side.clear();
    chunk->edgeDirty = chunk->edgeQueued = 0;
    chunk->geoset = chunk->newGeoset = chunk->material = chunk->newMaterial = nullptr;
    chunk->model = chunk->texture = chunk->border = nullptr;
}

void TrnChunkRelease(const TrnChunkCursor & cursor) {
    TrnChunkGrid * grid = cursor.grid;
    Chunk *& slot = grid->slots[TrnChunkSlotIndex(grid, cursor.x, cursor.y)];
    ASSERT(slot);
    Empty(slot);
    // From here on the setters and TrnChunkPlace assert if they are given this record.
    slot->flags |= TRN_CHUNK_FREE;
    PushFree(grid, slot);
    slot = nullptr;
}

void TrnChunkPlace(Chunk * chunk, int32_t x, int32_t y, const RectF & extent) {
    ASSERT(chunk && !(chunk->flags & TRN_CHUNK_FREE));
    chunk->x = x;
    chunk->y = y;
    chunk->westX = float(x) * TRN_CHUNK_SIZE + extent.minX;
    // Rows run southwards while the world's y grows northwards, so row 0 lies along extent.maxY.
    chunk->northY = extent.maxY - float(y) * TRN_CHUNK_SIZE;
}

void TrnChunkDropPending(Chunk * chunk) {
    ASSERT(chunk);
    if (chunk->pending.indices)
        FREE(chunk->pending.indices);
    chunk->pending = {};
}

void TrnChunkSetCorners(Chunk * chunk, const float heights[4]) {
    ASSERT(chunk && heights);
    std::copy_n(heights, 4, chunk->corners);
}

void TrnChunkSetNewGeoset(Chunk * chunk, HandleRec * geoset) {
    ASSERT(chunk && !(chunk->flags & TRN_CHUNK_FREE));
    ReplaceHandle(&chunk->newGeoset, geoset);
    // Copies the NEAR flag as it is at this moment, so a later change of NEAR leaves on record
    // which state the geoset was set under.
    chunk->flags = (chunk->flags & ~TRN_CHUNK_GEO_NEAR) | (chunk->flags & TRN_CHUNK_NEAR ? TRN_CHUNK_GEO_NEAR : 0);
}

void TrnChunkSetNewMaterial(Chunk * chunk, HandleRec * material) {
    ASSERT(chunk && !(chunk->flags & TRN_CHUNK_FREE));
    ReplaceHandle(&chunk->newMaterial, material);
    // The same snapshot of NEAR, kept separately because material and geoset can be replaced at
    // different times.
    chunk->flags = (chunk->flags & ~TRN_CHUNK_TEX_NEAR) | (chunk->flags & TRN_CHUNK_NEAR ? TRN_CHUNK_TEX_NEAR : 0);
}

void TrnChunkSetTexture(Chunk * chunk, HandleRec * texture) {
    ASSERT(chunk && !(chunk->flags & TRN_CHUNK_FREE));
    ReplaceHandle(&chunk->texture, texture);
}

void TrnChunkLink(TrnChunkGrid * grid, int32_t x, int32_t y) {
    Chunk * chunk = TrnChunkAt(grid, x, y);
    ASSERT(chunk);
    // In the order west, east, north, south, so that s ^ 1 is the opposite side: 0 pairs with 1,
    // and 2 with 3.
    static const int32_t step[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (uint32_t s = 0; s < 4; ++s) {
        Chunk * other = TrnChunkAt(grid, x + step[s][0], y + step[s][1]);
        if (!other || !(other->flags & TRN_CHUNK_PRESENT)) {
            chunk->neighbours[s] = nullptr;
            continue;
        }
        chunk->neighbours[s] = other;
        other->neighbours[s ^ 1] = chunk;
        // A side's list names nodes to split in the neighbour, so it is the neighbour that gets
        // dirty, on the side facing this chunk. For s = 0 the western chunk gets bit 1, the value
        // 2.
        if (!chunk->sides[s].empty())
            other->edgeDirty |= uint8_t(1u << (s ^ 1));
        if (!other->sides[s ^ 1].empty())
            chunk->edgeDirty |= uint8_t(1u << s);
    }
}

void TrnChunkUnlink(Chunk * chunk) {
    ASSERT(chunk);
    for (uint32_t s = 0; s < 4; ++s) {
        if (Chunk * other = chunk->neighbours[s]) {
            other->neighbours[s ^ 1] = nullptr;
            // The splits this chunk asked for no longer count, so the request is withdrawn from
            // the neighbour.
            other->edgeDirty &= uint8_t(~(1u << (s ^ 1)));
        }
        chunk->neighbours[s] = nullptr;
    }
}

void * TrnScratchAlloc(uint32_t number) {
    // Taking a block that is still in use asserts, as does getting or freeing one that is not
    // allocated.
    ASSERT(number <= 3 && !s_scratch[number]);
    s_scratch[number] = SpaceAlloc(TRN_SCRATCH_BYTES, false);
    return s_scratch[number];
}

void * TrnScratchGet(uint32_t number) {
    ASSERT(number <= 3 && s_scratch[number]);
    return s_scratch[number];
}

void TrnScratchFree(uint32_t number) {
    ASSERT(number <= 3 && s_scratch[number]);
    SpaceFree(s_scratch[number]);
    s_scratch[number] = nullptr;
}

void TrnQuadIndices(uint16_t out[TRN_QUAD_INDICES]) {
    ASSERT(out);
    // The triangles share the diagonal from v + 1 to v + 2: quad 1 gives 4, 5, 6 and 6, 5, 7. The
    // last vertex is 4 * 1023 + 3 = 4095, well within 16 bits.
    for (uint16_t q = 0; q < 1024; ++q, out += 6) {
        const auto v = uint16_t(4 * q);
        out[0] = v;
        out[1] = uint16_t(v + 1);
        out[2] = uint16_t(v + 2);
        out[3] = uint16_t(v + 2);
        out[4] = uint16_t(v + 1);
        out[5] = uint16_t(v + 3);
    }
}
