// The light map's DXT5 image: each block's alpha ends are the darkness of its lightest and darkest
// texels, its colour half one colour. Each level's 2 x 2 averages become the next level in place.
#include "Engine/Terrain/Texture/TrnTexLight.h"
#include "Engine/Terrain/TrnLodTables.h"

#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrImage.h"

#include <algorithm>
#include <bit>

namespace {

// Codes of the interpolated alpha values from alpha0 (step 0) to alpha1 (step 7).
constexpr uint8_t STEP_CODE[8] = {0, 2, 3, 4, 5, 6, 7, 1};

} // namespace

void TrnTexLightAlphaBlock(const uint8_t texels[16], uint8_t out[8]) {
    ASSERT(texels && out);
    const auto [lo, hi] = std::minmax_element(texels, texels + 16);
    const uint32_t m = *lo, big = *hi;
    out[0] = uint8_t(255 - m);
    out[1] = uint8_t(255 - big);
    // round(7 (v - m) / (M - m)) in 16.16 fixed point; 0 for a flat block.
    const uint32_t r = TrnLod().recip70000[big - m];
    uint64_t codes = 0;
    for (uint32_t t = 0; t < 16; ++t)
        codes |= uint64_t(STEP_CODE[(texels[t] * r + 0x8000 - m * r) >> 16]) << (3 * t);
    for (uint32_t b = 0; b < 6; ++b)
        out[2 + b] = uint8_t(codes >> (8 * b));
}

ImgBuffer * TrnTexLightEncode(uint8_t * light, uint32_t level, uint32_t colour) {
    ASSERT(light && level < TRN_LIGHT_LEVELS);
    const uint32_t side = TRN_LIGHT_SIDE >> level, pitch = side;
    const auto levels = uint32_t(std::countr_zero(side)) + 1;
    ImgBuffer * image = GrImageAlloc(IMG_DXT5, {side, side}, levels, nullptr);
    for (uint32_t m = 0, s = side; m < levels; ++m, s /= 2) {
        const uint32_t blocks = std::max(s / 4, 1u);
        uint8_t * out = image[m];
        for (uint32_t by = 0; by < blocks; ++by) {
            for (uint32_t bx = 0; bx < blocks; ++bx, out += TRN_LIGHT_BLOCK_BYTES) {
                // Levels below 4 texels repeat their last row and column into the block.
                uint8_t t[16];
                for (uint32_t r = 0; r < 4; ++r) {
                    for (uint32_t c = 0; c < 4; ++c)
                        t[4 * r + c] = light[std::min(4 * by + r, s - 1) * pitch + std::min(4 * bx + c, s - 1)];
                }
                TrnTexLightAlphaBlock(t, out);
                for (uint32_t b = 0; b < 4; ++b)
                    out[8 + b] = uint8_t(colour >> (8 * b));
                std::fill_n(out + 12, 4, uint8_t(0));
                // The block is read whole before its averages land on texels of blocks already read.
                for (uint32_t hy = 0; hy < 2 && 2 * by + hy < s / 2; ++hy) {
                    for (uint32_t hx = 0; hx < 2 && 2 * bx + hx < s / 2; ++hx) {
                        const uint32_t a = 8 * hy + 2 * hx;
                        light[(2 * by + hy) * pitch + 2 * bx + hx] =
                            uint8_t((t[a] + t[a + 1] + t[a + 4] + t[a + 5]) >> 2);
                    }
                }
            }
        }
    }
    return image;
}
