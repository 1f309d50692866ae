// The frame's blend: the regions around the camera weighed, the heaviest one per named group
// chosen, the numeric groups averaged with the base making up the rest; then fog, wind and
// post-processing follow the new settings and the environment's parts are updated.
#include "Engine/Map/EnvInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/PostProcManager.h"
#include "Engine/Model/Model.h"

#include <array>
#include <cmath>
#include <cstring>

namespace IEnvUpdate {
namespace {

// Turns the camera's position into one set of environment settings and passes it on to rendering,
// wind and water. The partition yields candidate regions, EnvRegionWeight rates each one, Weigh
// adds its values to a Blend, and Compose makes settings of the sums. The sending steps compare
// these with env->effective, which holds the previous update's result until the end of EnvUpdate,
// so it must not be overwritten earlier. The wind clock and the candidate list are shared by all
// environments.
constexpr float CANDIDATE_SQUARE = 16.0f;

// Sum of the dt of those updates in which SendWind gets past its early return; a steady wind stops
// it.
float s_windClock;
std::vector<void *> s_candidates;  // reused by every update

// One blended group: its values in a fixed order, the weights they were given.
template <size_t N> struct Accumulator {
    // The bit Accumulate tests in a region's groupFlags.
    uint32_t             group;
    std::array<float, N> sum{};
    float                weight = 0.0f;

    void Add(const std::array<float, N> & values, float w) {
        for (size_t i = 0; i < N; ++i)
            sum[i] += values[i] * w;
        weight += w;
    }
    // The base makes up a weight below 1; the result is the weighted mean.
    std::array<float, N> Mean(const std::array<float, N> & base) {
        // Adding the base's share also brings the weight to 1, so the division below never meets
        // 0, even without regions. One region of weight 0.25 and value 8 with a base of 4 gives 2
        // + 3 = 5. From weight 1 on the base stays out: values 10 and 4 at weights 1 and 0.5 give
        // 12 / 1.5 = 8.
        if (weight < 1.0f)
            Add(base, 1.0f - weight);
        std::array<float, N> mean;
        for (size_t i = 0; i < N; ++i)
            mean[i] = sum[i] / weight;
        return mean;
    }
};

// Rounds to the nearest whole value, negatives to 0. The value must stay below 255.5, which would
// round to 256 and wrap to 0 in a byte.
uint8_t Channel(float value) {
    ASSERT(value < 255.5f);
    return uint8_t(std::lround(std::max(value, 0.0f)));
}

void Colour(const uint8_t * bytes, size_t n, float * out) {
    for (size_t i = 0; i < n; ++i)
        out[i] = bytes[i];
}

void SetColour(const float * values, size_t n, uint8_t * bytes) {
    for (size_t i = 0; i < n; ++i)
        bytes[i] = Channel(values[i]);
}

// A value's place in the array is its only link to its field, so this function and SetPostProc
// must agree on the order; the same holds for each pair below.
std::array<float, 6> PostProcValues(const EnvPostProc & g) {
    std::array<float, 6> v{g.scalar, g.passValue1, g.passValue2};
    Colour(g.color, 3, &v[3]);
    return v;
}
void SetPostProc(const std::array<float, 6> & v, EnvPostProc * g) {
    g->scalar = v[0], g->passValue1 = v[1], g->passValue2 = v[2];
    SetColour(&v[3], 3, g->color);
}

std::array<float, 7> FogValues(const EnvFog & g) {
    std::array<float, 7> v{0, 0, 0, g.start, g.end, g.rangeStart, g.rangeEnd};
    Colour(g.color, 3, &v[0]);
    return v;
}
void SetFog(const std::array<float, 7> & v, EnvFog * g) {
    SetColour(&v[0], 3, g->color);
    g->start = v[3], g->end = v[4], g->rangeStart = v[5], g->rangeEnd = v[6];
}

std::array<float, 8> LightingValues(const EnvLighting & g) {
    std::array<float, 8> v{0, 0, 0, 0, 0, 0, g.secondIntensity, g.sunIntensity};
    Colour(g.secondColor, 3, &v[0]);
    Colour(g.sunColor, 3, &v[3]);
    return v;
}
void SetLighting(const std::array<float, 8> & v, EnvLighting * g) {
    SetColour(&v[0], 3, g->secondColor);
    SetColour(&v[3], 3, g->sunColor);
    g->secondIntensity = v[6], g->sunIntensity = v[7];
}

std::array<float, 6> SkyValues(const EnvSkySettings & g) {
    return {g.cloudScale, g.hazeOffset, g.hazeDensity, g.cloudScroll1, g.cloudScroll2, g.sunSize};
}
void SetSky(const std::array<float, 6> & v, EnvSkySettings * g) {
    g->cloudScale = v[0], g->hazeOffset = v[1], g->hazeDensity = v[2];
    g->cloudScroll1 = v[3], g->cloudScroll2 = v[4], g->sunSize = v[5];
}

// Nine scalars take places 0 to 8, the two four-channel colours 9 to 12 and 13 to 16. Mode, level,
// reflection flags and textures are not averaged; Compose copies them from one region.
std::array<float, 17> WaterValues(const EnvWaterSettings & g) {
    std::array<float, 17> v{g.waveHeight, g.bumpScale, g.bumpScale2, g.bumpScroll,    g.baseScale,
                            g.baseScroll, g.fresnel,   g.specular,   g.projectionSize};
    Colour(g.color1, 4, &v[9]);
    Colour(g.color2, 4, &v[13]);
    return v;
}
void SetWater(const std::array<float, 17> & v, EnvWaterSettings * g) {
    g->waveHeight = v[0], g->bumpScale = v[1], g->bumpScale2 = v[2], g->bumpScroll = v[3], g->baseScale = v[4];
    g->baseScroll = v[5], g->fresnel = v[6], g->specular = v[7], g->projectionSize = v[8];
    SetColour(&v[9], 4, g->color1);
    SetColour(&v[13], 4, g->color2);
}

std::array<float, 4> WindValues(const EnvWind & g) {
    return {g.azimuth, g.elevation, g.turbulence, g.speed};
}
// The braces assign by position, so this depends on the order of EnvWind's members.
void SetWind(const std::array<float, 4> & v, EnvWind * g) {
    *g = {v[0], v[1], v[2], v[3]};
}

// Keeps one entry per key. Repeats occur for key -1, which all regions that leave the group to the
// base share.
void AddWeight(std::vector<EnvWeight> * list, int32_t key, float weight) {
    for (EnvWeight & entry : *list)
        if (entry.key == key) {
            entry.weight += weight;
            return;
        }
    list->push_back({key, weight});
}

// Makes the list sum to 1 by the rule of Accumulator::Mean: a total of 0.75 gives key -1, the
// base, another 0.25, while a total of 1.5 turns a weight of 0.75 into 0.5. Without regions the
// base alone gets 1.
void Normalise(std::vector<EnvWeight> * list, float total) {
    if (total < 1.0f) {
        AddWeight(list, -1, 1.0f - total);
        return;
    }
    for (EnvWeight & entry : *list)
        entry.weight /= total;
}

// The three region pointers have no initial value; EnvUpdate must point them at the base before
// Weigh or Compose runs.
struct Blend {
    Accumulator<6>  postProc{ENV_GROUP_POSTPROC};
    Accumulator<7>  fog{ENV_GROUP_FOG};
    Accumulator<8>  lighting{ENV_GROUP_LIGHTING};
    Accumulator<6>  sky{ENV_GROUP_SKY};
    Accumulator<17> water{ENV_GROUP_WATER};
    Accumulator<4>  wind{ENV_GROUP_WIND};
    // The heaviest region of each named group; the base starts at -1.
    const EnvRegion * cloud;
    const EnvRegion * skyNames;
    const EnvRegion * waterNames;
    float             best[3] = {-1.0f, -1.0f, -1.0f};
    float             total = 0.0f;
};

// The group's values from the region when it sets the group, else from the base.
template <size_t N, class G, class F>
void Accumulate(Accumulator<N> * a, const EnvSettings & region, const EnvSettings & base, G group, F values, float w) {
    // The weight counts even when the region does not set the group; its share then goes to the
    // base's values. Every accumulator thus ends with the same weight, Blend::total.
    a->Add(values((region.groupFlags & a->group) ? region.*group : base.*group), w);
}

void Weigh(Blend * b, const EnvRegion & region, const EnvSettings & base, float w, EnvObject * env) {
    const EnvSettings & s = region.settings;
    // Lets one loop serve three groups; this array, groups and Blend::best must keep the same
    // order.
    const EnvRegion ** heaviest[3] = {&b->cloud, &b->skyNames, &b->waterNames};
    const uint32_t     groups[3] = {ENV_GROUP_CLOUD, ENV_GROUP_SKY, ENV_GROUP_WATER};
    // The comparison is strict, so the first of equally heavy regions stays. As best starts below
    // 0, even a region of weight 0 replaces the base.
    for (int i = 0; i < 3; ++i)
        if ((s.groupFlags & groups[i]) && w > b->best[i]) {
            b->best[i] = w;
            *heaviest[i] = &region;
        }
    AddWeight(&env->cloudWeights, (s.groupFlags & ENV_GROUP_CLOUD) ? region.index : -1, w);
    AddWeight(&env->skyWeights, (s.groupFlags & ENV_GROUP_SKY) ? region.index : -1, w);
    Accumulate(&b->postProc, s, base, &EnvSettings::postProc, PostProcValues, w);
    Accumulate(&b->fog, s, base, &EnvSettings::fog, FogValues, w);
    Accumulate(&b->lighting, s, base, &EnvSettings::lighting, LightingValues, w);
    Accumulate(&b->sky, s, base, &EnvSettings::sky, SkyValues, w);
    Accumulate(&b->water, s, base, &EnvSettings::water, WaterValues, w);
    Accumulate(&b->wind, s, base, &EnvSettings::wind, WindValues, w);
    b->total += w;
}

// The settings the blend gives, names referenced: the base with the heaviest regions' named
// groups and the averaged ones.
void Compose(Blend * b, const EnvObject & env, EnvSettings * next) {
    const EnvSettings & base = env.base.settings;
    EnvSettingsAssign(next, base);
    const EnvSettings & cloud = b->cloud->settings;
    // Copied field by field because the texture is a referenced name and has to go through
    // EnvNameSet.
    next->cloud.opacity = cloud.cloud.opacity;
    next->cloud.fadeFraction = cloud.cloud.fadeFraction;
    next->cloud.altitude = cloud.cloud.altitude;
    next->cloud.tiling = cloud.cloud.tiling;
    next->cloud.scrollSpeed = cloud.cloud.scrollSpeed;
    EnvNameSet(&next->cloud.texture, cloud.cloud.texture);
    SetPostProc(b->postProc.Mean(PostProcValues(base.postProc)), &next->postProc);
    SetFog(b->fog.Mean(FogValues(base.fog)), &next->fog);
    SetLighting(b->lighting.Mean(LightingValues(base.lighting)), &next->lighting);
    SetSky(b->sky.Mean(SkyValues(base.sky)), &next->sky);
    SetWater(b->water.Mean(WaterValues(base.water)), &next->water);
    SetWind(b->wind.Mean(WindValues(base.wind)), &next->wind);
    EnvNameSet(&next->sky.sunTexture, b->skyNames->settings.sky.sunTexture);
    const EnvWaterSettings & water = b->waterNames->settings.water;
    next->water.mode = water.mode;
    next->water.reflectFlags = water.reflectFlags;
    next->water.level = water.level;
    // A region can set the water group without naming a texture; the base's is used then.
    EnvNameSet(&next->water.baseTexture, water.baseTexture ? water.baseTexture : base.water.baseTexture);
    EnvNameSet(&next->water.bumpTexture, water.bumpTexture ? water.bumpTexture : base.water.bumpTexture);
}

void SendPostProc(const EnvPostProc & p, float dt) {
    PostProcSetEnvironmentScalar(false, p.scalar);
    // color[0] goes into the lowest byte: {0x10, 0x20, 0x30} becomes 0x302010.
    PostProcSetEnvironmentColor(uint32_t(p.color[2]) << 16 | uint32_t(p.color[1]) << 8 | p.color[0], p.passValue1,
                                p.passValue2);
    PostProcUpdate(dt);
}

void SendFog(const EnvObject & env, const EnvFog & fog) {
    const float scale = EnvGlobalFogScale();
    // Still the previous update's fog. The scale is compared as well, since it can change while
    // the settings stay equal.
    const EnvFog & was = env.effective.fog;
    if (scale != env.fogScale || std::memcmp(fog.color, was.color, 3) || fog.start != was.start || fog.end != was.end)
        EnvSendFog(fog, scale);
    if (fog.rangeStart != was.rangeStart || fog.rangeEnd != was.rangeEnd)
        EnvSendFogRange(fog);
}

Vec3 Unit(const Vec3 & v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec3{v.x / length, v.y / length, v.z / length} : Vec3{};
}

// A gust that turns with the wind clock, mixed in by the turbulence.
void SendWind(EnvObject * env, const EnvWind & wind, float dt) {
    // Turbulent wind is sent in every update because the gust moves on, calm wind only when its
    // settings change. On return windDirection keeps its value, which still fits those settings.
    if (!(wind.turbulence > 0.0f) && !std::memcmp(&wind, &env->effective.wind, sizeof wind))
        return;
    s_windClock += dt;
    const float t = s_windClock;
    const Vec3 gust = Unit({std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0.0f});
    const float a = wind.azimuth, e = wind.elevation;
    // Angles are in radians; azimuth and elevation 0 give (1, 0, 0).
    const Vec3 d = {std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
    // Stored before the gust is mixed in, so clouds and water follow the steady direction.
    env->windDirection = d;
    const float k = wind.turbulence;
    // Turbulence 0 gives the plain direction, 1 the gust alone. At 0.5, (1, 0, 0) and a gust of
    // (0, 1, 0) mix to (0.5, 0.5, 0), which Unit stretches to about (0.707, 0.707, 0), leaving the
    // strength to the speed. Exact opposites cancel at 0.5 and give no wind.
    const Vec3 v = Unit({d.x + (gust.x - d.x) * k, d.y + (gust.y - d.y) * k, d.z + (gust.z - d.z) * k});
    ModelSetWind({v.x * wind.speed, v.y * wind.speed, v.z * wind.speed});
}

void UpdateWater(EnvObject * env, MapWater * water, const EnvSettings & next, const Vec3 & camera, float dt) {
    const EnvWaterSettings & was = env->effective.water;
    if (water) {
        // Names are compared as pointers, not by their text; an unset one is passed as the empty
        // string.
        if (next.water.baseTexture != was.baseTexture)
            EnvWaterSetTexture(water, false, next.water.baseTexture ? next.water.baseTexture : L"");
        if (next.water.bumpTexture != was.bumpTexture)
            EnvWaterSetTexture(water, true, next.water.bumpTexture ? next.water.bumpTexture : L"");
    }
    uint8_t sun[3];
    for (int i = 0; i < 3; ++i)
        sun[i] = Channel(float(next.lighting.sunColor[i]) * next.lighting.sunIntensity);
    // Without water the && skips the call and the flag becomes false.
    env->reflectionNeeded = water && EnvWaterUpdate(water, camera, dt, env->light.sunDirection, sun, next.water,
                                                    env->windDirection);
}

} // namespace
} // namespace IEnvUpdate

// Gives -1 outside the region, else 0 to 1. Callers must test for below 0, because 0 is a valid
// weight on the edge.
float EnvRegionWeight(const EnvRegion & region, float x, float y) {
    const EnvSettings & s = region.settings;
    if (region.polygon.empty()) {
        const float d2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
        // The negated comparison also turns away a NaN distance.
        if (!(d2 <= s.outerRadiusSq))
            return -1.0f;
        if (d2 < s.innerRadiusSq)
            return 1.0f;
        // On the rim of equal radii: full weight.
        const float span = s.outerRadiusSq - s.innerRadiusSq;
        // The fade is linear in the squared distance, which saves a root. With radii 10 and 20, a
        // point at 15 gets (400 - 225) / (400 - 100), about 0.58.
        return span > 0.0f ? (s.outerRadiusSq - d2) / span : 1.0f;
    }
    const Vec2 p = {x, y};
    const std::vector<Vec2> & points = region.polygon;
    if (!MathPointInPolygon(p, points.data(), points.size()))
        return -1.0f;
    // For a polygon this is the squared depth of the fade inward from its edges; at 0 there is no
    // fade, and the division below is avoided.
    if (!(s.innerRadiusSq > 0.0f))
        return 1.0f;
    // The closing edge, which the loop does not reach.
    float nearest = MathDistSqPointSegment2d(p, points.back(), points.front());
    for (size_t i = 1; i < points.size(); ++i)
        nearest = std::min(nearest, MathDistSqPointSegment2d(p, points[i - 1], points[i]));
    // With innerRadiusSq 100, a point 5 units from the nearest edge weighs 25 / 100 = 0.25; from
    // 10 units on it weighs 1.
    return std::min(nearest / s.innerRadiusSq, 1.0f);
}

void EnvUpdate(EnvObject * env, MapWater * water, float dt, const Vec3 & camera, const Vec3 & view) {
    using namespace IEnvUpdate;
    ASSERT(env);
    EnvFireworksUpdate(env, dt, camera, view);
    // Weigh adds to both lists, so the last update's weights must go first.
    env->skyWeights.clear();
    env->cloudWeights.clear();

    const EnvSettings & base = env->base.settings;
    Blend blend;
    blend.cloud = blend.skyNames = blend.waterNames = &env->base;
    // The camera is the square's lowest corner. This only gathers candidates; EnvRegionWeight
    // tests the camera's point itself.
    PartitionQueryRect(&env->partition, {camera.x, camera.y, camera.x + CANDIDATE_SQUARE, camera.y + CANDIDATE_SQUARE},
                       &s_candidates);
    for (void * candidate : s_candidates) {
        const EnvRegion & region = *static_cast<const EnvRegion *>(candidate);
        const float w = EnvRegionWeight(region, camera.x, camera.y);
        if (w < 0.0f || (region.tag && region.tag->preset))
            continue;
        Weigh(&blend, region, base, w, env);
    }
    Normalise(&env->cloudWeights, blend.total);
    Normalise(&env->skyWeights, blend.total);

    EnvSettings next{};
    Compose(&blend, *env, &next);
    SendPostProc(next.postProc, dt);
    SendFog(*env, next.fog);
    // Must come before the clouds and the water, which are given windDirection.
    SendWind(env, next.wind, dt);
    EnvCloudUpdate(env, dt, env->windDirection);
    EnvLightUpdate(&env->light, view, env->effective, next);
    EnvSkyUpdate(env, dt, next);
    UpdateWater(env, water, next, camera, dt);

    // Steps that compare with the previous settings must stay above this line.
    EnvSettingsAssign(&env->effective, next);
    EnvSettingsRelease(&next);
    // Kept for SendFog's comparison in the next update.
    env->fogScale = EnvGlobalFogScale();
}
