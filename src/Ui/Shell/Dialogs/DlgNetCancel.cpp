// The Dialogs folder: the shell's waiting and countdown boxes.
#include "Ui/Shell/Dialogs/DlgNetCancel.h"

#include "Base/rtl/EdError.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"

namespace IDlgNetCancel {
namespace {

// The box starts hidden; the timer case below is what shows it.
constexpr uint32_t STYLE = FR_STYLE_HIDDEN | DLG_MSG_BUTTON_2 | DLG_MSG_STAYS;
static_assert(STYLE == 0x101001);
constexpr uint32_t TEXT_CANCEL = 24, TEXT_WAITING = 342;
constexpr uint32_t TIMER_SHOW = 0;
constexpr float    SHOW_AFTER_SECONDS = 3.0f;

} // namespace
} // namespace IDlgNetCancel

void DlgNetCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IDlgNetCancel;
    switch (msg->message) {
    // The style bits are added with OR, so those the creator passed stay set. The message box
    // procedure becomes the base, which is what gives this frame its texts and button.
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        *precreate->style |= STYLE;
        precreate->baseProc = UiCtlMsgBoxProc;
        break;
    }
    case FR_MSG_CREATE:
        FrSendMessage(msg->frame, DLG_MSG_SET_CAPTION_2, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CANCEL)), 0);
        FrSendMessage(msg->frame, DLG_MSG_SET_TEXT, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_WAITING)), 0);
        // Set once, at creation: the three seconds count from here, and the timer case does not
        // set it again.
        FrSetTimer(msg->frame, TIMER_SHOW, SHOW_AFTER_SECONDS);
        FrAttachProc(msg->frame, UiCtlDlgProc, 0);
        break;
    case FR_MSG_TIMER:
        ASSERT(reinterpret_cast<const FrTimerRecord *>(data)->id == TIMER_SHOW);
        FrShow(msg->frame, 1);
        FrSetFocus(msg->frame);
        break;
    default: break;
    }
    // Handled messages come here too, since each case ends in a break rather than a return.
    FrDefaultProc(msg, data, result);
}
