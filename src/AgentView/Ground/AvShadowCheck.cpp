// Render targets the device could not make (no memory, a lost device): checked when they are made
// and again after a device reset. A failing pool texture leaves the pool and its shadow becomes a
// blob; without the 256 x 256 target every shadow is a blob.
#include "AgentView/Ground/AvShadowInt.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"

#include <algorithm>

namespace IAvShadow {
namespace {

// Once per module life: the device stays short of memory once it is.
void Report(uint32_t width, uint32_t height) {
    if (s_state.failureLogged)
        return;
    s_state.failureLogged = true;
    AvLogPrintf(2, L"A %u x %u shadow render target could not be made: drawn as blob shadows", width, height);
}

void Drop(size_t index) {
    Pool & pool = s_state.pool;
    HandleClose(pool.textures[index]);
    pool.textures[index] = nullptr;
    for (size_t c = 0; c < pool.classes.size(); ++c) {
        std::vector<int32_t> & free = pool.free[c];
        auto it = std::find(free.begin(), free.end(), int32_t(index));
        if (it == free.end())
            continue;
        free.erase(it);
        Report(pool.classes[c].width, pool.classes[c].height);
        --pool.classes[c].count;
        pool.reserved[c] = std::min(pool.reserved[c], uint32_t(free.size()));
        return;
    }
    // Not free: a ranked shadow holds it.
    auto holder = std::find_if(s_state.ranked.begin(), s_state.ranked.end(),
                               [index](const CShadow * shadow) { return shadow->textureIndex == int32_t(index); });
    ASSERT(holder != s_state.ranked.end());
    CShadow * shadow = *holder;
    AvShadowClass & row = pool.classes[shadow->classIndex];
    Report(row.width, row.height);
    --row.count;
    shadow->classIndex = shadow->textureIndex = -1;
    shadow->reset = true;
    if (shadow->overlay)
        MapOverlaySetLayerTexture(shadow->overlay, 0, s_state.blob);
}

} // namespace

bool TargetWorks(HandleRec * texture, uint32_t width, uint32_t height) {
    if (GrDeviceCheckRenderTargets(nullptr, 1, &texture) == 1)
        return true;
    Report(width, height);
    return false;
}

bool PoolDropFailed() {
    Pool & pool = s_state.pool;
    std::vector<HandleRec *> made;
    std::vector<size_t>      at;
    for (size_t i = 0; i < pool.textures.size(); ++i) {
        if (pool.textures[i]) {
            made.push_back(pool.textures[i]);
            at.push_back(i);
        }
    }
    bool dropped = false;
    // One selection after the other; a failure only skips that texture.
    for (size_t from = 0; from < made.size(); ++from) {
        from += GrDeviceCheckRenderTargets(nullptr, uint32_t(made.size() - from), made.data() + from);
        if (from == made.size())
            break;
        Drop(at[from]);
        dropped = true;
    }
    return dropped;
}

void CheckAfterReset() {
    State & s = s_state;
    // Levels without projected shadows have no target to lose.
    if (!s.initialised || !s.target || !GrDeviceExists())
        return;
    // The flush count moves on when the device is reset (and on an explicit flush).
    const uint32_t flushes = GrDeviceGetFlushCount(nullptr);
    if (flushes == s.checkedFlushes)
        return;
    s.checkedFlushes = flushes;
    if (!TargetWorks(s.target, TARGET_SIZE, TARGET_SIZE)) {
        AvShadowFreeTexture();
        PoolRebuild();
        return;
    }
    // The promised textures may be gone: the next ranking plans again.
    if (PoolDropFailed())
        CancelSwitches();
}

} // namespace IAvShadow
