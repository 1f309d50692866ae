// Colour adjustment: composing steps, the pixel transform and every kernel family.
#include "Engine/Image/ImgAdj.h"
#include "Engine/Image/ImgCalc.h"
#include "Engine/Image/ImgDxt.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

// One "ARGB 8888" pixel through the params.
uint32_t Adjust(const ImgAdjParams & params, uint32_t argb) {
    ImgBuffer * image = ImgMemAlloc(IMG_ARGB_8888, {1, 1}, 1, nullptr);
    std::memcpy(image[0], &argb, 4);
    ImgAdjApply(image, IMG_ARGB_8888, {1, 1}, 1, &params);
    uint32_t out;
    std::memcpy(&out, image[0], 4);
    ImgMemFree(image);
    return out;
}

TEST(ImgAdjTest, StepsComposeInTheOrderAdded) {
    // Scale blue by 2, then add 10 (brightness 10/256 with contrast 1): 2b + 10.
    ImgAdjParams first;
    ImgAdjParamsInit(&first);
    ImgAdjSetChannelScale(&first, 2, 1, 1);
    ImgAdjSetBrightnessContrast(&first, 10.0f / 256, 1);
    EXPECT_FLOAT_EQ(first.m[0], 2);
    EXPECT_FLOAT_EQ(first.m[3], 10);
    // The other order: 2 (b + 10).
    ImgAdjParams second;
    ImgAdjParamsInit(&second);
    ImgAdjSetBrightnessContrast(&second, 10.0f / 256, 1);
    ImgAdjSetChannelScale(&second, 2, 1, 1);
    EXPECT_FLOAT_EQ(second.m[3], 20);
    EXPECT_EQ(Adjust(first, 0x80102030) & 0xFF, 2u * 0x30 + 10);
    EXPECT_EQ(Adjust(second, 0x80102030) & 0xFF, 2u * (0x30 + 10));
    EXPECT_EQ(Adjust(second, 0x80102030) >> 24, 0x80u);
}

TEST(ImgAdjTest, BrightnessContrastAndSaturation) {
    struct Case {
        const char * name;
        float brightness, contrast;
        uint32_t in, out;
    };
    const Case cases[] = {
        {"neutral", 0, 1, 0xFF123456, 0xFF123456},
        {"brightness 0.5 adds 128 and clamps", 0.5f, 1, 0x40107FF0, 0x4090FFFF},
        {"contrast 0 gives 128", 0, 0, 0xFF00FF37, 0xFF808080},
    };
    for (const Case & c : cases) {
        SCOPED_TRACE(c.name);
        ImgAdjParams params;
        ImgAdjParamsInit(&params);
        ImgAdjSetBrightnessContrast(&params, c.brightness, c.contrast);
        EXPECT_EQ(Adjust(params, c.in), c.out);
    }
    // Saturation 0: the grey-axis projection, (b + g + r) / 3 up to the constants' rounding.
    ImgAdjParams grey;
    ImgAdjParamsInit(&grey);
    ImgAdjSetHueSaturation(&grey, 0, 0, 1);
    const uint32_t out = Adjust(grey, 0xFF30A060);
    const int mean = (0x30 + 0xA0 + 0x60) / 3;
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int(out >> shift & 0xFF), mean, 1) << shift;
    // A full turn of the hue leaves the colour.
    ImgAdjParams turn;
    ImgAdjParamsInit(&turn);
    ImgAdjSetHueSaturation(&turn, 2 * std::numbers::pi_v<float>, 1, 1);
    const uint32_t back = Adjust(turn, 0xFF30A060);
    for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(int(back >> shift & 0xFF), int(0xFF30A060u >> shift & 0xFF), 1) << shift;
}

// A NaN entry (a NaN brightness, say) counts as the identity's entry: 1 on the diagonal, else 0.
TEST(ImgAdjTest, NanEntriesCountAsNeutral) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ImgAdjParams params;
    ImgAdjParamsInit(&params);
    ImgAdjSetBrightnessContrast(&params, nan, 1);
    EXPECT_EQ(Adjust(params, 0x80102030), 0x80102030u);
    ImgAdjParamsInit(&params);
    ImgAdjSetChannelScale(&params, 2, 1, 1);
    params.m[5] = nan;   // green from green
    params.m[6] = nan;   // green from red
    EXPECT_EQ(Adjust(params, 0x80102030), 0x80102060u);
}

TEST(ImgAdjTest, IdentityKeepsEveryFormatsColour) {
    std::mt19937 random(8142);
    ImgAdjParams identity;
    ImgAdjParamsInit(&identity);
    const ImgFormat formats[] = {IMG_ARGB_8888, IMG_XRGB_8888, IMG_ARGB_4444, IMG_ARGB_1555, IMG_RGB_888,
                                 IMG_RGB_565,   IMG_RGB_555,   IMG_AL_88,     IMG_AL_44,     IMG_AL_8,
                                 IMG_L_8,       IMG_DXT1,      IMG_DXT2,      IMG_DXT3,      IMG_DXT4,
                                 IMG_DXT5};
    for (ImgFormat format : formats) {
        SCOPED_TRACE(format);
        const ImgSize size{8, 8};
        ImgBuffer * image = ImgMemAlloc(format, size, 1, nullptr);
        const size_t bytes = size_t(ImgCalcLevelSize(format, size, 0));
        for (size_t i = 0; i < bytes; ++i)
            image[0][i] = uint8_t(random());
        std::vector<uint8_t> before(image[0], image[0] + bytes);
        ImgAdjApply(image, format, size, 1, &identity);
        std::vector<uint8_t> expected = before;
        if (format == IMG_RGB_555) {
            for (size_t i = 1; i < bytes; i += 2)
                expected[i] &= 0x7F;
        }
        if (format >= IMG_DXT2 && format <= IMG_DXT5) {
            // Blocks whose colour 0 is below colour 1 come back swapped, indices XORed.
            for (size_t b = 0; b < bytes; b += 16) {
                uint32_t words[2];
                std::memcpy(words, &expected[b + 8], 8);
                if ((words[0] & 0xFFFF) < (words[0] >> 16)) {
                    words[0] = words[0] >> 16 | words[0] << 16;
                    words[1] ^= 0x55555555;
                } else if ((words[0] & 0xFFFF) == (words[0] >> 16)) {
                    words[1] = 0;
                }
                std::memcpy(&expected[b + 8], words, 8);
            }
        }
        EXPECT_EQ(std::vector<uint8_t>(image[0], image[0] + bytes), expected);
        ImgMemFree(image);
    }
}

// One DXT1 block through a transform: its endpoint word and index word after.
std::pair<uint32_t, uint32_t> AdjustDxt1(const ImgAdjParams & params, uint32_t endpoints, uint32_t indices) {
    ImgBuffer * image = ImgMemAlloc(IMG_DXT1, {4, 4}, 1, nullptr);
    const uint32_t words[2] = {endpoints, indices};
    std::memcpy(image[0], words, 8);
    ImgAdjApply(image, IMG_DXT1, {4, 4}, 1, &params);
    uint32_t out[2];
    std::memcpy(out, image[0], 8);
    ImgMemFree(image);
    return {out[0], out[1]};
}

TEST(ImgAdjTest, Dxt1EndpointsKeepTheBlocksMode) {
    ImgAdjParams flat;  // contrast 0: both endpoints grey 128
    ImgAdjParamsInit(&flat);
    ImgAdjSetBrightnessContrast(&flat, 0, 0);
    // Four-colour block whose endpoints become equal: index word 0.
    auto [e, i] = AdjustDxt1(flat, 0x0000FFFF, 0x1B1B1B1B);
    EXPECT_EQ(e & 0xFFFF, e >> 16);
    EXPECT_EQ(i, 0u);
    // Three-colour block made equal: stays three-colour, indices 0 and 1 trade, 3 (transparent) stays.
    std::tie(e, i) = AdjustDxt1(flat, 0xFFFF0000, 0xE4E4E4E4);  // indices 0,1,2,3 per row
    EXPECT_LE(e & 0xFFFF, e >> 16);
    EXPECT_EQ(i, 0xE1E1E1E1u);  // 1,0,2,3
    // Inverting swaps the order of a four-colour block: XOR 0x55555555.
    ImgAdjParams invert;
    ImgAdjParamsInit(&invert);
    ImgAdjSetChannelScale(&invert, -1, -1, -1);
    ImgAdjSetBrightnessContrast(&invert, 255.0f / 256, 1);
    std::tie(e, i) = AdjustDxt1(invert, 0x1234F000, 0x1B1B1B1B);
    EXPECT_GT(e & 0xFFFF, e >> 16);
    EXPECT_EQ(i, 0x1B1B1B1Bu ^ 0x55555555u);
    // A three-colour block keeps its transparent pixels under any transform.
    std::tie(e, i) = AdjustDxt1(invert, 0xF0001234, 0xFFFFFFFF);
    EXPECT_LE(e & 0xFFFF, e >> 16);
    EXPECT_EQ(i, 0xFFFFFFFFu);
}

TEST(ImgAdjTest, LevelsAlphaAndMissingKernels) {
    // 4 x 1 with three levels: 4, 2 and 1 pixels, all transformed.
    ImgAdjParams bright;
    ImgAdjParamsInit(&bright);
    ImgAdjSetBrightnessContrast(&bright, 0.5f, 1);
    ImgBuffer * chain = ImgMemAlloc(IMG_AL_88, {4, 1}, 3, nullptr);
    const size_t pixels[] = {4, 2, 1};
    for (int n = 0; n < 3; ++n)
        for (size_t p = 0; p < pixels[n]; ++p) {
            chain[n][2 * p] = 0x10;
            chain[n][2 * p + 1] = uint8_t(0x33 + p);
        }
    ImgAdjApply(chain, IMG_AL_88, {4, 1}, 3, &bright);
    for (int n = 0; n < 3; ++n)
        for (size_t p = 0; p < pixels[n]; ++p) {
            EXPECT_EQ(chain[n][2 * p], 0x90) << n;
            EXPECT_EQ(chain[n][2 * p + 1], 0x33 + p) << n;  // alpha kept
        }
    ImgMemFree(chain);
    ImgBuffer * image = ImgMemAlloc(IMG_DXTN, {4, 4}, 1, nullptr);
    EXPECT_ASSERTS(ImgAdjApply(image, IMG_DXTN, {4, 4}, 1, &bright));
    EXPECT_ASSERTS(ImgAdjApply(image, IMG_P_8, {4, 4}, 1, &bright));
    EXPECT_ASSERTS(ImgAdjApply(image, IMG_DXT1, {4, 4}, 0, &bright));
    ImgMemFree(image);
}

} // namespace

namespace {

// "DXTL" blocks are decoded in brightness mode, each pixel transformed (alpha kept) and encoded
// again: here a transform whose fixed-point form is exact, blue halved and red doubled.
TEST(ImgAdjTest, DxtlBlocksAreDecodedTransformedAndEncoded) {
    ImgAdjParams params;
    ImgAdjParamsInit(&params);
    ImgAdjSetChannelScale(&params, 0.5f, 1, 2);
    std::mt19937 random(8142);
    ImgBuffer * image = ImgMemAlloc(IMG_DXTL, {8, 4}, 1, nullptr);
    for (uint32_t i = 0; i < 32; ++i)
        image[0][i] = uint8_t(random());
    std::vector<uint8_t> expected(32);
    for (uint32_t b = 0; b < 2; ++b) {
        uint32_t pixels[16], words[4], count;
        ImgDxtDecodeBlock(pixels, image[0] + 16 * b, IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
        for (uint32_t & p : pixels) {
            const uint32_t blue = (p & 0xFF) / 2, red = std::min(255u, 2 * (p >> 16 & 0xFF));
            p = (p & 0xFF00FF00) | red << 16 | blue;
        }
        ImgDxtEncodeBlock(words, &count, pixels, IMG_DXT_INTERPOLATED, IMG_DXT_BRIGHTNESS);
        ASSERT_EQ(count, 4u);
        std::memcpy(expected.data() + 16 * b, words, 16);
    }
    ImgAdjApply(image, IMG_DXTL, {8, 4}, 1, &params);
    EXPECT_EQ(std::vector<uint8_t>(image[0], image[0] + 32), expected);
    ImgMemFree(image);
}

} // namespace
