// Texture task phase 1: the chunk's run-length coded shadow bitmap decoded into the texture set.
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnUpdate.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

#include <algorithm>

using ITerrain::CTerrain;

namespace {

constexpr int64_t SHADOW_COST = 300;

} // namespace

// Records lie row by row: on a map 10 chunks wide, chunk (3, 2) has record 2 * 10 + 3 = 23. A
// failed decode is only logged, so the caller carries on with a cleared bitmap.
void TrnTexShadowDecode(const CTerrain * terrain, int32_t cx, int32_t cy, uint8_t bitmap[TRN_SHADOW_BYTES]) {
    ASSERT(terrain && bitmap);
    ASSERT(cx >= 0 && cx < terrain->chunksX && cy >= 0 && cy < terrain->chunksY);
    const TrnShadowRecord & record = terrain->map.shadows[size_t(cy) * size_t(terrain->chunksX) + size_t(cx)];
    // A damaged bitmap leaves its chunk unshadowed rather than half decoded.
    if (!TrnShadowDecode(record.coded, record.size, bitmap, TRN_SHADOW_SIDE, TRN_SHADOW_PITCH, TRN_SHADOW_SIDE)) {
        std::fill_n(bitmap, TRN_SHADOW_BYTES, uint8_t(0));
        LogPrintA(2, "Shadow decompression failure");
    }
}

int32_t TrnTexShadowPhase(CTerrain * terrain, int64_t * units) {
    auto * task = TrnTaskRunning<ITerrain::TextureTask>(&terrain->tasks, TRN_TASK_TEXTURE);
    ASSERT(TrnChunkAt(&terrain->chunks, task->x, task->y));
    // An unpaid step returns before the task or the bitmap is touched, so the phase can be run
    // again from its start.
    if (!TrnTaskPay(units, SHADOW_COST))
        return 0;
    TrnTexSet & set = terrain->texSet;
    ASSERT(set.shadowBits.size() == TRN_SHADOW_BYTES);
    TrnTexShadowDecode(terrain, task->x, task->y, set.shadowBits.data());
    // The phase moves on only after the bits are in the set, and its steps start again from 0.
    task->phase = 2;
    task->subStep = 0;
    return 1;
}
