// Text layout: lines broken to fit a rectangle, placed by the alignment flags, snapped to the
// pixel grid and turned into one text model each.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>

namespace IFrame {
namespace {

// Lays out a text in one pass: settle style, font, flags and colour, break the text into lines,
// find the first line's position, then place each line and build its model. Breaking comes before
// placing because bottom and middle alignment need the number of lines. y grows upwards, and a
// line's position is its lower edge. The same path serves measuring, where no model list is given.
// Inline text also reads and updates the caller's position, so successive calls continue one
// another.
constexpr float HUGE_HEIGHT = 4194303;
constexpr uint32_t HUGE_LINES = 1000;
// Of the draw flags 1, 8, 0x40 and 0x10 only the first present in this order stays.
constexpr uint32_t EXCLUSIVE_FLAGS[] = {0x1, 0x8, 0x40, 0x10};

// Flags 0x52 hold 0x40, 0x10 and 0x2; 0x40 comes first in the order, so the result is 0x42.
uint32_t ReduceDrawFlags(uint32_t flags) {
    uint32_t all = 0;
    for (uint32_t bit : EXCLUSIVE_FLAGS)
        all |= bit;
    for (uint32_t bit : EXCLUSIVE_FLAGS) {
        if (flags & bit)
            return (flags & ~all) | bit;
    }
    return flags;
}

// Non-negative and finite, else 0 (an inverted or broken rectangle has no room).
float Extent(float from, float to) {
    const float d = to - from;
    // The comparison is false for a NaN too, which therefore becomes 0.
    return d > 0 ? d : 0;
}

float Snap(float v, float scale) {
    return float(std::nearbyint(v / scale)) * scale;
}

uint32_t MaxLines(const FrTextDraw & r, float height, float lineHeight, float gap) {
    if (r.layoutFlags & FR_TEXT_SINGLE_LINE)
        return 1;
    if (height > HUGE_HEIGHT)
        return HUGE_LINES;
    // With lines of 12 and a gap of 2, a height of 40 gives 42 / 14 = 3 lines. Rounding to nearest
    // admits a last line that fits more than half: 34 gives 2.57, so also 3. At least one line is
    // allowed, even without any height.
    const float n = std::nearbyint((height + gap) / (lineHeight + gap));
    return n >= 1 ? uint32_t(std::min(n, float(HUGE_LINES))) : 1;
}

} // namespace

void TextLayout(const CFrame * frame, const FrTextDraw & r, std::vector<HandleRec *> * models) {
    ASSERT(r.text);
    FrTextResult * result = r.result;
    ASSERT(result || models);
    const uint32_t want = result ? result->flags : 0;
    ASSERT(!(want & FR_TEXT_WANT_BOUNDS) || result->bounds);
    ASSERT(!(want & FR_TEXT_WANT_CONSUMED) || result->consumed);
    ASSERT(!(want & FR_TEXT_WANT_LINES) || result->lines);
    ASSERT(!(want & FR_TEXT_INLINE) || result->inlinePos);

    // A negative style selects the frame's own.
    const CTextStyle & style = TextStyleGet(r.style < 0 ? frame->text.style : uint32_t(r.style));
    CTextFont font{};
    uint32_t fontFlags = 0;
    font.font = FontGet(style.font, &font.height, &fontFlags);
    ASSERT(font.height > 0);
    font.drawFlags = ReduceDrawFlags(r.drawFlags | style.flags | fontFlags);
    uint32_t color = r.color;
    // A colour with a zero top byte means the style's colour.
    if (!(color >> 24)) {
        ASSERT(style.color >> 24);
        color = style.color;
    }

    const float scale = FrGetUiScale();
    const float gap = 2 * scale;
    const float h = font.height;
    const float step = h + gap;
    float * inlinePos = (want & FR_TEXT_INLINE) ? result->inlinePos : nullptr;
    FrRect rect = r.rect;
    // Continues below what earlier inline text used: inlinePos[1] is zero or negative after the
    // lines laid out so far, and the upper edge stops at the lower one.
    if (inlinePos)
        rect.y1 = std::max(rect.y1 + inlinePos[1], rect.y0);
    const float width = Extent(rect.x0, rect.x1);
    const float height = Extent(rect.y0, rect.y1);
    const uint32_t maxLines = MaxLines(r, height, h, gap);

    std::vector<CTextLine> lines;
    uint32_t pos = 0;
    // Ends at the line limit, the given length or a zero unit, whichever comes first.
    while (lines.size() < maxLines && pos < r.length && r.text[pos]) {
        const float offset = lines.empty() && inlinePos ? inlinePos[0] : 0;
        const CTextLine line = TextBreakLine(font, r.text, pos, r.length - pos, width, offset,
                                             r.layoutFlags & FR_TEXT_SINGLE_LINE);
        lines.push_back(line);
        pos += line.consumed;
    }
    if (want & FR_TEXT_WANT_CONSUMED)
        *result->consumed = pos;

    // Bottom puts the last line on the lower edge. Middle with a rectangle from 0 to 100 and two
    // lines of 12 with a gap of 2 gives (100 + 28 - 2) / 2 - 12 = 51, then 37, so the block spans
    // 37 to 63.
    const float n = float(lines.size());
    float y;
    if (r.layoutFlags & FR_TEXT_BOTTOM)
        y = rect.y0 + step * (n - 1);
    else if (r.layoutFlags & FR_TEXT_MIDDLE)
        y = ((rect.y0 + rect.y1) + step * n - gap) * 0.5f - h;
    else
        y = rect.y1 - h;
    // Too many bottom or middle lines must not push the first one beyond the upper edge.
    y = std::min(y, rect.y1);

    // Starts inverted, so that the lines' boxes determine the bounds.
    FrRect bounds{rect.x1, rect.y1, rect.x0, rect.y0};
    const FntClip everywhere{-1e9f, -1e9f, 1e9f, 1e9f};
    for (size_t i = 0; i < lines.size(); ++i) {
        const CTextLine & line = lines[i];
        const float wl = line.width;
        float x = rect.x0;
        if (r.layoutFlags & FR_TEXT_RIGHT)
            x = rect.x1 - wl;
        else if (r.layoutFlags & FR_TEXT_CENTER)
            x = (rect.x0 + rect.x1) / 2 - wl / 2;
        // With rect.x0 = 10 and inlinePos[0] = 30, a left-aligned line of width 50 starts at 40
        // and leaves inlinePos[0] = 80 for the next call. Each further line lowers inlinePos[1] by
        // one step.
        if (inlinePos) {
            if (i == 0) {
                bounds.x0 = x;
                x += (r.layoutFlags & FR_TEXT_CENTER) ? inlinePos[0] / 2 : inlinePos[0];
            } else {
                inlinePos[1] -= step;
            }
            inlinePos[0] = x + wl - rect.x0;
        }
        // Snapped only after inlinePos is updated, so rounding does not add up over successive
        // calls.
        const float sx = Snap(x, scale);
        const float sy = Snap(y, scale);
        const FrRect box{sx, sy, sx + wl, sy + h};
        bounds = {std::min(bounds.x0, box.x0), std::min(bounds.y0, box.y0), std::max(bounds.x1, box.x1),
                  std::max(bounds.y1, box.y1)};
        if (want & FR_TEXT_WANT_LINES)
            result->lines->push_back({r.text + line.start, line.drawn, line.consumed, box});
        // A line without drawn units (spaces only, or a word moved on) shows nothing: no model.
        if (models && line.drawn)
            models->push_back(GrFontBuildModel(font.font, r.text + line.start, line.drawn, h, {sx, sy, 0}, everywhere,
                                               &color, font.drawFlags));
        y -= step;
    }
    if (want & FR_TEXT_WANT_BOUNDS)
        *result->bounds = bounds;
    // The font is needed until the last model is built; its handle is released only here.
    HandleClose(font.font);
}

} // namespace IFrame
