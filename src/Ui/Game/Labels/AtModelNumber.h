// A model number's digits: the glyphs of the digit atlas (0-9, 10 minus, 11 plus) in cells 16
// units apart, centred on x = 0, and the atlas that a number's kind and source choose.
#pragma once
#include <cstdint>

constexpr uint32_t AT_DIGIT_CELLS = 6;
constexpr uint32_t AT_GLYPH_MINUS = 10, AT_GLYPH_PLUS = 11;

struct AtDigits {
    uint32_t cells;
    float    width, height, firstX;
    uint8_t  glyphs[AT_DIGIT_CELLS];
};

// The sign and the lowest five digits of a larger value; |value| taken in 64 bits.
AtDigits AtModelNumberDigits(int32_t value);
// The archive file of the digit atlas: `friendlySource` when the source agent has a view whose
// character status is not 3.
uint32_t AtModelNumberAtlas(uint32_t kind, int32_t value, bool friendlySource);
