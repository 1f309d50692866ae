// Fonts and the glyph ranges handed with every font.
#include "Const/ConstData.h"
#include "Base/rtl/EdError.h"

namespace IConstFont {

// The ends are exclusive, so {33, 127} covers 33 to 126. The list is not in ascending order: 44032
// stands before 19968.
const ConstGlyphRange COMMON_RANGES[CONST_GLYPH_RANGES] = {
    {33, 127}, {161, 255}, {256, 384}, {913, 1120}, {8208, 9835}, {12288, 12320}, {12353, 12544},
    {12549, 12586}, {12593, 12687}, {44032, 55204}, {19968, 40870}, {63744, 64107}, {65281, 65511},
};

} // namespace IConstFont

const ConstFont * ConstGetFont(uint32_t font) {
    ASSERT(font < CONST_FONTS);
    return &IConst::FONTS[font];
}

// The array has no terminator; callers must stop after CONST_GLYPH_RANGES entries.
const ConstGlyphRange * ConstGetFontCommon() {
    return IConstFont::COMMON_RANGES;
}
