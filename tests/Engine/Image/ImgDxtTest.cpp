// The block codec: encoder vectors, alpha-mode choices, solid blocks, the decoder's modes and
// the texel alpha of DXT5 levels.
#include "Engine/Image/ImgDxt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace {

using Pixels = std::array<uint32_t, 16>;

Pixels Fill(uint32_t colour) {
    Pixels p;
    p.fill(colour);
    return p;
}

struct Encoded {
    uint32_t words[4];
    uint32_t count;
    const uint8_t * Bytes() const { return reinterpret_cast<const uint8_t *>(words); }
    uint32_t Colour0() const { return words[count - 2] & 0xFFFF; }
    uint32_t Colour1() const { return words[count - 2] >> 16; }
    uint32_t Indices() const { return words[count - 1]; }
};

Encoded Encode(Pixels pixels, ImgDxtBlockKind kind, ImgDxtAlphaMode mode = IMG_DXT_STRAIGHT) {
    Encoded e{};
    ImgDxtEncodeBlock(e.words, &e.count, pixels.data(), kind, mode);
    return e;
}

Pixels Decode(const uint8_t block[], ImgDxtBlockKind kind, ImgDxtAlphaMode mode = IMG_DXT_STRAIGHT) {
    Pixels p;
    ImgDxtDecodeBlock(p.data(), block, kind, mode);
    return p;
}

int Channel(uint32_t pixel, int shift) {
    return int(pixel >> shift & 0xFF);
}

// The largest difference of any colour channel between two pixels.
int ColourError(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

TEST(ImgDxt, WhiteAndBlack) {
    for (ImgDxtBlockKind kind : {IMG_DXT_COLOR_ONLY, IMG_DXT_ONE_BIT, IMG_DXT_EXPLICIT, IMG_DXT_INTERPOLATED}) {
        SCOPED_TRACE(kind);
        Encoded white = Encode(Fill(0xFFFFFFFF), kind);
        EXPECT_EQ(white.count, kind >= IMG_DXT_EXPLICIT ? 4u : 2u);
        EXPECT_EQ(white.Colour0(), 0xFFFFu);
        EXPECT_EQ(white.Colour1(), 0xFFFEu);
        EXPECT_EQ(white.Indices(), 0u);
        Encoded black = Encode(Fill(0xFF000000), kind);
        EXPECT_EQ(black.Colour0(), 0x0001u);
        EXPECT_EQ(black.Colour1(), 0x0000u);
        EXPECT_EQ(black.Indices(), 0x55555555u);
        if (kind != IMG_DXT_COLOR_ONLY) {
            EXPECT_EQ(Decode(white.Bytes(), kind), Fill(0xFFFFFFFF));
            EXPECT_EQ(Decode(black.Bytes(), kind), Fill(0xFF000000));
        }
    }
}

TEST(ImgDxt, OneBitAllTransparent) {
    struct Case {
        uint32_t colour, colour0, colour1;
    };
    const Case cases[] = {
        {0x7F000000, 0x0000, 0x0001},
        {0x00FFFFFF, 0xFFFE, 0xFFFF},
        {0x10084010, 0x0A01, 0x0A02},  // 565 of (8, 64, 16) is 0x0A02
    };
    for (const Case & c : cases) {
        Pixels pixels = Fill(c.colour);
        pixels[3] = 0x00123456;  // only pixel 0 gives the colour
        Encoded e = Encode(pixels, IMG_DXT_ONE_BIT);
        EXPECT_EQ(e.Colour0(), c.colour0);
        EXPECT_EQ(e.Colour1(), c.colour1);
        EXPECT_EQ(e.Indices(), 0xFFFFFFFFu);
        for (uint32_t p : Decode(e.Bytes(), IMG_DXT_ONE_BIT))
            EXPECT_EQ(p >> 24, 0u);
    }
}

TEST(ImgDxt, OneBitFourTransparentPixels) {
    Pixels pixels = Fill(0xFFFFFFFF);
    for (int i = 0; i < 4; ++i)
        pixels[i] = 0x00000000;
    Encoded e = Encode(pixels, IMG_DXT_ONE_BIT);
    EXPECT_EQ(e.Colour0(), 0xFFFEu);
    EXPECT_EQ(e.Colour1(), 0xFFFFu);
    EXPECT_EQ(e.Indices(), 0x555555FFu);
    Pixels decoded = Decode(e.Bytes(), IMG_DXT_ONE_BIT);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(decoded[i] >> 24, i < 4 ? 0u : 255u) << i;
}

// Random blocks with some transparent pixels: always three colours, index 3 exactly there.
// Fully opaque random blocks: always four colours for every kind.
TEST(ImgDxt, ModeFollowsTransparency) {
    std::mt19937 rng(3626);
    for (int round = 0; round < 500; ++round) {
        Pixels pixels;
        for (uint32_t & p : pixels)
            p = rng() | 0x80000000;
        Encoded opaque = Encode(pixels, ImgDxtBlockKind(round % 4));
        EXPECT_GE(opaque.Colour0(), opaque.Colour1());
        EXPECT_EQ(opaque.Colour0() == opaque.Colour1(), false) << round;

        uint32_t holes = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            if (rng() % 3 == 0) {
                pixels[i] &= 0x7FFFFFFF;
                holes |= 1u << i;
            }
        }
        if (!holes || holes == 0xFFFF)
            continue;
        Encoded e = Encode(pixels, IMG_DXT_ONE_BIT);
        EXPECT_LE(e.Colour0(), e.Colour1()) << round;
        for (uint32_t i = 0; i < 16; ++i)
            EXPECT_EQ((e.Indices() >> (2 * i) & 3) == 3, (holes >> i & 1) != 0) << round << " " << i;
    }
}

struct AlphaCase {
    std::vector<uint32_t> alphas;  // repeated over the 16 pixels
    uint32_t              a0, a1;
};

TEST(ImgDxt, InterpolatedAlphaModes) {
    const AlphaCase cases[] = {
        {{0, 255}, 254, 255},
        {{10, 20, 30}, 30, 10},
        {{10, 20, 30, 0}, 10, 30},
        {{10, 20, 30, 255}, 10, 30},
        {{77}, 77, 78},
        {{77, 0, 255}, 77, 78},
        {{254}, 254, 255},
        {{0}, 254, 255},
        {{1, 254}, 254, 1},  // eight values across the full inner range
    };
    for (const AlphaCase & c : cases) {
        Pixels pixels;
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = c.alphas[i % c.alphas.size()] << 24 | 0x808080;
        uint8_t block[8];
        ImgDxtEncodeAlpha8(block, pixels.data());
        SCOPED_TRACE(::testing::Message() << "first alpha " << c.alphas[0] << ", " << c.alphas.size() << " values");
        EXPECT_EQ(block[0], c.a0);
        EXPECT_EQ(block[1], c.a1);
        Pixels applied = pixels;
        ImgDxtApplyAlpha8(applied.data(), block);
        for (uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(applied[i] & 0xFFFFFF, 0x808080u);
            // A single intermediate value, 0 and 255 are stored exactly; the rest within half a step.
            int want = int(pixels[i] >> 24), got = int(applied[i] >> 24);
            int span = std::abs(int(c.a0) - int(c.a1));
            EXPECT_LE(std::abs(want - got), span > 1 ? span / 10 + 1 : 0) << i;
        }
    }
    Pixels edges = Fill(0);
    for (uint32_t i = 0; i < 16; i += 2)
        edges[i] = 0xFF000000;
    uint8_t block[8];
    ImgDxtEncodeAlpha8(block, edges.data());
    const uint8_t codes[] = {0xFE, 0xFF, 0xF7, 0x7D, 0xDF, 0xF7, 0x7D, 0xDF};  // codes 7, 6, 7, 6...
    EXPECT_EQ(std::memcmp(block, codes, 8), 0);
}

TEST(ImgDxt, ExplicitAlpha) {
    Pixels pixels;
    const uint32_t alphas[16] = {0, 8, 9, 25, 26, 127, 128, 136, 137, 144, 145, 230, 246, 247, 254, 255};
    const uint32_t nibbles[16] = {0, 0, 1, 1, 2, 7, 8, 8, 8, 8, 9, 14, 14, 15, 15, 15};
    for (int i = 0; i < 16; ++i)
        pixels[i] = alphas[i] << 24 | 0x336699;
    Encoded e = Encode(pixels, IMG_DXT_EXPLICIT);
    Pixels decoded = Decode(e.Bytes(), IMG_DXT_EXPLICIT);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(e.Bytes()[i / 2] >> (4 * (i % 2)) & 15, nibbles[i]) << alphas[i];
        EXPECT_EQ(decoded[i] >> 24, nibbles[i] * 17) << alphas[i];
    }
    EXPECT_EQ(decoded[6] >> 24, 136u);
}

TEST(ImgDxt, SolidColour) {
    uint32_t block[2];
    // Exact 565 levels: three colours with equal endpoints, or four with a neighbour level.
    ImgDxtEncodeSolid(block, 0xFF848284, true);  // (132, 130, 132): levels 16, 32, 16
    EXPECT_EQ(block[0], 0x84108410u);
    EXPECT_EQ(block[1], 0xAAAAAAAAu);
    ImgDxtEncodeSolid(block, 0xFF848284, false);
    EXPECT_EQ(block[0], 0x84108411u);
    EXPECT_EQ(block[1], 0x55555555u);
    ImgDxtEncodeSolid(block, 0x00FFFFFF, false);
    EXPECT_EQ(block[0], 0xFFFEFFFFu);
    EXPECT_EQ(block[1], 0u);
    ImgDxtEncodeSolid(block, 0xFFFFFFFF, true);
    EXPECT_EQ(block[0], 0xFFFFFFFFu);
    EXPECT_EQ(block[1], 0xAAAAAAAAu);

    // Every grey and a spread of colours decodes near the colour, in four-colour mode when
    // three colours are not allowed.
    std::mt19937 rng(7);
    for (uint32_t round = 0; round < 2000; ++round) {
        uint32_t colour = round < 256 ? 0xFF000000 | round * 0x010101 : rng() | 0xFF000000;
        for (bool allow3 : {false, true}) {
            ImgDxtEncodeSolid(block, colour, allow3);
            if (!allow3) {
                ASSERT_GT(block[0] & 0xFFFF, block[0] >> 16) << std::hex << colour;
            }
            Pixels decoded = Decode(reinterpret_cast<uint8_t *>(block), IMG_DXT_ONE_BIT);
            ASSERT_LE(ColourError(decoded[0], colour), 4) << std::hex << colour << " " << allow3;
            ASSERT_EQ(decoded[0] >> 24, 255u);
        }
    }
}

TEST(ImgDxt, SolidAlpha) {
    uint8_t block[16];
    ImgDxtSolidAlphaBlock(block, 77);
    ImgDxtEncodeSolid(reinterpret_cast<uint32_t *>(block + 8), 0xFF204060, false);
    for (uint32_t p : Decode(block, IMG_DXT_INTERPOLATED))
        EXPECT_EQ(p >> 24, 77u);
    EXPECT_ASSERTS(ImgDxtSolidAlphaBlock(block, 256));
}

TEST(ImgDxt, PremultipliedAndBrightness) {
    Pixels pixels;
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (i < 8 ? 0x80u : 0xFFu) << 24 | 0xC86432;  // (200, 100, 50)
    Encoded pre = Encode(pixels, IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED);
    Pixels stored = Decode(pre.Bytes(), IMG_DXT_INTERPOLATED);
    EXPECT_LE(ColourError(stored[0], 0x80643219), 3);  // (100, 50, 25): halved
    Pixels back = Decode(pre.Bytes(), IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(back[i] >> 24, i < 8 ? 0x80u : 0xFFu);
        EXPECT_LE(ColourError(back[i], 0xC86432), 8) << i;
    }

    Encoded bright = Encode(Fill(0x00C86432), IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
    EXPECT_EQ(bright.Bytes()[0], 200);  // the largest channel
    Pixels lit = Decode(bright.Bytes(), IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
    for (uint32_t p : lit) {
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_LE(ColourError(p, 0xC86432), 4);
    }

    // Premultiplied decoding leaves pixels of alpha 0 as decoded.
    uint8_t block[16];
    ImgDxtSolidAlphaBlock(block, 0);
    ImgDxtEncodeSolid(reinterpret_cast<uint32_t *>(block + 8), 0xFF808080, false);
    EXPECT_EQ(Decode(block, IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED),
              Decode(block, IMG_DXT_INTERPOLATED));

    Encoded alphaOnly = Encode(Fill(0x40FFFFFF), IMG_DXT_INTERPOLATED, IMG_DXT_ALPHA_ONLY);
    EXPECT_EQ(alphaOnly.count, 2u);
    EXPECT_EQ(Decode(alphaOnly.Bytes(), IMG_DXT_INTERPOLATED, IMG_DXT_ALPHA_ONLY), Fill(0x40000000));
    EXPECT_ASSERTS(Decode(block, IMG_DXT_COLOR_ONLY));
    EXPECT_ASSERTS(Decode(block, ImgDxtBlockKind(4)));
}

// Smooth blocks come back close; the colour space is a near-exact round trip.
TEST(ImgDxt, RoundTrip) {
    for (uint32_t v = 0; v < 256; v += 3) {
        for (uint32_t w = 0; w < 256; w += 5) {
            ImgDxtYcc ycc = ImgDxtRgbToYcc(v, w, 255 - v);
            ImgDxtRgb rgb = ImgDxtYccToRgb(ycc);
            ASSERT_LE(std::abs(int(rgb.r) - int(v)) + std::abs(int(rgb.g) - int(w)) +
                          std::abs(int(rgb.b) - int(255 - v)), 2) << v << " " << w;
        }
    }
    EXPECT_EQ(ImgDxtRgbToYcc(255, 255, 255).y, 16777215u);
    // Gradients between two random colours: on average within a few units of the best that
    // four evenly spaced colours at the exact ends could do.
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        uint32_t from = rng(), to = rng();
        Pixels pixels;
        uint32_t ends[4];
        for (uint32_t k = 0; k < 4; ++k) {
            ends[k] = 0;
            for (int shift : {0, 8, 16})
                ends[k] |= uint32_t((Channel(from, shift) * (3 - k) + Channel(to, shift) * k + 1) / 3) << shift;
        }
        int ideal = 0;
        for (int i = 0; i < 16; ++i) {
            uint32_t p = 0xFF000000;
            for (int shift : {0, 8, 16})
                p |= uint32_t((Channel(from, shift) * (15 - i) + Channel(to, shift) * i) / 15) << shift;
            pixels[i] = p;
            int best = 255;
            for (uint32_t e : ends)
                best = std::min(best, ColourError(e, p));
            ideal += best;
        }
        Encoded e = Encode(pixels, IMG_DXT_COLOR_ONLY);
        Pixels decoded = Decode(e.Bytes(), IMG_DXT_ONE_BIT);
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += ColourError(decoded[i], pixels[i]);
        EXPECT_LE(total / 16, ideal / 16 + 6) << round << " ideal " << ideal / 16;
    }
}

TEST(ImgSample, Corners) {
    // An 8 x 8 level: four blocks of solid alphas 10, 20, 30 and 40.
    uint8_t level[64] = {};
    for (int b = 0; b < 4; ++b)
        ImgDxtSolidAlphaBlock(level + 16 * b, 10 * (b + 1));
    // One texel of the last block holds code 7 of its six-value block: 255.
    level[48 + 2 + 5] = 0xE0;  // pixel 15, bits 45-47
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, 0), 10u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1, 0), 20u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, 1), 30u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1, 1), 255u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0.99f, 0.99f), 40u);
    // Codes 2-5 of six-value blocks round with 3.
    uint8_t six[16] = {10, 20, 2};
    EXPECT_EQ(ImgSampleAlpha(six, IMG_DXT5, {4, 4}, 0, 0), 12u);  // (4 x 10 + 20 + 3) / 5
    EXPECT_EQ(ImgSampleAlpha(six, IMG_DXT5, {1, 1}, 1, 1), 12u);
    uint8_t eight[16] = {200, 100, 2};
    EXPECT_EQ(ImgSampleAlpha(eight, IMG_DXT5, {4, 4}, 0, 0), 186u);  // (6 x 200 + 100 + 3) / 7

    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1.01f, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, -0.01f));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT3, {8, 8}, 0, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {0, 8}, 0, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(nullptr, IMG_DXT5, {8, 8}, 0, 0));
}

} // namespace
