// The message box's arrangement: buttons along the bottom from the right, the icon at the top
// left, the check box above the buttons and the text in what remains; and its measure, the
// same arrangement at a fixed text width.
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

namespace IDlgMsg {
namespace {

// Places the box's children by cutting strips off a rectangle, and measures the box by adding up
// the same strips. Layout's order is fixed: buttons, icon, check box, then the text in what they
// leave. Measure has to repeat Layout's gaps and minimum widths, or the text view ends up with
// another size than the one measured.
constexpr uint32_t BUTTON_IDS[] = {2, 5, 4, 6};
constexpr uint32_t BUTTON_DOCK = FR_DOCK_BOTTOM | FR_DOCK_RIGHT | FR_DOCK_CUT_WIDTH;
constexpr uint32_t ICON_DOCK = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_WIDTH;
constexpr uint32_t CHECK_DOCK = FR_DOCK_BOTTOM | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
constexpr uint32_t TEXT_DOCK = FR_DOCK_TOP | FR_DOCK_LEFT | FR_DOCK_CUT_HEIGHT;
// Limit flags of FrPlaceLimits: width at least; width and height fixed.
constexpr uint32_t AT_LEAST_WIDTH = 0x4, FIXED = 0x1 | 0x8;
constexpr float    BUTTON_MIN_WIDTH = 120, ICON_SIDE = 56, ICON_GAP = 10, ICON_RIGHT_GAP = 20;
constexpr float    CHECK_GAP_BELOW = 10, GAP_ABOVE_BUTTONS = 16, GAP_ABOVE_BUTTONS_NO_CHECK = 14, TOP_GAP = 10;
constexpr float    TEXT_WIDTH = 360, TEXT_WIDTH_WIDE = 560;
constexpr Vec2     MIN_SIZE{330, 130};

} // namespace

void Layout(FrameId box, const FrLayoutRecord & record) {
    const FrRect full{0, 0, record.clientWidth, record.clientHeight};
    FrRect rect = full;
    float tallest = 0;
    // The first id placed takes the right end, so a box with 2, 4 and 6 reads 6, 4, 2 from the
    // left.
    for (uint32_t id : BUTTON_IDS) {
        if (const FrameId button = FrGetChild(box, id)) {
            FrPlaceLimits limits{AT_LEAST_WIDTH, BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
            FrPlaceInRect(button, BUTTON_DOCK, &rect, &limits);
            tallest = std::max(tallest, limits.resultHeight);
        }
    }
    // The buttons cut widths off rect, so it starts again from the full area and loses only one
    // row, as high as the tallest button.
    rect = full;
    FrInsetRect(FR_DOCK_BOTTOM, &rect, tallest);
    const FrameId icon = FrGetChild(box, DLG_MSG_CHILD_ICON);
    if (icon) {
        FrPlaceLimits limits{FIXED, ICON_SIDE, ICON_SIDE, 0, 0, 0, 0};
        FrPlaceInRect(icon, ICON_DOCK, &rect, &limits);
        FrInsetRect(FR_DOCK_LEFT, &rect, ICON_GAP);
    }
    if (const FrameId check = FrGetChild(box, DLG_MSG_CHILD_CHECK)) {
        FrInsetRect(FR_DOCK_BOTTOM, &rect, CHECK_GAP_BELOW);
        FrPlaceInRect(check, CHECK_DOCK, &rect, nullptr);
        FrInsetRect(FR_DOCK_BOTTOM, &rect, GAP_ABOVE_BUTTONS);
    } else {
        FrInsetRect(FR_DOCK_BOTTOM, &rect, GAP_ABOVE_BUTTONS_NO_CHECK);
    }
    // Cut after the icon is placed, so the gap lowers the text and not the icon; Measure adds it
    // to the text height alone.
    FrInsetRect(FR_DOCK_TOP, &rect, TOP_GAP);
    if (icon)
        FrInsetRect(FR_DOCK_RIGHT, &rect, ICON_RIGHT_GAP);
    if (const FrameId text = FrGetChild(box, DLG_MSG_CHILD_TEXT)) {
        FrPlaceLimits limits{FIXED, rect.x1 - rect.x0, rect.y1 - rect.y0, 0, 0, 0, 0};
        FrPlaceInRect(text, TEXT_DOCK, &rect, &limits);
    }
}

void Measure(FrameId box, uint32_t style, const FrMeasureRecord & record) {
    const FrameId icon = FrGetChild(box, DLG_MSG_CHILD_ICON);
    const float iconRoom = ICON_SIDE + ICON_GAP + ICON_RIGHT_GAP;
    const float width = (style & DLG_MSG_WIDE) ? TEXT_WIDTH_WIDE : TEXT_WIDTH;
    // With an icon the normal width is 360 + 40 - 86 = 314; text that fills it makes the box 314 +
    // 86 = 400 wide.
    const float textWidth = icon ? width + 40 - iconRoom : width;
    Vec2 text{0, 0};
    if (const FrameId view = FrGetChild(box, DLG_MSG_CHILD_TEXT))
        text = FrMeasure(view, {textWidth, record.height});
    float buttons = 0, tallest = 0;
    for (uint32_t id : BUTTON_IDS) {
        if (const FrameId button = FrGetChild(box, id)) {
            const Vec2 size = FrMeasure(button, {0, 0});
            buttons += std::max(size.x, BUTTON_MIN_WIDTH);
            tallest = std::max(tallest, size.y);
        }
    }
    float checkWidth = 0, checkRow = GAP_ABOVE_BUTTONS_NO_CHECK;
    if (const FrameId check = FrGetChild(box, DLG_MSG_CHILD_CHECK)) {
        const Vec2 size = FrMeasure(check, {0, 0});
        checkWidth = size.x;
        checkRow = CHECK_GAP_BELOW + size.y + GAP_ABOVE_BUTTONS;
    }
    // With an icon, text 80 high, no check box and buttons 30 high, upper is max(56, 90) = 90, and
    // 90 + 14 + 30 = 134 beats the minimum of 130.
    const float upper = std::max(icon ? ICON_SIDE : 0.0f, text.y + TOP_GAP);
    Vec2 & size = *record.result;
    size.x = std::max({MIN_SIZE.x, buttons, checkWidth, text.x + (icon ? iconRoom : 0)});
    size.y = std::max({MIN_SIZE.y, upper + checkRow + tallest});
}

} // namespace IDlgMsg
