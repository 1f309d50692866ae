// The statistic (a label and a value box), and the plain texts of styles 8 and 3.
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Base/rtl/EdError.h"
#include "Text/Text.h"

#include <algorithm>
#include <cstdlib>

namespace IUiCtlStat {
namespace {

// Builds the statistic from two text children and routes its commands to them by child id; a
// number is first turned into an encoded text. Measure and Layout handle the value before the
// label, with the same place codes. The value child has its own proc over CtlTextProc, which adds
// style bits, colour, a border and a minimum width. The two plain text procs below share
// StyledText and differ in style and margins.
constexpr uint32_t  LABEL_STYLE = 0x80300;
constexpr uint32_t  VALUE_STYLE = 0x300;
constexpr uint32_t  VALUE_STYLE_ADDED = 0xa4000;
constexpr uint32_t  LABEL_ARGB = 0xFFFFEAB8;
constexpr uint32_t  VALUE_ARGB = 0xFFF0F0F0;
constexpr uint32_t  VALUE_TEXT_FLAGS = 64;
constexpr float     VALUE_MIN_WIDTH = 23;
constexpr float     GAP = 5;
constexpr uint32_t  PLACE_VALUE = 0x8a, PLACE_LABEL = 0x86, PLACE_GAP_SIDE = 0x8;
constexpr FrMargins MARGINS = {0, 2, 0, 2};
constexpr uint32_t  STAT_TEXT_STYLE = 8, VALUE3_STYLE = 3;
constexpr uint32_t  STAT_TEXT_HALF_LINE = 0x20000;

// The value box's background: the product border, its lower margin 2 less.
void ValueBackgroundProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The border proc must run first: it fills in the margins that the next step reduces.
    UiCtlBorderProc(msg, data, result);
    if (msg->message == FR_MSG_GET_MARGINS)
        reinterpret_cast<FrMargins *>(result)->lower -= 2;
}

void ValueProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // The style is changed through the record's pointer and keeps the bits given at creation:
        // 0x300 with 0xa4000 added becomes 0xa4300.
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = CtlTextProc;
        *precreate->style |= VALUE_STYLE_ADDED;
        return;
    }
    case FR_MSG_CREATE: {
        // The base handles the creation first, so the colour, the flags and the background proc
        // are applied to a text that has already had its own create step.
        FrDefaultProc(msg, data, result);
        const uint32_t argb = VALUE_ARGB;
        FrSendMessage(msg->frame, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&argb), 0);
        FrSendMessage(msg->frame, CTL_TEXT_SET_FLAGS, VALUE_TEXT_FLAGS, 0);
        FrAttachProc(msg->frame, ValueBackgroundProc, 0);
        return;
    }
    case FR_MSG_MEASURE: {
        // The base writes the natural size, then only the width is raised: 10 becomes 23, while 40
        // stays 40. The height is left as measured.
        FrDefaultProc(msg, data, result);
        Vec2 & size = *reinterpret_cast<const FrMeasureRecord *>(data)->result;
        size.x = std::max(size.x, VALUE_MIN_WIDTH);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void Create(FrameId frame) {
    const FrameId label = FrCreate(frame, LABEL_STYLE, UI_STAT_LABEL, CtlTextProc, 0, nullptr);
    const uint32_t argb = LABEL_ARGB;
    FrSendMessage(label, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&argb), 0);
    FrSetMouseFlags(label, 0, ~0u);
    const FrameId value = FrCreate(frame, VALUE_STYLE, UI_STAT_VALUE, ValueProc, 0, nullptr);
    FrSetMouseFlags(value, 0, ~0u);
}

void Layout(FrameId frame, const FrLayoutRecord & record) {
    // Both placements work on this one rectangle, the value first. Measure uses the same order and
    // codes, so a change to either method belongs in both.
    FrRect rect{0, 0, record.clientWidth, record.clientHeight};
    FrPlaceInRect(FrGetChild(frame, UI_STAT_VALUE), PLACE_VALUE, &rect, nullptr);
    FrPlaceInRect(FrGetChild(frame, UI_STAT_LABEL), PLACE_LABEL, &rect, nullptr);
}

void Measure(FrameId frame, const FrMeasureRecord & record) {
    FrRect rect{0, 0, record.width, record.height};
    Vec2 size{};
    FrMeasureInRect(FrGetChild(frame, UI_STAT_VALUE), PLACE_VALUE, &rect, &size, nullptr);
    // Tests the place code rather than adding blindly: 0x8a contains 0x8, so the 5 units are added
    // to the width, after the value and before the label is measured.
    if (PLACE_VALUE & PLACE_GAP_SIDE)
        size.x += GAP;
    FrMeasureInRect(FrGetChild(frame, UI_STAT_LABEL), PLACE_LABEL, &rect, &size, nullptr);
    *record.result = size;
}

void SetNumber(FrameId frame, int32_t number) {
    const TextId text = number < 0 ? UI_STAT_TEXT_NEGATIVE : UI_STAT_TEXT_NUMBER;
    // The negation is done in unsigned arithmetic because the lowest int32_t has no positive
    // counterpart: -5 gives 5, and -2147483648 gives 2147483648 without signed overflow.
    const uint32_t shown = number < 0 ? uint32_t(0) - uint32_t(number) : uint32_t(number);
    CtlTextSetText(FrGetChild(frame, UI_STAT_VALUE),
                   reinterpret_cast<const wchar_t *>(TextEncodeIdParams(text, TEXT_PARAM_NUM1, shown, TEXT_PARAM_END)));
}

} // namespace
} // namespace IUiCtlStat

void UiCtlStatProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlStat;
    switch (msg->message) {
    // Breaks instead of returning, so FrDefaultProc also receives the create message, once both
    // children exist. Layout does the same, whereas measuring and the commands end here.
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_GET_MARGINS:
        ASSERT(result);
        *reinterpret_cast<FrMargins *>(result) = MARGINS;
        return;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE: Measure(msg->frame, *reinterpret_cast<const FrMeasureRecord *>(data)); return;
    case UI_STAT_SET_LABEL:
        ASSERT(data);
        CtlTextSetText(FrGetChild(msg->frame, UI_STAT_LABEL), reinterpret_cast<const wchar_t *>(data));
        return;
    case UI_STAT_SET_VALUE_TEXT:
        ASSERT(data);
        CtlTextSetText(FrGetChild(msg->frame, UI_STAT_VALUE), reinterpret_cast<const wchar_t *>(data));
        return;
    // The cast back to 32 bits restores the sign: a data word of 0xFFFFFFFB is read as -5.
    case UI_STAT_SET_NUMBER: SetNumber(msg->frame, int32_t(data)); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

namespace IUiCtlStat {
namespace {

// A plain text in a text style; true when the message was answered.
bool StyledText(const FrameMsg * msg, uintptr_t data, uintptr_t result, uint32_t style) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlTextProc; return true;
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        FrSetTextStyle(msg->frame, style);
        return true;
    default: return false;
    }
}

} // namespace
} // namespace IUiCtlStat

void UiCtlStatTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlStat;
    if (StyledText(msg, data, result, STAT_TEXT_STYLE))
        return;
    if (msg->message == FR_MSG_GET_MARGINS) {
        // The height is read again at each query, so the margins follow the current text style: a
        // height of 12 gives 6 above and 6 below. Without the style bit the margins are all zero.
        const float half = (msg->style & STAT_TEXT_HALF_LINE) ? FrGetTextHeight(msg->frame) / 2 : 0;
        *reinterpret_cast<FrMargins *>(result) = {0, half, 0, half};
        return;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlTextValue3Proc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlStat;
    if (!StyledText(msg, data, result, VALUE3_STYLE))
        FrDefaultProc(msg, data, result);
}
