// DXT blocks of the far colour texture: three DXT3 layer blocks laid over each other into one
// DXT1 block on 5-6-5 integers, the block encoder that places its end points by a brightness key,
// and the 2 x 2 block averages of the mip levels.
#include "Engine/Terrain/Texture/TrnTexBlend.h"

#include "Base/rtl/EdError.h"

#include <array>
#include <cstring>

namespace {

constexpr uint32_t MAX_KEY = 5 * 63 + 3 * 31 + 31;
constexpr uint32_t EXACT_RANGES = 7;  // below this the reciprocal does not fit a 16-bit lane

bool AlphaIs(const uint8_t * block, uint8_t value) {
    for (uint32_t i = 0; i < 8; ++i) {
        if (block[i] != value)
            return false;
    }
    return true;
}

uint16_t Colour(const uint8_t texel[3]) {
    return uint16_t(texel[0] << 11 | texel[1] << 5 | texel[2]);
}

// 0x30000 div range: 3 (key - min) / range in 16.16 fixed point.
const std::array<uint32_t, MAX_KEY + 1> & Reciprocals() {
    static const std::array<uint32_t, MAX_KEY + 1> table = [] {
        std::array<uint32_t, MAX_KEY + 1> t{};
        for (uint32_t range = 1; range <= MAX_KEY; ++range)
            t[range] = 0x30000 / range;
        return t;
    }();
    return table;
}

// The position 0-3 of a key between the end points' keys.
uint32_t Position(uint32_t key, uint32_t low, uint32_t range) {
    if (range < EXACT_RANGES)
        return range ? (6 * (key - low) + range) / (2 * range) : 0;
    const uint32_t m = Reciprocals()[range];
    return ((key - low + 0x8000 / m) * m) >> 16;
}

} // namespace

void TrnTexDecode565(const uint8_t block[8], uint8_t texels[16][3]) {
    ASSERT(block && texels);
    uint8_t palette[4][3];
    for (uint32_t e = 0; e < 2; ++e) {
        const uint32_t c = uint32_t(block[2 * e]) | uint32_t(block[2 * e + 1]) << 8;
        palette[e][0] = uint8_t(c >> 11);
        palette[e][1] = uint8_t(c >> 5 & 63);
        palette[e][2] = uint8_t(c & 31);
    }
    for (uint32_t k = 0; k < 3; ++k) {
        palette[2][k] = uint8_t((2 * palette[0][k] + palette[1][k] + 1) / 3);
        palette[3][k] = uint8_t((palette[0][k] + 2 * palette[1][k] + 1) / 3);
    }
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 |
                             uint32_t(block[7]) << 24;
    for (uint32_t t = 0; t < 16; ++t)
        std::memcpy(texels[t], palette[indices >> (2 * t) & 3], 3);
}

void TrnTexEncode565(const uint8_t texels[16][3], uint8_t out[8]) {
    ASSERT(texels && out);
    // Keys tagged with their texel's number: the smallest tag picks the first texel of the lowest
    // key, the largest the last texel of the highest.
    uint32_t keys[16], low = ~0u, high = 0;
    for (uint32_t t = 0; t < 16; ++t) {
        keys[t] = 5u * texels[t][1] + 3u * texels[t][0] + texels[t][2];
        const uint32_t tagged = keys[t] << 4 | t;
        low = tagged < low ? tagged : low;
        high = tagged > high ? tagged : high;
    }
    const uint16_t cMin = Colour(texels[low & 15]), cMax = Colour(texels[high & 15]);
    const uint32_t keyLow = low >> 4, range = (high >> 4) - keyLow;
    // Positions 3..0 in palette order; c0 is the larger colour, so a uniform block has only index 0.
    const bool maxFirst = cMax > cMin;
    static constexpr uint8_t MAX_IS_C0[4] = {1, 3, 2, 0}, MIN_IS_C0[4] = {0, 2, 3, 1};
    const uint8_t * index = maxFirst ? MAX_IS_C0 : MIN_IS_C0;
    const uint16_t c0 = maxFirst ? cMax : cMin, c1 = maxFirst ? cMin : cMax;
    uint32_t indices = 0;
    for (uint32_t t = 0; t < 16; ++t)
        indices |= uint32_t(index[Position(keys[t], keyLow, range)]) << (2 * t);
    std::memcpy(out, &c0, 2);
    std::memcpy(out + 2, &c1, 2);
    std::memcpy(out + 4, &indices, 4);
}

void TrnTexCompositeTexels(const uint8_t * base, const uint8_t * over1, const uint8_t * over2,
                           uint8_t texels[16][3]) {
    ASSERT(base && over1 && over2 && texels);
    const bool opaque1 = AlphaIs(over1, 0xFF);
    TrnTexDecode565((opaque1 ? over1 : base) + 8, texels);
    const uint8_t * layers[2] = {opaque1 ? nullptr : over1, over2};
    for (const uint8_t * layer : layers) {
        if (!layer || AlphaIs(layer, 0))
            continue;
        uint8_t top[16][3];
        TrnTexDecode565(layer + 8, top);
        for (uint32_t t = 0; t < 16; ++t) {
            const uint32_t a8 = uint32_t(layer[t / 2] >> (4 * (t % 2)) & 15) * 17;
            for (uint32_t k = 0; k < 3; ++k)
                texels[t][k] = uint8_t(((a8 * top[t][k] + (255 - a8) * texels[t][k]) * 258) >> 16);
        }
    }
}

void TrnTexComposite(const uint8_t * base, const uint8_t * over1, const uint8_t * over2, uint8_t out[8]) {
    ASSERT(base && over1 && over2 && out);
    const bool opaque1 = AlphaIs(over1, 0xFF), clear1 = AlphaIs(over1, 0);
    const bool opaque2 = AlphaIs(over2, 0xFF), clear2 = AlphaIs(over2, 0);
    const uint8_t * whole = opaque2 ? over2 : opaque1 && clear2 ? over1 : clear1 && clear2 ? base : nullptr;
    if (whole) {
        std::memcpy(out, whole + 8, TRN_DXT_BLOCK_BYTES);
        return;
    }
    uint8_t texels[16][3];
    TrnTexCompositeTexels(base, over1, over2, texels);
    TrnTexEncode565(texels, out);
}

void TrnTexMipBlock(const uint8_t * const sources[4], uint8_t out[8]) {
    ASSERT(sources && out);
    uint8_t texels[16][3];
    for (uint32_t s = 0; s < 4; ++s) {
        uint8_t in[16][3];
        TrnTexDecode565(sources[s], in);
        // Source s fills the output quarter (s & 1, s >> 1), one texel a 2 x 2 group.
        for (uint32_t gy = 0; gy < 2; ++gy) {
            for (uint32_t gx = 0; gx < 2; ++gx) {
                const uint32_t a = 8 * gy + 2 * gx, t = 4 * (2 * (s >> 1) + gy) + 2 * (s & 1) + gx;
                for (uint32_t k = 0; k < 3; ++k)
                    texels[t][k] = uint8_t((in[a][k] + in[a + 1][k] + in[a + 4][k] + in[a + 5][k]) >> 2);
            }
        }
    }
    TrnTexEncode565(texels, out);
}
