// The block codec: encoder vectors, alpha-mode choices, solid blocks, the decoder's modes and
// the texel alpha of DXT5 levels.
#include "Engine/Image/ImgDxt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The colour block is the last two words whether or not an alpha block precedes it, so the
// accessors index back from count: words 0 and 1 of a 2-word result, 2 and 3 of a 4-word one.
// Colour0 is the low half of the first of these, and the indices take two bits a pixel with pixel
// 0 lowest. A count below 2 would make the unsigned index wrap.
struct Encoded {
    uint32_t words[4];
    uint32_t count;
    const uint8_t * Bytes() const { return reinterpret_cast<const uint8_t *>(words); }
    uint32_t Colour0() const { return words[count - 2] & 0xFFFF; }
    uint32_t Colour1() const { return words[count - 2] >> 16; }
    uint32_t Indices() const { return words[count - 1]; }
};

// The pixels come by value because ImgDxtEncodeBlock gets a mutable pointer; the caller's array
// stays as it was and can be compared with the decoded result.
Encoded Encode(Pixels pixels, ImgDxtBlockKind kind, ImgDxtAlphaMode mode = IMG_DXT_STRAIGHT) {
    Encoded e{};
    ImgDxtEncodeBlock(e.words, &e.count, pixels.data(), kind, mode);
    return e;
}

// The block must hold 8 bytes for IMG_DXT_ONE_BIT and 16 for the kinds with an alpha block, which
// comes first.
Pixels Decode(const uint8_t block[], ImgDxtBlockKind kind, ImgDxtAlphaMode mode = IMG_DXT_STRAIGHT) {
    Pixels p;
    ImgDxtDecodeBlock(p.data(), block, kind, mode);
    return p;
}

// The result is a signed int so that callers can subtract two channels without wrapping below
// zero.
int Channel(uint32_t pixel, int shift) {
    return int(pixel >> shift & 0xFF);
}

// The largest difference of any colour channel between two pixels.
int ColourError(uint32_t a, uint32_t b) {
    int worst = 0;
    // Alpha, at shift 24, is left out; tests that care about it compare it on its own.
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
    return worst;
}

// A solid colour still needs colour0 above colour1, since equal endpoints select the three-colour
// mode. White is 0xFFFF already, so the other endpoint steps down to 0xFFFE and index 0 picks
// white.
TEST(ImgDxt, WhiteAndBlack) {
    for (ImgDxtBlockKind kind : {IMG_DXT_COLOR_ONLY, IMG_DXT_ONE_BIT, IMG_DXT_EXPLICIT, IMG_DXT_INTERPOLATED}) {
        SCOPED_TRACE(kind);
        Encoded white = Encode(Fill(0xFFFFFFFF), kind);
        // This relies on the enum order: the kinds from IMG_DXT_EXPLICIT upwards carry two words
        // of alpha before the two words of colour.
        EXPECT_EQ(white.count, kind >= IMG_DXT_EXPLICIT ? 4u : 2u);
        EXPECT_EQ(white.Colour0(), 0xFFFFu);
        EXPECT_EQ(white.Colour1(), 0xFFFEu);
        EXPECT_EQ(white.Indices(), 0u);
        // Black is 0x0000 and nothing lies below it, so colour0 steps up to 1 and black becomes
        // colour1. Index 1 in all 16 pixels is the bit pair 01 repeated, 0x55555555.
        Encoded black = Encode(Fill(0xFF000000), kind);
        EXPECT_EQ(black.Colour0(), 0x0001u);
        EXPECT_EQ(black.Colour1(), 0x0000u);
        EXPECT_EQ(black.Indices(), 0x55555555u);
        // The decoder asserts on IMG_DXT_COLOR_ONLY, so that kind is checked by its words alone.
        if (kind != IMG_DXT_COLOR_ONLY) {
            EXPECT_EQ(Decode(white.Bytes(), kind), Fill(0xFFFFFFFF));
            EXPECT_EQ(Decode(black.Bytes(), kind), Fill(0xFF000000));
        }
    }
}

// With no opaque pixel the block must still be in three-colour mode, where colour0 <= colour1 and
// index 3 is transparent. Colour1 is the 565 value of pixel 0 and colour0 the value just below it;
// for 0x0000, which has none below, the pair is 0 and 1 instead.
TEST(ImgDxt, OneBitAllTransparent) {
    struct Case {
        uint32_t colour, colour0, colour1;
    };
    // The first alpha, 0x7F, is the largest value that still counts as transparent.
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

// The order of the endpoints is the reverse of opaque white: 0xFFFE below 0xFFFF gives three
// colours. Pixels 0 to 3 fill the low byte with index 3, and the other twelve take index 1, which
// is white.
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
        // Setting the top bit makes alpha at least 128, which is opaque for the one-bit kind.
        for (uint32_t & p : pixels)
            p = rng() | 0x80000000;
        Encoded opaque = Encode(pixels, ImgDxtBlockKind(round % 4));
        // The two checks together demand colour0 strictly above colour1; equality alone would
        // already switch the block to three colours.
        EXPECT_GE(opaque.Colour0(), opaque.Colour1());
        EXPECT_EQ(opaque.Colour0() == opaque.Colour1(), false) << round;

        uint32_t holes = 0;
        for (uint32_t i = 0; i < 16; ++i) {
            if (rng() % 3 == 0) {
                // Clearing the top bit brings alpha to 127 or less, so the pixel falls below the
                // cut while its colour stays the same.
                pixels[i] &= 0x7FFFFFFF;
                holes |= 1u << i;
            }
        }
        // Without holes the block has four colours, and with 16 holes it has no colours to search;
        // the mixed case is the one checked here.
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

// Endpoints with a0 > a1 give eight interpolated values. With a0 <= a1 there are six, and codes 6
// and 7 stand for exactly 0 and 255. The cases show that 0 and 255 are left out of the endpoints
// when present: {10, 20, 30, 0} gives 10 and 30, not 0 and 30. A single remaining value v gives v
// and v + 1, and none at all gives 254 and 255.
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
        // ImgDxtApplyAlpha8 replaces the alpha in place, so it works on a copy; the loop below
        // also checks that the colour bits survive.
        Pixels applied = pixels;
        ImgDxtApplyAlpha8(applied.data(), block);
        for (uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(applied[i] & 0xFFFFFF, 0x808080u);
            // A single intermediate value, 0 and 255 are stored exactly; the rest within half a step.
            int want = int(pixels[i] >> 24), got = int(applied[i] >> 24);
            // Six values are span / 5 apart, so half a step is span / 10, with 1 more for
            // rounding: endpoints 10 and 30 allow an error of 3. Eight values lie closer and fit
            // the same bound. A span of 1 means one inner value, which must be exact.
            int span = std::abs(int(c.a0) - int(c.a1));
            EXPECT_LE(std::abs(want - got), span > 1 ? span / 10 + 1 : 0) << i;
        }
    }
    // Even pixels have alpha 255 and odd ones 0, so the codes alternate between 7 and 6.
    Pixels edges = Fill(0);
    for (uint32_t i = 0; i < 16; i += 2)
        edges[i] = 0xFF000000;
    uint8_t block[8];
    ImgDxtEncodeAlpha8(block, edges.data());
    // After the two endpoints come 3-bit codes packed from the lowest bit. The first code byte
    // holds 7, then 6 << 3 = 0x30, then the low two bits of the next 7 as 0xC0, together 0xF7.
    // Eight codes fill 24 bits, so the pattern of three bytes repeats once.
    const uint8_t codes[] = {0xFE, 0xFF, 0xF7, 0x7D, 0xDF, 0xF7, 0x7D, 0xDF};  // codes 7, 6, 7, 6...
    EXPECT_EQ(std::memcmp(block, codes, 8), 0);
}

TEST(ImgDxt, ExplicitAlpha) {
    Pixels pixels;
    // The alphas sit on both sides of the rounding limits. A nibble n covers 17n - 8 to 17n + 8,
    // so 8 gives 0 and 9 gives 1, while 144 gives 8 and 145 gives 9.
    const uint32_t alphas[16] = {0, 8, 9, 25, 26, 127, 128, 136, 137, 144, 145, 230, 246, 247, 254, 255};
    const uint32_t nibbles[16] = {0, 0, 1, 1, 2, 7, 8, 8, 8, 8, 9, 14, 14, 15, 15, 15};
    for (int i = 0; i < 16; ++i)
        pixels[i] = alphas[i] << 24 | 0x336699;
    Encoded e = Encode(pixels, IMG_DXT_EXPLICIT);
    Pixels decoded = Decode(e.Bytes(), IMG_DXT_EXPLICIT);
    for (int i = 0; i < 16; ++i) {
        // Two pixels share a byte, the even one in the low nibble.
        EXPECT_EQ(e.Bytes()[i / 2] >> (4 * (i % 2)) & 15, nibbles[i]) << alphas[i];
        // Multiplying by 17 repeats the nibble in both halves of the byte, so 15 comes back as
        // 255. Alpha 128 is stored as 8 and returns as 136, not 128.
        EXPECT_EQ(decoded[i] >> 24, nibbles[i] * 17) << alphas[i];
    }
    EXPECT_EQ(decoded[6] >> 24, 136u);
}

TEST(ImgDxt, SolidColour) {
    uint32_t block[2];
    // Exact 565 levels: three colours with equal endpoints, or four with a neighbour level.
    ImgDxtEncodeSolid(block, 0xFF848284, true);  // (132, 130, 132): levels 16, 32, 16
    // Both halves are 0x8410, which is 16 << 11 | 32 << 5 | 16. The endpoints are equal, so index
    // 2, the midpoint of three-colour mode, is the same colour.
    EXPECT_EQ(block[0], 0x84108410u);
    EXPECT_EQ(block[1], 0xAAAAAAAAu);
    // Without three colours the endpoints must differ, so colour0 becomes the neighbour 0x8411 and
    // index 1 picks the exact 0x8410.
    ImgDxtEncodeSolid(block, 0xFF848284, false);
    EXPECT_EQ(block[0], 0x84108411u);
    EXPECT_EQ(block[1], 0x55555555u);
    // White has no neighbour above, so it takes colour0 and index 0 instead. The source alpha of 0
    // does not matter here.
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
        // The first 256 rounds repeat one byte in all three channels and so visit every grey; the
        // rest are random opaque colours.
        uint32_t colour = round < 256 ? 0xFF000000 | round * 0x010101 : rng() | 0xFF000000;
        for (bool allow3 : {false, true}) {
            ImgDxtEncodeSolid(block, colour, allow3);
            if (!allow3) {
                ASSERT_GT(block[0] & 0xFFFF, block[0] >> 16) << std::hex << colour;
            }
            // The block is read as IMG_DXT_ONE_BIT because the decoder rejects IMG_DXT_COLOR_ONLY.
            // This also lets the alpha check below catch a transparent index 3.
            Pixels decoded = Decode(reinterpret_cast<uint8_t *>(block), IMG_DXT_ONE_BIT);
            ASSERT_LE(ColourError(decoded[0], colour), 4) << std::hex << colour << " " << allow3;
            ASSERT_EQ(decoded[0] >> 24, 255u);
        }
    }
}

TEST(ImgDxt, SolidAlpha) {
    uint8_t block[16];
    ImgDxtSolidAlphaBlock(block, 77);
    // The colour half follows the 8 alpha bytes. Together the two helpers build a whole 16-byte
    // interpolated block without ImgDxtEncodeBlock.
    ImgDxtEncodeSolid(reinterpret_cast<uint32_t *>(block + 8), 0xFF204060, false);
    for (uint32_t p : Decode(block, IMG_DXT_INTERPOLATED))
        EXPECT_EQ(p >> 24, 77u);
    EXPECT_ASSERTS(ImgDxtSolidAlphaBlock(block, 256));
}

// Encoding and decoding take the mode separately. Decoding with the default mode shows the colours
// as stored, while decoding with the encoding mode undoes the scaling.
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
        // Dividing by an alpha of about one half doubles the error of the stored colour, so the
        // limit is wider than the 3 allowed above.
        EXPECT_LE(ColourError(back[i], 0xC86432), 8) << i;
    }

    // The alpha block carries the brightness, here max(200, 100, 50) = 200, and not the source
    // alpha of 0. The decoder multiplies it back into the colour and returns opaque pixels.
    Encoded bright = Encode(Fill(0x00C86432), IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
    EXPECT_EQ(bright.Bytes()[0], 200);  // the largest channel
    Pixels lit = Decode(bright.Bytes(), IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
    for (uint32_t p : lit) {
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_LE(ColourError(p, 0xC86432), 4);
    }

    // Premultiplied decoding leaves pixels of alpha 0 as decoded.
    uint8_t block[16];
    // Alpha 0 cannot be divided by, so both modes must give the same pixels for this block.
    ImgDxtSolidAlphaBlock(block, 0);
    ImgDxtEncodeSolid(reinterpret_cast<uint32_t *>(block + 8), 0xFF808080, false);
    EXPECT_EQ(Decode(block, IMG_DXT_INTERPOLATED, IMG_DXT_PREMULTIPLIED),
              Decode(block, IMG_DXT_INTERPOLATED));

    // This mode writes the alpha block alone, so the count is 2 even for the interpolated kind and
    // the colour accessors of Encoded have no meaning here. The decoder fills the colour with 0.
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
            // The limit of 2 is for the sum of the three channel errors, not for each one.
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
            // Adding 1 before dividing by 3 rounds to the nearest: between 0 and 100 the inner
            // colours are 100 / 3 = 33 and 201 / 3 = 67.
            ends[k] = 0;
            for (int shift : {0, 8, 16})
                ends[k] |= uint32_t((Channel(from, shift) * (3 - k) + Channel(to, shift) * k + 1) / 3) << shift;
        }
        int ideal = 0;
        // Pixel 0 is exactly one end of the ramp and pixel 15 the other. The ideal sums, for each
        // pixel, the error of the nearest of the four reference colours.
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
        // All pixels are opaque, so the colour-only block has four colours and reads the same as a
        // one-bit block.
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
    // Each DXT5 block takes 16 bytes and the blocks run left to right, then down, so block 1 is
    // the right-hand one and block 2 lies below block 0.
    for (int b = 0; b < 4; ++b)
        ImgDxtSolidAlphaBlock(level + 16 * b, 10 * (b + 1));
    // One texel of the last block holds code 7 of its six-value block: 255.
    level[48 + 2 + 5] = 0xE0;  // pixel 15, bits 45-47
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, 0), 10u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1, 0), 20u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, 1), 30u);
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1, 1), 255u);
    // A coordinate of 1 reaches the last texel, but 0.99 does not: 0.99 x 7 = 6.93 is cut to texel
    // 6, which still holds 40. Scaling by 8 would give 7.92, and texel 7 holds 255.
    EXPECT_EQ(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0.99f, 0.99f), 40u);
    // Codes 2-5 of six-value blocks round with 3.
    uint8_t six[16] = {10, 20, 2};
    EXPECT_EQ(ImgSampleAlpha(six, IMG_DXT5, {4, 4}, 0, 0), 12u);  // (4 x 10 + 20 + 3) / 5
    // In a level of one texel both ends of the range lead to pixel 0.
    EXPECT_EQ(ImgSampleAlpha(six, IMG_DXT5, {1, 1}, 1, 1), 12u);
    // The rounding term shows here: 1300 / 7 would be cut to 185, while 1303 / 7 gives 186.
    uint8_t eight[16] = {200, 100, 2};
    EXPECT_EQ(ImgSampleAlpha(eight, IMG_DXT5, {4, 4}, 0, 0), 186u);  // (6 x 200 + 100 + 3) / 7

    // These are the preconditions of ImgSampleAlpha: coordinates from 0 to 1 with both ends
    // allowed, a DXT5 level, a size above zero and a level pointer that is not null.
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 1.01f, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {8, 8}, 0, -0.01f));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT3, {8, 8}, 0, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(level, IMG_DXT5, {0, 8}, 0, 0));
    EXPECT_ASSERTS(ImgSampleAlpha(nullptr, IMG_DXT5, {8, 8}, 0, 0));
}

} // namespace

namespace {

// The colour block's endpoint search pinned on blocks whose answers come from a model of the
// search written apart from this code (tools/dxt_color_model.py prints the table).
TEST(ImgDxt, ColourSearchMatchesTheModel) {
    // Pixels with alpha below the threshold get index 3, so a threshold of 0 makes none
    // transparent and the block has four colours. With 128, the alphas 0x00 and 0x5A in the rows
    // are transparent while 0xC8 and 0xFF are not.
    struct Row {
        const char * what;
        uint32_t     pixels[16];
        uint32_t     threshold, colour0, colour1, indices;
    };
    // In the gradient rows the indices run 1, 3, 2, 0 from pixel 0 to pixel 15, because index 3
    // lies next to colour1 and index 2 next to colour0. In the last row 565 levels are rounded,
    // not cut: red 200 gives 200 x 31 / 255 = 24.3, so 24, where 200 >> 3 would be 25.
    const Row rows[] = {
        {"noise", {0xFFDADAAD, 0xFF1D07CA, 0xFFF1795D, 0xFFAC08F9, 0xFFDDFBBF, 0xFFBECC8B, 0xFFC46659, 0xFF7C2B60, 0xFFB03E2B, 0xFFC75967, 0xFF9EC808, 0xFFB2A4CB, 0xFF352539, 0xFF8035A7, 0xFF4934BB, 0xFF0E794E}, 0, 0xF7F0, 0x60F0, 0xD5AF7866},
        {"noise", {0xFFF0CE86, 0xFF60F96B, 0xFFE204DC, 0xFFAC72F8, 0xFFC4F079, 0xFF565063, 0xFF36CBD5, 0xFF8DD61F, 0xFF576BED, 0xFF0013D1, 0xFFB6E73F, 0xFF1EBBCA, 0xFF0791E6, 0xFFAC32DC, 0xFFFA2834, 0xFF5B1318}, 0, 0x9FD0, 0x5835, 0x7F872CD0},
        {"noise", {0xFFFD3998, 0xFFC52818, 0xFF6A5C92, 0xFF0BFD3E, 0xFFA2D536, 0xFF0BB4EE, 0xFFF42D71, 0xFFDF290A, 0xFF0BDB23, 0xFF0D2FFB, 0xFF5476A9, 0xFF33D4E4, 0xFFC47960, 0xFF822379, 0xFF7113DF, 0xFF30E49F}, 0, 0x9871, 0x474E, 0x43612D62},
        {"noise", {0xFF6023DD, 0xFF197C6C, 0xFF9294AA, 0xFFFFBD88, 0xFF9FFF53, 0xFFC5E954, 0xFFF5FB03, 0xFF35C7B2, 0xFF2DCD0D, 0xFFB06B57, 0xFFAD5D5B, 0xFFD6936E, 0xFF0E1ECA, 0xFF639DF4, 0xFF8210D7, 0xFF37D728}, 0, 0xC7E8, 0x38F8, 0x99BE80AD},
        {"noise", {0xFFA99405, 0xFFB1C000, 0xFF4C1A26, 0xFF6EB7D9, 0xFF49374D, 0xFF038490, 0xFF451CFA, 0xFFEE5BEA, 0xFF431137, 0xFF4CFBB3, 0xFF0AB0B6, 0xFFEB7008, 0xFF4ACBB1, 0xFF0262A1, 0xFF217CEB, 0xFF3CA354}, 0, 0x8793, 0x38ED, 0xBEA1DD9A},
        {"noise", {0xFF239B00, 0xFF771684, 0xFF874BEA, 0xFF183262, 0xFF9FC420, 0xFF03C888, 0xFFFE921B, 0xFF34B22D, 0xFF2E30D6, 0xFFC4ACB5, 0xFFCF518A, 0xFFBBBD91, 0xFF1EF7D6, 0xFF325C3D, 0xFFFB8EC5, 0xFF9F142F}, 0, 0x9ED0, 0x512D, 0x6C39A876},
        {"gradient", {0xFF0064C8, 0xFF1069BF, 0xFF206EB6, 0xFF3073AD, 0xFF4078A4, 0xFF507D9B, 0xFF608292, 0xFF708789, 0xFF808C80, 0xFF909177, 0xFFA0966E, 0xFFB09B65, 0xFFC0A05C, 0xFFD0A553, 0xFFE0AA4A, 0xFFF0AF41}, 0, 0xED69, 0x0B37, 0x02AAFFD5},
        {"gradient", {0xFF0164C8, 0xFF1169BF, 0xFF216EB6, 0xFF3173AD, 0xFF4178A4, 0xFF517D9B, 0xFF618292, 0xFF718789, 0xFF818C80, 0xFF919177, 0xFFA1966E, 0xFFB19B65, 0xFFC1A05C, 0xFFD1A553, 0xFFE1AA4A, 0xFFF1AF41}, 0, 0xED69, 0x0B37, 0x02AAFFD5},
        {"gradient", {0xFF0264C8, 0xFF1269BF, 0xFF226EB6, 0xFF3273AD, 0xFF4278A4, 0xFF527D9B, 0xFF628292, 0xFF728789, 0xFF828C80, 0xFF929177, 0xFFA2966E, 0xFFB29B65, 0xFFC2A05C, 0xFFD2A553, 0xFFE2AA4A, 0xFFF2AF41}, 0, 0xED69, 0x0B37, 0x02AAFFD5},
        {"two clusters", {0xFF6F9773, 0xFF6E9476, 0xFF000A3A, 0xFF698C7C, 0xFF6B9475, 0xFF070132, 0xFF010235, 0xFF6A9176, 0xFF6C9871, 0xFF00063C, 0xFF67937B, 0xFF090A3D, 0xFF01073C, 0xFF6E9673, 0xFF679178, 0xFF689075}, 0, 0x6CAF, 0x0026, 0x01441410},
        {"two clusters", {0xFF29629B, 0xFF236D90, 0xFF286998, 0xFFFE778D, 0xFFFE7790, 0xFF236696, 0xFFFE778F, 0xFFFC7893, 0xFFF67A8C, 0xFF29689B, 0xFF2D6796, 0xFF296E95, 0xFFF47C8D, 0xFF2F6793, 0xFF2A6C91, 0xFF266594}, 0, 0xFBD1, 0x2B52, 0x54540415},
        {"two clusters", {0xFF37B71D, 0xFF00B9D8, 0xFF3EB621, 0xFF41B41A, 0xFF01B6DF, 0xFF00BCDD, 0xFF04BFDE, 0xFF42B619, 0xFF09BCD3, 0xFF06BDDB, 0xFF3BAE1B, 0xFF38AE18, 0xFF05BEDA, 0xFF0AB8DB, 0xFF3DB722, 0xFF07BFDF}, 0, 0x3D82, 0x0DFB, 0x45051504},
        {"near grey", {0xFF6F6B6C, 0xFF6F706F, 0xFF6A6D6F, 0xFF6B6D6F, 0xFF6F7070, 0xFF706B6D, 0xFF6B6A70, 0xFF6E6D6B, 0xFF6D6F6E, 0xFF706D6C, 0xFF6D706F, 0xFF6D6D70, 0xFF6F6E70, 0xFF6E6A70, 0xFF6F706A, 0xFF706E6A}, 0, 0x738E, 0x6B4D, 0xAEEEDEFB},
        {"near grey", {0xFF5C605E, 0xFF5E5A5D, 0xFF605E5C, 0xFF5B5B60, 0xFF5D5E5F, 0xFF5A5C5E, 0xFF5F5C5A, 0xFF5B5B60, 0xFF5B5B60, 0xFF605D5D, 0xFF5E5A5F, 0xFF5D5A5A, 0xFF5D5B60, 0xFF5A5C60, 0xFF5E5C5E, 0xFF5A605D}, 0, 0x630C, 0x5ACB, 0xBF7BFEEE},
        {"some transparent", {0x0022072A, 0x004AAE2A, 0xC8BF51A9, 0x0008C1C4, 0xFF422D93, 0x5ABC303F, 0x0053B6FF, 0x5A8605A4, 0x5A0E9CEA, 0x5A0075F6, 0xFFB67C47, 0xC83D95D1, 0x001F5EE9, 0xC8E1FD69, 0xFFD229BC, 0xC83DD83C}, 128, 0x70D5, 0xAF4C, 0x47AFFCEF},
        {"some transparent", {0x5A858078, 0xFF8AB915, 0xC84EFD8C, 0xC8CC1706, 0x5AC0AC90, 0xFFAECFEF, 0xFFC02B7A, 0xFFBE8684, 0x5AE2B5D3, 0xFF189F7F, 0xC8EFA556, 0x0062410B, 0xC8D0DEEC, 0x00C90BFD, 0x00F40740, 0xC8B0E728}, 128, 0xA125, 0xA793, 0x7DEB871B},
        {"some transparent", {0x5AE68C2C, 0x5AE82B29, 0xC8EA48AF, 0x5A0558DE, 0x00D9201D, 0xC87203D4, 0xC8480A57, 0x0026FF9A, 0x5A16EE17, 0x5A58A3CB, 0x00921C56, 0x5A4581C3, 0xC8A1B121, 0x00197608, 0x5A2D83AD, 0x0022F0CA}, 128, 0x7053, 0xC509, 0xFDFFC3EF},
        {"some transparent", {0x00F7890E, 0xC8FFA60B, 0xC847636D, 0x00D37295, 0x00048D42, 0xC871959D, 0xFFBE8A59, 0xFF7400D2, 0xC8B9EA2C, 0x0079E64A, 0xC86AF94D, 0x5AF02CA7, 0x002DF6D5, 0xFF6886E4, 0x00E53D45, 0xC8DAF53C}, 128, 0x503C, 0xBF26, 0x7BDD2BE7},
        {"all transparent", {0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432, 0x00C86432}, 128, 0xC325, 0xC326, 0xFFFFFFFF},
    };
    for (const Row & row : rows) {
        SCOPED_TRACE(testing::Message() << row.what << " " << &row - rows);
        // Here the endpoints come back in two separate words, not packed into one as in a finished
        // block.
        uint32_t endpoints[2] = {}, indices = 0;
        ImgDxtEncodeColorBlock(endpoints, &indices, row.pixels, row.threshold);
        EXPECT_EQ(endpoints[0], row.colour0);
        EXPECT_EQ(endpoints[1], row.colour1);
        EXPECT_EQ(indices, row.indices);
    }
}

// The colour search's trials on the instruction set `use` turns on give what the portable ones
// give, on every block kind and alpha mode and on blocks of few colours, where distances tie.
void ExpectPortableResults(bool (*use)(bool)) {
    // The caller must have turned the variant on before this call, since the first block is
    // encoded before use is called. Each round that completes its encodes turns it on again.
    std::mt19937 rng(5501);
    for (int n = 0; n < 20000; ++n) {
        SCOPED_TRACE(n);
        Pixels pixels;
        uint32_t palette[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        // Style 0 is noise, style 1 draws whole pixels from up to four palette entries, and style
        // 2 also makes alpha fully opaque or 0, with about a third of the pixels cut out.
        const uint32_t colours = 1 + rng() % 4, style = rng() % 3;
        for (uint32_t & p : pixels) {
            p = style == 0 ? uint32_t(rng()) : palette[rng() % colours];
            if (style == 2)
                p = (p & 0xFFFFFF) | (rng() % 3 ? 0xFF000000u : 0u);
        }
        const auto kind = ImgDxtBlockKind(rng() % 4);
        const auto mode = ImgDxtAlphaMode(rng() % 3);
        Encoded fast{}, portable{};
        Pixels scratch = pixels;
        ImgDxtEncodeBlock(fast.words, &fast.count, scratch.data(), kind, mode);
        use(false);
        // The encoder had a mutable pointer to scratch, so the second run needs a fresh copy to
        // start from the same input.
        scratch = pixels;
        ImgDxtEncodeBlock(portable.words, &portable.count, scratch.data(), kind, mode);
        use(true);
        // The counts must agree before the words are compared, as the comparison length comes from
        // one of them.
        ASSERT_EQ(fast.count, portable.count);
        ASSERT_EQ(0, std::memcmp(fast.words, portable.words, 4 * fast.count));
    }
}

TEST(ImgDxt, Sse41TrialsMatchThePortableOnes) {
    if (!ImgDxtTestUseSse41(true))
        GTEST_SKIP() << "no SSE4.1";
    ExpectPortableResults(ImgDxtTestUseSse41);
    // The chosen variant outlives the test, so it has to be put back for the tests that follow:
    // AVX2 if the processor has it, otherwise SSE4.1.
    if (!ImgDxtTestUseAvx2(true))  // the variant the encoder chose at start again
        ImgDxtTestUseSse41(true);
}

// Eight pixels at once, over pairs of groups with an odd group paired with an empty one.
TEST(ImgDxt, Avx2TrialsMatchThePortableOnes) {
    if (!ImgDxtTestUseAvx2(true))
        GTEST_SKIP() << "no AVX2";
    // Every round ends with AVX2 on again, so nothing has to be restored afterwards.
    ExpectPortableResults(ImgDxtTestUseAvx2);
}

// FNV-1a over the words of the blocks the encoder makes of a gradient, of noise and of seeded
// blocks of every style the search meets (random, few colours, cut-out alpha, smooth ramps,
// near-flat, one colour with varying alpha), every kind and alpha mode.
uint64_t EncoderHash() {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const uint32_t words[], uint32_t count) {
        // Bytes are taken by shifting, lowest first, so the hash does not depend on the byte order
        // of the machine. The words below count are the ones mixed in, so a colour-only block adds
        // 8 bytes and a block with alpha 16.
        for (uint32_t i = 0; i < count; ++i) {
            for (int b = 0; b < 32; b += 8) {
                hash ^= words[i] >> b & 0xFF;
                hash *= 1099511628211ull;
            }
        }
    };
    auto encode = [&mix](const Pixels & pixels, uint32_t kind, uint32_t mode) {
        Pixels scratch = pixels;
        uint32_t words[4] = {}, count = 0;
        ImgDxtEncodeBlock(words, &count, scratch.data(), ImgDxtBlockKind(kind), ImgDxtAlphaMode(mode));
        mix(words, count);
    };
    // The hash depends on every draw: another seed, or one draw more or less, changes all later
    // blocks and so the recorded value.
    std::mt19937 rng(5503);
    for (uint32_t by = 0; by < 64; ++by) {
        for (uint32_t bx = 0; bx < 64; ++bx) {
            Pixels gradient, noise;
            for (uint32_t i = 0; i < 16; ++i) {
                // The 64 x 64 blocks form a 256 x 256 image, so x and y stay within 0 to 255 and
                // each of the four channels fits its byte without masking.
                const uint32_t x = 4 * bx + i % 4, y = 4 * by + i / 4;
                gradient[i] = (x ^ y) << 24 | x << 16 | y << 8 | (255 - (x + y) / 2);
                noise[i] = uint32_t(rng());
            }
            for (uint32_t kind = 0; kind < 4; ++kind) {
                encode(gradient, kind, (bx + by) % 4);
                encode(noise, kind, (bx + by) % 4);
            }
        }
    }
    for (uint32_t n = 0; n < 60000; ++n) {
        Pixels p;
        const uint32_t style = rng() % 6, colours = 1 + rng() % 4;
        const uint32_t palette[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        for (uint32_t i = 0; i < 16; ++i) {
            if (style == 0) {
                p[i] = uint32_t(rng());
            } else if (style == 1) {
                p[i] = palette[rng() % colours];
            } else if (style == 2) {
                // About two thirds of the pixels become opaque; the others get alpha 0 or 0x80,
                // the latter being the lowest alpha that counts as opaque for the one-bit kind.
                p[i] = (palette[rng() % colours] & 0xFFFFFF) | (rng() % 3 ? 0xFF000000u : rng() % 2 ? 0u : 0x80000000u);
            } else if (style == 3) {
                uint32_t v = 0;
                for (uint32_t shift = 0; shift < 32; shift += 8) {
                    const int a = int(palette[0] >> shift & 255), b = int(palette[1] >> shift & 255);
                    // Each channel runs from a to b over 15 steps with noise of -3 to 3. The clamp
                    // matters near the ends: a value of -3 would otherwise spill into the higher
                    // channels.
                    v |= uint32_t(std::clamp(a + (b - a) * int(i) / 15 + int(rng() % 7) - 3, 0, 255)) << shift;
                }
                p[i] = v;
            } else if (style == 4) {
                // The high nibbles are shared and the low ones random, so no channel varies by
                // more than 15 within a block.
                p[i] = (uint32_t(rng()) & 0x0F0F0F0F) | (palette[0] & 0xF0F0F0F0);
            } else {
                p[i] = (palette[0] & 0xFFFFFF) | (uint32_t(rng()) & 0xFF000000u);
            }
        }
        // Any 16 consecutive values of n cover each pair of kind and mode once, so the 60000
        // blocks spread evenly, 3750 to a pair.
        encode(p, n % 4, n / 4 % 4);
    }
    return hash;
}

// The blocks as the encoder made them before its search was reworked for speed: every
// instruction-set variant still makes each of them, bit for bit.
TEST(ImgDxt, BlocksKeepTheirRecordedHash) {
    // The value fixes both the encoder's output and the generated input. A deliberate change to
    // either needs a new value, and all variants must then agree on it.
    constexpr uint64_t kRecorded = 0x2a072c4c8fbdb927;
    // The first hash is taken with the variant that is on when the test begins; the steps below
    // select the others by hand.
    EXPECT_EQ(EncoderHash(), kRecorded);
    if (ImgDxtTestUseAvx2(true)) {
        EXPECT_EQ(EncoderHash(), kRecorded);
    }
    if (ImgDxtTestUseSse41(true)) {
        EXPECT_EQ(EncoderHash(), kRecorded);
    }
    ImgDxtTestUseSse41(false);
    EXPECT_EQ(EncoderHash(), kRecorded);
    // The portable variant is on at this point and would stay on for later tests, so the fastest
    // one the processor has is selected again.
    if (!ImgDxtTestUseAvx2(true))
        ImgDxtTestUseSse41(true);
}

} // namespace
