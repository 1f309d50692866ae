// Bicubic scaling: the kernel, the wrap at the edges, the alpha rules and the 2:1 path.
#include "Engine/Image/ImgScale.h"

#include <gtest/gtest.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

std::vector<uint32_t> Scale(const std::vector<uint32_t> & src, ImgSize srcSize, ImgSize dstSize, float e) {
    std::vector<uint32_t> dst(size_t(dstSize.width) * dstSize.height);
    ImgScaleHalfOrGeneric(dst.data(), dstSize, src.data(), srcSize, e);
    return dst;
}

TEST(ImgScale, WeightsSumToOne) {
    for (float e : {0.0f, 0.5f, 1.0f}) {
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f}) {
            float w[4];
            ImgScaleWeights(w, t, e);
            EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f) << e << " " << t;
        }
    }
    float w[4];
    ImgScaleWeights(w, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(w[0], -0.125f);
    EXPECT_FLOAT_EQ(w[1], 0.625f);
}

TEST(ImgScale, EdgeCases) {
    // 2x2 to 1x1 with e = 0: the rounded average of equal-alpha pixels.
    EXPECT_EQ(Scale({0xFF0A0000, 0xFF140000, 0xFF1E0000, 0xFF290000}, {2, 2}, {1, 1}, 0.0f)[0], 0xFF190000u);
    // Black 4x4 with a white column 1, halved with e = 1: 0.625 x 255 and -0.125 x 255 clamped.
    std::vector<uint32_t> column(16, 0xFF000000);
    for (int y = 0; y < 4; ++y)
        column[y * 4 + 1] = 0xFFFFFFFF;
    std::vector<uint32_t> out = Scale(column, {4, 4}, {2, 2}, 1.0f);
    EXPECT_EQ(out[0], 0xFF9F9F9Fu);
    EXPECT_EQ(out[1], 0xFF000000u);
    // A grey 6 wide row (not a power of two) whose last column is white, shrunk to 3 and 4 with
    // e = 1: the first output column reads the last source column through its negative tap.
    std::vector<uint32_t> row(6 * 2, 0xFF808080);
    row[5] = row[11] = 0xFFFFFFFF;
    EXPECT_EQ(Scale(row, {6, 2}, {3, 2}, 1.0f)[0], 0xFF707070u);  // 128 - 0.125 x 127
    EXPECT_EQ(Scale(row, {6, 2}, {4, 2}, 1.0f)[0], 0xFF6E6E6Eu);  // 128 - 0.140625 x 127
    // 1x1 upscaled copies the pixel everywhere.
    for (uint32_t p : Scale({0x80336699}, {1, 1}, {4, 4}, 1.0f))
        EXPECT_EQ(p, 0x80336699u);
}

TEST(ImgScale, AlphaRules) {
    // All transparent: alpha 0 and the plain weighted colour.
    EXPECT_EQ(Scale({0x00102030, 0x00304050, 0x00102030, 0x00304050}, {2, 2}, {1, 1}, 0.0f)[0], 0x00203040u);
    // Two opaque and two transparent pixels: alpha 127.5 rounds to 128 (even), and the colour is
    // that of the opaque ones, divided by the unrounded sum.
    EXPECT_EQ(Scale({0xFFC86432, 0x00000000, 0xFFC86432, 0x00000000}, {2, 2}, {1, 1}, 0.0f)[0], 0x80C86432u);
    // Alpha 255 and 1 average to 128 exactly: colour = (255 x 200 + 1 x 0) / 256, not 100.
    EXPECT_EQ(Scale({0xFFC80000, 0x01000000, 0xFFC80000, 0x01000000}, {2, 2}, {1, 1}, 0.0f)[0], 0x80C70000u);
}

// The 2:1 path is taken only for power-of-two halvings, and gives what the general path gives.
TEST(ImgScale, HalfPathChoice) {
    std::mt19937 rng(37);
    std::vector<uint32_t> src(64);
    for (uint32_t & p : src)
        p = rng() | 0xFF000000;
    for (float e : {0.0f, 1.0f}) {
        std::vector<uint32_t> half(16), cubic(16);
        ImgScaleHalf(half.data(), src.data(), {8, 8}, e);
        ImgScaleCubic(cubic.data(), {4, 4}, src.data(), {8, 8}, e);
        EXPECT_EQ(Scale(src, {8, 8}, {4, 4}, e), half);
        for (size_t i = 0; i < 16; ++i) {
            for (int s = 0; s < 32; s += 8)
                EXPECT_NEAR(int(half[i] >> s & 0xFF), int(cubic[i] >> s & 0xFF), 1);
        }
        std::vector<uint32_t> general(8);
        ImgScaleCubic(general.data(), {4, 2}, src.data(), {8, 8}, e);
        EXPECT_EQ(Scale(src, {8, 8}, {4, 2}, e), general);
    }
}

} // namespace

namespace {

// Opaque noise upscaled by 2, 2.5 and 3 matches stb_image_resize's Catmull-Rom (e = 0.5) with
// wrapped edges, over the whole image.
TEST(ImgScale, MatchesStbCatmullRom) {
    const ImgSize srcSize = {16, 12};
    std::mt19937 rng(3701);
    std::vector<uint32_t> src(srcSize.width * srcSize.height);
    for (uint32_t & p : src)
        p = rng() | 0xFF000000;
    for (ImgSize dstSize : {ImgSize{32, 24}, ImgSize{40, 30}, ImgSize{48, 36}}) {
        std::vector<uint32_t> ours(dstSize.width * dstSize.height), theirs(ours.size());
        ImgScaleCubic(ours.data(), dstSize, src.data(), srcSize, 0.5f);
        ASSERT_TRUE(stbir_resize_uint8_generic(
            reinterpret_cast<const unsigned char *>(src.data()), int(srcSize.width), int(srcSize.height),
            int(srcSize.width * 4), reinterpret_cast<unsigned char *>(theirs.data()), int(dstSize.width),
            int(dstSize.height), int(dstSize.width * 4), 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_WRAP,
            STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr));
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst, std::abs(int(ours[i] >> s & 0xFF) - int(theirs[i] >> s & 0xFF)));
        }
        EXPECT_LE(worst, 1) << dstSize.width << "x" << dstSize.height;
    }
}

} // namespace
