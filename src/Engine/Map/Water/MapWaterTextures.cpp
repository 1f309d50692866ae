// The water's textures: the procedural fresnel ramp, glint and bump, the solid colour, base and
// frame textures or the named ones, and the reflection target sized from the screen.
#include "Engine/Map/Water/MapWaterInt.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Image/ImgMem.h"

#include <algorithm>
#include <cmath>

namespace IMapWaterTextures {
namespace {

constexpr uint32_t RAMP_WIDTH = 256, RAMP_HEIGHT = 4, SIDE = 256;
constexpr uint32_t COLOUR_FLAGS = GR_TEXTURE_WRITABLE;
constexpr uint32_t BLACK = 0xFF000000u, GREY = 0xFF808080u;
// A device that reports less video memory than this gets the halved target, whatever the quality
// setting.
constexpr uint32_t FULL_TARGET_MEMORY = 0x4000000;
constexpr float    BUMP_LEVEL_SCALE = 0.75f;

// Stops at 1, so the 256 x 4 ramp steps through 128 x 2, 64 x 1 and 32 x 1 down to 1 x 1, and no
// level gets a side of zero.
uint32_t Half(uint32_t v) {
    return std::max(v >> 1, 1u);
}

// Every level, halving down to 1 x 1, each made by `texel`(level pixels, its size, level scale).
template <class Fill>
HandleRec * Procedural(ImgFormat format, uint32_t bytesPerTexel, uint32_t width, uint32_t height, Fill fill) {
    ImgBuffer * image = ImgMemAlloc(format, {width, height}, 0, nullptr);
    const uint32_t levels = ImgMemLevelCount(image);
    float scale = 1.0f;
    for (uint32_t level = 0, w = width, h = height; level < levels; ++level, w = Half(w), h = Half(h)) {
        uint8_t * pixels = image[level];
        for (uint32_t i = 0; i < h; ++i)
            for (uint32_t j = 0; j < w; ++j)
                fill(pixels + (size_t(i) * w + j) * bytesPerTexel, j, w, i, h, scale);
        // The scale runs 1, 0.75, 0.5625 and so on, which flattens the bump in its smaller levels;
        // the ramp and glint fills ignore it.
        scale *= BUMP_LEVEL_SCALE;
    }
    return GrTextureCreate(image, format, {width, height}, levels, 0);
}

HandleRec * Named(const std::wstring & name, uint32_t fallback) {
    return name.empty() ? GrBuildSolidTexture(fallback) : GrTextureLoad(name.c_str(), 0);
}

// Largest power of two above neither v nor `most`, itself a power of two here: 1080 limited to 512
// gives 512, and 300 gives 256. A v of 0 gives 1.
uint32_t PowerBelow(uint32_t v, uint32_t most) {
    uint32_t p = 1;
    while (p * 2 <= v && p * 2 <= most)
        p *= 2;
    return p;
}

} // namespace
} // namespace IMapWaterTextures

// Falls from 255 at i = 0 with the eighth power of a base that runs from 1 to nearly 2: halfway it
// is 255 / 25.6, stored as 9, and at 255 of 256 it is 1.
uint8_t WaterFresnelTexel(uint32_t i, uint32_t n) {
    return uint8_t(std::floor(255.0 / std::pow(double(i) / n + 1.0, 8.0)));
}

// Peaks at 255 in the centre and drops fast: a quarter of the width away it is already 3. Past a
// radius of 0.6 the base turns negative, but its even power stays so small there that the corners
// store 0.
uint8_t WaterGlintTexel(uint32_t j, uint32_t n, uint32_t i, uint32_t m) {
    const double c = double(j) / n - 0.5, r = double(i) / m - 0.5;
    const double v = std::pow(1.0 - std::sqrt(c * c + r * r) * 1.6666666, 8.0) * 255.0;
    return uint8_t(std::clamp(v, 0.0, 255.0));
}

// Sums four waves of amplitude 24, 32, 24 and 32, so each component stays within 112 times s. With
// s at most 1 that fits an int8_t; larger amplitudes could overflow it.
void WaterBumpTexel(uint32_t j, uint32_t n, uint32_t i, uint32_t m, float s, int8_t out[2]) {
    const double c = double(j) / n - 0.5, r = double(i) / m - 0.5;
    const double a1 = 150 * (0.85 * c - r), a2 = 80 * (0.85 * r - c), a3 = 140 * (c + r), a4 = 55 * (c + r);
    const double du = (24 * std::cos(a3) + 32 * std::cos(a2) + 24 * std::cos(a1) + 32 * std::cos(a4)) * s;
    const double dv = (24 * std::sin(a3) + 32 * std::sin(a2) + 24 * std::sin(a1) + 32 * std::sin(a4)) * s;
    out[0] = int8_t(std::lround(du));
    out[1] = int8_t(std::lround(dv));
}

// Holds alpha between 1 and 254. The build and the refresh both store and compare colours in this
// form, so an alpha going from 0 to 1 counts as no change.
void WaterAdjustedColour(const uint8_t color[4], uint8_t out[4]) {
    std::copy(color, color + 4, out);
    out[3] = color[3] == 0 ? 1 : color[3] == 255 ? 254 : color[3];
}

// Byte 0 lands in the lowest bits: {0x10, 0x20, 0x30, 0x40} gives 0x40302010.
uint32_t WaterArgb(const uint8_t c[4]) {
    return uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
}

bool WaterTierUsesTarget(uint32_t tier) {
    return tier >= WATER_TIER_FRAMES && tier < WATER_TIERS;
}

void MapWaterTargetSize(uint32_t width, uint32_t height, bool full, uint32_t * targetWidth, uint32_t * targetHeight) {
    using namespace IMapWaterTextures;
    // A minimised window still gets a target a device can make.
    if (width <= 1 || height <= 1) {
        *targetWidth = *targetHeight = 8;
        return;
    }
    // A 1920 x 1080 screen gives 1024 x 512 here, and 512 x 256 when the target is not full.
    uint32_t h = PowerBelow(height, 512), w = PowerBelow(width, 1024);
    if (!full)
        h = Half(h), w = Half(w);
    // The height may not exceed the width: a 300 x 1080 window starts as 256 x 512 and ends as 256
    // x 256.
    h = std::min(h, w);
    // The width is held to eight times the height: a full 1024 x 100 starts as 1024 x 64 and ends
    // as 512 x 64.
    w = std::min(w, 8 * h);
    *targetWidth = w;
    *targetHeight = h;
}

// Overwrites the texture handles without closing them, so WaterReleaseTextures must come first on
// a rebuild. The texture names in `water` must already be set.
void WaterBuildTextures(MapWater * water, const MapWaterParams & params) {
    using namespace IMapWaterTextures;
    uint8_t colour[4];
    WaterAdjustedColour(params.color1, colour);
    std::copy(colour, colour + 4, water->colourOfTexture);
    // Made writable because WaterRefreshColour later copies new colours into this same texture.
    water->colour = GrBuildSolidTextureEx(WaterArgb(colour), COLOUR_FLAGS);
    water->fresnel = Procedural(IMG_A_8, 1, RAMP_WIDTH, RAMP_HEIGHT,
                                [](uint8_t * t, uint32_t j, uint32_t w, uint32_t, uint32_t, float) {
                                    *t = WaterFresnelTexel(j, w);
                                });
    for (uint32_t i = 0; i < MAP_WATER_FRAMES; ++i)
        water->frames[i] = Named(water->frameNames[i], GREY);
    water->base = Named(water->baseName, BLACK);
    if (!water->bumpName.empty())
        water->bump = GrTextureLoad(water->bumpName.c_str(), 0);
    else
        water->bump = Procedural(IMG_VU_88, 2, SIDE, SIDE,
                                 [](uint8_t * t, uint32_t j, uint32_t w, uint32_t i, uint32_t h, float s) {
                                     WaterBumpTexel(j, w, i, h, s, reinterpret_cast<int8_t *>(t));
                                 });
    water->glint = Procedural(IMG_L_8, 1, SIDE, SIDE,
                              [](uint8_t * t, uint32_t j, uint32_t w, uint32_t i, uint32_t h, float) {
                                  *t = WaterGlintTexel(j, w, i, h);
                              });
    WaterSizeTarget(water);
}

void WaterReleaseTextures(MapWater * water) {
    HandleRec ** slots[] = {&water->colour, &water->fresnel, &water->base, &water->bump, &water->glint};
    for (HandleRec ** slot : slots)
        if (*slot)
            HandleCloseClear(slot);
    for (HandleRec *& frame : water->frames)
        if (frame)
            HandleCloseClear(&frame);
}

// True means water->target is a new handle and the old one is closed; false means the present
// target already has the right size.
bool WaterSizeTarget(MapWater * water) {
    using namespace IMapWaterTextures;
    const bool device = GrDeviceExists();
    const uint32_t width = device ? GrDeviceGetOption(nullptr, GR_OPT_WIDTH) : 0;
    const uint32_t height = device ? GrDeviceGetOption(nullptr, GR_OPT_HEIGHT) : 0;
    bool full = water->quality != 0;
    if (device && GrDeviceGetOption(nullptr, GR_OPT_VIDEO_MEMORY) < FULL_TARGET_MEMORY)
        full = false;
    uint32_t w, h;
    MapWaterTargetSize(width, height, full, &w, &h);
    if (water->target && w == water->targetWidth && h == water->targetHeight)
        return false;
    if (water->target)
        HandleCloseClear(&water->target);
    water->target = GrTextureCreateRenderTarget({w, h}, false);
    water->targetWidth = w;
    water->targetHeight = h;
    if (device)
        GrDeviceTouchTextures(nullptr, 1, &water->target);
    return true;
}

void WaterRefreshColour(MapWater * water, const uint8_t color1[4]) {
    uint8_t colour[4];
    WaterAdjustedColour(color1, colour);
    if (!water->colour || std::equal(colour, colour + 4, water->colourOfTexture))
        return;
    std::copy(colour, colour + 4, water->colourOfTexture);
    // The new colour is copied into the existing texture, so water->colour stays the same handle;
    // this solid texture only carries the colour and is closed at the end.
    HandleRec * solid = GrBuildSolidTexture(WaterArgb(colour));
    GrTextureBlt(water->colour, 0, 0, solid, 0);
    HandleClose(solid);
}
