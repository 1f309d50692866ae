// Converters between "ARGB 8888" and every uncompressed format, and three direct pairs.
#include "Base/rtl/RtlMath.h"
#include "Engine/Image/ImgBlt.h"
#include "Engine/Image/ImgBltPixel.h"
#include "Engine/Image/ImgLum.h"
#include "Engine/Image/ImgPixelIo.h"
#include "Engine/Image/ImgPrec.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>

// Called from the registry so that this file's converters are always linked.
void ImgBltPixelKernelsLink() {}

namespace IImgBltPixel {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// ---- Into "ARGB 8888" ----
uint32_t FromXrgb8888(uint32_t v) { return v | 0xFF000000; }
// The channel rules written out rather than looked up, so that the runs vectorise.
uint32_t Expand4(uint32_t v) { return ImgPrecExpand(v, 4, 8); }
uint32_t Expand5(uint32_t v) { return ImgPrecExpand(v, 5, 8); }
uint32_t Reduce4(uint32_t v) { return ImgPrecReduce(v, 8, 4); }
uint32_t Reduce5(uint32_t v) { return ImgPrecReduce(v, 8, 5); }

uint32_t FromArgb4444(uint32_t v) {
    return Argb(Expand4(v >> 12), Expand4(v >> 8 & 15), Expand4(v >> 4 & 15), Expand4(v & 15));
}
uint32_t FromArgb1555(uint32_t v) {
    return Argb(v & 0x8000 ? 255 : 0, Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31));
}
uint32_t FromRgb888(uint32_t v) { return v | 0xFF000000; }
// The channels in their own bytes, each widened by its top bits, in one word.
uint32_t FromRgb565(uint32_t v) {
    const uint32_t x = (v & 0xF800) << 8 | (v & 0x07E0) << 5 | (v & 0x1F) << 3;
    return 0xFF000000 | x | (x >> 5 & 0x070007) | (x >> 6 & 0x000300);
}
uint32_t FromRgb555(uint32_t v) {
    return Argb(255, Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31));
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
    return Reduce4(c >> 24) << 12 | Reduce4(c >> 16 & 0xFF) << 8 | Reduce4(c >> 8 & 0xFF) << 4 | Reduce4(c & 0xFF);
}
uint32_t ToArgb1555(uint32_t c) {
    return (c >> 24 >= 128) << 15 | Reduce5(c >> 16 & 0xFF) << 10 | Reduce5(c >> 8 & 0xFF) << 5 | Reduce5(c & 0xFF);
}
uint32_t ToRgb888(uint32_t c) { return c & 0xFFFFFF; }
// The rounding reduction of all three bytes at once: no byte borrows or carries into the next.
uint32_t ToRgb565(uint32_t c) {
    const uint32_t t = c - (c >> 5 & 0x070007) - (c >> 6 & 0x000300) + 0x040204;
    return (t >> 8 & 0xF800) | (t >> 5 & 0x07E0) | (t >> 3 & 0x001F);
}
uint32_t ToRgb555(uint32_t c) {
    return Reduce5(c >> 16 & 0xFF) << 10 | Reduce5(c >> 8 & 0xFF) << 5 | Reduce5(c & 0xFF);
}
uint32_t ToL8(uint32_t c) { return ImgLumFromArgb(c); }
uint32_t ToA8(uint32_t c) { return c >> 24; }
uint32_t ToVu88(uint32_t c) { return ((c >> 16 & 0xFF) ^ 0x80) | ((c >> 8 & 0xFF) ^ 0x80) << 8; }

// ---- Direct pairs ----
uint32_t A8ToArgb4444(uint32_t v) { return ImgPrecReduce8To4[v] << 12 | 0x0FFF; }
uint32_t L8ToRgb565(uint32_t v) { return ImgPrecReduce8To5[v] << 11 | ImgPrecReduce8To6[v] << 5 | ImgPrecReduce8To5[v]; }

using PixelRule = uint32_t (*)(uint32_t);
// A rule applied over a row of pixels.
using RowRule = void (*)(uint8_t * dst, const uint8_t * src, uint32_t width);

template <uint32_t bytes>
uint32_t Load(const uint8_t * p) {
    if constexpr (bytes == 2)
        return ImgLoad16(p);
    else if constexpr (bytes == 4)
        return ImgLoad32(p);
    else
        return ImgPixelLoad(p, bytes);
}

template <uint32_t bytes>
void Store(uint8_t * p, uint32_t v) {
    if constexpr (bytes == 4) {
        ImgStore32(p, v);
    } else if constexpr (bytes == 2) {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    } else {
        ImgPixelStore(p, bytes, v);
    }
}

// Pixel sizes and the rule fixed at compile time, so that the loop inlines it and vectorises.
template <PixelRule rule, uint32_t dstBytes, uint32_t srcBytes>
void Row(uint8_t * dst, const uint8_t * src, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x)
        Store<dstBytes>(dst + size_t(x) * dstBytes, rule(Load<srcBytes>(src + size_t(x) * srcBytes)));
}

// ToRgb565 eight pixels at a time. In 16-bit lanes the rounding reduction of a byte v is
// (31 v + 159) >> 8 to five bits and (63 v + 191) >> 8 to six, the same values for every byte.
// Red is kept 16 lower so that the packed word, 32768 lower, fits the signed saturation of the
// pack. The Image library assumes SSE2 on both targets.
void RowToRgb565(uint8_t * dst, const uint8_t * src, uint32_t width) {
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF), scale5 = _mm_set1_epi16(31);
    const __m128i round5 = _mm_set1_epi32(int32_t(uint32_t(159 - 4096) << 16 | 159));
    const __m128i scale6 = _mm_set1_epi32(63), round6 = _mm_set1_epi32(191), green = _mm_set1_epi32(0x7E0);
    const __m128i place = _mm_set1_epi32(2048 << 16 | 1);
    auto reduce = [&](__m128i c) {
        __m128i blueRed = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(c, lowBytes), scale5), round5), 8);
        __m128i g = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(c, 8), scale6), round6);
        return _mm_add_epi32(_mm_madd_epi16(blueRed, place), _mm_and_si128(_mm_srli_epi16(g, 3), green));
    };
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        __m128i a = reduce(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * size_t(x))));
        __m128i b = reduce(_mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 4 * size_t(x) + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * size_t(x)),
                         _mm_xor_si128(_mm_packs_epi32(a, b), _mm_set1_epi16(int16_t(0x8000))));
    }
    Row<ToRgb565, 2, 4>(dst + 2 * size_t(x), src + 4 * size_t(x), width - x);
}

// One pixel rule applied over the rows.
class CPixelConverter : public ImgBltConverter {
public:
    CPixelConverter(ImgFormat target, ImgFormat source, RowRule rule)
        : ImgBltConverter(target, source, 0), m_rule(rule) {}
    void Convert(uint8_t * dst, const uint32_t *, const uint8_t *, uint32_t dstPitch, const uint8_t * src,
                 const uint32_t *, uint32_t srcPitch, ImgSize size) const override {
        for (uint32_t y = 0; y < size.height; ++y, dst += dstPitch, src += srcPitch)
            m_rule(dst, src, size.width);
    }

private:
    RowRule m_rule;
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
                dst[x] = c >> 24 >= 128 ? lookup[ToRgb565(c)] : lookup[65536];
            }
        }
    }
};

const CPixelConverter s_toArgb[] = {
    {IMG_ARGB_8888, IMG_XRGB_8888, Row<FromXrgb8888, 4, 4>}, {IMG_ARGB_8888, IMG_ARGB_4444, Row<FromArgb4444, 4, 2>},
    {IMG_ARGB_8888, IMG_ARGB_1555, Row<FromArgb1555, 4, 2>}, {IMG_ARGB_8888, IMG_RGB_888, Row<FromRgb888, 4, 3>},
    {IMG_ARGB_8888, IMG_RGB_565, Row<FromRgb565, 4, 2>},     {IMG_ARGB_8888, IMG_RGB_555, Row<FromRgb555, 4, 2>},
    {IMG_ARGB_8888, IMG_AL_88, Row<FromAl88, 4, 2>},         {IMG_ARGB_8888, IMG_AL_44, Row<FromAl44, 4, 1>},
    {IMG_ARGB_8888, IMG_AL_8, Row<FromAl8, 4, 1>},           {IMG_ARGB_8888, IMG_L_8, Row<FromL8, 4, 1>},
    {IMG_ARGB_8888, IMG_A_8, Row<FromA8, 4, 1>},             {IMG_ARGB_8888, IMG_R_32F, Row<FromR32f, 4, 4>},
    {IMG_ARGB_8888, IMG_VU_88, Row<FromVu88, 4, 2>},
};
const CPixelConverter s_fromArgb[] = {
    {IMG_XRGB_8888, IMG_ARGB_8888, Row<ToXrgb8888, 4, 4>}, {IMG_ARGB_4444, IMG_ARGB_8888, Row<ToArgb4444, 2, 4>},
    {IMG_ARGB_1555, IMG_ARGB_8888, Row<ToArgb1555, 2, 4>}, {IMG_RGB_888, IMG_ARGB_8888, Row<ToRgb888, 3, 4>},
    {IMG_RGB_565, IMG_ARGB_8888, RowToRgb565},              {IMG_RGB_555, IMG_ARGB_8888, Row<ToRgb555, 2, 4>},
    {IMG_AL_88, IMG_ARGB_8888, Row<ImgLumAlpha88FromArgb, 2, 4>},
    {IMG_AL_44, IMG_ARGB_8888, Row<ImgLumAlpha44FromArgb, 1, 4>},
    {IMG_AL_8, IMG_ARGB_8888, Row<ToL8, 1, 4>},            {IMG_L_8, IMG_ARGB_8888, Row<ToL8, 1, 4>},
    {IMG_A_8, IMG_ARGB_8888, Row<ToA8, 1, 4>},             {IMG_VU_88, IMG_ARGB_8888, Row<ToVu88, 2, 4>},
};
const CPixelConverter s_direct[] = {
    {IMG_ARGB_4444, IMG_A_8, Row<A8ToArgb4444, 2, 1>},
    {IMG_RGB_565, IMG_L_8, Row<L8ToRgb565, 2, 1>},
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
