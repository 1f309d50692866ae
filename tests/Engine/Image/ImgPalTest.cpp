// The palette alpha test and the inverse-palette lookup.
#include "Engine/Image/ImgPal.h"
#include "Engine/Image/ImgPrec.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <random>

namespace {

uint32_t Expanded565(uint32_t code) {
    return 0xFF000000 | ImgPrecExpand5To8[code >> 11] << 16 | ImgPrecExpand6To8[code >> 5 & 63] << 8 |
           ImgPrecExpand5To8[code & 31];
}

TEST(ImgPal, HasAlpha) {
    uint32_t palette[256];
    for (uint32_t & e : palette)
        e = 0xFF123456;
    EXPECT_EQ(ImgPalHasAlpha(palette), 0u);
    palette[200] = 0xFE123456;
    EXPECT_EQ(ImgPalHasAlpha(palette), 1u);
}

TEST(ImgPal, LoneRedEntry) {
    uint32_t palette[256];
    for (uint32_t & e : palette)
        e = 0;
    palette[5] = 0xFFFF0000;
    uint8_t * lookup = ImgPalBuildLookup(palette);
    for (uint32_t code = 0; code < 65536; ++code)
        ASSERT_EQ(lookup[code], 5) << code;
    EXPECT_EQ(lookup[65536], 0);
    ImgPalFreeLookup(lookup);
}

// Entries whose colour is exactly a 565 colour are found for their own code; equal entries
// go to the lowest index; the least alpha is the first one.
TEST(ImgPal, ExactColours) {
    for (uint32_t alpha : {0xFFu, 0x00u}) {  // with alpha 0 everywhere every entry competes
        std::mt19937 rng(36);
        uint32_t palette[256], codes[256];
        for (uint32_t i = 0; i < 256; ++i) {
            codes[i] = rng() & 0xFFFF;
            palette[i] = (Expanded565(codes[i]) & 0xFFFFFF) | alpha << 24;
        }
        palette[40] = palette[30];
        codes[40] = codes[30];
        palette[77] = (palette[77] & 0xFFFFFF) | (alpha ? 0x80000000 : 0);
        uint8_t * lookup = ImgPalBuildLookup(palette);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t first = 0;
            while (codes[first] != codes[i])
                ++first;
            EXPECT_EQ(lookup[codes[i]], first) << i;
        }
        EXPECT_EQ(lookup[65536], alpha ? 77 : 0);
        ImgPalFreeLookup(lookup);
    }
    EXPECT_ASSERTS(ImgPalFreeLookup(nullptr));
}

// With one dark and one light candidate, every code goes to the nearer one.
TEST(ImgPal, TwoCandidates) {
    uint32_t palette[256];
    for (uint32_t & e : palette)
        e = 0x10FF00FF;
    palette[9] = 0xFF101010;
    palette[200] = 0xFFF0F0F0;
    uint8_t * lookup = ImgPalBuildLookup(palette);
    for (uint32_t code = 0; code < 65536; code += 7) {
        uint32_t c = Expanded565(code);
        uint32_t sum = (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
        if (sum < 3 * 128 - 48) {
            EXPECT_EQ(lookup[code], 9) << code;
        } else if (sum > 3 * 128 + 48) {
            EXPECT_EQ(lookup[code], 200) << code;
        }
    }
    ImgPalFreeLookup(lookup);
}

} // namespace
