// The walk along a line that measuring and drawing share, and measuring.
#include "Engine/Gr/GrFontInt.h"

#include <cmath>

// Lays a line out character by character with a pen, yielding where each glyph or space starts and
// the line's width so far. A walk is started here at a given pixel and then fed one character at a
// time to `WalkStep`; measuring starts at 0, drawing at the x carried over from the previous band.
// `GrFontMeasureText` converts output units to font pixels, lets `MeasurePixels` walk the text,
// and converts the width back.
void IGrFont::WalkStart(const CIGrFont & font, uint32_t flags, uint32_t x, GrFontWalk * walk) {
    *walk = {};
    FntPenReset(&walk->pen, x);
    walk->boldExtra = (flags & GR_TEXT_BOLD) ? 1 : 0;
    walk->spacing = font.desc.letterSpacing + walk->boldExtra;
}

GrFontStep IGrFont::WalkStep(CIGrFont * font, GrFontWalk * walk, wchar_t c, uint32_t flags) {
    // A second underscore right after a mark fails the last test and is treated as an ordinary
    // character, so "__" yields one mark and one drawn underscore.
    if (c == L'_' && (flags & GR_TEXT_ACCEL) && !walk->accelPending) {
        walk->accelPending = true;
        return {GR_STEP_ACCEL, 0, {}, false};
    }
    const bool accelerated = walk->accelPending;
    walk->accelPending = false;
    const GrFontGlyphRef glyph = Lookup(font, uint16_t(c));
    // Code 32, codes outside the ranges and codes whose range failed all land here and advance by
    // the space width.
    if (!glyph.glyph) {
        const uint32_t space = font->desc.spaceWidth;
        const uint32_t x = FntPenSpace(&walk->pen, space);
        walk->width = x + space;
        walk->previousProfiled = true;
        return {GR_STEP_SPACE, x, {}, accelerated};
    }
    const FntProfile & profile = glyph.glyph->profile;
    const bool profiled = profile.profiled != 0;
    // An unprofiled glyph is followed by the bold extra alone, so a profiled glyph after it brings
    // the letter spacing in front of itself.
    const uint32_t x = FntPenPlace(&walk->pen, profile, profiled && !walk->previousProfiled ? walk->spacing : 0,
                                   walk->previousProfiled);
    walk->width = FntPenAdvance(&walk->pen, profile, profiled ? walk->spacing : walk->boldExtra);
    walk->previousProfiled = profiled;
    return {GR_STEP_GLYPH, x, glyph, accelerated};
}

uint32_t IGrFont::MeasurePixels(CIGrFont * font, const wchar_t text[], uint32_t length, uint64_t maxPixels,
                                uint32_t flags, uint32_t * width) {
    PrepareStyle(font);
    GrFontWalk walk;
    WalkStart(*font, flags, 0, &walk);
    uint32_t count = 0;
    for (uint32_t i = 0; i < length && text[i]; ++i) {
        // Kept so that a character that does not fit can be taken back out of the width.
        const uint32_t remembered = walk.width;
        // A mark is counted before any width test: for "_A" where A does not fit, the count is 1
        // and the width 0.
        if (WalkStep(font, &walk, text[i], flags).kind == GR_STEP_ACCEL) {
            ++count;
            continue;
        }
        if (walk.width > maxPixels) {
            walk.width = remembered;
            break;
        }
        ++count;
    }
    *width = walk.width;
    return count;
}

void GrFontMeasureText(HGrFont font, const wchar_t text[], uint32_t length, float maxWidth, float size,
                       uint32_t flags, uint32_t * count, float * width) {
    CIGrFont * found = IGrFont::Resolve(font);
    ASSERT(text && size > 0 && (count || width));
    // Adding half of `size` before the division rounds to the nearest pixel. With line height 20
    // and size 10, a width of 50.2 gives floor(100.9) = 100 pixels and 50.3 gives floor(101.1) =
    // 101.
    const double lineHeight = found->metrics.lineHeight;
    // Beyond 2^32 pixels (or not a number) the width is unlimited.
    const double pixels = std::floor((lineHeight * maxWidth + size / 2.0) / size);
    uint64_t maxPixels = ~uint64_t(0);
    if (pixels <= 4294967296.0)
        maxPixels = pixels > 0 ? uint64_t(pixels) : 0;
    uint32_t measured = 0;
    const uint32_t consumed = IGrFont::MeasurePixels(found, text, length, maxPixels, flags, &measured);
    if (count)
        *count = consumed;
    if (width)
        *width = float(size * double(measured) / lineHeight);
}
