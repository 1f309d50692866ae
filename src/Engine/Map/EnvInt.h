// Inside the environment: the regions, tags and the object, the settings' name references, and
// the hooks of its parts (sky, cloud planes, lights, water, fireworks).
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Map/Env.h"
#include "Engine/Services/Partition.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct EnvTag {
    uint32_t id;
    int32_t  target;  // a region index, -1 the base
    bool     preset;  // never placed: only a source for EnvFade
};

struct EnvRegion {
    EnvSettings       settings{};
    int32_t           index = -1;  // -1 the base
    PartitionEntry    partition;
    const EnvTag *    tag = nullptr;
    std::vector<Vec2> polygon;  // empty for a circle
};

struct EnvWeight {
    int32_t key;  // a region index, -1 the base
    float   weight;
};

// The environment's lights: the sun in the initial zone, its copy in zone B, and in zone A a
// white light from the viewer's side. A map loaded off the application thread makes them at
// its first update.
struct EnvLight {
    RectF       mapRect{};
    HandleRec * viewLight = nullptr;
    HandleRec * zoneA = nullptr;
    HandleRec * sunLight = nullptr;
    Vec3        sunDirection{};
    HandleRec * zoneBSunLight = nullptr;
    HandleRec * zoneB = nullptr;
};

// The sky: a dome of sky and cloud layer, on the program paths a smaller cloud dome, and the sun
// billboard; up to two setups (the base's and the regions' sky groups) cross-faded.
struct EnvSky {
    int32_t     upperClouds = 1;  // some shown setup has a layer 2 texture
    float       radius = 0.0f;    // of the built geometry
    float       requestedRadius = 0.0f;
    bool        built = false;
    bool        shaderPath = false;
    HandleRec * dome = nullptr;
    HandleRec * cloudDome = nullptr;  // shader path only
    HandleRec * domeGeoset = nullptr;
    HandleRec * sun = nullptr;
    HandleRec * pixel[4] = {};   // dome one and two setups, cloud dome one and two
    HandleRec * vertex[2] = {};  // cloud dome, sky dome
    HandleRec * defaultTexture = nullptr;
    std::unordered_map<std::wstring, HandleRec *> cache;  // the environment's textures by name
    float       angle1 = 0.0f;
    float       angle2 = 1.5707964f;
    std::vector<int32_t> shownKeys;  // the setups the materials were built for, in order
    uint32_t    hazeScale = 0, blend0 = 0, blend1 = 0, scroll1 = 0, scroll2 = 0;  // registers
};

struct EnvObject {
    std::vector<EnvWeight> cloudWeights;
    int32_t                cloudKeys = -2;  // -2: rebuild
    EnvLight               light{};
    EnvSky                 sky;
    std::vector<EnvWeight> skyWeights;
    int32_t                skyKeys = -2;
    EnvSettings            effective{};
    int32_t                reflectionNeeded = 0;
    float                  fogScale = 1.0f;  // in force when the fog was last sent
    Vec3                   windDirection{1.0f, 0.0f, 0.0f};
    EnvRegion              base;
    std::vector<std::unique_ptr<EnvRegion>> regions;
    CPartition             partition;
    std::unordered_multimap<uint32_t, EnvTag> tags;
    RectF                  mapRect{};
};

// Adds a reference to every name of the settings; releases them and clears the pointers.
void EnvSettingsAddRefs(const EnvSettings & settings);
void EnvSettingsRelease(EnvSettings * settings);
// Names that point into a dependency list become interned references.
void EnvSettingsInternBorrowed(EnvSettings * settings);
// Every group and the sun elevation from `from`, the header kept; names referenced anew.
void EnvSettingsCopyGroups(EnvSettings * to, const EnvSettings & from);
// A whole record with its own references, the old ones released.
void EnvSettingsAssign(EnvSettings * to, const EnvSettings & from);
// Replaces a held name by another, references moved.
void EnvNameSet(const wchar_t ** slot, const wchar_t * name);

// Frees an environment that was never bound (a failed import).
void  EnvFreeUnbound(EnvObject * env);
// The process-wide fog scale; the fog (its end scaled) and its range to the device.
float EnvGlobalFogScale();
void  EnvSendFog(const EnvFog & fog, float scale);
void  EnvSendFogRange(const EnvFog & fog);

// A region's weight at a ground point: 0..1, or below 0 outside.
float EnvRegionWeight(const EnvRegion & region, float x, float y);

// The parts the environment drives. The lights' sun direction follows the sun elevation.
void EnvLightCreate(EnvLight * light, const RectF & mapRect, const EnvLighting & lighting, float sunElevation);
void EnvLightUpdate(EnvLight * light, const Vec3 & view, const EnvSettings & before, const EnvSettings & after);
void EnvLightDestroy(EnvLight * light);
void EnvCloudBuildAlphaMaps(EnvObject * env, ITerrain::CTerrain * terrain);
void EnvCloudUpdate(EnvObject * env, float dt, const Vec3 & wind);
void EnvCloudDestroy(EnvObject * env);
void EnvSkyBind(EnvObject * env, float radius);
// `settings` are the frame's new ones; the environment still holds the previous frame's.
void EnvSkyUpdate(EnvObject * env, float dt, const EnvSettings & settings);
void EnvSkyDraw(EnvObject * env, const EnvSkySettings & sky, std::vector<HandleRec *> * list);
void EnvSkyDestroy(EnvObject * env);
// The cached texture of the name (a reference the cache keeps), loaded when new.
HandleRec * EnvSkyPreloadTexture(EnvSky * sky, const wchar_t name[]);
void EnvCloudDraw(EnvObject * env, const Vec3 & camera, std::vector<HandleRec *> * list);
void EnvWaterSetTexture(MapSection * water, bool bump, const wchar_t * name);
// Whether a reflection pass is needed.
bool EnvWaterUpdate(MapSection * water, const Vec3 & camera, float dt, const Vec3 & sunDirection,
                    const uint8_t sunColor[3], const EnvWaterSettings & settings);
void EnvFireworksUpdate(EnvObject * env, float dt, const Vec3 & camera, const Vec3 & view);
void EnvFireworksStop(EnvObject * env);
