// Inside the water: the object, its tiers and the builders of its textures, materials and disc.
#pragma once
#include "Engine/Map/Water/MapWater.h"

#include <string>

enum : uint32_t {
    WATER_TIER_BASE = 0,     // one stage of the base texture
    WATER_TIER_FRAMES = 1,   // reflection, colour, base and 32 animation frames
    WATER_TIER_BUMP = 2,     // fixed stages: reflection distorted by the bump texture
    WATER_TIER_FRESNEL = 3,  // programs, one pass
    WATER_TIER_GLINT = 4,    // programs, the sun's glint in a second pass
    WATER_TIERS = 5,
};

// Device option 19 bits the tiers need.
enum : uint32_t {
    WATER_CAP_PROGRAM_MATERIALS = 0x200,
    WATER_CAP_PIXEL = 0x8000,
    WATER_CAP_TARGETS = 0x80000,
    WATER_CAP_VERTEX = 0x800000,
};

struct MapWater {
    uint32_t    absorptionReg = 0, fresnelReg = 0, patternReg = 0, specularReg = 0;
    int32_t     allowed[WATER_TIERS] = {1, 1, 1, 1, 1};  // a refused tier stays refused
    uint8_t     colourOfTexture[4] = {192, 192, 192, 192};
    float       radius = 28072.0f;
    HandleRec * materials[MAP_WATER_FRAMES] = {};
    HandleRec * model = nullptr;
    std::wstring frameNames[MAP_WATER_FRAMES];
    std::wstring baseName, bumpName;
    uint32_t    quality = 0;  // 1 full, 0 reduced
    float       surface = 0.0f;
    uint32_t    tier = MAP_WATER_NO_TIER;
    HandleRec * colour = nullptr;
    HandleRec * fresnel = nullptr;
    HandleRec * frames[MAP_WATER_FRAMES] = {};
    HandleRec * base = nullptr;
    HandleRec * bump = nullptr;
    HandleRec * target = nullptr;
    uint32_t    targetWidth = 0, targetHeight = 0;
    HandleRec * glint = nullptr;
    int32_t     visible = 1;
    HandleRec * vertex[2] = {};  // the surface's and the glint's
    HandleRec * pixel[2] = {};
    uint32_t    frame = 0;  // the tier-1 material shown
};

// Tier 0 needs nothing; 1-4 the reflection target; 2-4 the bump texture; 3-4 programs.
bool WaterTierUsesTarget(uint32_t tier);

// The procedural textures' top levels: a row of the fresnel ramp, a glint texel, a bump texel
// (du, dv) at level scale s.
uint8_t WaterFresnelTexel(uint32_t i, uint32_t n);
uint8_t WaterGlintTexel(uint32_t j, uint32_t n, uint32_t i, uint32_t m);
void    WaterBumpTexel(uint32_t j, uint32_t n, uint32_t i, uint32_t m, float s, int8_t out[2]);

// The colour texture's colour: alpha 0 becomes 1, 255 becomes 254.
void WaterAdjustedColour(const uint8_t color[4], uint8_t out[4]);
uint32_t WaterArgb(const uint8_t color[4]);

// Textures of a build; releasing takes everything but the target.
void WaterBuildTextures(MapWater * water, const MapWaterParams & params);
void WaterReleaseTextures(MapWater * water);
// Recreates the target when the screen asks for another size; true when it did.
bool WaterSizeTarget(MapWater * water);
void WaterRefreshColour(MapWater * water, const uint8_t color1[4]);

// The tier's material (tier 1: frame 0's); null when the device refuses it.
HandleRec * WaterBuildMaterial(MapWater * water, uint32_t tier);
// Tier 1's other 31 frames.
void        WaterBuildFrameMaterials(MapWater * water);
void        WaterReleaseMaterials(MapWater * water);
// The disc (1 + 16 x 24 vertices) with the first material, layer 7.
void        WaterBuildModel(MapWater * water);
void        WaterReleaseModel(MapWater * water);
// The surface's programs and the constants' registers, made once.
void        WaterBuildPrograms(MapWater * water);
