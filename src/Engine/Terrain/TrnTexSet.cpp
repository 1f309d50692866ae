/*
 * Owns the lifetime of the terrain's texture set and changes the values its chunks are drawn with.
 * Light values go through Relight, which only queues the window's chunks for later runs; mode and
 * variant go through Rematerial, which also runs tasks before and after the change. TrnTexSetShine
 * queues nothing, as its values reach the terrain programs as constants.
 */
#include "Engine/Terrain/Terrain.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnUpdate.h"

#include <algorithm>
#include <cmath>

namespace {

// The window's chunks take the new light: a light task and a texture task each.
void Relight(ITerrain::CTerrain * terrain) {
    TrnWindowRequeueStamped(terrain, terrain->update.window, TRN_ADD_LIGHT);
}

// Materials change with the value: near chunks are rebuilt, the others get a texture task.
void Rematerial(ITerrain::CTerrain * terrain, uint32_t TrnTexSet::* field, uint32_t value) {
    // Work already queued gets up to 5,000,000 units under the old value, the requeued chunks as
    // much under the new one. While the view is paused neither run does anything.
    TrnRunPending(terrain);
    terrain->texSet.*field = value;
    TrnWindowRequeueStamped(terrain, terrain->update.window, TRN_ADD_TABLES_STALE);
    TrnRunPending(terrain);
}

} // namespace

TrnTexSet::TrnTexSet() : interactive(PropIsInteractive()) {
    RandMinStdSeed(&random, 0);
    // Texture tasks run only where device objects are made.
    if (interactive) {
        shadowBits.resize(TRN_SHADOW_BYTES);
        light.resize(TRN_LIGHT_BYTES);
    }
}

TrnTexSet::~TrnTexSet() {
    TrnTexFreeChunkImages(this);
    TrnTexDestroyRecords(this);
    for (HandleRec ** handle : {&debugTexture, &shinyTexture, &atlas.texture, &blank})
        HandleCloseClear(handle);
}

void TrnTexFreeChunkImages(TrnTexSet * set) {
    ASSERT(set);
    // Pointers to the members, so that the set's own fields become null and a later call, from a
    // window release or the destructor, frees nothing twice.
    for (ImgBuffer ** image : {&set->lightImage, &set->farImage}) {
        if (*image)
            GrImageFree(*image);
        *image = nullptr;
    }
}

void TrnSetTextureMode(ITerrain::CTerrain * terrain, uint32_t mode) {
    ASSERT(terrain && !terrain->reserved);
    ASSERT(mode == TRN_TEX_MODE_NORMAL || mode == TRN_TEX_MODE_DEBUG);
    if (terrain->texSet.mode != mode)
        Rematerial(terrain, &TrnTexSet::mode, mode);
}

void TrnTexDebugSetTexture(ITerrain::CTerrain * terrain, HandleRec * texture) {
    ASSERT(terrain && !terrain->reserved);
    TrnTexSet & set = terrain->texSet;
    HandleCloseClear(&set.debugTexture);
    // The set holds its own duplicate until the next call or the destructor; null leaves it
    // without a debug texture.
    set.debugTexture = texture ? HandleDuplicate(texture) : nullptr;
    TrnWindowRequeueStamped(terrain, terrain->update.window, TRN_ADD_TABLES_STALE);
}

const uint16_t * TrnTexGetTable(const ITerrain::CTerrain * terrain, uint32_t * count) {
    ASSERT(terrain && count);
    *count = uint32_t(terrain->texSet.colours.size());
    // Points into the set's vector, so it is good only until the colours next change.
    return terrain->texSet.colours.data();
}

void TrnTexSetAmbient(ITerrain::CTerrain * terrain, float value) {
    terrain->texSet.ambient = value;
    Relight(terrain);
}

void TrnTexSetDiffuse(ITerrain::CTerrain * terrain, float value) {
    terrain->texSet.diffuse = value;
    Relight(terrain);
}

void TrnTexSetShadowColour565(ITerrain::CTerrain * terrain, uint16_t colour) {
    // 0x1234 is stored as 0x12341234.
    terrain->texSet.shadowColour = uint32_t(colour) | uint32_t(colour) << 16;
    Relight(terrain);
}

void TrnColourLimitBrightness(uint8_t rgb[3], float limit) {
    const float m = float(std::max({rgb[0], rgb[1], rgb[2]})) / 255.0f;
    // With a limit of 0 or more, black leaves here, so the division by m below never meets zero.
    if (m <= limit)
        return;
    for (int c = 0; c < 3; ++c)
        rgb[c] = uint8_t(MathRoundToUnsigned(float(rgb[c]) * limit / m));
}

void TrnTexSetShadowColour(ITerrain::CTerrain * terrain, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t rgb[3] = {r, g, b};
    TrnColourLimitBrightness(rgb, 0.15f);
    // Adding 128 before the division by 255 rounds to the nearest step. (255, 128, 0) is first
    // limited to (38, 19, 0), then gives r5 = 1306 / 255 = 5, g6 = 1325 / 255 = 5 and b5 = 0,
    // packed as 0x28A0.
    const uint32_t r5 = (rgb[0] * 31u + 128) / 255;
    const uint32_t g6 = (rgb[1] * 63u + 128) / 255;
    const uint32_t b5 = (rgb[2] * 31u + 128) / 255;
    TrnTexSetShadowColour565(terrain, uint16_t(r5 << 11 | g6 << 5 | b5));
}

void TrnTexSetLightAngle(ITerrain::CTerrain * terrain, float radians) {
    TrnTexSet & set = terrain->texSet;
    set.lightElevation = radians;
    // A unit vector in the x-z plane, which has to change together with lightElevation.
    set.lightDir[0] = std::cos(radians);
    set.lightDir[1] = 0.0f;
    set.lightDir[2] = std::sin(radians);
    Relight(terrain);
}

void TrnTexSetVariant(ITerrain::CTerrain * terrain, uint32_t on) {
    if (terrain->texSet.variant != on)
        Rematerial(terrain, &TrnTexSet::variant, on);
}

void TrnTexSetShine(TrnTexSet * set, const wchar_t * name, float strength, float scale, float normalScale,
                    float height) {
    ASSERT(set);
    set->shinyStrength = strength;
    set->shinyScale = scale;
    set->normalScale = normalScale;
    set->shinyHeight = height;
    set->shinyName = name ? name : L"";
    if (!set->interactive)
        return;
    HandleCloseClear(&set->shinyTexture);
    if (!set->shinyName.empty())
        set->shinyTexture = GrTextureLoad(set->shinyName.c_str(), 0);
    if (GrDeviceExists())
        TrnTexSetShineConstants(set);
}

