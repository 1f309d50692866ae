/*
 * Reads one pixel's alpha straight from a DXT5 level: u and v pick the pixel, and its 3-bit code
 * picks or blends the two end alphas of its block.
 */
#include "Engine/Image/ImgDxt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"

uint32_t ImgSampleAlpha(const uint8_t data[], ImgFormat format, ImgSize size, float u, float v) {
    ASSERT(data);
    ASSERT(format == IMG_DXT5);
    ASSERT(size.width && size.height);
    ASSERT(u >= 0 && u <= 1 && v >= 0 && v <= 1);
    // Scaling by width - 1 puts u = 1 on the last column, not past it.
    uint32_t x = MathFloorToUnsigned(float(size.width - 1) * u);
    uint32_t y = MathFloorToUnsigned(float(size.height - 1) * v);
    const uint8_t * block = data + 16 * (size_t(y / 4) * ((size.width + 3) / 4) + x / 4);
    uint32_t pixel = (y % 4) * 4 + x % 4;
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t bit = 3 * pixel;
    // A code can straddle two bytes. Pixel 15 starts at bit 45, so byte 8 is read as well, but the
    // mask drops its bits.
    uint32_t code = (uint32_t(block[2 + bit / 8]) | uint32_t(block[3 + bit / 8]) << 8) >> (bit % 8) & 7;
    if (code == 0)
        return a0;
    if (code == 1)
        return a1;
    if (a0 > a1)
        return ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
    if (code == 6)
        return 0;
    if (code == 7)
        return 255;
    // Rounds with 3 where the block decoder rounds with 2.
    return ((6 - code) * a0 + (code - 1) * a1 + 3) / 5;
}
