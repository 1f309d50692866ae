// The map's environment: one complete set of look values (fog, light, sky, water, wind, cloud
// layer, post-processing), a base set and regional sets that replace it group by group near
// them, blended around the camera every frame into the effective settings.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct EnvObject;
struct HandleRec;
struct MapSection;  // the water, until it is built
namespace ITerrain {
struct CTerrain;
}

constexpr uint32_t ENV_SECTION_SIGNATURE = 0x92991030;
constexpr uint32_t ENV_SECTION_VERSION = 16;

// Groups a region sets; the base has every bit.
enum : uint32_t {
    ENV_GROUP_CLOUD = 0x001,
    ENV_GROUP_POSTPROC = 0x002,
    ENV_GROUP_FOG = 0x004,
    ENV_GROUP_LIGHTING = 0x008,
    ENV_GROUP_EXTRA_NAME = 0x020,
    ENV_GROUP_SKY = 0x040,
    ENV_GROUP_WATER = 0x080,
    ENV_GROUP_WIND = 0x100,
};

// What the water reflects.
enum : uint32_t { ENV_REFLECT_AGENTS = 1, ENV_REFLECT_PROPS = 2, ENV_REFLECT_TERRAIN = 4 };
constexpr uint32_t ENV_WATER_MODES = 4;

// Names are interned: one shared copy per text, so equal names are equal pointers. Colours are
// bytes blue, green, red[, alpha].
struct EnvCloudLayer {
    float           opacity;
    float           fadeFraction;
    float           altitude;
    float           tiling;
    float           scrollSpeed;
    const wchar_t * texture;
};

struct EnvPostProc {
    float   scalar;
    float   passValue1;
    float   passValue2;
    uint8_t color[3];
};

struct EnvFog {
    uint8_t color[3];
    float   start;
    float   end;
    float   rangeStart;
    float   rangeEnd;
};

struct EnvLighting {
    uint8_t secondColor[3];
    float   secondIntensity;
    uint8_t sunColor[3];
    float   sunIntensity;
};

struct EnvSkySettings {
    float           cloudScale;
    float           hazeOffset;
    float           hazeDensity;
    const wchar_t * layers[3];
    float           cloudScroll1;
    float           cloudScroll2;
    float           sunSize;
    const wchar_t * sunTexture;
};

struct EnvWaterSettings {
    uint8_t         mode;  // below ENV_WATER_MODES
    uint32_t        reflectFlags;
    float           level;
    float           waveHeight;
    float           bumpScale;
    float           bumpScale2;
    float           bumpScroll;
    float           baseScale;
    float           baseScroll;
    float           fresnel;
    float           specular;
    float           projectionSize;
    uint8_t         color1[4];
    uint8_t         color2[4];
    const wchar_t * baseTexture;
    const wchar_t * bumpTexture;
};

struct EnvWind {
    float azimuth;
    float elevation;
    float turbulence;  // 0..1
    float speed;
};
static_assert(sizeof(EnvWind) == 16);

struct EnvSettings {
    float            x, y;           // a region's centre (a polygon's centroid)
    float            innerRadiusSq;  // full weight inside; a polygon's fade width squared
    float            outerRadiusSq;  // no weight beyond
    uint32_t         groupFlags;
    EnvCloudLayer    cloud;
    EnvPostProc      postProc;
    EnvFog           fog;
    EnvLighting      lighting;
    float            sunElevation;  // the base's, never blended
    const wchar_t *  extraName;
    EnvSkySettings   sky;
    EnvWaterSettings water;
    EnvWind          wind;
};

// The default settings, without names.
const EnvSettings & EnvDefaultSettings();

// The interned copy of a name with one more reference; null for null.
const wchar_t * EnvNameIntern(const wchar_t name[]);
void            EnvNameRelease(const wchar_t * name);
// Live interned names (a test's check that references balance).
size_t          EnvNameCount();

// The section body with its dependency list (names each ended by a zero, the list by an empty
// one; null for none): an environment to bind with EnvInit, or null when the body is malformed.
EnvObject * EnvImport(size_t size, const uint8_t * body, const wchar_t * names);
// The default settings, no regions; bound without terrain and water.
EnvObject * EnvCreateDefault(const RectF & mapRect);
void        EnvInit(EnvObject * env, const RectF & mapRect, ITerrain::CTerrain * terrain, MapSection * water);
// Turns the fog off and resets the post-processing.
void        EnvDestroy(EnvObject * env);

// The frame's blend for the camera at `camera`; `view` is the unit vector from the viewed point
// to the camera.
void EnvUpdate(EnvObject * env, MapSection * water, float dt, const Vec3 & camera, const Vec3 & view);
// Appends the cloud planes, the sky models and the fireworks, in that order, for a pass whose view
// has the camera's x and y at the origin.
void EnvDraw(EnvObject * env, const Vec3 & camera, std::vector<HandleRec *> * list);
// Which light zone is the graphics core's default: 0 its initial zone, 1 the zone of the light
// from the viewer's side, 2 the zone holding the sun's copy.
void EnvSetLightMode(EnvObject * env, uint32_t mode);
// Copies the settings of the region tagged `to` into the one tagged `from` (the base when `from`
// is unknown); at once, whatever `seconds`. An unknown `to` is logged.
void EnvFade(EnvObject * env, uint32_t from, uint32_t to, float seconds);
// Process-wide; below 0.1 counts as 0.1. In force at the next update.
void EnvSetFogScale(float scale);

// Of the effective settings.
const EnvSettings & EnvGetEffective(const EnvObject * env);
const EnvSettings & EnvGetBase(const EnvObject * env);
void     EnvGetLighting(const EnvObject * env, EnvLighting * out, float * sunElevation);
Vec3     EnvGetSunDirection(const EnvObject * env);
float    EnvGetWaterLevel(const EnvObject * env);
float    EnvGetDrawDistance(const EnvObject * env);
uint32_t EnvGetReflectFlags(const EnvObject * env);
uint32_t EnvGetWaterMode(const EnvObject * env);
bool     EnvNeedsReflection(const EnvObject * env);
float    EnvGetWindSway(const EnvObject * env);

#ifdef OV_DEV
// Test seams: the number of regions, a region's settings (index -1 the base), its polygon's
// point count and whether its tag marks a preset.
size_t              EnvDevRegionCount(const EnvObject * env);
const EnvSettings & EnvDevRegion(const EnvObject * env, int32_t index);
size_t              EnvDevPolygonPoints(const EnvObject * env, int32_t index);
bool                EnvDevIsPreset(const EnvObject * env, int32_t index);
// The wind direction of the last update, and the key signatures the sky and the cloud planes
// rebuild on (-2: at the next update).
Vec3                EnvDevWindDirection(const EnvObject * env);
int32_t             EnvDevKeySignature(const EnvObject * env, bool sky);
// The sky's shown setups of the last update, heaviest first, and its models (dome, cloud dome,
// sun; null when absent).
struct EnvDevSkySetup {
    int32_t key;
    float   weight;
};
std::vector<EnvDevSkySetup> EnvDevSkyShown(const EnvObject * env);
void                        EnvDevSkyModels(const EnvObject * env, HandleRec * models[3]);
#endif
