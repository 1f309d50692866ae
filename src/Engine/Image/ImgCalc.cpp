/*
 * Computes the dimensions, level counts and byte sizes of mip chains, with sides never below 1 and
 * sizes rounded up to whole blocks.
 */
#include "Engine/Image/ImgCalc.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>

bool ImgCalcSizeIsAcceptable(ImgSize size) {
    return size.width >= 1 && size.width <= IMG_MAX_SIDE && size.height >= 1 && size.height <= IMG_MAX_SIDE &&
           uint64_t(size.width) * size.height <= IMG_MAX_PIXELS;
}

ImgSize ImgCalcLevelDims(ImgSize size, uint32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined.
    if (level >= 32)
        return {1, 1};
    return {std::max(1u, size.width >> level), std::max(1u, size.height >> level)};
}

uint32_t ImgCalcMaxLevels(ImgSize size) {
    ASSERT(size.width && size.height);
    uint32_t m = std::max(size.width, size.height);
    uint32_t c = uint32_t(std::bit_width(m)) - 1;
    uint32_t levels = c + 1;
    // A side whose second-highest bit is set gets one level more: 6 gives 4, but 5 gives 3.
    // Testing for a power of two first keeps side 1 from shifting by c - 1 = -1.
    if (!std::has_single_bit(m) && (m >> (c - 1) & 1))
        ++levels;
    return levels;
}

uint64_t ImgCalcLevelBytes(uint32_t bitsPerPixel, ImgSize block, ImgSize size, uint32_t level) {
    ASSERT(std::has_single_bit(block.width) && std::has_single_bit(block.height));
    ImgSize dims = ImgCalcLevelDims(size, level);
    // Rounds up to whole blocks, so a 1 x 1 level in 4 x 4 blocks still counts 16 pixels.
    uint64_t w = (uint64_t(dims.width) + block.width - 1) & ~uint64_t(block.width - 1);
    uint64_t h = (uint64_t(dims.height) + block.height - 1) & ~uint64_t(block.height - 1);
    return w * h * bitsPerPixel / 8;
}

uint64_t ImgCalcLevelSize(ImgFormat format, ImgSize size, uint32_t level) {
    return ImgCalcLevelBytes(ImgFmtBitsPerPixel(format), ImgFmtGetBlockSize(format), size, level);
}
