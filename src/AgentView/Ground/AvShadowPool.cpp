// The shadow texture pool: render targets per class of the quality level, free lists that hand
// out the last texture returned first, and the textures promised to pending switches.
#include "AgentView/Ground/AvShadowInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"

namespace IAvShadow {

void PoolBuild() {
    Pool & pool = s_state.pool;
    ASSERT(pool.textures.empty());
    pool.classes.clear();
    // Without a device (tools and tests that draw nothing) there are no render targets either, nor
    // without the target the silhouettes are first rendered into.
    if (GrDeviceExists() && GrDeviceGetOption(nullptr, GR_OPT_CAPS) & GR_CAP_RENDER_TARGETS && s_state.target)
        pool.classes = pool.table;
    pool.free.assign(pool.classes.size(), {});
    pool.reserved.assign(pool.classes.size(), 0);
    for (size_t c = 0; c < pool.classes.size(); ++c) {
        const AvShadowClass & row = pool.classes[c];
        // Every texture starts promised: a new shadow waits for the first ranking.
        pool.reserved[c] = row.count;
        for (uint32_t i = 0; i < row.count; ++i) {
            pool.free[c].push_back(int32_t(pool.textures.size()));
            pool.textures.push_back(GrTextureCreateRenderTarget({row.width, row.height}, false));
        }
    }
    if (pool.textures.empty())
        return;
    GrDeviceTouchTextures(nullptr, uint32_t(pool.textures.size()), pool.textures.data());
    PoolDropFailed();
}

void PoolFree() {
    Pool & pool = s_state.pool;
    for (HandleRec * texture : pool.textures)
        HandleCloseSafe(texture);
    pool.textures.clear();
    pool.classes.clear();
    pool.free.clear();
    pool.reserved.clear();
}

uint32_t PoolClassSize(size_t classIndex) {
    return s_state.pool.classes[classIndex].count;
}

void PoolAcquire(CShadow * shadow) {
    Pool & pool = s_state.pool;
    for (size_t c = 0; c < pool.classes.size(); ++c) {
        if (pool.free[c].size() > pool.reserved[c]) {
            PoolTake(shadow, int32_t(c));
            return;
        }
    }
    shadow->classIndex = shadow->textureIndex = -1;
}

void PoolTake(CShadow * shadow, int32_t classIndex) {
    Pool & pool = s_state.pool;
    ASSERT(shadow->textureIndex < 0);
    shadow->classIndex = classIndex;
    if (classIndex < 0)
        return;
    ASSERT(size_t(classIndex) < pool.free.size() && !pool.free[classIndex].empty());
    shadow->textureIndex = pool.free[classIndex].back();
    pool.free[classIndex].pop_back();
}

void PoolReturn(CShadow * shadow) {
    Pool & pool = s_state.pool;
    if (shadow->textureIndex >= 0) {
        ASSERT(size_t(shadow->classIndex) < pool.free.size() && size_t(shadow->textureIndex) < pool.textures.size());
        pool.free[shadow->classIndex].push_back(shadow->textureIndex);
    }
    shadow->textureIndex = -1;
}

HandleRec * LookTexture(const CShadow * shadow) {
    if (shadow->textureIndex < 0)
        return s_state.blob;
    ASSERT(size_t(shadow->textureIndex) < s_state.pool.textures.size());
    return s_state.pool.textures[shadow->textureIndex];
}

} // namespace IAvShadow
