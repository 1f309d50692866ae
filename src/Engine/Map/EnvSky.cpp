// The sky: the dome and cloud dome geometry, the sun billboard, the per-frame choice of the two
// heaviest setups with their weights, the scrolling cloud layers and the models it draws.
#include "Engine/Map/EnvSkyInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMatConst.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/EnvShaders.h"

#include <algorithm>
#include <cmath>

namespace IEnvSky {
namespace {

// Draws the sky as a dome, an optional cloud dome and a sun billboard. EnvSkyBind notes the
// radius, the first EnvSkyUpdate builds the models, and later updates choose at most two setups,
// rebuild materials when the choice changes and advance the cloud scroll. EnvSkyDraw then sets the
// frame's constants or texture transform and lists the models. On the shader path the blend goes
// through constants; elsewhere it goes through the dome's colour. Textures stay in the sky's cache
// until EnvSkyDestroy.
constexpr uint32_t LAYER = 4;
constexpr uint32_t FORMAT = GR_FVF_POSITION | GR_FVF_COLOUR | GR_FVF_TEX0;
static_assert(FORMAT == 265);
constexpr uint32_t RINGS = 11, RING_VERTICES = 24;
constexpr uint32_t CAP_PATH = 0x8000, CAP_SHADERS = 0x800000;
constexpr float    TWO_PI = 6.2831855f;
constexpr float    NO_HAZE = 1e8f;
constexpr float    SUN_HALF_SIZE = 25000.0f;  // at sunSize 1
constexpr float    CLOUD_DOME_MAX_SCALE = 0.95f;
constexpr float    SCROLL_PERIOD = 32.0f;
constexpr uint32_t PIXEL = 0, VERTEX = 1;

// The layout has to follow FORMAT: 12 bytes of position, 4 of colour and 8 of texture coordinates
// make 24.
struct Vertex {
    float    x, y, z;
    uint32_t colour;
    float    u, v;
};
static_assert(sizeof(Vertex) == 24);

// Height, radius and texture row of each ring: a cylinder of height R closed by a flat cap.
constexpr float RING[RINGS][3] = {
    {0, 1, 1},      {0.03125f, 1, 0.96875f}, {0.0625f, 1, 0.9375f},   {0.125f, 1, 0.875f},
    {0.25f, 1, 0.75f}, {1, 1, 0.25f},        {1, 0.5f, 0.125f},       {1, 0.25f, 0.0625f},
    {1, 0.125f, 0.03125f}, {1, 0.0625f, 0.015625f}, {1, 0, 0.001953f},
};

// The programs address their constants by place in this list.
const char * const CONSTANT_NAMES[] = {"grWorldViewProjT0", "grWorldViewProjT1", "grWorldViewProjT2",
                                       "skyCloudScroll1",   "skyHazeScale",      "skyCloudScroll2",
                                       "grFogColor",        "skyBlendWeights0"};
constexpr uint32_t CONSTANT_COUNT = sizeof(CONSTANT_NAMES) / sizeof(CONSTANT_NAMES[0]);

// Rings of 24 vertices make 23 faces: the first and last share a place but have u 1 and 0, so the
// texture closes without a smear. Up is negative z. The grey grows with height: row 1 gives the
// minimum of 1, row 0.25 gives 143.
HandleRec * DomeGeoset(float radius) {
    Vertex vertices[RINGS * RING_VERTICES];
    for (uint32_t k = 0; k < RINGS; ++k) {
        const float h = RING[k][0], r = RING[k][1], v = RING[k][2];
        const uint32_t g = uint32_t(std::max((1.0f - v) * (1.0f - v) * 255.0f, 1.0f));
        for (uint32_t i = 0; i < RING_VERTICES; ++i) {
            const float t = float(i) / 23.0f * TWO_PI;
            vertices[k * RING_VERTICES + i] = {std::cos(t) * radius * r, std::sin(t) * radius * r, -radius * h,
                                               0xFF000000u | g << 16 | g << 8 | g, 1.0f - float(i) / 23.0f, v};
        }
    }
    uint16_t indices[(RINGS - 1) * 23 * 6];
    uint32_t n = 0;
    for (uint32_t k = 0; k + 1 < RINGS; ++k)
        for (uint32_t i = 0; i < 23; ++i) {
            // With i at most 22, the last face ends on vertex 23, the seam's second copy. For k
            // and i of 0 the triangles are 0, 25, 1 and 0, 24, 25.
            const uint16_t a = uint16_t(24 * k + i), b = uint16_t(24 * k + (i + 1) % 24);
            const uint16_t triangles[6] = {a, uint16_t(b + 24), b, a, uint16_t(a + 24), uint16_t(b + 24)};
            for (uint16_t index : triangles)
                indices[n++] = index;
        }
    return GrGeosetCreate(RINGS * RING_VERTICES, GrFvfCode(FORMAT), vertices, n, indices, 0);
}

// The caller keeps its own handles to the geoset and material: BuildSun closes both afterwards,
// while Build holds on to the dome's geoset for a second model.
HandleRec * LayerModel(HandleRec * geoset, HandleRec * material) {
    HandleRec * model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    GrModelObjectResetTransform(model, 0);
    GrModelSetLayer(model, LAYER);
    return model;
}

// One blended stage of the texture, unfogged: the sun lies beyond any fog's end and would take
// the fog's colour.
HandleRec * SunMaterial(HandleRec * texture) {
    const uint32_t blends[1] = {7}, perPass[1] = {1}, args[1] = {0x3}, colourOps[1] = {0}, alphaOps[1] = {0};
    const int32_t coords[1] = {0};
    HandleRec * const textures[1] = {texture};
    return GrMaterialCreateStages(1, blends, perPass, 1, args, textures, colourOps, alphaOps, nullptr, coords, nullptr,
                                  GR_MATERIAL_DISABLE_CULLING | GR_MATERIAL_NO_FOG, 0);
}

// A quad facing the origin at -direction x radius.
void BuildSun(EnvSky * sky, const EnvSkySettings & settings, const Vec3 & direction) {
    // The old sun goes first, so a setup without a texture or a positive size leaves none. The
    // negated test also turns away a NaN size.
    HandleCloseClear(&sky->sun);
    if (!settings.sunTexture || !(settings.sunSize > 0.0f))
        return;
    const float h = settings.sunSize * SUN_HALF_SIZE, R = sky->radius;
    // The light's direction points away from the sun, so the billboard sits on the opposite side.
    const Vec3 c = {-direction.x * R, -direction.y * R, -direction.z * R};
    // Across the view to the sun, and up along it; a sun overhead takes the x axis across.
    Vec3 across = {-direction.y, direction.x, 0.0f};
    float length = std::sqrt(across.x * across.x + across.y * across.y);
    // A vertical direction has no horizontal part, and dividing by its zero length would give NaN
    // corners.
    across = length > 0.0f ? Vec3{across.x / length, across.y / length, 0.0f} : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 up = {direction.y * across.z - direction.z * across.y, direction.z * across.x - direction.x * across.z,
                     direction.x * across.y - direction.y * across.x};
    Vertex vertices[4];
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const float a = corners[i][0] * h, b = corners[i][1] * h;
        vertices[i] = {c.x + across.x * a + up.x * b, c.y + across.y * a + up.y * b, c.z + across.z * a + up.z * b,
                       0xFFFFFFFFu, (corners[i][0] + 1.0f) * 0.5f, (1.0f - corners[i][1]) * 0.5f};
    }
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    HandleRec * geoset = GrGeosetCreate(4, GrFvfCode(FORMAT), vertices, 6, indices, 0);
    // The texture belongs to the cache and is not closed here.
    HandleRec * material = SunMaterial(EnvSkyPreloadTexture(sky, settings.sunTexture));
    sky->sun = LayerModel(geoset, material);
    HandleClose(material);
    HandleClose(geoset);
#ifdef OV_DEV
    // For checks that project the billboard themselves.
    LogPrintA(0, "trace env sun direction %.6f %.6f %.6f radius %.1f half %.1f", double(direction.x),
              double(direction.y), double(direction.z), double(R), double(h));
#endif
}

// Key -1 stands for the base, other keys are places in the region list.
const EnvSettings & Setup(const EnvObject & env, int32_t key) {
    return key < 0 ? env.base.settings : env.regions[size_t(key)]->settings;
}

// Runs from the first EnvSkyUpdate, so EnvSkyBind must have given a radius and the light its sun
// direction by then.
void Build(EnvObject * env, const EnvSettings & settings) {
    EnvSky * sky = &env->sky;
    ASSERT(sky->requestedRadius != 0.0f);
    sky->built = true;
    sky->radius = sky->requestedRadius;
    // Stands in the materials for a layer that has no name.
    sky->defaultTexture = GrBuildSolidTextureEx(0x00000000u, 0);
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetOption(nullptr, GR_OPT_CAPS) : 0;
    // Both bits are needed. Without a device the caps are 0 and the fixed stages are used.
    sky->shaderPath = (caps & CAP_PATH) && (caps & CAP_SHADERS);
    sky->domeGeoset = DomeGeoset(sky->radius);
    // A first material until the setups' are built.
    const uint32_t op = 0;
    HandleRec * plain = GrMaterialCreate(1, &sky->defaultTexture, &op, nullptr, nullptr, nullptr, 0, 0);
    sky->dome = LayerModel(sky->domeGeoset, plain);
    if (sky->shaderPath) {
        // Shares the dome's geoset and exists on the shader path alone, so other code tests for
        // null.
        sky->cloudDome = LayerModel(sky->domeGeoset, plain);
        // EnvSkyBuildMaterials picks from these slots by number: pixel 0 and 1 for one or two
        // skies, 2 and 3 for one or two cloud layers, vertex 0 for clouds and 1 for the sky. Keep
        // the order in step with it.
        const GrMaterialProgramSource programs[] = {
            {&sky->pixel[0], PIXEL, g_envPsSky1, g_envPsSky1Count},
            {&sky->pixel[1], PIXEL, g_envPsSky2, g_envPsSky2Count},
            {&sky->pixel[2], PIXEL, g_envPsCloud1, g_envPsCloud1Count},
            {&sky->pixel[3], PIXEL, g_envPsCloud2, g_envPsCloud2Count},
            {&sky->vertex[0], VERTEX, g_envVsCloud, g_envVsCloudCount},
            {&sky->vertex[1], VERTEX, g_envVsSky, g_envVsSkyCount},
        };
        GrMaterialProgramsCreate(uint32_t(std::size(programs)), programs, CONSTANT_COUNT, CONSTANT_NAMES);
        sky->hazeScale = GrMatConstGetRegister("skyHazeScale");
        sky->blend0 = GrMatConstGetRegister("skyBlendWeights0");
        sky->blend1 = GrMatConstGetRegister("skyBlendWeights1");
        sky->scroll1 = GrMatConstGetRegister("skyCloudScroll1");
        sky->scroll2 = GrMatConstGetRegister("skyCloudScroll2");
    }
    HandleClose(plain);
    BuildSun(sky, settings.sky, env->light.sunDirection);
    // Loads the first layers of the base and of regions with a sky early, so that they do not load
    // when first shown. Other layers wait until their setup is chosen.
    EnvSkyPreloadTexture(sky, env->base.settings.sky.layers[0]);
    for (const auto & region : env->regions)
        if (region->settings.groupFlags & ENV_GROUP_SKY)
            EnvSkyPreloadTexture(sky, region->settings.sky.layers[0]);
}

void SetConstant(uint32_t reg, float x, float y, float z, float w) {
    if (!GrDeviceExists())
        return;
    const float v[4] = {x, y, z, w};
    GrDeviceSetShaderConstant(nullptr, reg, v);
}

// Gives the part of a turn from 0 up to 1. The floor also brings negative angles into range: a
// quarter turn back is -0.25 and becomes 0.75.
float Fraction(float angle) {
    const float turns = angle / TWO_PI;
    return turns - std::floor(turns);
}

} // namespace
} // namespace IEnvSky

// A sky already built keeps its old radius, as Build alone reads this value.
void EnvSkyBind(EnvObject * env, float radius) {
    ASSERT(env);
    env->sky.requestedRadius = radius;
}

// Returns a handle the cache owns, so callers must not close it. Whatever the load returns is
// stored, so a name is loaded once.
HandleRec * EnvSkyPreloadTexture(EnvSky * sky, const wchar_t name[]) {
    ASSERT(sky);
    if (!name)
        return nullptr;
    const auto found = sky->cache.find(name);
    if (found != sky->cache.end())
        return found->second;
    HandleRec * texture = GrTextureLoad(name, 0);
    sky->cache.emplace(name, texture);
    return texture;
}

// Expects the new blend in settings while env->effective still holds the previous frame's, since
// the two are compared. The caller must have filled skyWeights and updated the light.
void EnvSkyUpdate(EnvObject * env, float dt, const EnvSettings & settings) {
    using namespace IEnvSky;
    ASSERT(env);
    EnvSky * sky = &env->sky;
    if (!sky->built)
        Build(env, settings);
    const EnvSettings & was = env->effective;
    // Comparing texture pointers is enough, because equal names are interned to one pointer.
    if (settings.sky.sunSize != was.sky.sunSize || settings.sky.sunTexture != was.sky.sunTexture ||
        settings.sunElevation != was.sunElevation)
        BuildSun(sky, settings.sky, env->light.sunDirection);

    std::vector<EnvWeight> & weights = env->skyWeights;
    ASSERT(!weights.empty());
    std::sort(weights.begin(), weights.end(), [](const EnvWeight & a, const EnvWeight & b) { return a.weight > b.weight; });
    if (weights.size() > 2) {
        // The two that remain are scaled to sum to 1: weights 0.5, 0.3 and 0.2 become 0.625 and
        // 0.375.
        weights.resize(2);
        const float sum = weights[0].weight + weights[1].weight;
        weights[0].weight /= sum;
        weights[1].weight /= sum;
    }
    // The keys themselves, not a folded word, say whether the shown setups changed.
    std::vector<int32_t> keys;
    int32_t folded = 0;
    for (const EnvWeight & w : weights) {
        keys.push_back(w.key);
        folded = int32_t(uint32_t(w.key) | uint32_t(folded) << 8);
    }
    // The -2 left by EnvFade forces a rebuild even when the keys match, because the settings
    // behind them have changed.
    if (env->skyKeys == -2 || keys != sky->shownKeys) {
        const EnvSkySettings * setups[2] = {};
        for (size_t i = 0; i < keys.size(); ++i)
            setups[i] = &Setup(*env, keys[i]).sky;
        EnvSkyBuildMaterials(sky, uint32_t(keys.size()), setups);
        sky->shownKeys = keys;
        // A fold can come out as -2 by itself: the base followed by region 254 gives 0xFFFFFFFE.
        // Storing -3 instead avoids a rebuild each frame.
        env->skyKeys = folded == -2 ? -3 : folded;
    }
    if (weights.size() == 2) {
        if (sky->shaderPath) {
            SetConstant(sky->blend0, 0, 0, 0, weights[0].weight);
            SetConstant(sky->blend1, 0, 0, 0, weights[1].weight);
        } else {
            // The second setup's pass lies over the first by this alpha, so it is the second's
            // share: a first weight of 0.625 gives 255 - 159 = 96.
            const uint32_t g = 255 - uint32_t(std::floor(weights[0].weight * 255.0f));
            GrModelSetColor(sky->dome, g << 24 | g << 16 | g << 8 | g);
        }
    }
    // The angles are in radians. At scroll speed 1 a full turn takes 32 times two pi, about 201
    // units of dt.
    sky->angle1 += was.sky.cloudScroll1 * dt / SCROLL_PERIOD;
    sky->angle2 += was.sky.cloudScroll2 * dt / SCROLL_PERIOD;
}

// Lists the dome, then the cloud dome, then the sun. Before the first update nothing is built and
// nothing is listed.
void EnvSkyDraw(EnvObject * env, const EnvSkySettings & settings, std::vector<HandleRec *> * list) {
    using namespace IEnvSky;
    ASSERT(env && list);
    EnvSky * sky = &env->sky;
    if (!sky->built)
        return;
    const float a1 = Fraction(sky->angle1), a2 = Fraction(sky->angle2);
    if (sky->shaderPath) {
        const float density = settings.hazeDensity;
        // A density of 2 gives 0.25. Zero would divide by zero, so it takes the large constant
        // instead.
        SetConstant(sky->hazeScale, density != 0.0f ? 1.0f / (density * density) : NO_HAZE, -settings.hazeOffset, 0, 0);
        SetConstant(sky->scroll1, a1, 0, 0, 0);
        if (sky->cloudDome)
            SetConstant(sky->scroll2, a2, 0, 0, 0);
        const uint8_t * fog = env->effective.fog.color;
        // The stored colour is blue first, so the order is turned here as in EnvSendFog: {128,
        // 128, 96} gives a red of 96 / 255.
        SetConstant(GrMatConstGetRegister("grFogColor"), fog[2] / 255.0f, fog[1] / 255.0f, fog[0] / 255.0f, 1.0f);
    } else {
        // The fixed stages scroll their cloud layer by this transform. Push and pop leave the
        // caller's texture transform as it was.
        GrTransformPush(GR_TRANSFORM_TEXTURE);
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {a1, 0.0f, 0.0f});
        GrModelSetTextureTransform(sky->dome, 0);
        GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
    }
    list->push_back(sky->dome);
    // The flag is set by EnvSkyBuildMaterials when a shown setup names a third layer.
    if (sky->cloudDome && sky->upperClouds) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        // The cap keeps the cloud dome inside the sky dome: cloudScale 1 is cut to 0.95 and gives
        // 0.975, and 0 gives 0.5.
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, (std::min(settings.cloudScale, CLOUD_DOME_MAX_SCALE) + 1.0f) * 0.5f);
        GrModelSetTransform(sky->cloudDome, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        list->push_back(sky->cloudDome);
    }
    if (sky->sun)
        list->push_back(sky->sun);
}

// Closes the models and programs, then the cached textures. With built false again, EnvSkyDraw
// lists nothing.
void EnvSkyDestroy(EnvObject * env) {
    ASSERT(env);
    EnvSky * sky = &env->sky;
    HandleRec ** handles[] = {&sky->dome, &sky->cloudDome, &sky->sun, &sky->domeGeoset, &sky->defaultTexture,
                              &sky->pixel[0], &sky->pixel[1], &sky->pixel[2], &sky->pixel[3],
                              &sky->vertex[0], &sky->vertex[1]};
    for (HandleRec ** handle : handles)
        HandleCloseClear(handle);
    for (auto & entry : sky->cache)
        HandleCloseSafe(entry.second);
    sky->cache.clear();
    sky->built = false;
}

#ifdef OV_DEV
// After an update there are at most two, heaviest first.
std::vector<EnvDevSkySetup> EnvDevSkyShown(const EnvObject * env) {
    std::vector<EnvDevSkySetup> shown;
    for (const EnvWeight & w : env->skyWeights)
        shown.push_back({w.key, w.weight});
    return shown;
}

// The handles stay the sky's; the cloud dome and the sun may be null.
void EnvDevSkyModels(const EnvObject * env, HandleRec * models[3]) {
    models[0] = env->sky.dome;
    models[1] = env->sky.cloudDome;
    models[2] = env->sky.sun;
}
#endif
