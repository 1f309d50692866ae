// Converters that blend a source over a target by the source alpha: within each uncompressed
// format with alpha or a palette, from "ARGB 8888" into the other formats, and the colour-only
// blends into the block formats. The target is read before it is written.
#include "Engine/Image/ImgBltBlock.h"

#include "Engine/Image/ImgPal.h"
#include "Engine/Image/ImgPixelIo.h"

// Called from the registry so that this file's converters are always linked.
void ImgBltBlendKernelsLink() {}

namespace IImgBltBlend {

constexpr ImgBltMode kBlendColor = IMG_BLT_BLEND | IMG_BLT_COLOR_ONLY;

// Target pixels decoded to "ARGB 8888", blended and encoded back; a null rule takes the word
// as it is.
class CBlendPixels : public ImgBltConverter {
public:
    CBlendPixels(ImgFormat target, ImgFormat source, bool widenSource)
        : ImgBltConverter(target, source, IMG_BLT_BLEND),
          m_widen(widenSource ? ImgBltRuleToArgb(source) : nullptr),
          m_decode(target == IMG_XRGB_8888 ? nullptr : ImgBltRuleToArgb(target)),
          m_encode(ImgBltRuleFromArgb(target)), m_dstBytes(ImgFmtBitsPerPixel(target) / 8),
          m_srcBytes(ImgFmtBitsPerPixel(source) / 8) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x) {
                uint32_t s = ImgPixelLoad(src + x * m_srcBytes, m_srcBytes);
                uint32_t t = ImgPixelLoad(dst + x * m_dstBytes, m_dstBytes);
                uint32_t out =
                    ImgBltBlendPixel(m_widen ? m_widen(s) : s, m_decode ? m_decode(t) : t, IMG_BLT_BLEND);
                ImgPixelStore(dst + x * m_dstBytes, m_dstBytes, m_encode ? m_encode(out) : out);
            }
        }
    }

private:
    ImgBltPixelRule m_widen;
    ImgBltPixelRule m_decode;
    ImgBltPixelRule m_encode;
    uint32_t        m_dstBytes;
    uint32_t        m_srcBytes;
};

// A colour's index in the target palette: its 565 code through the lookup when opaque enough,
// otherwise the palette's most transparent entry.
const ImgBltPixelRule s_key565 = ImgBltRuleFromArgb(IMG_RGB_565);

uint8_t PaletteIndex(const uint8_t * lookup, uint32_t colour) {
    return colour >> 24 >= 128 ? lookup[s_key565(colour)] : lookup[IMG_PAL_LOOKUP_BYTES - 1];
}

// "ARGB 8888" over palette indices, requantised against the target palette.
class CBlendIntoPalette : public ImgBltConverter {
public:
    CBlendIntoPalette() : ImgBltConverter(IMG_P_8, IMG_ARGB_8888, IMG_BLT_BLEND) {}
    void Convert(uint8_t * dst, const uint32_t * dstPalette, const uint8_t * lookup, uint32_t dstPitch,
                 const uint8_t * src, const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x)
                dst[x] = PaletteIndex(lookup, ImgBltBlendPixel(ImgPixelLoad(src + 4 * x, 4), dstPalette[dst[x]],
                                                                IMG_BLT_BLEND));
        }
    }
};

// Palette over palette: an opaque source entry wins, a transparent one keeps the target's
// colour; either is requantised against the target palette.
class CBlendPalettes : public ImgBltConverter {
public:
    CBlendPalettes() : ImgBltConverter(IMG_P_8, IMG_P_8, IMG_BLT_BLEND) {}
    void Convert(uint8_t * dst, const uint32_t * dstPalette, const uint8_t * lookup, uint32_t dstPitch,
                 const uint8_t * src, const uint32_t * srcPalette, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x) {
                uint32_t s = srcPalette[src[x]];
                dst[x] = PaletteIndex(lookup, s >> 24 >= 128 ? s : dstPalette[dst[x]]);
            }
        }
    }
};

// Each target block decoded, the covered pixels blended over it, and encoded again.
class CBlendIntoBlocks : public ImgBltGatherConverter {
public:
    CBlendIntoBlocks(ImgFormat target, ImgFormat source, ImgBltMode mode)
        : ImgBltGatherConverter(target, source, mode) {}

private:
    void Block(uint8_t * block, uint32_t source[16], uint32_t inside) const override {
        uint32_t pixels[16];
        ImgBltDecodeForBlend(target, block, pixels);
        for (uint32_t i = 0; i < 16; ++i) {
            if (inside >> i & 1)
                pixels[i] = ImgBltBlendPixel(source[i], pixels[i], mode);
        }
        ImgBltEncodeTo(target, pixels, block);
    }
};

const CBlendPixels s_withinFormat[] = {
    {IMG_ARGB_8888, IMG_ARGB_8888, false}, {IMG_XRGB_8888, IMG_XRGB_8888, false},
    {IMG_ARGB_4444, IMG_ARGB_4444, true},  {IMG_ARGB_1555, IMG_ARGB_1555, true},
    {IMG_AL_88, IMG_AL_88, true},          {IMG_AL_44, IMG_AL_44, true},
    {IMG_AL_8, IMG_AL_8, true},            {IMG_A_8, IMG_A_8, true},
};
const CBlendPixels s_fromArgb[] = {
    {IMG_XRGB_8888, IMG_ARGB_8888, false}, {IMG_ARGB_4444, IMG_ARGB_8888, false},
    {IMG_ARGB_1555, IMG_ARGB_8888, false}, {IMG_RGB_888, IMG_ARGB_8888, false},
    {IMG_RGB_565, IMG_ARGB_8888, false},   {IMG_RGB_555, IMG_ARGB_8888, false},
    {IMG_AL_88, IMG_ARGB_8888, false},     {IMG_AL_44, IMG_ARGB_8888, false},
    {IMG_AL_8, IMG_ARGB_8888, false},      {IMG_L_8, IMG_ARGB_8888, false},
    {IMG_A_8, IMG_ARGB_8888, false},
};
const CBlendIntoPalette s_intoPalette;
const CBlendPalettes    s_palettes;
const CBlendIntoBlocks  s_intoBlocks[] = {
    {IMG_DXT1, IMG_ARGB_8888, IMG_BLT_BLEND}, {IMG_DXT2, IMG_ARGB_8888, IMG_BLT_BLEND},
    {IMG_DXT3, IMG_ARGB_8888, IMG_BLT_BLEND}, {IMG_DXT4, IMG_ARGB_8888, IMG_BLT_BLEND},
    {IMG_DXT5, IMG_ARGB_8888, IMG_BLT_BLEND}, {IMG_DXTA, IMG_ARGB_8888, IMG_BLT_BLEND},
    {IMG_DXTL, IMG_ARGB_8888, IMG_BLT_BLEND}, {IMG_DXT5, IMG_ARGB_4444, IMG_BLT_BLEND},
    {IMG_DXT1, IMG_ARGB_8888, kBlendColor}, {IMG_DXT2, IMG_ARGB_8888, kBlendColor},
    {IMG_DXT3, IMG_ARGB_8888, kBlendColor}, {IMG_DXT4, IMG_ARGB_8888, kBlendColor},
    {IMG_DXT5, IMG_ARGB_8888, kBlendColor}, {IMG_DXTA, IMG_ARGB_8888, kBlendColor},
    {IMG_DXTL, IMG_ARGB_8888, kBlendColor},
};

} // namespace IImgBltBlend
