// Line breaking: Latin lines break at spaces and controls, East Asian text between any two wide
// units, except where the two punctuation sets forbid it.
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <iterator>

namespace IFrame {
namespace {

// A line never begins with one of these (sorted).
constexpr wchar_t NO_BREAK_BEFORE[] = {
    L'!', L'"', L'%', L'\'', L')', L',', L'.', L':', L';', L'?', L']', L'}',
    0x00B0, 0x00B7, 0x2013, 0x2014, 0x2019, 0x201D, 0x2022, 0x2025, 0x2026, 0x2027, 0x2032, 0x2033,
    0x3001, 0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x301E, 0x3041, 0x3043, 0x3045,
    0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30FB, 0x30FC, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF64, 0xFF70, 0xFF9E, 0xFF9F, 0xFFE0,
};
// Catches an entry lost or added by mistake, but not one out of order.
static_assert(std::size(NO_BREAK_BEFORE) == 71);

// A line never ends with one of these (sorted).
constexpr wchar_t NO_BREAK_AFTER[] = {
    L'(', L'[', L'\\', L'{', 0x00A5, 0x2018, 0x2019, 0x201C, 0x2035, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x301D, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE1, 0xFFE5, 0xFFE6,
};
static_assert(std::size(NO_BREAK_AFTER) == 23);

template <size_t N>
bool In(const wchar_t (&set)[N], wchar_t c) {
    // Binary search needs the sets in ascending order; a misplaced entry could be missed.
    return std::binary_search(set, set + N, c);
}

#ifdef OV_DEV
FrTestTextMeasure s_measure = nullptr;
#endif

// Units from `text` that fit `width` and their width.
void Measure(const CTextFont & font, const wchar_t text[], uint32_t length, float width, uint32_t * count,
             float * measured) {
#ifdef OV_DEV
    // The test measure replaces the font's; its count is capped so that callers never step beyond
    // the text.
    if (s_measure) {
        s_measure(text, length, width, font.drawFlags, count, measured);
        *count = std::min(*count, length);
        return;
    }
#endif
    GrFontMeasureText(font.font, text, length, width, font.height, font.drawFlags, count, measured);
}

} // namespace

bool TextIsWide(wchar_t c) {
    return (c >= 0x3000 && c <= 0x9FAF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFDC);
}

bool TextMayBreak(const wchar_t text[], uint32_t t, uint32_t p) {
    const wchar_t c = text[p];
    // At the start of a line only a space or control may break, so a visible unit is not left
    // behind as an empty line. This also keeps text[p - 1] within the line.
    if (p == t)
        return c <= 32;
    const wchar_t before = text[p - 1];
    // Between Latin units there is no break, not even right after a space: in "ab cd" the break is
    // at the space, not at the c.
    if (c > 32 && !TextIsWide(c) && !TextIsWide(before))
        return false;
    return !In(NO_BREAK_BEFORE, c) && !In(NO_BREAK_AFTER, before);
}

CTextLine TextBreakLine(const CTextFont & font, const wchar_t text[], uint32_t t, uint32_t remaining, float width,
                        float offset, bool singleLine) {
    uint32_t c = 0;
    float measured = 0;
    // Only the room after the offset is available to this line.
    Measure(font, text + t, remaining, width - offset, &c, &measured);
    if (singleLine)
        return {t, c, c, measured};
    uint32_t s = t;
    while (s < t + c && text[s] != L'\n')
        ++s;
    CTextLine line{t, s - t, s - t, measured};
    // When the whole rest fits, or a zero unit ends the text, there is nothing to break.
    if (remaining != s - t && text[s] != 0) {
        uint32_t p = s;
        while (p > t && !TextMayBreak(text, t, p))
            --p;
        // For "ab cd ef" with 7 units fitting, p moves back from the f to the space at 5: 5 units
        // are drawn and 6 consumed, so the next line starts at the e. A newline is consumed in the
        // same way, without being drawn.
        if (TextMayBreak(text, t, p)) {
            uint32_t end = p;
            while (end > t && text[end - 1] <= 32)
                --end;
            line = {t, end - t, p - t + (text[p] <= 32 ? 1 : 0), 0};
        } else if (offset > 0) {
            line = {t, 0, 0, 0};
        }
    }
    // The first width covered c units; a different number drawn needs its own, measured without a
    // limit.
    if (line.drawn != c)
        Measure(font, text + t, line.drawn, 1e30f, &c, &line.width);
    return line;
}

} // namespace IFrame

#ifdef OV_DEV
void FrTestSetTextMeasure(FrTestTextMeasure measure) {
    IFrame::s_measure = measure;
}
#endif
