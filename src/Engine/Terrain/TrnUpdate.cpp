/*
 * Turns the viewer's position into queued work and runs that work in budgeted slices.
 * TrnUpdateView finds the viewer's half-chunk cell, moves the window when the chunk under the
 * viewer changes, and sets the boost that TrnRunTasks weighs against the mode budget. TrnRunTasks
 * steps the queues until the units run out or a step cannot pay; when the task stamp changes it
 * commits the listed meshes and, if asked, reclassifies the window. The terrain's update state
 * carries all this from one call to the next.
 */
#include "Engine/Terrain/TrnUpdate.h"
#include "Engine/Terrain/Mesh/TrnMesh.h"

#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

// Boosts count in thousands of units. A jump is spent in one run; a near boost falls by one with
// each run, down to BOOST_NONE.
constexpr uint32_t BOOST_JUMP = 5000;
constexpr uint32_t BOOST_NEAR = 10;
constexpr uint32_t BOOST_NONE = 3;
constexpr float    HALF_CHUNK = TRN_CHUNK_SIZE / 2;

uint32_t s_detailFactor = 1;
#ifdef OV_DEV
TrnDevStepProc s_stepHook;
#endif

// A viewer beyond the window's reach of the map, or no number at all (a server's start position),
// stands at that reach: the half-chunk and chunk numbers fit their integers, and the window is
// the same empty one. Its height keeps to where the corner tolerances' fourth powers of the
// distance to ground of any height (whole 32-bit numbers) stay finite.
Vec3 ViewerNearMap(const RectF & e, const Vec3 & v) {
    // Thirteen chunks. From there even the largest radius of 12 clamps to an empty window: a
    // centre of -13 gives an end of -13 + 12 + 1 = 0.
    constexpr float REACH = float(TRN_WINDOW_SIDE + 1) * TRN_CHUNK_SIZE;
    constexpr float HEIGHT = 1073741824.0f;
    // Written so that a NaN fails the comparison and becomes lo; std::min alone would pass it
    // through.
    const auto keep = [](float value, float lo, float hi) { return value > lo ? std::min(value, hi) : lo; };
    return {keep(v.x, e.minX - REACH, e.maxX + REACH), keep(v.y, e.minY - REACH, e.maxY + REACH),
            keep(v.z, -HEIGHT, HEIGHT)};
}

void CheckTerrain(const CTerrain * terrain) {
    ASSERT(terrain && !terrain->reserved);
}

// Chunks beside the viewer's quarter of its chunk, and the chunk itself.
bool NearPending(const CTerrain * terrain, int32_t hx, int32_t hy) {
    // West or north of the map the remainders below could be negative and index outside the table.
    if (hx < 0 || hy < 0)
        return false;
    static const int32_t offsets[4][4][2] = {
        {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
        {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
        {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
        {{1, 0}, {0, 1}, {1, 1}, {0, 0}},
    };
    // 0 is the north-west quarter, 1 north-east, 2 south-west, 3 south-east. Half cell (5, 2) is
    // quarter 1 of chunk (2, 1), so chunks (2, 0), (3, 0), (3, 1) and (2, 1) are looked at.
    const uint32_t quarter = uint32_t(hx % 2 + 2 * (hy % 2));
    for (const auto & d : offsets[quarter]) {
        const Chunk * chunk = TrnChunkAt(&terrain->chunks, hx / 2 + d[0], hy / 2 + d[1]);
        if (chunk && (chunk->flags & TRN_CHUNK_NEAR_PENDING))
            return true;
    }
    return false;
}

} // namespace

void TrnCommitList(CTerrain * terrain) {
    TrnUpdateState & u = terrain->update;
    // The list holds positions, so each must still lead to a present chunk; a window release takes
    // a chunk's entry out before its slot goes.
    for (const TrnChunkPos & p : u.commitList) {
        Chunk * chunk = TrnChunkAt(&terrain->chunks, p.x, p.y);
        ASSERT(chunk && (chunk->flags & TRN_CHUNK_PRESENT) && (chunk->flags & TRN_CHUNK_IN_COMMIT_LIST));
        TrnMeshCommit(terrain, chunk);
    }
    u.commitList.clear();
}

int32_t TrnUpdateView(CTerrain * terrain, const Vec3 & position, const uint32_t view[3], bool runTasks) {
    CheckTerrain(terrain);
    TrnUpdateState & u = terrain->update;
    const RectF & e = terrain->extent;
    const Vec3 viewer = ViewerNearMap(e, position);
    const int32_t hx = MathFloorToInt((viewer.x - e.minX) * (1.0f / HALF_CHUNK));
    const int32_t hy = MathFloorToInt((e.maxY - viewer.y) * (1.0f / HALF_CHUNK));
    u.flags = NearPending(terrain, hx, hy) ? u.flags | TRN_VIEW_NEAR_PENDING : u.flags & ~TRN_VIEW_NEAR_PENDING;

    const float dx = viewer.x - u.viewer.x, dy = viewer.y - u.viewer.y;
    const uint32_t candidate = dx * dx + dy * dy > HALF_CHUNK * HALF_CHUNK ? BOOST_JUMP
                               : (u.flags & TRN_VIEW_NEAR_PENDING)     ? BOOST_NEAR
                                                                        : BOOST_NONE;
    // The last update ran no tasks, so its boost is still unspent and the larger one wins. After a
    // jump without tasks, a still viewer's candidate of 3 leaves the 5000 in place for the next
    // run.
    if (u.flags & TRN_VIEW_BOOST_HELD) {
        u.boost = std::max(u.boost, candidate);
        u.flags &= ~TRN_VIEW_BOOST_HELD;
    } else {
        u.boost = candidate;
    }
    if (!runTasks)
        u.flags |= TRN_VIEW_BOOST_HELD;

    if (hx != u.halfCell.x || hy != u.halfCell.y) {
        u.halfCell = {hx, hy};
        // Raised before the window moves, so that the chunks it adds are queued under the new
        // stamp.
        ++u.stampCounter;
        const TrnChunkPos centre{MathFloorToInt((viewer.x - e.minX) / TRN_CHUNK_SIZE),
                                 MathFloorToInt((e.maxY - viewer.y) / TRN_CHUNK_SIZE)};
        if (centre.x != u.centre.x || centre.y != u.centre.y) {
            u.centre = centre;
            TrnWindowMove(terrain, TrnWindowClamp(terrain, centre.x, centre.y));
        }
        u.flags |= TRN_VIEW_RECLASSIFY;
    }
    u.viewer = viewer;
    std::copy_n(view, 3, u.view);
    return runTasks ? TrnRunTasks(terrain, 0) : 0;
}

int32_t TrnRunTasks(CTerrain * terrain, uint32_t amount) {
    TrnUpdateState & u = terrain->update;
    TrnTaskQueues & q = terrain->tasks;
    if (u.flags & TRN_VIEW_PAUSED)
        return 0;
    // Empty queues leave no pass to wait for, so a pending reclassification is done at once and
    // may itself queue the work for this run.
    if (!q.total && (u.flags & TRN_VIEW_RECLASSIFY)) {
        TrnWindowReclassify(terrain);
        if (!q.total)
            return 0;
    }
    // Needs 64 bits: budget mode 2 gives 1000 x 5000000 = 5,000,000,000 units.
    int64_t units = 1000 * int64_t(amount ? amount : std::max(u.modeBudget, u.boost));
    u.boost = u.boost == BOOST_JUMP ? BOOST_NONE : std::max(u.boost - 1, BOOST_NONE);
    if (units <= 0)
        return 1;
    int32_t result = 1;
    while (units > 0 && result) {
        const uint32_t stamp = TrnTaskNext(&q);
        // A new stamp opens a new pass, and the chunks listed until now are committed together
        // before its first step.
        if (stamp != u.passStamp) {
            TrnCommitList(terrain);
            u.passStamp = stamp;
            if (u.flags & TRN_VIEW_RECLASSIFY) {
                TrnWindowReclassify(terrain);
                // Queues that ran empty have work again: pick it up with the units left.
                if (q.current == TRN_TASK_NONE && q.total)
                    continue;
            }
        }
        const uint32_t type = q.current;
        [[maybe_unused]] const int64_t before = units;
        switch (type) {
        case TRN_TASK_BUILD:
            result = TrnStepBuild(terrain, &units);
            break;
        case TRN_TASK_PREDECIMATE:
            result = TrnStepPredecimate(terrain, &units);
            break;
        case TRN_TASK_DECIMATE:
            result = TrnStepDecimate(terrain, &units);
            break;
        case TRN_TASK_LIGHT:
            result = TrnStepLight(terrain, &units);
            break;
        case TRN_TASK_TEXTURE:
            result = TrnStepTexture(terrain, &units);
            break;
        default:
            return result;
        }
#ifdef OV_DEV
        if (s_stepHook)
            s_stepHook(type, stamp, before, units, result);
#endif
        if (!q.total) {
            // With nothing queued the stamps start over. A pass stamp of ~0u lets the next task
            // open a new pass even if its stamp repeats the last one.
            u.stampCounter = 0;
            u.passStamp = ~0u;
        }
    }
    return result;
}

void TrnRunPending(CTerrain * terrain) {
    if (terrain->tasks.total)
        TrnRunTasks(terrain, 5000);
}

void TrnRunTasksUntilReady(CTerrain * terrain, const Chunk * chunk, uint32_t amount) {
    ASSERT(terrain && chunk);
    TrnUpdateState & u = terrain->update;
    const uint32_t paused = u.flags & TRN_VIEW_PAUSED;
    // A paused TrnRunTasks returns without running anything, so the loop below would never end.
    u.flags &= ~TRN_VIEW_PAUSED;
    // A jump boost gets one large run, which also ends the boost; the chunk may still be
    // incomplete afterwards.
    if (u.boost == BOOST_JUMP) {
        TrnRunTasks(terrain, 5000);
    } else {
        // A chunk that nothing is queued for would never become ready.
        while ((chunk->flags & TRN_CHUNK_INCOMPLETE) && terrain->tasks.total)
            TrnRunTasks(terrain, amount);
    }
    u.flags = (u.flags & ~TRN_VIEW_PAUSED) | paused;
}

void TrnSetStreaming(CTerrain * terrain, bool on) {
    CheckTerrain(terrain);
    TrnUpdateState & u = terrain->update;
    u.flags = on ? u.flags & ~TRN_VIEW_PAUSED : u.flags | TRN_VIEW_PAUSED;
}

void TrnSetBudgetMode(CTerrain * terrain, uint32_t mode) {
    CheckTerrain(terrain);
    static const uint32_t budgets[3] = {3000, 5000, 5000000};
    ASSERT(mode <= 2);
    terrain->update.modeBudget = budgets[mode];
}

void TrnSetDetailLevel(uint32_t factor) {
    s_detailFactor = factor ? factor : 1;
}

void TrnSetViewDistance(CTerrain * terrain, float distance) {
    ASSERT(terrain);
    // The distance comes from map data; the window never spans more than 25 chunks anyway.
    const float chunks = distance / TRN_CHUNK_SIZE;
    // Zero, negative and NaN distances fail the test and end at the minimum of 3. The cap comes
    // before the conversion, so a huge distance still fits the integer.
    const uint32_t radius = chunks > 0.0f ? MathRoundToUnsigned(std::min(chunks, float(TRN_MAX_CELLS))) : 0;
    terrain->update.viewRadius = std::max<uint32_t>(radius, 3);
}

CellRect TrnWindowClamp(const CTerrain * terrain, int32_t cx, int32_t cy) {
    // Radius 8 with detail factor 2 gives 16, cut to 12. The ends are exclusive: centre 2 with
    // radius 8 spans 0 to 11 on a wide map, the -6 being raised to 0. A centre far outside puts
    // both ends on the same border, which is an empty window.
    const int64_t r = std::min<int64_t>(int64_t(terrain->update.viewRadius) * s_detailFactor, TRN_WINDOW_SIDE);
    const int64_t w = terrain->chunks.w, h = terrain->chunks.h;
    const auto clamp = [](int64_t v, int64_t end) { return int32_t(std::min(std::max(v, int64_t(0)), end)); };
    return {clamp(cx - r, w), clamp(cy - r, h), clamp(cx + r + 1, w), clamp(cy + r + 1, h)};
}

void TrnCommitListAdd(CTerrain * terrain, Chunk * chunk) {
    if (chunk->flags & TRN_CHUNK_IN_COMMIT_LIST)
        return;
    chunk->flags |= TRN_CHUNK_IN_COMMIT_LIST;
    terrain->update.commitList.push_back({chunk->x, chunk->y});
}

Chunk * TrnPresentChunk(const CTerrain * terrain, int32_t x, int32_t y) {
    Chunk * chunk = TrnChunkAt(&terrain->chunks, x, y);
    return chunk && (chunk->flags & TRN_CHUNK_PRESENT) ? chunk : nullptr;
}

#ifdef OV_DEV
void TrnDevSetStepHook(TrnDevStepProc proc) {
    s_stepHook = proc;
}
#endif
