/*
 * Turns a chunk's split bits into lists of leaf squares and of the triangles drawn inside them.
 * TrnMeshListLeaves stores the quadtree's leaves in the box, TrnMeshLeaves reads them back in the
 * same order, and TrnMeshWalkLeaf hands each undivided triangle of one leaf to a callback.
 * TrnMeshIndexList joins these into the chunk's pending vertex indices, so the leaves must be
 * listed and their bintree bits set before it runs.
 */
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

#include <algorithm>

using ITerrain::Chunk;

TrnMeshSquare TrnMeshSquareOf(uint32_t node) {
    const TrnLodTables & t = TrnLod();
    if (node < TRN_QUAD_NODES)
        return {t.quadPos[node].x, t.quadPos[node].y, t.quadSize[node], t.quadBitOffset[node]};
    // A cell under a square of size 2: its quarter of the parent's position and bits.
    const uint32_t parent = (node - 1) / 4, k = (node - 1) % 4;
    // The four cells share the 16 bits of their size 2 parent, four bits each: k = 3 is the
    // south-east cell, at the parent's position + (1, 1) and bit offset + 12.
    ASSERT(parent < TRN_QUAD_NODES && t.quadSize[parent] == 2);
    return {t.quadPos[parent].x + k % 2, t.quadPos[parent].y + k / 2, 1, t.quadBitOffset[parent] + 4u * k};
}

void TrnMeshListLeaves(TrnChunkBox * box) {
    uint16_t leaves[1024];
    const uint32_t count = TrnLodListLeaves(box->map, leaves);
    TrnChunkBoxFreeLeaves(box);
    box->inlineCount = uint16_t(std::min(count, 4u));
    std::copy_n(leaves, box->inlineCount, box->inlineLeaves);
    box->listed = uint16_t(count);
    // Allocating may move the pool: the previous node is held by its index.
    uint16_t previous = 0;
    // With 39 leaves, 4 stay inline and the chain takes 16, 16 and 3, from offsets 4, 20 and 36.
    // Index 0 stands for no previous node.
    for (uint32_t at = 4; at < count; at += 16) {
        const uint16_t index = TrnChainAlloc(box->owner);
        if (previous)
            TrnChainAt(box->owner, previous)->next = index;
        else
            box->chainHead = index;
        std::copy_n(leaves + at, std::min(count - at, 16u), TrnChainAt(box->owner, index)->values);
        previous = index;
    }
    box->chainCursor = box->chainHead;
}

uint32_t TrnMeshLeaves(const TrnChunkBox * box, uint16_t out[1024]) {
    ASSERT(box->listed <= 1024 && box->inlineCount == std::min<uint16_t>(box->listed, 4));
    std::copy_n(box->inlineLeaves, box->inlineCount, out);
    uint32_t count = box->inlineCount;
    // The stored count ends the walk, not a mark in the chain. It moves by whole nodes and can
    // overshoot: 39 leaves leave it at 52, so listed is what is returned.
    for (uint16_t index = box->chainHead; count < box->listed; count += 16) {
        const TrnChainNode * node = TrnChainAt(box->owner, index);
        std::copy_n(node->values, std::min(box->listed - count, 16u), out + count);
        index = node->next;
    }
    return box->listed;
}

void TrnMeshTriangleCorners(const TrnMeshSquare & sq, uint32_t m, TrnMeshCorner out[3]) {
    const TrnLodTables & t = TrnLod();
    const uint16_t vertices[3] = {t.triangle[m].apex, t.triangle[m].left, t.triangle[m].right};
    for (uint32_t i = 0; i < 3; ++i) {
        const TrnLodVertex v = t.vertex[vertices[i]];
        // Multiplying before dividing by the table's width of 32 keeps the fraction: in a size 8
        // square at x = 16, v.x = 20 gives 16 + 160 / 32 = 21.
        out[i] = {uint8_t(sq.x + v.x * sq.size / 32), uint8_t(sq.y + v.y * sq.size / 32)};
    }
}

void TrnMeshWalkLeaf(const TrnChunkBox * box, uint32_t leaf, TrnMeshTriangleProc proc, void * context) {
    const TrnMeshSquare sq = TrnMeshSquareOf(leaf);
    auto has = [&](uint32_t m) { return TrnMeshHasNode(box, sq, m); };
    // Nodes from this index on have no children. Size 1 gives 0, so its two halves are drawn as
    // they are; size 2 gives 6.
    const uint32_t parents = 2 * sq.size * sq.size - 2;
    uint16_t stack[2 * 12];
    uint32_t depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t m = stack[--depth];
        ASSERT(has(m));
        // Both children are set together when a node is split, so one bit answers for the pair.
        // The bound is tested first because a child index beyond it would read bits past this
        // square's own.
        if (m < parents && has(2 * m + 2)) {
            stack[depth++] = uint16_t(2 * m + 3);
            stack[depth++] = uint16_t(2 * m + 2);
            continue;
        }
        TrnMeshCorner corners[3];
        TrnMeshTriangleCorners(sq, m, corners);
        proc(context, corners);
    }
}

namespace {

struct IndexSink {
    std::vector<uint16_t> indices;
    uint16_t              highest = 0;
};

void AddIndices(void * context, const TrnMeshCorner corners[3]) {
    auto * sink = static_cast<IndexSink *>(context);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint16_t index = TrnLod().vertexMap[corners[i].y][corners[i].x];
        sink->indices.push_back(index);
        sink->highest = std::max(sink->highest, index);
    }
}

} // namespace

void TrnMeshIndexList(Chunk * chunk) {
    // An index block still pending would be lost when the pointer is overwritten below.
    ASSERT(chunk && !chunk->pending.indices);
    if (chunk->flags & TRN_CHUNK_NEAR) {
        // The near form's geoset carries its own quad indices.
        chunk->pending = {TRN_QUAD_INDICES * 2 / 3, 0, nullptr};
        return;
    }
    uint16_t leaves[1024];
    const uint32_t count = TrnMeshLeaves(&chunk->boxA, leaves);
    IndexSink sink;
    // Six indices is the least a leaf yields, two triangles of three corners; split leaves grow
    // the vector further.
    sink.indices.reserve(size_t(count) * 6);
    for (uint32_t i = 0; i < count; ++i)
        TrnMeshWalkLeaf(&chunk->boxA, leaves[i], AddIndices, &sink);
    ASSERT(!sink.indices.empty());
    chunk->pending.count = uint32_t(sink.indices.size());
    chunk->pending.highest = sink.highest + 1u;
    // A heap block the geoset can take over.
    chunk->pending.indices = static_cast<uint16_t *>(ALLOC(sink.indices.size() * sizeof(uint16_t), 0));
    std::copy(sink.indices.begin(), sink.indices.end(), chunk->pending.indices);
}

#ifdef OV_DEV
namespace {

void AddCorners(void * context, const TrnMeshCorner corners[3]) {
    auto * out = static_cast<std::vector<TrnMeshCorner> *>(context);
    out->insert(out->end(), corners, corners + 3);
}

} // namespace

void TrnDevChunkTriangles(const Chunk * chunk, std::vector<TrnMeshCorner> * out) {
    ASSERT(chunk && chunk->active && out);
    uint16_t leaves[1024];
    // Lists from the active box's map, not from the stored list of boxA, and appends to out
    // without clearing it.
    const uint32_t count = TrnLodListLeaves(chunk->active->map, leaves);
    for (uint32_t i = 0; i < count; ++i)
        TrnMeshWalkLeaf(chunk->active, leaves[i], AddCorners, out);
}
#endif
