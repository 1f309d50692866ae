// Colour ramps of text: intensity to finished pixels of a target format, with 16 shadow variants,
// cached by key; and FontConvert, which colours an intensity image through a ramp and an effect.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstdint>

enum : uint32_t {
    GR_TEXT_BOLD      = 0x01,
    GR_TEXT_ACCEL     = 0x02,
    GR_TEXT_INVERSE   = 0x04,
    GR_TEXT_OUTLINE   = 0x08,
    GR_TEXT_SHADOW    = 0x10,
    GR_TEXT_SHADOW_UP = 0x20,
    GR_TEXT_GLOW      = 0x40,
    GR_TEXT_STRIKE    = 0x80,
    GR_TEXT_UNDERLINE = 0x100,
};

constexpr uint32_t FNT_RAMP_TABLES = 17;
constexpr uint32_t FNT_RAMP_ENTRIES = 256;
constexpr uint32_t FNT_RAMP_IDLE_LIMIT = 6000;  // releases a ramp may sit unused

// Turns an "ARGB 8888" value into a pixel of `format`.
using FntPixelConverter = uint32_t (*)(ImgFormat format, uint32_t argb);

void FntSetCallback(FntPixelConverter converter);
// Table 0 of the ramp (the 16 shadow tables follow it); `fill` is ARGB. e0 must be at least 1.
const uint32_t * FntColorBuildRamp(ImgFormat format, uint32_t fill, uint8_t t0, uint8_t t1, uint8_t e0, uint8_t e1);
// Ages every ramp by one release and frees those idle too long; `all` frees every ramp.
void FntColorRelease(bool all);
uint32_t FntColorRampCount();

// Converts the source intensity rectangle into the target at (x, y), level by level.
void FontConvert(uint8_t * const target[], uint32_t x, uint32_t y, uint32_t pitch, const uint8_t * const source[],
                 ImgSize size, uint32_t levels, uint32_t flags, const uint32_t * ramp, uint32_t bytesPerPixel);

// A registered kernel: destination, its pitch in pixels, intensities packed `size.width` per row.
using FntConvKernel = void (*)(uint8_t * dest, uint32_t pitch, const uint8_t * source, ImgSize size,
                               const uint32_t * ramp);
// The kernel registered for exactly this pixel size and effect, or null.
FntConvKernel FntConvFind(uint32_t bytesPerPixel, uint32_t flags);
