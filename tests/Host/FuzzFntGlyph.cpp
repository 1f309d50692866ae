// Arbitrary bytes as a glyph range, walked the way the font layer walks one: measuring, then
// drawing and profiling each glyph that measured valid, and the histogram of the whole range.
// No assertion, no out-of-bounds access, no undefined behaviour.
#include "Engine/Image/FntGlyph.h"
#include "Engine/Image/FntHist.h"

#include <cstddef>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size) {
    const std::span<const uint8_t> range(data, size);
    for (uint32_t offset = 0; offset < size;) {
        FntGlyph glyph{};
        const uint32_t length = FntGlyphMeasure(range, offset, 0, &glyph);
        if (!length)
            break;
        const ImgSize glyphSize = FntGlyphGetSize(glyph, range);
        const uint32_t rows = 128 + glyphSize.height;
        std::vector<uint8_t> cell(size_t(glyphSize.width) * rows);
        FntGlyphRender(glyph, range, cell.data(), glyphSize.width, {0, 0, glyphSize.width, rows});
        FntGlyphProfile(&glyph, range, 21, 128, true);
        offset += length;
    }
    FntHist hist;
    FntHistBuild(&hist, data, data + size);
    return 0;
}
