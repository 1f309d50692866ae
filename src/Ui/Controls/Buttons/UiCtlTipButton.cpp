// The tooltip button: a compact product button inside a tooltip host, which takes the mouse
// only while enabled and passes the button's notifications and commands through.
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/UiCtlSmall.h"
#include "Ui/Controls/Text/UiCtlTip.h"

namespace IUiCtlTipButton {
namespace {

// Builds the control from two frames: a host based on UiCtlTipProc and one button child based on
// UiCtlBtnProc. The host makes the child after its own default creation, takes its measured size
// from it, sends user messages down to it and passes its notifications up. Enabling and disabling
// is applied to both frames together.
constexpr uint32_t LOW_STYLE_BITS = 0xFFF;
constexpr uint32_t BUTTON_LOW_STYLE = 0x280;
constexpr uint32_t MOUSE_FLAGS = 17;
constexpr float    MARGIN_LESS = 2;

// The product button with its compact handler flag.
void ButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_PRECREATE) {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = UiCtlBtnProc;
        precreate->baseFlags = UI_CTL_BTN_COMPACT;
        return;
    }
    FrDefaultProc(msg, data, result);
}

FrameId Button(FrameId frame) {
    return FrGetChild(frame, UI_TIP_BUTTON_CHILD);
}

void Enable(FrameId frame, bool enabled) {
    const FrameId button = Button(frame);
    FrEnable(button, enabled);
    // Host and button change together; otherwise one of the two would go on taking the mouse while
    // the control is disabled.
    for (const FrameId f : {frame, button}) {
        if (enabled)
            FrSetMouseFlags(f, MOUSE_FLAGS, 0);
        else
            FrSetMouseFlags(f, 0, ~0u);
    }
}

} // namespace
} // namespace IUiCtlTipButton

void UiCtlTipButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlTipButton;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // The host's parameter word is its tint: none.
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = UiCtlTipProc;
        precreate->baseParam = 0;
        return;
    }
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        // The host's low 12 style bits are replaced and the higher ones carried over: 0x12345
        // becomes 0x12280. The first word of the creation data becomes the button's parameter.
        FrCreate(msg->frame, (msg->style & ~LOW_STYLE_BITS) | BUTTON_LOW_STYLE, UI_TIP_BUTTON_CHILD, ButtonProc,
                 *reinterpret_cast<const uintptr_t *>(data), nullptr);
        return;
    case FR_MSG_ENABLE: Enable(msg->frame, data != 0); break;
    case FR_MSG_GET_MARGINS: {
        // The base must fill in the margins first, since the next step takes 2 off each side of
        // what it finds there.
        FrDefaultProc(msg, data, result);
        FrMargins & margins = *reinterpret_cast<FrMargins *>(result);
        margins = {margins.left - MARGIN_LESS, margins.lower - MARGIN_LESS, margins.right - MARGIN_LESS,
                   margins.upper - MARGIN_LESS};
        return;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to FR_NOTIFY_MOUSE are not repeated to the parent. Either way the message still
        // goes on to the default handling.
        if (notify.code > FR_NOTIFY_MOUSE)
            FrNotifyParent(msg->frame, notify.code, notify.value, notify.data);
        break;
    }
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        *record.result = FrMeasure(Button(msg->frame), {record.width, record.height});
        return;
    }
    default:
        // Lets callers send button commands to the host: data and result go through unchanged, and
        // the host's own base does not see these messages.
        if (msg->message >= FR_MSG_USER) {
            FrSendMessage(Button(msg->frame), msg->message, data, result);
            return;
        }
        break;
    }
    FrDefaultProc(msg, data, result);
}
