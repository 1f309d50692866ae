// Glyph records and the operations on stored glyphs: byte length, size, drawing into an
// intensity buffer and the zone profile used for kerning.
#pragma once
#include "Engine/Image/ImgFmt.h"

#include <cstdint>
#include <span>

// Left edge and width per horizontal quarter of the font cell.
struct FntProfile {
    uint32_t left[4];
    uint32_t width[4];
    uint32_t profiled;
};
static_assert(sizeof(FntProfile) == 36);

// One entry of a glyph table.
struct FntGlyph {
    uint32_t offset;
    FntProfile profile;
    uint32_t range;
    uint16_t code;
    uint32_t next;
};

// Columns x0..x1 of the glyph, rows y0..y1 counted from the top of the font cell.
struct FntRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Byte length of the glyph at `offset`, recording offset and range in `glyph`; 0 when the glyph is
// damaged or runs past the end of the data.
uint32_t FntGlyphMeasure(std::span<const uint8_t> data, uint32_t offset, uint32_t range, FntGlyph * glyph);
ImgSize  FntGlyphGetSize(const FntGlyph & glyph, std::span<const uint8_t> data);
// Combines the clipped glyph into the buffer by maximum; `dest` is the byte of column x0 on cell row y0.
void     FntGlyphRender(const FntGlyph & glyph, std::span<const uint8_t> data, uint8_t * dest, ptrdiff_t pitch,
                        const FntRect & clip);
// Rows at or below the cell height count in the last zone.
void     FntGlyphProfile(FntGlyph * glyph, std::span<const uint8_t> data, uint32_t cellHeight, uint8_t threshold,
                         bool profiled);
