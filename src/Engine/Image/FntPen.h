// The pen that places glyphs along a line, letting a glyph tuck under its neighbour where their
// zone profiles leave room.
#pragma once
#include "Engine/Image/FntGlyph.h"

#include <cstdint>

// Position and the right edge reached so far in each quarter of the cell height.
struct FntPen {
    uint32_t x;
    uint32_t right[4];
};
static_assert(sizeof(FntPen) == 20);

void     FntPenReset(FntPen * pen, uint32_t x);
// The x at which the glyph is drawn.
uint32_t FntPenPlace(FntPen * pen, const FntProfile & profile, uint32_t spacing, bool afterProfiled);
// The new right extent after the glyph.
uint32_t FntPenAdvance(FntPen * pen, const FntProfile & profile, uint32_t extra);
// The x at which the space starts; the pen ends `width` further on.
uint32_t FntPenSpace(FntPen * pen, uint32_t width);
