// One step of each task type but the decimation (Mesh/TrnMeshDecimate).
#include "Engine/Terrain/Texture/TrnTexBlend.h"
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnIntensity.h"
#include "Engine/Terrain/TrnLod.h"
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// The corners go in row by row: two from the chunk's first vertex row, then two from its last. The
// far ones lie a full TRN_CHUNK_CELLS away, on vertices shared with the neighbouring chunks.
void ReadCorners(const CTerrain * terrain, Chunk * chunk) {
    const auto x = uint32_t(chunk->x) * TRN_CHUNK_CELLS, y = uint32_t(chunk->y) * TRN_CHUNK_CELLS;
    const TrnMap & map = terrain->map;
    const float corners[4] = {*TrnMapHeight(map, x, y), *TrnMapHeight(map, x + TRN_CHUNK_CELLS, y),
                              *TrnMapHeight(map, x, y + TRN_CHUNK_CELLS),
                              *TrnMapHeight(map, x + TRN_CHUNK_CELLS, y + TRN_CHUNK_CELLS)};
    TrnChunkSetCorners(chunk, corners);
}

} // namespace

// Runs one of two phases per call: staging the mesh, then making the geoset. A return of 0 means
// the units did not cover the phase; chunk and task are then unchanged and the task stays at the
// head of its queue.
int32_t TrnStepBuild(CTerrain * terrain, int64_t * units) {
    auto * task = TrnTaskRunning<ITerrain::BuildTask>(&terrain->tasks, TRN_TASK_BUILD);
    Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    ASSERT(chunk);
    // Prices use the flag as it stands on entry. Classification in phase 0 may change it, so the
    // staging below reads the flag again.
    const bool near = chunk->flags & TRN_CHUNK_NEAR;
    if (task->phase == 0) {
        if (!TrnTaskPay(units, near ? 1000 : 120))
            return 0;
        // A rebuild of a present chunk skips this block and keeps its place, links and class.
        if (!(chunk->flags & TRN_CHUNK_PRESENT)) {
            TrnChunkPlace(chunk, task->x, task->y, terrain->extent);
            TrnChunkLink(&terrain->chunks, task->x, task->y);
            ReadCorners(terrain, chunk);
            TrnChunkClassify(terrain, chunk);
            chunk->flags |= TRN_CHUNK_PRESENT;
        }
        // The classification of a new chunk decides its form.
        if (chunk->flags & TRN_CHUNK_NEAR)
            TrnMeshStageNear(terrain, chunk);
        else
            TrnMeshStageNormal(terrain, chunk);
        // The queued mark gives way to the half-built one, which stays up until phase 1 has made
        // the geoset.
        chunk->flags = (chunk->flags & ~TRN_CHUNK_Q_BUILD) | TRN_CHUNK_BUILD_HALF;
        task->phase = 1;
        return 1;
    }
    ASSERT(task->phase == 1);
    const bool stale = chunk->flags & TRN_CHUNK_TABLES_STALE;
    // Stale tables make the phase dearer, as node errors and lowest points are computed anew: 1000
    // units instead of 130 for a near chunk, 970 instead of 100 for another.
    if (!TrnTaskPay(units, stale ? (near ? 1000 : 970) : (near ? 130 : 100)))
        return 0;
    if (stale) {
        TrnChunkNodeErrors(terrain, chunk);
        TrnChunkLowestPoints(terrain, chunk);
    }
    TrnMeshMakeGeoset(terrain, chunk);
#ifdef OV_DEV
    TrnDevSolidMaterial(chunk);
#endif
    chunk->flags &= ~(TRN_CHUNK_TABLES_STALE | TRN_CHUNK_BUILD_HALF);
    chunk->flags |= TRN_CHUNK_FORCE_CHANGED;
    TrnCommitListAdd(terrain, chunk);
    // This gives the task record back to its pool, so task must not be read afterwards.
    TrnTaskFinish(&terrain->tasks, TRN_TASK_BUILD);
    return 1;
}

int32_t TrnStepPredecimate(CTerrain * terrain, int64_t * units) {
    const auto * task = TrnTaskRunning<ITerrain::PredecimateTask>(&terrain->tasks, TRN_TASK_PREDECIMATE);
    if (!TrnTaskPay(units, TrnTaskCost(TRN_COST_PREDECIMATE, 0)))
        return 0;
    // The units are already paid here: a task whose chunk is no longer present costs the same and
    // is simply finished.
    if (Chunk * chunk = TrnPresentChunk(terrain, task->x, task->y)) {
        chunk->flags &= ~TRN_CHUNK_Q_PREDECIMATE;
        TrnChunkLodSelect(chunk, terrain->update.viewer, &terrain->update.decimateList);
    }
    TrnTaskFinish(&terrain->tasks, TRN_TASK_PREDECIMATE);
    return 1;
}

int32_t TrnStepLight(CTerrain * terrain, int64_t * units) {
    const auto * task = TrnTaskRunning<ITerrain::LightTask>(&terrain->tasks, TRN_TASK_LIGHT);
    if (!TrnTaskPay(units, TrnTaskCost(TRN_COST_LIGHT, 0)))
        return 0;
    if (Chunk * chunk = TrnPresentChunk(terrain, task->x, task->y)) {
        // The lighting flag is up only around the TrnRelight call, and the queued mark is dropped
        // before it.
        chunk->flags = (chunk->flags & ~TRN_CHUNK_Q_LIGHT) | TRN_CHUNK_LIGHTING;
        const int32_t x = task->x * int32_t(TRN_CHUNK_CELLS), y = task->y * int32_t(TRN_CHUNK_CELLS);
        // The start is the chunk's first cell; the end lies a literal 33 further on both axes and
        // does not follow TRN_CHUNK_CELLS.
        TrnRelight(terrain, x, y, x + 33, y + 33);
        chunk->flags &= ~TRN_CHUNK_LIGHTING;
    }
    TrnTaskFinish(&terrain->tasks, TRN_TASK_LIGHT);
    return 1;
}

// Dispatches on the task's phase. Phase 0 prepares the chunk and charges nothing, phases 1 to 4
// pass on the result of the texture code along with the units, and phase 5 builds the material and
// closes the task. Only the move from phase 0 to 1 is made in this function.
int32_t TrnStepTexture(CTerrain * terrain, int64_t * units) {
    auto * task = TrnTaskRunning<ITerrain::TextureTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    Chunk * chunk = TrnChunkAt(&terrain->chunks, task->x, task->y);
    switch (task->phase) {
    case 0:
        // The chunk may have gone since the task was queued; the task then ends at once, without
        // cost.
        if (!chunk || !(chunk->flags & TRN_CHUNK_PRESENT)) {
            TrnTaskFinish(&terrain->tasks, TRN_TASK_TEXTURE);
            return 1;
        }
        // Saved before the preparation, so the old level survives even if the preparation sets a
        // new one.
        chunk->previousTextureLevel = chunk->textureLevel;
        chunk->flags = (chunk->flags & ~TRN_CHUNK_Q_TEXTURE) | TRN_CHUNK_TEXTURING;
        TrnTexPrepareChunk(terrain, chunk);
        task->phase = 1;
        return 1;
    case 1:
        return TrnTexShadowPhase(terrain, units);
    case 2:
        return TrnTexLightPhase(terrain, units);
    case 3:
        return TrnTexBlendPhase(terrain, units);
    case 4:
        return TrnTexMipPhase(terrain, units);
    case 5: {
        ASSERT(chunk);
        // The near flag is read now, not when the task began, so the material suits the form the
        // chunk has at this moment.
        const bool built = chunk->flags & TRN_CHUNK_NEAR ? TrnTexBuildNearMaterial(&terrain->texSet, terrain, units)
                                                         : TrnTexBuildFarMaterial(&terrain->texSet, terrain, units);
        // The task stays in phase 5 with the texturing flag up, and a later call tries the
        // material again.
        if (!built)
            return 0;
        TrnCommitListAdd(terrain, chunk);
        chunk->flags &= ~TRN_CHUNK_TEXTURING;
        TrnTaskFinish(&terrain->tasks, TRN_TASK_TEXTURE);
        return 1;
    }
    default:
        ASSERT(!"texture phase");
        return 0;
    }
}
