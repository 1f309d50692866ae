// The map's water surface: a disc around the camera at the bobbing water level, drawn in the
// best of five tiers the device and the environment's water settings allow, with a planar
// reflection rendered into a texture.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HandleRec;
struct MapWater;

// Handed in every frame by the environment. Colours are bytes blue, green, red, alpha.
struct MapWaterParams {
    float   level;
    float   radius;
    float   waveHeight;
    float   bumpScale;
    float   bumpScale2;
    float   bumpScroll;
    float   baseScale;
    float   baseScroll;
    float   fresnel;
    float   specular;
    float   glintSize;
    float   windX, windY;  // the wind direction's horizontal part, unit
    uint8_t color1[4];
    uint8_t color2[4];
};

constexpr float    MAP_WATER_RADIUS = 33941.0f;
constexpr uint32_t MAP_WATER_VERSION = 1;
constexpr uint32_t MAP_WATER_FRAMES = 32;
constexpr uint32_t MAP_WATER_NO_TIER = 5;

// The section's Create (no Water chunk) and Load: body u32 version 1, u8 quality; names the
// dependency list, its first 32 names the animation frames. Null only for a fault of the list.
MapWater * MapWaterCreate();
MapWater * MapWaterLoad(size_t size, const uint8_t * body, const wchar_t * names);
void       MapWaterDestroy(MapWater * water);

// An empty name means none; a change releases the model and textures, rebuilt at the next update.
void  MapWaterSetBaseTexture(MapWater * water, const wchar_t name[]);
void  MapWaterSetBumpTexture(MapWater * water, const wchar_t name[]);
void  MapWaterSetQuality(MapWater * water, uint32_t quality);
// The frame's level, tier and render state; true when a reflection pass is needed.
bool  MapWaterUpdate(MapWater * water, const Vec3 & camera, float dt, const Vec3 & sunDirection,
                     const uint8_t sunColor[3], const MapWaterParams & params);
// The surface's z (z points down).
float MapWaterGetLevel(const MapWater * water);
// Appends the water model when it is visible.
void  MapWaterDraw(MapWater * water, std::vector<HandleRec *> * list);
// Renders the models into the reflection target, clipped to what lies above the surface.
void  MapWaterDrawReflection(MapWater * water, uint32_t count, HandleRec * const models[]);

// The reflection target's size for a screen, at full quality or reduced; a minimised window's
// screen gives 8 x 8.
void MapWaterTargetSize(uint32_t width, uint32_t height, bool full, uint32_t * targetWidth, uint32_t * targetHeight);

#ifdef OV_DEV
// Test seam: the tier (5 none), the quality, the reflection target, the model and what the
// tier holds (null when absent).
struct MapWaterDevState {
    uint32_t    tier;
    uint32_t    quality;
    uint32_t    targetWidth, targetHeight;
    bool        visible;
    HandleRec * model;
    HandleRec * material;
    HandleRec * target;
    HandleRec * colour;
    HandleRec * fresnel;
    HandleRec * bump;
    HandleRec * base;
    HandleRec * glint;
    HandleRec * frame0;
};
MapWaterDevState MapWaterDevGet(const MapWater * water);
#endif
