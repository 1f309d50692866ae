// The environment object's life, EnvFade, the fog it sends and what it answers.
#include "Engine/Map/EnvInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProcManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace IEnv {
namespace {

// Creates, sets up, answers for and frees the environment object. EnvInit needs the base settings
// and the regions filled in; it copies the base into the effective settings, so the getters have
// an answer before the first update. Regions are known by their place in the vector, and a
// negative index or tag target means the base. EnvFade rewrites stored settings in place and marks
// the shown keys stale. The fog scale is process-wide, and an object takes its copy in EnvInit.
constexpr uint32_t PARTITION_CELLS = 16;
constexpr float    SKY_RADIUS = 33941.0f;
constexpr float    MIN_FOG_SCALE = 0.1f;
constexpr float    SWAY_PER_SPEED = 0.00125f;

float s_fogScale = 1.0f;

// The base and every region's names, the regions and the tags; nothing sent to the device.
void Free(EnvObject * env) {
    env->tags.clear();
    EnvSettingsRelease(&env->base.settings);
    // The partition links regions through a member inside them, so it is emptied while they still
    // exist.
    PartitionClear(&env->partition);
    // Settings hold counted names as plain pointers, so they are released by hand before the
    // records go.
    for (auto & region : env->regions)
        EnvSettingsRelease(&region->settings);
    env->regions.clear();
    EnvSettingsRelease(&env->effective);
    delete env;
}

} // namespace
} // namespace IEnv

float EnvGlobalFogScale() {
    return IEnv::s_fogScale;
}

// The colour bytes are stored blue first: {128, 128, 96} becomes 0xFF608080. The scale moves the
// fog's end and leaves its start alone.
void EnvSendFog(const EnvFog & fog, float scale) {
    if (!GrDeviceExists())
        return;
    const uint32_t argb = 0xFF000000u | uint32_t(fog.color[2]) << 16 | uint32_t(fog.color[1]) << 8 | fog.color[0];
    GrDeviceSetFog(nullptr, argb, fog.start, fog.end * scale);
}

// The device gets the range with its signs turned: -1000 in the settings is sent as 1000.
void EnvSendFogRange(const EnvFog & fog) {
    if (GrDeviceExists())
        GrDeviceSetFogRange(nullptr, -fog.rangeStart, -fog.rangeEnd);
}

// The base is filled before EnvInit, which reads it. With no terrain or water, the cloud alpha
// maps and water textures are skipped. The caller owns the result.
EnvObject * EnvCreateDefault(const RectF & mapRect) {
    auto * env = new EnvObject;
    EnvSettingsAssign(&env->base.settings, EnvDefaultSettings());
    EnvInit(env, mapRect, nullptr, nullptr);
    return env;
}

void EnvInit(EnvObject * env, const RectF & mapRect, ITerrain::CTerrain * terrain, MapSection * water) {
    using namespace IEnv;
    ASSERT(env);
    const EnvSettings & base = env->base.settings;
    EnvSettingsAssign(&env->effective, base);
    env->windDirection = {1.0f, 0.0f, 0.0f};
    env->reflectionNeeded = 0;
    // Taken once: a later EnvSetFogScale leaves this object's scale as it is.
    env->fogScale = s_fogScale;
    env->mapRect = mapRect;
    EnvLightCreate(&env->light, mapRect, base.lighting, base.sunElevation);
    // This just notes the radius; the geometry is made by the first EnvSkyUpdate.
    EnvSkyBind(env, SKY_RADIUS);
    if (terrain)
        EnvCloudBuildAlphaMaps(env, terrain);
    PartitionInit(&env->partition, ListMemberOffset(&EnvRegion::partition));
    PartitionSetGridCells(&env->partition, mapRect, PARTITION_CELLS);
    for (size_t i = 0; i < env->regions.size(); ++i) {
        EnvRegion & region = *env->regions[i];
        // The index has to equal the place in the vector, because sky keys and tag targets look
        // regions up by it.
        region.index = int32_t(i);
        PartitionPlaceCircle(&env->partition, &region, {region.settings.x, region.settings.y},
                             std::sqrt(region.settings.outerRadiusSq));
    }
    if (water) {
        if (base.water.baseTexture)
            EnvWaterSetTexture(water, false, base.water.baseTexture);
        if (base.water.bumpTexture)
            EnvWaterSetTexture(water, true, base.water.bumpTexture);
    }
    EnvSendFog(base.fog, env->fogScale);
    EnvSendFogRange(base.fog);
}

// Fireworks, sky, light and clouds are torn down first, since they are reached through the object
// that Free deletes. The device's fog is then zeroed, if there is a device.
void EnvDestroy(EnvObject * env) {
    ASSERT(env);
    EnvFireworksStop(env);
    EnvSkyDestroy(env);
    EnvLightDestroy(&env->light);
    EnvCloudDestroy(env);
    IEnv::Free(env);
    if (GrDeviceExists()) {
        GrDeviceSetFog(nullptr, 0, 0.0f, 0.0f);
        GrDeviceSetFogRange(nullptr, 0.0f, 0.0f);
    }
    PostProcReset();
}

void EnvDraw(EnvObject * env, const Vec3 & camera, std::vector<HandleRec *> * list) {
    ASSERT(env && list);
    EnvCloudDraw(env, camera, list);
    EnvSkyDraw(env, env->effective.sky, list);
}

// Skips the sky, light and cloud teardown and leaves the device's fog alone, so it suits an object
// for which EnvInit has not run.
void EnvFreeUnbound(EnvObject * env) {
    IEnv::Free(env);
}

// Copies the settings tagged "to" over the record tagged "from"; an unknown "from" means the base.
// The change is immediate, as the time argument is not used.
void EnvFade(EnvObject * env, uint32_t from, uint32_t to, float) {
    ASSERT(env);
    const auto source = env->tags.find(to);
    if (source == env->tags.end()) {
        LogPrintA(2, "EnvFade() could not find tagged environment %u", to);
        return;
    }
    // Tags come in game messages: a source that is the base is refused, not fatal.
    if (source->second.target < 0) {
        LogPrintA(2, "EnvFade() tagged environment %u is the base", to);
        return;
    }
    const auto destination = env->tags.find(from);
    // Both tags may name one entry, and then there is nothing to copy.
    if (destination == env->tags.end() || &destination->second != &source->second) {
        const int32_t target = destination == env->tags.end() ? -1 : destination->second.target;
        EnvSettings & into = target < 0 ? env->base.settings : env->regions[size_t(target)]->settings;
        // Position, radii and group flags of the destination survive the copy, so a region still
        // matches its circle in the partition.
        EnvSettingsCopyGroups(&into, env->regions[size_t(source->second.target)]->settings);
    }
    // EnvSkyUpdate takes -2 as an order to rebuild its materials, needed because the same keys now
    // stand for other settings.
    env->cloudKeys = -2;
    env->skyKeys = -2;
}

// The floor keeps the fog's end from collapsing: a scale of 0 is stored as 0.1.
void EnvSetFogScale(float scale) {
    IEnv::s_fogScale = std::max(scale, IEnv::MIN_FOG_SCALE);
}

const EnvSettings & EnvGetEffective(const EnvObject * env) {
    ASSERT(env);
    return env->effective;
}

const EnvSettings & EnvGetBase(const EnvObject * env) {
    ASSERT(env);
    return env->base.settings;
}

void EnvGetLighting(const EnvObject * env, EnvLighting * out, float * sunElevation) {
    ASSERT(env && out && sunElevation);
    *out = env->effective.lighting;
    *sunElevation = env->effective.sunElevation;
}

Vec3 EnvGetSunDirection(const EnvObject * env) {
    ASSERT(env);
    return env->light.sunDirection;
}

float EnvGetWaterLevel(const EnvObject * env) {
    ASSERT(env);
    return env->effective.water.level;
}

// Above a scale of 1 the distance reaches past the scaled fog end. With an end of 15000, scale 2
// gives 37500 while the fog ends at 30000; scale 0.5 gives 7500.
float EnvGetDrawDistance(const EnvObject * env) {
    ASSERT(env);
    const float scale = env->fogScale;
    return env->effective.fog.end * (scale > 1.0f ? scale + 0.5f : scale);
}

uint32_t EnvGetReflectFlags(const EnvObject * env) {
    ASSERT(env);
    return env->effective.water.reflectFlags;
}

uint32_t EnvGetWaterMode(const EnvObject * env) {
    ASSERT(env);
    return env->effective.water.mode;
}

bool EnvNeedsReflection(const EnvObject * env) {
    ASSERT(env);
    return env->reflectionNeeded != 0;
}

float EnvGetWindSway(const EnvObject * env) {
    ASSERT(env);
    return env->effective.wind.speed * IEnv::SWAY_PER_SPEED;
}

#ifdef OV_DEV
size_t EnvDevRegionCount(const EnvObject * env) {
    return env->regions.size();
}

// A negative index answers with the base; one past the last region asserts.
const EnvSettings & EnvDevRegion(const EnvObject * env, int32_t index) {
    ASSERT(index < int32_t(env->regions.size()));
    return index < 0 ? env->base.settings : env->regions[size_t(index)]->settings;
}

size_t EnvDevPolygonPoints(const EnvObject * env, int32_t index) {
    ASSERT(index < int32_t(env->regions.size()));
    return index < 0 ? 0 : env->regions[size_t(index)]->polygon.size();
}

bool EnvDevIsPreset(const EnvObject * env, int32_t index) {
    ASSERT(index < int32_t(env->regions.size()));
    const EnvRegion & region = index < 0 ? env->base : *env->regions[size_t(index)];
    return region.tag && region.tag->preset;
}

Vec3 EnvDevWindDirection(const EnvObject * env) {
    return env->windDirection;
}

int32_t EnvDevKeySignature(const EnvObject * env, bool sky) {
    return sky ? env->skyKeys : env->cloudKeys;
}
#endif
