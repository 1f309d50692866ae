// The matrix card's keypad: ten digit keys that change places on every layout, so that where the
// player clicks tells nothing of the digits, and the clear key beside the last slot.
#include "Ui/Pregame/Login/MatrixCard.h"

#include "Base/rtl/Rand.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Pregame/Login/ActLoginDev.h"

#include <string>
#include <utility>

namespace IMatrixCardKeypad {
namespace {

constexpr char     TRACE[] = "MatrixCard";
constexpr uint32_t KEY_STYLE = 0x20000;
constexpr TextId   TEXT_ONE = 8, TEXT_CLEAR = 61655;
constexpr uint32_t DIGITS = 10, COLUMNS = 3;
constexpr float    KEY = 32;

float HalfLine(FrameId keypad) {
    return FrGetTextHeight(keypad) / 2;
}

void Create(FrameId keypad) {
    for (uint32_t id = 0; id < MATRIX_KEYPAD_KEYS; ++id) {
        const wchar_t digit[2] = {wchar_t(L'0' + id), 0};
        const uint16_t * caption = id == MATRIX_KEYPAD_CLEAR
                                       ? TextEncodeId(TEXT_CLEAR)
                                       : TextEncodeIdParams(TEXT_ONE, TEXT_PARAM_STR1, digit, TEXT_PARAM_END);
        ActLoginDevCreate(TRACE, keypad, KEY_STYLE, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(caption),
                          (L"Key" + std::to_wstring(id)).c_str());
    }
}

// Slot s of the shuffled order holds digit key i; the order is swapped about as the card's
// maker did, r never reaching the last slot.
void Layout(FrameId keypad, const FrLayoutRecord & record) {
    const float t = HalfLine(keypad), pitch = KEY + t;
    uint32_t order[DIGITS];
    for (uint32_t i = 0; i < DIGITS; ++i)
        order[i] = i;
    for (uint32_t i = 0; i < DIGITS; ++i)
        std::swap(order[i], order[RandRange(0, int32_t(DIGITS - 1))]);
    for (uint32_t i = 0; i < DIGITS; ++i) {
        const uint32_t slot = order[i];
        const float x = pitch * float(slot % COLUMNS), y = record.clientHeight - pitch * float(slot / COLUMNS + 1);
        if (const FrameId key = FrGetChild(keypad, i))
            FrSetPosition(key, {x, y}, {KEY, KEY});
    }
    if (const FrameId clear = FrGetChild(keypad, MATRIX_KEYPAD_CLEAR))
        FrSetPosition(clear, {pitch, record.clientHeight - 4 * pitch}, {2 * KEY + t, KEY});
}

} // namespace
} // namespace IMatrixCardKeypad

void MatrixCardKeypadProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IMatrixCardKeypad;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE: {
        FrDefaultProc(msg, data, result);
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        const float t = HalfLine(msg->frame);
        *record.result = {2 * t + 3 * KEY, 3 * t + 4 * KEY};
        return;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        if (n.code == CTL_BTN_CLICKED && n.childId < MATRIX_KEYPAD_KEYS) {
            const bool clear = n.childId == MATRIX_KEYPAD_CLEAR;
            FrNotifyParent(msg->frame, clear ? MATRIX_KEYPAD_CLEARED : MATRIX_KEYPAD_DIGIT, n.childId, 0);
        }
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
