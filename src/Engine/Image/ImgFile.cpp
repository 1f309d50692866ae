/*
 * Steps the image file formats share: passing on and comparing header results, appending zeroed
 * output, and filling or reversing pixels in place. No state is kept between calls, and mirroring
 * takes the rows as packed without padding.
 */
#include "Engine/Image/ImgFile.h"

#include <algorithm>
#include <cstring>

bool ImgFileAnswer(ImgFormat found, ImgSize foundSize, uint32_t foundLevels, ImgFormat * format, ImgSize * size,
                   uint32_t * levels) {
    *format = found;
    *size = foundSize;
    *levels = foundLevels;
    return true;
}

// Level counts are not compared.
bool ImgFileSameImage(ImgFormat found, ImgSize foundSize, ImgFormat format, ImgSize size) {
    return found == format && foundSize.width == size.width && foundSize.height == size.height;
}

uint8_t * ImgFileAppendZero(ImgFileBytes * out, size_t count) {
    uint8_t * first = out->Append(count);
    std::memset(first, 0, count);
    return first;
}

void ImgFileClearPalette(uint32_t palette[256]) {
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000;
}

void ImgFileFillPixels(uint8_t * out, const uint8_t * pixel, size_t count, size_t ps) {
    // The first pixel is written unconditionally below, so a zero count has to leave here.
    if (!count)
        return;
    if (ps == 1) {
        std::memset(out, *pixel, count);
        return;
    }
    std::memcpy(out, pixel, ps);
    // Doubling copies from the part already filled.
    for (size_t done = 1; done < count;) {
        // Never more than is already filled, so source and destination do not overlap; a count of
        // 5 copies 1, 2, then 1.
        size_t n = std::min(done, count - done);
        std::memcpy(out + done * ps, out, n * ps);
        done += n;
    }
}

void ImgFileFlipRows(uint8_t * pixels, size_t rowBytes, uint32_t height) {
    // Of five rows, 0 and 4, then 1 and 3 are swapped; the middle one stays.
    for (uint32_t top = 0, bottom = height; top + 1 < bottom; ++top) {
        --bottom;
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
    }
}

void ImgFileMirrorRows(uint8_t * pixels, ImgSize size, size_t ps) {
    size_t rowBytes = size.width * ps;
    for (uint32_t y = 0; y < size.height; ++y) {
        uint8_t * row = pixels + y * rowBytes;
        // Whole pixels trade places, so the bytes inside each keep their order.
        for (size_t l = 0, r = size.width - 1; l < r; ++l, --r)
            std::swap_ranges(row + l * ps, row + (l + 1) * ps, row + r * ps);
    }
}
