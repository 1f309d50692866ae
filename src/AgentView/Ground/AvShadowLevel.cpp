// The shadow module's life and quality: the sun's elevation, the blob texture, the 256 x 256
// silhouette target, and the level that sizes the texture pool.
#include "AgentView/Ground/AvShadowInt.h"
#include "AgentView/Av.h"
#include "AgentView/AvUtil.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace IAvShadow {
namespace {

constexpr uint32_t BLOB_FILE = 0x0100247E;
constexpr uint32_t BLOB_TEXTURE_FLAGS = GR_TEXTURE_NO_MIPS;
constexpr uint32_t COPY_STAGE_FLAGS = 256;
constexpr float    MIN_ELEVATION = 0.698132f, MAX_ELEVATION = 1.48353f;  // 40 to 85 degrees
constexpr int32_t  MAX_LEVEL = 4;

// Per level 0-4: the pool's classes, best first.
const AvShadowClass LEVEL_CLASSES[MAX_LEVEL + 1] = {
    {0, 0, 0}, {0, 0, 0}, {1, 128, 128}, {9, 128, 128}, {32, 256, 256},
};

int32_t s_quality = 3;  // the preference; the level differs while a cinematic runs

// Level 3 until a level is set.
State StartState() {
    State state;
    state.pool.table = {LEVEL_CLASSES[state.level]};
    return state;
}

uint32_t ClassCount(int32_t level) {
    return LEVEL_CLASSES[level].count ? 1 : 0;
}

void ApplyLevel(int32_t level) {
    ASSERT(level >= 0 && level <= MAX_LEVEL);
    if (level == s_state.level)
        return;
    s_state.level = level;
    if (level < 2)
        AvShadowFreeTexture();
    else if (s_state.initialised)
        AvShadowCreateTexture();
    AvShadowConfigurePool(ClassCount(level), &LEVEL_CLASSES[level]);
}

} // namespace

State s_state = StartState();

} // namespace IAvShadow

using namespace IAvShadow;

void AvShadowInitialize() {
    ASSERT(!s_state.initialised);
    MapLighting fixed{};
    MapGetLighting(1, &fixed);
    // From the map's environment: a missing angle takes the low end.
    const float elevation = std::isnan(fixed.sunElevation)
                                ? MIN_ELEVATION
                                : std::clamp(fixed.sunElevation, MIN_ELEVATION, MAX_ELEVATION);
    s_state.sinSun = std::sin(elevation);
    s_state.cosSun = std::cos(elevation);
    s_state.cotSun = s_state.cosSun / s_state.sinSun;
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(BLOB_FILE, name);
    s_state.blob = GrTextureLoad(name, BLOB_TEXTURE_FLAGS);
    s_state.failureLogged = false;
    AvShadowCreateTexture();
    PoolBuild();
    if (GrDeviceExists())
        s_state.checkedFlushes = GrDeviceGetFlushCount(nullptr);
    s_state.initialised = true;
}

void AvShadowShutdown() {
    if (!s_state.initialised)
        return;
    CancelSwitches();
    // Shadows still open keep their overlays but lose the pool and the blob.
    for (CShadow * shadow : s_state.ranked) {
        PoolReturn(shadow);
        shadow->classIndex = -1;
        shadow->reset = true;
    }
    s_state.ranked.clear();
    PoolFree();
    HandleClose(s_state.blob);
    s_state.blob = nullptr;
    AvShadowFreeTexture();
    s_state.models.clear();
    s_state.initialised = false;
}

void AvShadowCreateTexture() {
    State & s = s_state;
    if (s.target)
        return;
    s.target = GrTextureCreateRenderTarget({TARGET_SIZE, TARGET_SIZE}, false);
    if (GrDeviceExists()) {
        GrDeviceTouchTextures(nullptr, 1, &s.target);
        // Without it the pool is built empty: every shadow is a blob.
        if (!TargetWorks(s.target, TARGET_SIZE, TARGET_SIZE)) {
            HandleClose(s.target);
            s.target = nullptr;
            return;
        }
    }
    const uint32_t op = 0, stageFlags = COPY_STAGE_FLAGS;
    HGrMaterial material = GrMaterialCreate(1, &s.target, &op, &stageFlags, nullptr, nullptr, 0, 0);
    // The whole target over the whole pool texture, with identity transforms: the identity
    // projection divides by depth, so the rectangle at depth 1/1024 reaches 1/1024 to each side. A
    // model without its world transform draws nothing.
    for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION}) {
        GrTransformPush(stack);
        GrTransformLoadIdentity(stack);
    }
    constexpr float COPY_DEPTH = 1.0f / 1024.0f;
    const float rect[4] = {-COPY_DEPTH, -COPY_DEPTH, COPY_DEPTH, COPY_DEPTH};
    s.copyModel = GrBuildRectModel(rect, 1, COPY_DEPTH, material);
    // Its view is bound where it draws.
    GrModelSetTransform(s.copyModel, 0);
    for (uint32_t stack : {GR_TRANSFORM_WORLD, GR_TRANSFORM_VIEW, GR_TRANSFORM_PROJECTION})
        GrTransformPop(stack, 1);
    HandleClose(material);
}

void AvShadowFreeTexture() {
    State & s = s_state;
    if (!s.target)
        return;
    HandleClose(s.copyModel);
    HandleClose(s.target);
    s.copyModel = s.target = nullptr;
}

void AvShadowConfigurePool(uint32_t classCount, const AvShadowClass classes[]) {
    Pool & pool = s_state.pool;
    if (std::equal(pool.table.begin(), pool.table.end(), classes, classes + classCount,
                   [](const AvShadowClass & a, const AvShadowClass & b) {
                       return a.count == b.count && a.width == b.width && a.height == b.height;
                   }))
        return;
    pool.table.assign(classes, classes + classCount);
    if (s_state.initialised)
        PoolRebuild();
}

void IAvShadow::PoolRebuild() {
    // Every projected shadow becomes a blob at once, without fades.
    for (CShadow * shadow : s_state.ranked) {
        if (shadow->classIndex < 0)
            continue;
        PoolReturn(shadow);
        shadow->classIndex = -1;
        shadow->reset = true;
        if (shadow->overlay)
            MapOverlaySetLayerTexture(shadow->overlay, 0, s_state.blob);
    }
    CancelSwitches();
    PoolFree();
    PoolBuild();
}

int32_t AvShadowGetLevel() {
    return s_state.level;
}

float AvShadowFadeEnd() {
    return s_quality == MAX_LEVEL ? 2500.0f : 1500.0f;
}

void AvShadowSetLevel(int32_t level) {
    LogPrintA(0, "AvShadowSetLevel(%d)", level);
    // The level comes from the stored preferences.
    if (level < 0 || level > MAX_LEVEL) {
        AvLogPrintf(2, L"Shadow quality %d taken as %d", level, std::clamp(level, 0, MAX_LEVEL));
        level = std::clamp(level, 0, MAX_LEVEL);
    }
    s_quality = level;
    ApplyLevel(level);
}

uint32_t AvShadowGetQuality() {
    return uint32_t(s_quality);
}

uint32_t AvShadowGetMode() {
    return uint32_t(s_state.level);
}

void AvShadowSetMode(uint32_t mode) {
    ASSERT(mode <= uint32_t(MAX_LEVEL));
    LogPrintA(0, "AvShadowSetMode(%u)", mode);
    ApplyLevel(int32_t(mode));
}

#ifdef OV_DEV
AvShadowDevPool AvShadowDevGetPool() {
    const Pool & pool = s_state.pool;
    const auto textures = std::count_if(pool.textures.begin(), pool.textures.end(),
                                        [](const HandleRec * texture) { return texture != nullptr; });
    AvShadowDevPool out{uint32_t(pool.classes.size()), uint32_t(textures), {}, {},
                        uint32_t(s_state.ranked.size()), uint32_t(s_state.pending.size()), s_state.target != nullptr,
                        s_state.blob};
    for (size_t c = 0; c < std::min<size_t>(pool.classes.size(), std::size(out.free)); ++c) {
        out.free[c] = uint32_t(pool.free[c].size());
        out.reserved[c] = uint32_t(pool.reserved[c]);
    }
    return out;
}
#endif
