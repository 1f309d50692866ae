/*
 * Measures, draws and profiles run-length coded glyphs by streaming them through the FntRle
 * decoder. FntGlyphMeasure comes first, because it stores the offset at which the other functions
 * open their own decoder. Rendering clips by skipping pixels in the stream, and profiling records
 * the ink edges that FntPen uses for spacing.
 */
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntRle.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IFntGlyph {

// A damaged glyph is not reported here: its decoder has no pixels left, so the callers' loops end
// at once.
FntRle Open(const FntGlyph & glyph, std::span<const uint8_t> data) {
    ASSERT(glyph.offset < data.size());
    FntRle rle;
    FntRleBegin(&rle, data.data() + glyph.offset, data.data() + data.size());
    return rle;
}

} // namespace IFntGlyph

using namespace IFntGlyph;

uint32_t FntGlyphMeasure(std::span<const uint8_t> data, uint32_t offset, uint32_t range, FntGlyph * glyph) {
    glyph->offset = offset;
    glyph->range = range;
    if (offset >= data.size())
        return 0;
    FntRle rle;
    const uint8_t * start = data.data() + offset;
    if (!FntRleBegin(&rle, start, data.data() + data.size()) || !FntRleSkip(&rle, FNT_RLE_ALL))
        return 0;
    return uint32_t(FntRleGetEnd(&rle) - start);
}

ImgSize FntGlyphGetSize(const FntGlyph & glyph, std::span<const uint8_t> data) {
    FntRle rle = Open(glyph, data);
    return {rle.width, rle.height};
}

void FntGlyphRender(const FntGlyph & glyph, std::span<const uint8_t> data, uint8_t * dest, ptrdiff_t pitch,
                    const FntRect & clip) {
    FntRle rle = Open(glyph, data);
    const uint32_t rowBegin = std::max(rle.top, clip.y0);
    const uint32_t rowEnd = std::min(rle.top + rle.height, clip.y1);
    // The outer max keeps the unsigned difference from wrapping when x0 lies beyond the glyph's
    // width; the count is then 0.
    const uint32_t columns = std::max(clip.x0, std::min(clip.x1, rle.width)) - clip.x0;
    if (rowEnd <= rowBegin || !columns)
        return;
    if (!FntRleSkip(&rle, clip.x0 + rle.width * (rowBegin - rle.top)))
        return;
    for (uint32_t row = rowBegin; row < rowEnd; ++row) {
        uint8_t * out = dest + ptrdiff_t(row - clip.y0) * pitch;
        for (uint32_t column = 0; column < columns; ++column) {
            uint8_t value;
            if (!FntRleNextPixel(&rle, &value))
                return;
            out[column] = std::max(out[column], value);
        }
        // Covers the rest of this row and the x0 clipped columns of the next: with width 10, x0 =
        // 2 and x1 = 7, five pixels are skipped, three here and two there.
        FntRleSkip(&rle, rle.width - columns);
    }
}

void FntGlyphProfile(FntGlyph * glyph, std::span<const uint8_t> data, uint32_t cellHeight, uint8_t threshold,
                     bool profiled) {
    ASSERT(cellHeight);
    FntRle rle = Open(*glyph, data);
    FntProfile & profile = glyph->profile;
    if (!profiled) {
        std::fill(std::begin(profile.left), std::end(profile.left), 0u);
        std::fill(std::begin(profile.width), std::end(profile.width), rle.width);
        profile.profiled = 0;
        return;
    }
    uint32_t smallest[4] = {~0u, ~0u, ~0u, ~0u};
    uint32_t largest[4] = {};
    uint8_t value;
    uint32_t length;
    uint32_t pixel = 0;
    while (FntRleNextRun(&rle, &value, &length)) {
        if (value >= threshold) {
            for (uint32_t i = pixel; i < pixel + length; ++i) {
                // With a cell height of 32 and top 4, glyph row 5 falls in zone (4 + 5) * 4 / 32 =
                // 1.
                const uint32_t zone = std::min(3u, (rle.top + i / rle.width) * 4 / cellHeight);
                const uint32_t column = i % rle.width;
                smallest[zone] = std::min(smallest[zone], column);
                largest[zone] = std::max(largest[zone], column);
            }
        }
        pixel += length;
    }
    for (int zone = 0; zone < 4; ++zone) {
        // A zone without ink keeps left at the maximum value, so readers must test its width for 0
        // first, as FntPenPlace does.
        profile.left[zone] = smallest[zone];
        profile.width[zone] = smallest[zone] == ~0u ? 0 : largest[zone] - smallest[zone] + 1;
    }
    profile.profiled = 1;
}
