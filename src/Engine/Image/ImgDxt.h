// The block codec of the 4x4 block formats: encoder, decoder, solid blocks and the texel
// alpha of a DXT5 level. Pure computation on caller-owned memory.
#pragma once
#include "Engine/Image/ImgFmt.h"

// Which blocks a block holds.
enum ImgDxtBlockKind : uint32_t {
    IMG_DXT_COLOR_ONLY   = 0,  // colour block, every pixel opaque
    IMG_DXT_ONE_BIT      = 1,  // colour block with one-bit alpha ("DXT1")
    IMG_DXT_EXPLICIT     = 2,  // explicit alpha block, then colour block
    IMG_DXT_INTERPOLATED = 3,  // interpolated alpha block, then colour block
};

// What the alpha of a block means.
enum ImgDxtAlphaMode : uint32_t {
    IMG_DXT_STRAIGHT      = 0,
    IMG_DXT_PREMULTIPLIED = 1,
    IMG_DXT_BRIGHTNESS    = 2,  // alpha holds the brightness that multiplies the colour
    IMG_DXT_ALPHA_ONLY    = 3,
};

// Fixed-point Y'CbCr: 8-bit units scaled by 65,793.
struct ImgDxtYcc {
    uint32_t y, cb, cr;
};

struct ImgDxtRgb {
    uint32_t r, g, b;
};

ImgDxtYcc ImgDxtRgbToYcc(uint32_t r, uint32_t g, uint32_t b);
ImgDxtRgb ImgDxtYccToRgb(const ImgDxtYcc & ycc);

// Writes 2 or 4 words to `out` (alpha block first) and their count to `*words`. The pixels are
// scratch: premultiplied and brightness modes rewrite them.
void ImgDxtEncodeBlock(uint32_t out[4], uint32_t * words, uint32_t pixels[16], ImgDxtBlockKind kind,
                       ImgDxtAlphaMode mode);
// Kinds 1-3 only.
void ImgDxtDecodeBlock(uint32_t pixels[16], const uint8_t block[], ImgDxtBlockKind kind, ImgDxtAlphaMode mode);
// Endpoints are 565 values; pixels whose alpha is below the threshold (0 or 128) get index 3.
void ImgDxtEncodeColorBlock(uint32_t endpoints[2], uint32_t * indices, const uint32_t pixels[16],
                            uint32_t threshold);
void ImgDxtEncodeAlpha4(uint8_t block[8], const uint32_t pixels[16]);
void ImgDxtEncodeAlpha8(uint8_t block[8], const uint32_t pixels[16]);
void ImgDxtApplyAlpha4(uint32_t pixels[16], const uint8_t block[8]);
void ImgDxtApplyAlpha8(uint32_t pixels[16], const uint8_t block[8]);
// The eight values of an interpolated alpha block's codes.
void ImgDxtAlphaPalette(uint32_t values[8], uint32_t a0, uint32_t a1);
// A colour block for one colour (alpha ignored); the three-colour mode only when allowed.
void ImgDxtEncodeSolid(uint32_t block[2], uint32_t colour, bool allowThreeColour);
void ImgDxtSolidAlphaBlock(uint8_t block[8], uint32_t alpha);

#ifdef OV_DEV
// Test seam: the colour search's trials on SSE4.1 instructions when `on` and the processor has
// them, else on the portable ones. Returns whether the processor has them.
bool ImgDxtTestUseSse41(bool on);
// The same for the AVX2 variant, whose trials run on eight pixels at once.
bool ImgDxtTestUseAvx2(bool on);
#endif

// The alpha of the texel at (u, v) in 0..1 of a "DXT5" level, nearest towards the origin.
uint32_t ImgSampleAlpha(const uint8_t data[], ImgFormat format, ImgSize size, float u, float v);
