/*
 * Sums a dialog's wanted size from its children's own measures, each child looked up by id and
 * measured at a fixed width.
 */
#include "Ui/Pregame/UiStackMeasure.h"

#include <algorithm>

namespace IUiStackMeasure {
namespace {

constexpr float ROW_WIDTH = 300, BUTTON_WIDTH = 120, MIN_WIDTH = 240;

// A missing child counts as 0 by 0, but the text line after its row is still added.
Vec2 Measured(FrameId dialog, uint32_t id, float width, float height) {
    const FrameId child = FrGetChild(dialog, id);
    return child ? FrMeasure(child, {width, height}) : Vec2{0, 0};
}

} // namespace
} // namespace IUiStackMeasure

Vec2 UiStackMeasure(FrameId dialog, float height, uint32_t firstRow, uint32_t secondRow, uint32_t buttonA, uint32_t buttonB) {
    using namespace IUiStackMeasure;
    const float t = FrGetTextHeight(dialog);
    const Vec2 first = Measured(dialog, firstRow, ROW_WIDTH, height), second = Measured(dialog, secondRow, ROW_WIDTH, height);
    const Vec2 a = Measured(dialog, buttonA, BUTTON_WIDTH, height), b = Measured(dialog, buttonB, BUTTON_WIDTH, height);
    // Rows of 20 and 30, text lines of 10 and buttons of 24 and 26 give 20 + 10 + 30 + 10 + 26 =
    // 96.
    return {std::max({first.x, second.x, MIN_WIDTH}), first.y + t + second.y + t + std::max(a.y, b.y)};
}
