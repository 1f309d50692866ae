// Style preparation: thresholds from the ranges' intensities, glyph profiles, spacing.
#include "Engine/Gr/GrFontInt.h"
#include "Engine/Image/FntHist.h"

#include <algorithm>

namespace IGrFont {

// Works out the values a font's description leaves to rules, selected by these bits.
// `PrepareStyle` runs when the font is marked dirty, at first use and after a range is loaded.
// Thresholds come first, since the kerning threshold follows from them and the glyph profiles need
// it.
enum : uint32_t {
    STYLE_T0_ZERO       = 0x01,
    STYLE_T1_PERCENTILE = 0x02,
    STYLE_E0_PEAK       = 0x04,
    STYLE_E1_PERCENTILE = 0x08,
    STYLE_SPACING       = 0x10,
    STYLE_SPACE_WIDTH   = 0x20,
    STYLE_THRESHOLDS    = 0x0F,
};

bool IsLetter(uint32_t code) {
    // The last block is taken whole, so the signs at 215 and 247 count as letters too.
    return (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || (code >= 192 && code <= 383);
}

// A range not yet read has no data: its histogram is all zeros.
void Thresholds(CIGrFont * font) {
    GrFontDesc & d = font->desc;
    // `e0` becomes a minimum over the ranges and `t1` and `e1` maxima, so they start at the
    // opposite ends.
    if (d.flags & STYLE_E0_PEAK)
        d.e0 = 255;
    if (d.flags & STYLE_T1_PERCENTILE)
        d.t1 = 0;
    if (d.flags & STYLE_E1_PERCENTILE)
        d.e1 = 0;
    for (const GrFontRange & range : font->ranges) {
        FntHist hist;
        FntHistBuild(&hist, range.data.data(), range.data.data() + range.data.size());
        if (d.flags & STYLE_E0_PEAK)
            d.e0 = std::min(d.e0, FntHistPeak(hist, FntHistPercentile(hist, 1, 254, 50), 254));
        // The neighbours of `e0`, held within 1 to 255: 200 gives 199 and 201. They use the
        // minimum reached so far, so the order of the ranges can affect `t1` and `e1`.
        const uint32_t lo = d.e0 > 1 ? d.e0 - 1u : d.e0;
        const uint32_t hi = d.e0 < 255 ? d.e0 + 1u : d.e0;
        if (d.flags & STYLE_T0_ZERO)
            d.t0 = 0;
        if (d.flags & STYLE_T1_PERCENTILE)
            d.t1 = std::max(d.t1, FntHistPercentile(hist, 1, lo, 90));
        if (d.flags & STYLE_E1_PERCENTILE)
            d.e1 = std::max(d.e1, FntHistPercentile(hist, hi, 255, 95));
    }
}

} // namespace IGrFont

void IGrFont::PrepareStyle(CIGrFont * font) {
    if (!font->styleDirty)
        return;
    font->styleDirty = false;
    GrFontDesc & d = font->desc;
    if (d.flags & STYLE_THRESHOLDS)
        Thresholds(font);
    // Taken before `t1` is raised to at least `t0`; the fixed description gives (0 + 255) / 2 =
    // 127.
    d.kerningThreshold = (d.t0 + d.t1) / 2u;
    d.t1 = std::max(d.t0, d.t1);
    d.e1 = std::max(d.e0, d.e1);
    const uint32_t lineHeight = font->metrics.lineHeight;
    for (GrFontRange & range : font->ranges) {
        for (FntGlyph & glyph : range.glyphs.glyphs) {
            // Code 0 marks an unused slot of the table.
            if (glyph.code)
                FntGlyphProfile(&glyph, range.data, lineHeight, uint8_t(d.kerningThreshold), IsLetter(glyph.code));
        }
    }
    // Line height over 24, rounded up: 21 gives 1, 25 gives 2.
    if (d.flags & STYLE_SPACING)
        d.letterSpacing = (lineHeight + 23) / 24;
    // A quarter of the line height, rounded up: 21 gives 6.
    if (d.flags & STYLE_SPACE_WIDTH)
        d.spaceWidth = (lineHeight + 3) / 4;
}
