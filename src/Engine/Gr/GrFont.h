// Fonts: character ranges of stored glyphs read on first use and released when idle, measuring,
// and text lines turned into render models whose images share texture sheets.
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Image/FntBand.h"
#include "Engine/Image/FntColor.h"

#include <cstdint>

using HGrFont = HandleRec *;

struct GrFontMetrics {
    uint32_t maxGlyphWidth;
    uint32_t lineHeight;
};

struct GrFontExtent {
    float width;
    float height;
};

// `automatic`: thresholds follow each range's intensities; otherwise the fixed description.
HGrFont       GrFontCreate(bool automatic, GrFontMetrics metrics);
// The program's own font: metrics {18, 21}, one built-in range from code 33.
HGrFont       GrFontCreateDefault();
// Declares the range first <= code < end, read from `name` (a path or an encoded archive name)
// on its first use.
void          GrFontLoadRange(HGrFont font, uint32_t first, uint32_t end, const wchar_t name[]);
GrFontMetrics GrFontGetMetrics(HGrFont font);
// Characters up to `length` or the first 0 that fit `maxWidth` (output units, as `size`);
// the width in output units. Accelerator marks count as characters.
void          GrFontMeasureText(HGrFont font, const wchar_t text[], uint32_t length, float maxWidth, float size,
                                uint32_t flags, uint32_t * count, float * width);
// `argb` points at the text colour; `flags` are GR_TEXT_* bits.
HGrModel      GrFontBuildModel(HGrFont font, const wchar_t text[], uint32_t length, float size,
                               const FntPoint3 & position, const FntClip & clip, const uint32_t * argb,
                               uint32_t flags);
// Releases ranges unused for more than five minutes of the font clock.
void          GrFontFlushCache();
// Per frame (present) and at device destruction.
void          GrFontUpdate();

#ifdef OV_DEV
enum : uint32_t {
    GR_FONT_RANGE_LOADED   = 0,
    GR_FONT_RANGE_FAILED   = 1,
    GR_FONT_RANGE_DECLARED = 2,
    GR_FONT_RANGE_BUILT_IN = 3,
    GR_FONT_RANGE_RELEASED = 4,
};
// Test seams: the state and end code of range `index`, the sheets of the page cache, and the
// description the font's styles ended at (t0, t1, e0, e1, letter spacing, space width).
uint32_t GrFontTestRangeState(HGrFont font, uint32_t index);
uint32_t GrFontTestRangeEnd(HGrFont font, uint32_t index);
uint32_t GrFontTestSheetCount();
void     GrFontTestStyle(HGrFont font, uint8_t thresholds[4], uint32_t * letterSpacing, uint32_t * spaceWidth);
#endif
