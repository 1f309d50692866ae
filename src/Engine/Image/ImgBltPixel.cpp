// Converters between "ARGB 8888" and every uncompressed format, and three direct pairs.
#include "Base/rtl/RtlMath.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgBltPixel.h"
#include "Engine/Image/ImgLum.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgPrec.h"

#include <cmath>
#include <cstring>

// Called from the registry so that this file's converters are always linked.
void ImgBltPixelKernelsLink() {}

namespace IImgBltPixel {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t Key565(uint32_t c) {
    return ImgPrecReduce8To5[c >> 16 & 0xFF] << 11 | ImgPrecReduce8To6[c >> 8 & 0xFF] << 5 |
           ImgPrecReduce8To5[c & 0xFF];
}

// ---- Into "ARGB 8888" ----
uint32_t FromXrgb8888(uint32_t v) { return v | 0xFF000000; }
uint32_t FromArgb4444(uint32_t v) {
    return Argb(ImgPrecExpand4To8[v >> 12], ImgPrecExpand4To8[v >> 8 & 15], ImgPrecExpand4To8[v >> 4 & 15],
                ImgPrecExpand4To8[v & 15]);
}
uint32_t FromArgb1555(uint32_t v) {
    return Argb(v & 0x8000 ? 255 : 0, ImgPrecExpand5To8[v >> 10 & 31], ImgPrecExpand5To8[v >> 5 & 31],
                ImgPrecExpand5To8[v & 31]);
}
uint32_t FromRgb888(uint32_t v) { return v | 0xFF000000; }
uint32_t FromRgb565(uint32_t v) {
    return Argb(255, ImgPrecExpand5To8[v >> 11], ImgPrecExpand6To8[v >> 5 & 63], ImgPrecExpand5To8[v & 31]);
}
uint32_t FromRgb555(uint32_t v) {
    return Argb(255, ImgPrecExpand5To8[v >> 10 & 31], ImgPrecExpand5To8[v >> 5 & 31], ImgPrecExpand5To8[v & 31]);
}
uint32_t FromAl88(uint32_t v) { return Argb(v >> 8, v & 0xFF, v & 0xFF, v & 0xFF); }
uint32_t FromAl44(uint32_t v) {
    uint32_t l = ImgPrecExpand4To8[v & 15];
    return Argb(ImgPrecExpand4To8[v >> 4], l, l, l);
}
uint32_t FromAl8(uint32_t v) { return v * 0x01010101u; }
uint32_t FromL8(uint32_t v) { return 0xFF000000 | v * 0x010101u; }
uint32_t FromA8(uint32_t v) { return v << 24 | 0xFFFFFF; }
uint32_t FromVu88(uint32_t v) { return Argb(255, (v & 0xFF) ^ 0x80, (v >> 8) ^ 0x80, 255); }
// Values whose product with 255 lies outside what the floor routine takes clamp to black or white.
uint32_t FromR32f(uint32_t v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    float scaled = f * 255.0f;
    uint32_t g;
    if (std::isnan(scaled) || scaled < 0.0f)
        g = 0;
    else if (scaled > 4194303.0f)
        g = 255;
    else
        g = MathFloorToUnsigned(scaled) & 0xFF;
    return 0xFF000000 | g * 0x010101u;
}

// ---- From "ARGB 8888" ----
uint32_t ToXrgb8888(uint32_t c) { return c; }
uint32_t ToArgb4444(uint32_t c) {
    return ImgPrecReduce8To4[c >> 24] << 12 | ImgPrecReduce8To4[c >> 16 & 0xFF] << 8 |
           ImgPrecReduce8To4[c >> 8 & 0xFF] << 4 | ImgPrecReduce8To4[c & 0xFF];
}
uint32_t ToArgb1555(uint32_t c) {
    return (c >> 24 >= 128) << 15 | ImgPrecReduce8To5[c >> 16 & 0xFF] << 10 | ImgPrecReduce8To5[c >> 8 & 0xFF] << 5 |
           ImgPrecReduce8To5[c & 0xFF];
}
uint32_t ToRgb888(uint32_t c) { return c & 0xFFFFFF; }
uint32_t ToRgb565(uint32_t c) { return Key565(c); }
uint32_t ToRgb555(uint32_t c) {
    return ImgPrecReduce8To5[c >> 16 & 0xFF] << 10 | ImgPrecReduce8To5[c >> 8 & 0xFF] << 5 |
           ImgPrecReduce8To5[c & 0xFF];
}
uint32_t ToL8(uint32_t c) { return ImgLumFromArgb(c); }
uint32_t ToA8(uint32_t c) { return c >> 24; }
uint32_t ToVu88(uint32_t c) { return ((c >> 16 & 0xFF) ^ 0x80) | ((c >> 8 & 0xFF) ^ 0x80) << 8; }

// ---- Direct pairs ----
uint32_t A8ToArgb4444(uint32_t v) { return ImgPrecReduce8To4[v] << 12 | 0x0FFF; }
uint32_t L8ToRgb565(uint32_t v) { return ImgPrecReduce8To5[v] << 11 | ImgPrecReduce8To6[v] << 5 | ImgPrecReduce8To5[v]; }

using PixelRule = uint32_t (*)(uint32_t);

// One pixel rule applied over the rows.
class CPixelConverter : public ImgBltConverter {
public:
    CPixelConverter(ImgFormat target, ImgFormat source, PixelRule rule)
        : ImgBltConverter(target, source, 0), m_rule(rule),
          m_dstBytes(ImgFmtBitsPerPixel(target) / 8), m_srcBytes(ImgFmtBitsPerPixel(source) / 8) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x)
                ImgPixelStore(dst + x * m_dstBytes, m_dstBytes, m_rule(ImgPixelLoad(src + x * m_srcBytes, m_srcBytes)));
        }
    }

private:
    PixelRule m_rule;
    uint32_t  m_dstBytes;
    uint32_t  m_srcBytes;
};

// Palette indices mapped through the source palette, kept whole or as its colour bytes.
class CPaletteConverter : public ImgBltConverter {
public:
    CPaletteConverter(ImgFormat target) : ImgBltConverter(target, IMG_P_8, 0), m_dstBytes(ImgFmtBitsPerPixel(target) / 8) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t * srcPalette, uint32_t srcPitch, ImgSize size) const override {
        uint32_t table[256];
        std::memcpy(table, srcPalette, sizeof table);
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x)
                ImgPixelStore(dst + x * m_dstBytes, m_dstBytes, table[src[x]]);
        }
    }

private:
    uint32_t m_dstBytes;
};

// Colours to indices through the target palette's lookup; transparent ones to its most
// transparent entry.
class CToPaletteConverter : public ImgBltConverter {
public:
    CToPaletteConverter() : ImgBltConverter(IMG_P_8, IMG_ARGB_8888, 0) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t * lookup, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch) {
            for (uint32_t x = 0; x < size.width; ++x) {
                uint32_t c = ImgPixelLoad(src + 4 * x, 4);
                dst[x] = c >> 24 >= 128 ? lookup[Key565(c)] : lookup[65536];
            }
        }
    }
};

const CPixelConverter s_toArgb[] = {
    {IMG_ARGB_8888, IMG_XRGB_8888, FromXrgb8888}, {IMG_ARGB_8888, IMG_ARGB_4444, FromArgb4444},
    {IMG_ARGB_8888, IMG_ARGB_1555, FromArgb1555}, {IMG_ARGB_8888, IMG_RGB_888, FromRgb888},
    {IMG_ARGB_8888, IMG_RGB_565, FromRgb565},     {IMG_ARGB_8888, IMG_RGB_555, FromRgb555},
    {IMG_ARGB_8888, IMG_AL_88, FromAl88},         {IMG_ARGB_8888, IMG_AL_44, FromAl44},
    {IMG_ARGB_8888, IMG_AL_8, FromAl8},           {IMG_ARGB_8888, IMG_L_8, FromL8},
    {IMG_ARGB_8888, IMG_A_8, FromA8},             {IMG_ARGB_8888, IMG_R_32F, FromR32f},
    {IMG_ARGB_8888, IMG_VU_88, FromVu88},
};
const CPixelConverter s_fromArgb[] = {
    {IMG_XRGB_8888, IMG_ARGB_8888, ToXrgb8888}, {IMG_ARGB_4444, IMG_ARGB_8888, ToArgb4444},
    {IMG_ARGB_1555, IMG_ARGB_8888, ToArgb1555}, {IMG_RGB_888, IMG_ARGB_8888, ToRgb888},
    {IMG_RGB_565, IMG_ARGB_8888, ToRgb565},     {IMG_RGB_555, IMG_ARGB_8888, ToRgb555},
    {IMG_AL_88, IMG_ARGB_8888, ImgLumAlpha88FromArgb}, {IMG_AL_44, IMG_ARGB_8888, ImgLumAlpha44FromArgb},
    {IMG_AL_8, IMG_ARGB_8888, ToL8},            {IMG_L_8, IMG_ARGB_8888, ToL8},
    {IMG_A_8, IMG_ARGB_8888, ToA8},             {IMG_VU_88, IMG_ARGB_8888, ToVu88},
};
const CPixelConverter s_direct[] = {
    {IMG_ARGB_4444, IMG_A_8, A8ToArgb4444},
    {IMG_RGB_565, IMG_L_8, L8ToRgb565},
};
const CPaletteConverter s_p8ToArgb(IMG_ARGB_8888);
const CPaletteConverter s_p8ToRgb888(IMG_RGB_888);
const CToPaletteConverter s_argbToP8;

} // namespace IImgBltPixel

ImgBltPixelRule ImgBltRuleToArgb(ImgFormat format) {
    using namespace IImgBltPixel;
    switch (format) {
    case IMG_XRGB_8888: return FromXrgb8888;
    case IMG_ARGB_4444: return FromArgb4444;
    case IMG_ARGB_1555: return FromArgb1555;
    case IMG_RGB_888: return FromRgb888;
    case IMG_RGB_565: return FromRgb565;
    case IMG_RGB_555: return FromRgb555;
    case IMG_R_32F: return FromR32f;
    case IMG_AL_88: return FromAl88;
    case IMG_AL_44: return FromAl44;
    case IMG_AL_8: return FromAl8;
    case IMG_L_8: return FromL8;
    case IMG_A_8: return FromA8;
    case IMG_VU_88: return FromVu88;
    default: return nullptr;
    }
}

ImgBltPixelRule ImgBltRuleFromArgb(ImgFormat format) {
    using namespace IImgBltPixel;
    switch (format) {
    case IMG_XRGB_8888: return ToXrgb8888;
    case IMG_ARGB_4444: return ToArgb4444;
    case IMG_ARGB_1555: return ToArgb1555;
    case IMG_RGB_888: return ToRgb888;
    case IMG_RGB_565: return ToRgb565;
    case IMG_RGB_555: return ToRgb555;
    case IMG_AL_88: return ImgLumAlpha88FromArgb;
    case IMG_AL_44: return ImgLumAlpha44FromArgb;
    case IMG_AL_8: return ToL8;
    case IMG_L_8: return ToL8;
    case IMG_A_8: return ToA8;
    case IMG_VU_88: return ToVu88;
    default: return nullptr;
    }
}
