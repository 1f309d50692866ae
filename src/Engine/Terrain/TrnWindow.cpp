/*
 * Keeps the window's chunks and their queued tasks in step with where the window lies.
 * TrnWindowMove releases the strips that fall out and adds those that come in; TrnWindowRequeue
 * and TrnWindowReclassify queue work again for chunks that are present. Tasks take the current
 * stamp counter, so a caller that wants a pass of its own raises it first, as TrnWindowRefresh and
 * TrnWindowRequeueStamped do. Release reads the chunk's flags to find which tasks and list entries
 * to undo.
 */
#include "Engine/Terrain/TrnUpdate.h"

#include "Base/rtl/EdError.h"

#include <algorithm>

using ITerrain::CTerrain;
using ITerrain::Chunk;

namespace {

constexpr int64_t FINISH_UNITS = 5000000;

template <class Fn>
void ForEachSlot(CTerrain * terrain, const CellRect & rect, Fn fn) {
    for (TrnChunkCursor c = TrnChunkCursorBegin(&terrain->chunks, rect); !TrnChunkCursorDone(c); TrnChunkCursorNext(&c))
        fn(c);
}

bool Contains(const CellRect & r, int32_t x, int32_t y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

// Build, predecimate and texture tasks; the light task too with `light`.
void QueueBuild(CTerrain * terrain, Chunk * chunk, int32_t x, int32_t y, bool light) {
    TrnTaskQueues * q = &terrain->tasks;
    const uint32_t stamp = terrain->update.stampCounter;
    chunk->flags |= TRN_CHUNK_Q_BUILD | TRN_CHUNK_Q_PREDECIMATE | TRN_CHUNK_Q_TEXTURE | (light ? TRN_CHUNK_Q_LIGHT : 0);
    TrnTaskCreateChunk(q, TRN_TASK_BUILD, stamp, x, y);
    TrnTaskCreateChunk(q, TRN_TASK_PREDECIMATE, stamp, x, y);
    TrnTaskCreateChunk(q, TRN_TASK_TEXTURE, stamp, x, y);
    if (light)
        TrnTaskCreateChunk(q, TRN_TASK_LIGHT, stamp, x, y);
}

void QueueOnce(CTerrain * terrain, Chunk * chunk, uint32_t type, uint32_t flag) {
    // A waiting task stays as it is, with the stamp it was queued under.
    if (chunk->flags & flag)
        return;
    chunk->flags |= flag;
    TrnTaskCreateChunk(&terrain->tasks, type, terrain->update.stampCounter, chunk->x, chunk->y);
}

void QueueDecimate(CTerrain * terrain) {
    TrnTaskCreateDecimate(&terrain->tasks, TRN_TASK_DECIMATE, terrain->update.stampCounter);
}

template <class T>
void RemovePos(std::vector<T> * list, int32_t x, int32_t y) {
    const auto at = std::find_if(list->begin(), list->end(), [&](const T & p) { return p.x == x && p.y == y; });
    ASSERT(at != list->end());
    list->erase(at);
}

void Release(CTerrain * terrain, const TrnChunkCursor & c) {
    TrnTaskQueues * q = &terrain->tasks;
    TrnUpdateState & u = terrain->update;
    Chunk * chunk = TrnChunkAt(&terrain->chunks, c.x, c.y);
    ASSERT(chunk);
    // A task already begun on the chunk is ended by its type alone; those still waiting are
    // cancelled by position in the loop below.
    if (chunk->flags & TRN_CHUNK_BUILD_HALF) {
        TrnTaskFinish(q, TRN_TASK_BUILD);
        chunk->flags &= ~TRN_CHUNK_BUILD_HALF;
    } else if (chunk->flags & TRN_CHUNK_TEXTURING) {
        // The images belong to the set, not to the chunk, so they would outlive it.
        TrnTexFreeChunkImages(&terrain->texSet);
        TrnTaskFinish(q, TRN_TASK_TEXTURE);
        chunk->flags &= ~TRN_CHUNK_TEXTURING;
    }
    static const std::pair<uint32_t, uint32_t> queued[] = {{TRN_TASK_BUILD, TRN_CHUNK_Q_BUILD},
                                                           {TRN_TASK_PREDECIMATE, TRN_CHUNK_Q_PREDECIMATE},
                                                           {TRN_TASK_LIGHT, TRN_CHUNK_Q_LIGHT},
                                                           {TRN_TASK_TEXTURE, TRN_CHUNK_Q_TEXTURE}};
    for (const auto & [type, flag] : queued) {
        if (chunk->flags & flag)
            TrnTaskCancelChunk(q, type, c.x, c.y);
        chunk->flags &= ~flag;
    }
    // An entry left behind would name a slot whose chunk is gone, which TrnCommitList asserts
    // against.
    if (chunk->flags & TRN_CHUNK_IN_COMMIT_LIST)
        RemovePos(&u.commitList, c.x, c.y);
    // A selection may list the chunk for a decimation pass that has not begun.
    if (chunk->flags & TRN_CHUNK_IN_DECIMATE_LIST)
        RemovePos(&u.decimateList, c.x, c.y);
    if (chunk->flags & TRN_CHUNK_IN_INDEX_LIST)
        RemovePos(&u.indexList, c.x, c.y);
    // Takes the chunk itself, so it has to come before the slot is released.
    TrnChunkUnlink(chunk);
    TrnChunkRelease(c);
}

} // namespace

void TrnWindowMove(CTerrain * terrain, const CellRect & n) {
    TrnUpdateState & u = terrain->update;
    const CellRect o = u.window;
    if (n == o)
        return;
    // Windows that do not overlap give an end at or before its start here, and are then replaced
    // as a whole.
    const CellRect i{std::max(o.x0, n.x0), std::max(o.y0, n.y0), std::min(o.x1, n.x1), std::min(o.y1, n.y1)};
    const auto strip = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return CellRect{x0, y0, x1, y1}; };
    if (!CellRectIsEmpty(i)) {
        // The west and east strips take the old window's full height, the north and south ones
        // only the width of the overlap, so no corner is released twice. Moving from x 0-10 to
        // 2-12 with the same rows leaves an overlap of 2-10: columns 0 and 1 are released here,
        // and columns 10 and 11 are added below in the same way.
        for (const CellRect & r : {strip(o.x0, o.y0, i.x0, o.y1), strip(i.x1, o.y0, o.x1, o.y1),
                                   strip(i.x0, o.y0, i.x1, i.y0), strip(i.x0, i.y1, i.x1, o.y1)}) {
            if (!CellRectIsEmpty(r))
                TrnWindowRelease(terrain, r);
        }
        for (const CellRect & r : {strip(n.x0, n.y0, i.x0, n.y1), strip(i.x1, n.y0, n.x1, n.y1),
                                   strip(i.x0, n.y0, i.x1, i.y0), strip(i.x0, i.y1, i.x1, n.y1)}) {
            if (!CellRectIsEmpty(r))
                TrnWindowAdd(terrain, r, 0);
        }
    } else {
        if (!CellRectIsEmpty(o))
            TrnWindowRelease(terrain, o);
        if (!CellRectIsEmpty(n))
            TrnWindowAdd(terrain, n, 0);
    }
    u.window = CellRectIsEmpty(n) ? CellRect{} : n;
}

void TrnWindowAdd(CTerrain * terrain, const CellRect & rect, uint32_t modeBits) {
    bool any = false;
    ForEachSlot(terrain, rect, [&](const TrnChunkCursor & c) {
        Chunk * chunk = TrnChunkGetOrCreate(c);
        // A chunk whose build still waits keeps its tasks and their stamp, and modeBits do not
        // touch it.
        if (chunk->flags & TRN_CHUNK_Q_BUILD)
            return;
        if (modeBits & TRN_ADD_TABLES_STALE)
            chunk->flags |= TRN_CHUNK_TABLES_STALE;
        QueueBuild(terrain, chunk, c.x, c.y, modeBits & TRN_ADD_LIGHT);
        any = true;
    });
    if (any)
        QueueDecimate(terrain);
}

void TrnWindowRequeue(CTerrain * terrain, const CellRect & rect, uint32_t modeBits) {
    bool built = false;
    ForEachSlot(terrain, rect, [&](const TrnChunkCursor & c) {
        Chunk * chunk = TrnPresentChunk(terrain, c.x, c.y);
        if (!chunk)
            return;
        if (modeBits & TRN_ADD_LIGHT)
            TrnTaskCreateChunk(&terrain->tasks, TRN_TASK_LIGHT, terrain->update.stampCounter, c.x, c.y);
        // A rebuild brings its own texture task. Far chunks, near ones whose build already waits,
        // and calls for light alone take the other branch, which queues a texture task unless one
        // is waiting.
        if ((modeBits & TRN_ADD_TABLES_STALE) && (chunk->flags & TRN_CHUNK_NEAR) && !(chunk->flags & TRN_CHUNK_Q_BUILD)) {
            QueueBuild(terrain, chunk, c.x, c.y, false);
            built = true;
        } else {
            QueueOnce(terrain, chunk, TRN_TASK_TEXTURE, TRN_CHUNK_Q_TEXTURE);
        }
    });
    if (built)
        QueueDecimate(terrain);
}

void TrnWindowRelease(CTerrain * terrain, const CellRect & rect) {
    TrnUpdateState & u = terrain->update;
    int64_t units = FINISH_UNITS;
    // The decimation's lists name chunks by position, so a pass under way is run on before any
    // slot goes. The loop stops when another task is current or a step cannot pay.
    while (terrain->tasks.current == TRN_TASK_DECIMATE && TrnStepDecimate(terrain, &units)) {
    }
    // Marks the staging as no chunk's, so that a later chunk in the same slot does not take these
    // vertices for its own.
    if (Contains(rect, u.staged.x, u.staged.y))
        u.staged.x = -1;
    TrnTexCornerKey & current = terrain->texSet.cornerKey;
    // The same for the corner bytes, which TrnTexCornerOrder does not work out again for a chunk
    // it already holds.
    if (Contains(rect, current.x, current.y))
        current.x = -1;
    ForEachSlot(terrain, rect, [&](const TrnChunkCursor & c) { Release(terrain, c); });
}

void TrnWindowReclassify(CTerrain * terrain) {
    TrnUpdateState & u = terrain->update;
    u.flags &= ~TRN_VIEW_RECLASSIFY;
    bool any = false;
    ForEachSlot(terrain, u.window, [&](const TrnChunkCursor & c) {
        Chunk * chunk = TrnPresentChunk(terrain, c.x, c.y);
        if (!chunk)
            return;
        any = true;
        const uint32_t change = TrnChunkClassify(terrain, chunk);
        // Bit 0x1 asks for a rebuild, which includes the texture task; otherwise bit 0x2 asks for
        // a new texture only.
        if ((change & 0x1) && !(chunk->flags & TRN_CHUNK_Q_BUILD))
            QueueBuild(terrain, chunk, c.x, c.y, false);
        else if (change & 0x2)
            QueueOnce(terrain, chunk, TRN_TASK_TEXTURE, TRN_CHUNK_Q_TEXTURE);
    });
    // Each present chunk needs a predecimate task, changed or not; QueueOnce passes over those
    // that QueueBuild has just given one.
    ForEachSlot(terrain, u.window, [&](const TrnChunkCursor & c) {
        if (Chunk * chunk = TrnPresentChunk(terrain, c.x, c.y))
            QueueOnce(terrain, chunk, TRN_TASK_PREDECIMATE, TRN_CHUNK_Q_PREDECIMATE);
    });
    if (any)
        QueueDecimate(terrain);
}

void TrnWindowRefresh(CTerrain * terrain, const CellRect & rect, uint32_t modeBits) {
    ASSERT(terrain);
    TrnUpdateState & u = terrain->update;
    ++u.stampCounter;
    TrnWindowAdd(terrain, rect, modeBits);
    const CellRect & w = u.window;
    // Near chunks up to two columns east of the rect are rebuilt as well, in the rect's rows and
    // within the window. For columns 3-5, end exclusive, in a window ending at 20, the strip is
    // columns 5 and 6; a rect that reaches the window's east edge has none.
    if (rect.x1 < w.x1) {
        const CellRect strip{std::max(w.x0, rect.x1), std::max(w.y0, rect.y0), std::min(rect.x1 + 2, w.x1),
                             std::min(rect.y1, w.y1)};
        if (!CellRectIsEmpty(strip))
            TrnWindowRequeue(terrain, strip, TRN_ADD_TABLES_STALE);
    }
}

void TrnWindowRequeueStamped(CTerrain * terrain, const CellRect & rect, uint32_t modeBits) {
    ASSERT(terrain);
    ++terrain->update.stampCounter;
    TrnWindowRequeue(terrain, rect, modeBits);
}
