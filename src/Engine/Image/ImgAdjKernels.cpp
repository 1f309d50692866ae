// The kernels of colour adjustment: pixels of every colour and intensity layout, and the
// endpoints of block formats (DXTL re-encoded whole).
#include "Engine/Image/ImgAdjInternal.h"
#include "Engine/Image/ImgDxt.h"

#include <algorithm>
#include <cstring>

// Applies a fixed-point colour transform in place to one image level, with a static kernel object
// for each supported format. Uncompressed kernels hand EachPixel a decode and an encode for their
// layout; the encode still sees the old bytes, so it can keep alpha from them. The DXT1 to DXT5
// kernel changes the two 565 endpoints and patches the indices where their order matters, while
// DXTL blocks are decoded, transformed and encoded again. The empty function gives other code a
// symbol to name, which brings this object file and its kernels into the link.
void ImgAdjKernelsLink() {}

namespace IImgAdj {
namespace {

// The weights add up to 65793, so equal channels come back unchanged: 255 * 65793 = 16777215, and
// >> 16 gives 255. Intensity pixels, decoded to three equal channels, therefore lose nothing here
// if the transform leaves them equal.
uint32_t Grey(uint32_t b, uint32_t g, uint32_t r) {
    return (4701 * b + 46649 * g + 14443 * r) >> 16;
}

uint32_t Expand(uint32_t value, uint32_t width) {
    return ImgFmtExpandChannel(value, width);
}

uint32_t Reduce(uint32_t value, uint32_t width) {
    return ImgFmtReduceChannel(value, width);
}

// Copies instead of casting the pointer, because a cast could break the alignment and aliasing
// rules on a byte buffer.
template <class Pixel>
Pixel Load(const uint8_t * p) {
    Pixel v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <class Pixel>
void Store(uint8_t * p, Pixel v) {
    std::memcpy(p, &v, sizeof(v));
}

// Pixels of `bytes` each: decode(pixel bytes, &b, &g, &r), then encode(pixel bytes, b, g, r).
template <class Decode, class Encode>
void EachPixel(uint8_t * level, ImgSize size, uint32_t bytes, const CFixed & fixed, Decode decode, Encode encode) {
    // Pixels are taken as tightly packed with no padding between rows, so a level is one run of
    // width * height pixels.
    for (size_t i = 0; i < size_t(size.width) * size.height; ++i) {
        uint8_t * p = level + i * bytes;
        uint32_t b, g, r;
        decode(p, &b, &g, &r);
        Transform(fixed, &b, &g, &r);
        encode(p, b, g, r);
    }
}

class CBytes32 : public CKernel {
public:
    using CKernel::CKernel;
    void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const override {
        EachPixel(level, size, format == IMG_RGB_888 ? 3 : 4, fixed,
                  [](const uint8_t * p, uint32_t * b, uint32_t * g, uint32_t * r) { *b = p[0], *g = p[1], *r = p[2]; },
                  [](uint8_t * p, uint32_t b, uint32_t g, uint32_t r) {
                      // The fourth byte of the 32-bit layouts is not written, so it stays as it
                      // was.
                      p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
                  });
    }
};

// 16-bit layouts: blue at bit 0, then green and red, widths given; bits above red kept or cleared.
class CBits16 : public CKernel {
public:
    CBits16(ImgFormat format_, uint32_t blue, uint32_t green, uint32_t red, bool keepTop)
        : CKernel(format_), m_b(blue), m_g(green), m_r(red), m_keepTop(keepTop) {}
    void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const override {
        // The shifts follow from the widths: 5, 6, 5 puts green at bit 5, red at bit 11 and top at
        // 16.
        const uint32_t gShift = m_b, rShift = m_b + m_g, top = rShift + m_r;
        EachPixel(
            level, size, 2, fixed,
            [&](const uint8_t * p, uint32_t * b, uint32_t * g, uint32_t * r) {
                const uint32_t v = Load<uint16_t>(p);
                *b = Expand(v & ((1u << m_b) - 1), m_b);
                *g = Expand(v >> gShift & ((1u << m_g) - 1), m_g);
                *r = Expand(v >> rShift & ((1u << m_r) - 1), m_r);
            },
            [&](uint8_t * p, uint32_t b, uint32_t g, uint32_t r) {
                // Has to be read before Store overwrites the pixel. With top = 15, 0x8421 keeps
                // 0x8000.
                const uint32_t kept = m_keepTop ? Load<uint16_t>(p) >> top << top : 0;
                Store(p, uint16_t(kept | Reduce(b, m_b) | Reduce(g, m_g) << gShift | Reduce(r, m_r) << rShift));
            });
    }

private:
    uint32_t m_b, m_g, m_r;
    bool m_keepTop;
};

// Intensity in the low byte ("AL 88", "AL 8", "L 8") or the low nibble ("AL 44"); alpha kept.
class CIntensity : public CKernel {
public:
    CIntensity(ImgFormat format_, uint32_t bytes, uint32_t bits) : CKernel(format_), m_bytes(bytes), m_bits(bits) {}
    void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const override {
        const uint32_t mask = (1u << m_bits) - 1;
        EachPixel(
            level, size, m_bytes, fixed,
            [&](const uint8_t * p, uint32_t * b, uint32_t * g, uint32_t * r) { *b = *g = *r = Expand(p[0] & mask, m_bits); },
            [&](uint8_t * p, uint32_t b, uint32_t g, uint32_t r) {
                // With 4 bits the mask is 15, so 0xA7 keeps 0xA0 and only the 7 is replaced. In
                // two-byte pixels the second byte is left alone.
                p[0] = uint8_t((p[0] & ~mask) | Reduce(Grey(b, g, r), m_bits));
            });
    }

private:
    uint32_t m_bytes, m_bits;
};

// Both endpoints of a colour block through the transform, back in 565.
void TransformEndpoints(uint32_t endpoints, const CFixed & fixed, uint32_t * new0, uint32_t * new1) {
    uint32_t out[2];
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = endpoints >> (16 * i) & 0xFFFF;
        uint32_t b = Expand(c & 31, 5), g = Expand(c >> 5 & 63, 6), r = Expand(c >> 11, 5);
        Transform(fixed, &b, &g, &r);
        // The new pair may compare the other way round than the old one, or be equal; the caller
        // has to restore the order that its block mode needs.
        out[i] = Reduce(r, 5) << 11 | Reduce(g, 6) << 5 | Reduce(b, 5);
    }
    *new0 = out[0];
    *new1 = out[1];
}

// A four-colour block keeps its mode: the larger endpoint first, indices following a swap.
void FourColour(uint32_t * words, uint32_t new0, uint32_t new1) {
    // Equal endpoints would put a DXT1 block into three-colour mode, where index 3 is transparent,
    // so every pixel takes index 0 instead. On a swap, flipping the low bit of each index
    // exchanges 0 with 1 and 2 with 3, the two blends between the endpoints.
    if (new0 == new1)
        words[1] = 0;
    else if (new0 < new1)
        words[1] ^= 0x55555555;
    words[0] = std::max(new0, new1) | std::min(new0, new1) << 16;
}

class CDxtEndpoints : public CKernel {
public:
    using CKernel::CKernel;
    void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const override {
        const bool dxt1 = format == IMG_DXT1;
        // Partial blocks at the edges count as whole ones: width 5 gives (5 + 3) / 4 = 2.
        const size_t blocks = size_t((size.width + 3) / 4) * ((size.height + 3) / 4);
        for (size_t n = 0; n < blocks; ++n) {
            // A DXT1 block is 8 bytes of colour; the others carry 8 bytes of alpha first, which is
            // skipped and left alone. Block 2 has its colour at byte 16 in DXT1 and at byte 40 in
            // the rest.
            uint8_t * block = level + n * (dxt1 ? 8 : 16) + (dxt1 ? 0 : 8);
            uint32_t words[2];
            std::memcpy(words, block, 8);
            uint32_t new0, new1;
            TransformEndpoints(words[0], fixed, &new0, &new1);
            // The mode is taken from the old endpoints, since the transform may reverse their
            // order. It matters for DXT1 alone, as the other formats decode four colours whatever
            // the order.
            const bool fourColour = (words[0] & 0xFFFF) > (words[0] >> 16);
            if (!dxt1 || fourColour) {
                FourColour(words, new0, new1);
            } else if (new0 < new1) {
                words[0] = new0 | new1 << 16;
            } else {
                // Three-colour mode stays: indices 0 and 1 trade places, 2 and 3 stay.
                words[0] = new1 | new0 << 16;
                // Flips the low bit only where the high bit of an index is clear: 0xE4, indices 0,
                // 1, 2, 3 from the lowest bits up, becomes 0xE1, indices 1, 0, 2, 3.
                words[1] ^= ~(words[1] >> 1) & 0x55555555;
            }
            std::memcpy(block, words, 8);
        }
    }
};

class CDxtl : public CKernel {
public:
    using CKernel::CKernel;
    void Apply(uint8_t * level, ImgSize size, const CFixed & fixed) const override {
        const size_t blocks = size_t((size.width + 3) / 4) * ((size.height + 3) / 4);
        for (size_t n = 0; n < blocks; ++n) {
            uint8_t * block = level + 16 * n;
            uint32_t pixels[16];
            ImgDxtDecodeBlock(pixels, block, IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
            // All sixteen pixels are transformed, even those beyond the image edge, and the top
            // byte passes through unchanged.
            for (uint32_t & p : pixels) {
                uint32_t b = p & 0xFF, g = p >> 8 & 0xFF, r = p >> 16 & 0xFF;
                Transform(fixed, &b, &g, &r);
                p = (p & 0xFF000000) | r << 16 | g << 8 | b;
            }
            uint32_t words[4], count;
            ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
            std::memcpy(block, words, 4 * count);
        }
    }
};

const CBytes32 s_argb8888(IMG_ARGB_8888);
const CBytes32 s_xrgb8888(IMG_XRGB_8888);
const CBits16 s_argb4444(IMG_ARGB_4444, 4, 4, 4, true);
const CBits16 s_argb1555(IMG_ARGB_1555, 5, 5, 5, true);
const CBytes32 s_rgb888(IMG_RGB_888);
const CBits16 s_rgb565(IMG_RGB_565, 5, 6, 5, false);
// Same widths as ARGB 1555, but bit 15 is written as zero instead of being kept.
const CBits16 s_rgb555(IMG_RGB_555, 5, 5, 5, false);
const CIntensity s_al88(IMG_AL_88, 2, 8);
const CIntensity s_al44(IMG_AL_44, 1, 4);
const CIntensity s_al8(IMG_AL_8, 1, 8);
const CIntensity s_l8(IMG_L_8, 1, 8);
const CDxtEndpoints s_dxt1(IMG_DXT1);
const CDxtEndpoints s_dxt2(IMG_DXT2);
const CDxtEndpoints s_dxt3(IMG_DXT3);
const CDxtEndpoints s_dxt4(IMG_DXT4);
const CDxtEndpoints s_dxt5(IMG_DXT5);
const CDxtl s_dxtl(IMG_DXTL);

} // namespace
} // namespace IImgAdj
