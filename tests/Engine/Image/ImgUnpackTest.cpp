// Unpacking the alpha ramps of "ARGB 8888" and "DXT5" images.
#include "Engine/Image/ImgDxt.h"
#include "Engine/Image/ImgUnpack.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds small images in memory, runs ImgUnpackApply over them in place and checks the pixels or
// decoded blocks that come out. Key 1 doubles alpha and saturates it, so 64 becomes 128 and 128
// becomes 255; key 0 keeps only the upper half of the range, so 128 becomes 0 and 255 becomes 254.
// Colour has to survive both. DXT5 alpha is compared after decoding, since a re-encoded block may
// hold the same alpha in different bytes.
TEST(ImgUnpackTest, Argb8888KeysMapAlphaAndKeepColour) {
    const uint8_t alphas[] = {0, 64, 127, 128, 255};
    const uint8_t first[] = {0, 128, 254, 255, 255};
    const uint8_t second[] = {0, 0, 0, 0, 254};
    for (uint32_t key : {1u, 0u}) {
        ImgBuffer * image = ImgMemAlloc(IMG_ARGB_8888, {5, 1}, 1, nullptr);
        for (int i = 0; i < 5; ++i) {
            const uint32_t pixel = uint32_t(alphas[i]) << 24 | 0x123456;
            std::memcpy(image[0] + 4 * i, &pixel, 4);
        }
        ImgUnpackApply(image, IMG_ARGB_8888, {5, 1}, 1, key);
        for (int i = 0; i < 5; ++i) {
            uint32_t pixel;
            std::memcpy(&pixel, image[0] + 4 * i, 4);
            EXPECT_EQ(pixel >> 24, (key ? first : second)[i]) << "key " << key << " alpha " << int(alphas[i]);
            EXPECT_EQ(pixel & 0xFFFFFF, 0x123456u);
        }
        ImgMemFree(image);
    }
}

TEST(ImgUnpackTest, EveryLevelAndOnlyItsPixels) {
    // 1 x 1: one pixel; a 4 x 2 chain of three levels: 8 + 2 + 1 pixels.
    ImgBuffer * one = ImgMemAlloc(IMG_ARGB_8888, {1, 1}, 1, nullptr);
    // With all four bytes at 0x40, byte 3 is the alpha and doubles to 0x80, while byte 0 shows
    // that the colour was left alone.
    std::memset(one[0], 0x40, 4);
    ImgUnpackApply(one, IMG_ARGB_8888, {1, 1}, 1, 1);
    EXPECT_EQ(one[0][3], 0x80);
    EXPECT_EQ(one[0][0], 0x40);
    ImgMemFree(one);

    ImgBuffer * chain = ImgMemAlloc(IMG_ARGB_8888, {4, 2}, 3, nullptr);
    const size_t pixels[] = {8, 2, 1};
    for (int n = 0; n < 3; ++n)
        std::memset(chain[n], 0x10, 4 * pixels[n]);
    ImgUnpackApply(chain, IMG_ARGB_8888, {4, 2}, 3, 1);
    for (int n = 0; n < 3; ++n)
        for (size_t i = 0; i < pixels[n]; ++i)
            EXPECT_EQ(chain[n][4 * i + 3], 0x20) << n << "," << i;
    ImgMemFree(chain);
}

// The pixels start at zero, so the top byte returned is what the alpha half of the block put
// there. The colour half is not decoded.
uint32_t DecodedAlpha(const uint8_t block[16], int pixel) {
    uint32_t pixels[16] = {};
    ImgDxtApplyAlpha8(pixels, block);
    return pixels[pixel] >> 24;
}

TEST(ImgUnpackTest, Dxt5AlphaIsReencodedAndZeroAlphaZeroBlocksStay) {
    for (uint32_t key : {1u, 0u}) {
        ImgBuffer * image = ImgMemAlloc(IMG_DXT5, {8, 4}, 1, nullptr);
        uint8_t * uniform = image[0];
        uint8_t * untouched = image[0] + 16;
        std::memset(uniform, 0, 16);
        // Alpha 200 lies in the upper half: key 0 gives (200 - 128) * 2 = 144, and key 1 saturates
        // at 255.
        uniform[0] = uniform[1] = 200;  // all indices 0: alpha 200
        std::memcpy(uniform + 8, "\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8);
        for (int i = 0; i < 16; ++i)
            untouched[i] = uint8_t(i == 0 ? 0 : 17 * i);  // alpha 0 byte 0
        uint8_t before[16];
        std::memcpy(before, untouched, 16);
        ImgUnpackApply(image, IMG_DXT5, {8, 4}, 1, key);
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(DecodedAlpha(uniform, p), key ? 255u : 144u) << p;
        EXPECT_EQ(std::memcmp(uniform + 8, "\x12\x34\x56\x78\x9a\xbc\xde\xf0", 8), 0);
        EXPECT_EQ(std::memcmp(untouched, before, 16), 0);
        ImgMemFree(image);
    }
}

// One call has a format without an unpacker and the other a known format with key 2; both must
// assert.
TEST(ImgUnpackTest, OtherFormatsAndKeysHaveNoUnpacker) {
    ImgBuffer * image = ImgMemAlloc(IMG_DXT3, {4, 4}, 1, nullptr);
    EXPECT_ASSERTS(ImgUnpackApply(image, IMG_DXT3, {4, 4}, 1, 1));
    EXPECT_ASSERTS(ImgUnpackApply(image, IMG_ARGB_8888, {4, 4}, 1, 2));
    ImgMemFree(image);
}

} // namespace
