/*
 * Counts down whole seconds in a message box, then closes it. Creation stores the caller's text in
 * a record held by the parameter word, and destruction frees it. The countdown waits for
 * DlgTimeoutStart, which needs an already created dialog; after that each timer message rewrites
 * the text and sets the next timer until no seconds are left.
 */
#include "Ui/Shell/Dialogs/DlgTimeout.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#endif

namespace IDlgTimeout {
namespace {

constexpr uint32_t STYLE = DLG_MSG_BUTTON_4 | DLG_MSG_BUTTON_6;
static_assert(STYLE == 0x14000);
constexpr uint32_t TEXT_COUNTDOWN = 1416;

// The handler's parameter word holds the record; the message box keeps a word of its own.
struct Record {
    TextWords text;
};

Record * TheRecord(const FrameMsg * msg) {
    auto * record = reinterpret_cast<Record *>(*msg->param);
    ASSERT(record);
    return record;
}

// The timer's id is the number of seconds left when it was set.
void Tick(const FrameMsg * msg, const FrTimerRecord & timer) {
    const uint32_t passed = MathRoundToUnsigned(timer.elapsed);
    // With id 10 and 1.2 seconds elapsed, 9 are left. A late timer, say 12 seconds, gives 0
    // instead of wrapping round below zero.
    const uint32_t left = passed >= timer.id ? 0 : timer.id - passed;
    const uint16_t * text = TextEncodeIdParams(TEXT_COUNTDOWN, TEXT_PARAM_TEXT1, TheRecord(msg)->text.Data(),
                                               TEXT_PARAM_NUM1, left, TEXT_PARAM_END);
    FrSendMessage(msg->frame, DLG_MSG_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
#ifdef OV_DEV
    LogPrintA(0, "DlgTimeout: frame %u shows %u seconds left", msg->frame, left);
#endif
    if (left) {
        FrSetTimer(msg->frame, left, 1.0f);
        return;
    }
    FrNotifyParent(msg->frame, DLG_TIMEOUT_EXPIRED, 0, 0);
    // The parent's handler may already have destroyed the dialog during the notification, so the
    // frame is checked before it is destroyed here.
    if (FrIsValid(msg->frame) && !FrIsDestroying(msg->frame))
        FrDestroy(msg->frame);
}

} // namespace
} // namespace IDlgTimeout

void DlgTimeoutProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgTimeout;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= STYLE;
        precreate->baseProc = UiCtlMsgBoxProc;
        return;
    }
    case FR_MSG_CREATE: {
        ASSERT(!*msg->param);
        auto * record = new Record;
        const auto * text = reinterpret_cast<const uint16_t *>(*reinterpret_cast<const uintptr_t *>(data));
        ASSERT(text);
        // The text is kept because every tick builds the whole message again.
        TextStrAppend(&record->text, text);
        *msg->param = reinterpret_cast<uintptr_t>(record);
        return;
    }
    case FR_MSG_TIMER:
        Tick(msg, *reinterpret_cast<const FrTimerRecord *>(data));
        return;
    case FR_MSG_DESTROY:
        delete TheRecord(msg);
        *msg->param = 0;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void DlgTimeoutStart(FrameId dialog, uint32_t seconds) {
    // The zero delay makes the first tick show the full number at once; starting with 0 seconds
    // expires on that tick.
    FrSetTimer(dialog, seconds, 0.0f);
}
