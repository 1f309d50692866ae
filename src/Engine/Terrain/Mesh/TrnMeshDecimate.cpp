// The decimate task's three phases: phase 0 triangulates the chunks of the decimate list, phase 1
// forces the splits that chunks ask of their neighbours, phase 2 makes the index lists.
#include "Engine/Terrain/Mesh/TrnMesh.h"
#include "Engine/Terrain/TrnUpdate.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// Runs decimation in steps that can stop whenever the work units run out and go on later from the
// stored progress. Phase 0 rebuilds chunks and may add neighbours to the list it is walking, phase
// 1 applies side lists across chunk edges, and phase 2 makes one index list for each chunk changed
// by either. A flag on the chunk guards each chunk list against duplicates, and edgeQueued bits do
// the same for the edge list. The lists are emptied together at the end of phase 2.
void ListOnce(Chunk * chunk, uint32_t flag, std::vector<TrnChunkPos> * list) {
    if (chunk->flags & flag)
        return;
    chunk->flags |= flag;
    list->push_back({chunk->x, chunk->y});
}

Chunk * Listed(CTerrain * terrain, const TrnChunkPos & p, uint32_t flag) {
    Chunk * chunk = TrnPresentChunk(terrain, p.x, p.y);
    ASSERT(chunk && (chunk->flags & flag));
    return chunk;
}

Chunk * Present(Chunk * chunk) {
    return chunk && (chunk->flags & TRN_CHUNK_PRESENT) ? chunk : nullptr;
}

// A neighbour loses splits this chunk asked of it when the new list drops any old node.
bool Dropped(const std::vector<uint16_t> & old, const std::vector<uint16_t> & now) {
    if (now.size() < old.size())
        return true;
    // Added nodes do not count: from {5, 9} to {5, 12, 20} the answer is true because 9 is
    // missing, not because 12 and 20 are new.
    return std::any_of(old.begin(), old.end(),
                       [&](uint16_t node) { return std::find(now.begin(), now.end(), node) == now.end(); });
}

void DecimateChunk(CTerrain * terrain, Chunk * chunk) {
    TrnUpdateState & u = terrain->update;
    TrnMeshListLeaves(&chunk->boxA);
    // The old side lists are kept until the new ones exist, as the two are compared below.
    std::vector<uint16_t> old[4];
    for (uint32_t side = 0; side < 4; ++side) {
        old[side] = std::move(chunk->sides[side]);
        chunk->sides[side].clear();
        // Sides come in facing pairs, 0 with 1 and 2 with 3, so side ^ 1 is the same edge seen
        // from the neighbour. Its mark belonged to the list just emptied.
        if (Chunk * other = Present(chunk->neighbours[side]))
            other->edgeDirty &= uint8_t(~(1u << (side ^ 1)));
    }
    // A full-detail chunk is not triangulated, so its side lists stay empty and any earlier splits
    // count as dropped.
    if (!(chunk->flags & TRN_CHUNK_FULL_DETAIL))
        TrnMeshTriangulate(terrain, chunk);
    for (uint32_t side = 0; side < 4; ++side) {
        Chunk * other = Present(chunk->neighbours[side]);
        // The neighbour is triangulated afresh to lose those splits. It joins the list that phase
        // 0 is still walking, so it is handled in this same run.
        if (other && Dropped(old[side], chunk->sides[side]))
            ListOnce(other, TRN_CHUNK_IN_DECIMATE_LIST, &u.decimateList);
    }
    // Box A becomes the active one before box B's leaves are freed.
    chunk->active = &chunk->boxA;
    chunk->flags &= ~(TRN_CHUNK_IN_DECIMATE_LIST | TRN_CHUNK_INCOMPLETE);
    TrnChunkBoxFreeLeaves(&chunk->boxB);
    // Neighbours with splits waiting for this chunk apply them again to its new triangles.
    for (uint32_t side = 0; side < 4; ++side) {
        Chunk * other = Present(chunk->neighbours[side]);
        const uint32_t facing = 1u << (side ^ 1);
        // The entry names the neighbour as the one asking: a mark on side 2 here queues the chunk
        // across it with side 3. The queued bit prevents a second entry for the same edge.
        if (!(chunk->edgeDirty & (1u << side)) || !other || (other->edgeQueued & facing))
            continue;
        other->edgeQueued |= uint8_t(facing);
        u.edgeList.push_back({other->x, other->y, side ^ 1});
    }
    ListOnce(chunk, TRN_CHUNK_IN_INDEX_LIST, &u.indexList);
    TrnCommitListAdd(terrain, chunk);
}

} // namespace

// Returns 0 when the units do not suffice, with the phase and progress kept for the next call, and
// 1 when a phase is complete.
int32_t TrnStepDecimate(CTerrain * terrain, int64_t * units) {
    ITerrain::DecimateTask * task = TrnTaskRunning<ITerrain::DecimateTask>(&terrain->tasks, TRN_TASK_DECIMATE);
    TrnUpdateState & u = terrain->update;
    switch (task->phase) {
    case 0:
        for (; u.decimateProgress < u.decimateList.size(); ++u.decimateProgress) {
            Chunk * chunk = Listed(terrain, u.decimateList[u.decimateProgress], TRN_CHUNK_IN_DECIMATE_LIST);
            // Paid before the work and before the progress moves on, so an unpaid chunk is tried
            // again at the next step.
            if (!TrnTaskPay(units, TrnTaskCost(TRN_COST_DECIMATE_CHUNK, chunk->boxA.leafCount)))
                return 0;
            DecimateChunk(terrain, chunk);
        }
        // The edge list is complete only now, since any chunk of phase 0 can add to it.
        task->phase = u.edgeList.empty() ? 2 : 1;
        return 1;
    case 1:
        for (; u.edgeProgress < u.edgeList.size(); ++u.edgeProgress) {
            if (!TrnTaskPay(units, TrnTaskCost(TRN_COST_DECIMATE_EDGE, 0)))
                return 0;
            const TrnEdgeEntry e = u.edgeList[u.edgeProgress];
            Chunk * chunk = TrnPresentChunk(terrain, e.x, e.y);
            // The asking chunk may have gone since it was queued; its entry is then passed over.
            if (!chunk)
                continue;
            chunk->edgeQueued &= uint8_t(~(1u << e.side));
            if (!TrnMeshApplySideList(terrain, chunk, e.side))
                continue;
            Chunk * other = chunk->neighbours[e.side];
            // The splits changed the neighbour's triangles, not the asking chunk's, so it is the
            // neighbour that needs a new index list.
            ListOnce(other, TRN_CHUNK_IN_INDEX_LIST, &u.indexList);
            TrnCommitListAdd(terrain, other);
        }
        task->phase = 2;
        return 1;
    case 2:
        for (; u.indexProgress < u.indexList.size(); ++u.indexProgress) {
            Chunk * chunk = Listed(terrain, u.indexList[u.indexProgress], TRN_CHUNK_IN_INDEX_LIST);
            ASSERT(!chunk->pending.indices);
            if (!TrnTaskPay(units, TrnTaskCost(TRN_COST_INDEX_LIST, chunk->boxA.leafCount)))
                return 0;
            // Cleared only after payment, since Listed expects the flag when an unpaid entry is
            // taken up again.
            chunk->flags &= ~TRN_CHUNK_IN_INDEX_LIST;
            TrnMeshIndexList(chunk);
        }
        u.decimateList.clear();
        u.edgeList.clear();
        u.indexList.clear();
        // Lists and progress are reset together; a stale progress would make the next run skip its
        // first entries.
        u.decimateProgress = u.edgeProgress = u.indexProgress = 0;
        TrnTaskFinish(&terrain->tasks, TRN_TASK_DECIMATE);
        return 1;
    default:
        ASSERT(!"decimation phase");
        return 0;
    }
}
