// Fonts, their glyph ranges, text styles and the pages of the user agreement.
#pragma once
#include "Const/ConstTypes.h"

constexpr uint32_t CONST_FONTS = 120;
constexpr uint32_t CONST_FONT_LANGUAGES = 13;
constexpr uint32_t CONST_GLYPH_RANGES = 13;
constexpr uint32_t CONST_TEXT_STYLES = 15;
constexpr uint32_t CONST_EULA_PAGES = 7;
constexpr uint32_t CONST_EULA_LANGUAGES = 11;

struct ConstFont {
    uint32_t        family;       // 0, 1, 6, 7 or 8
    uint32_t        style;        // 0-2
    uint32_t        sizeClass;    // 0-7
    uint32_t        flag;
    uint32_t        pixelHeight;
    uint32_t        cellHeight;
    const wchar_t * files[CONST_FONT_LANGUAGES];  // null where the language has none
};

// A half-open range of UTF-16 code points.
struct ConstGlyphRange {
    uint32_t first;
    uint32_t end;
};

struct ConstTextStyle {
    uint32_t     id;
    uint32_t     font;
    uint32_t     flags;
    uint32_t     red, green, blue;
    const char * name;
};

struct ConstEulaPage {
    uint32_t        page;
    uint32_t        number;
    const wchar_t * files[CONST_EULA_LANGUAGES];
};

const ConstFont *       ConstGetFont(uint32_t font);
const ConstGlyphRange * ConstGetFontCommon();
const ConstTextStyle *  ConstGetTextStyle(uint32_t style);
const ConstEulaPage *   ConstGetEulaPage(uint32_t page);
