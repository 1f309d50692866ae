// The error dialogs: the box with the code and the text's links, the two-button box and the
// host of the re-authentication dialog. Each tells its parent how it was closed and then goes.
#include "Ui/Shell/Errors/UiError.h"

#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiError {
namespace {

constexpr uint32_t BOX_CHILD = 0;
// The style proc builds on this base: it adds icon 0 unless the frame asks for none, and the wide
// bit when asked.
constexpr uint32_t BOX_STYLE = DLG_MSG_BUTTON_5 | DLG_MSG_STAYS;
constexpr uint32_t CONFIRM_STYLE = DLG_MSG_BUTTON_5 | DLG_MSG_BUTTON_2 | DLG_MSG_ICON_1;
constexpr uint32_t AUTH_STYLE = FR_STYLE_MODAL | FR_STYLE_POPUP;
constexpr uint32_t TEXT_OK = 23, TEXT_CANCEL = 24;
// Pins the combined bits, so a changed DLG_MSG_ constant stops the build here instead of quietly
// giving the boxes another look.
static_assert(BOX_STYLE == 0x108000 && CONFIRM_STYLE == 0x49000);

// On FR_MSG_CREATE, data points to a word that holds the creation parameter, so the text pointer
// is one read further on. Other messages carry something else in data and must not come here.
const uint16_t * CreationText(uintptr_t data) {
    return reinterpret_cast<const uint16_t *>(*reinterpret_cast<const uintptr_t *>(data));
}

// Tells the parent and goes, unless the parent already took the dialog away.
void Close(FrameId frame, uint32_t code) {
    // The notification goes first, while the frame still exists. The parent may destroy the dialog
    // while handling it, hence the validity test before destroying. Callers return straight after
    // Close without FrDefaultProc, since the frame may be gone.
    FrNotifyParent(frame, code, 0, 0);
    if (FrIsValid(frame))
        FrDestroy(frame);
}

// Puts the real box inside the host frame under id 0, the id by which FR_MSG_ACTIVATE and the
// gallery find it again. UiCtlDlgProc is then attached over the box's own proc.
FrameId CreateBox(FrameId frame, uint32_t style, FrameProc proc, const uint16_t * text) {
    const FrameId box = FrCreate(frame, style, BOX_CHILD, proc, reinterpret_cast<uintptr_t>(text), nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    return box;
}

} // namespace
} // namespace IUiError

void UiErrorBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiError;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        // The host frame's own style bits are translated into message box bits here; & binds
        // tighter than ?:, so a host with 0x1000 set adds 0 and any other adds icon 0.
        uint32_t style = BOX_STYLE | (msg->style & UI_ERROR_STYLE_NO_ICON ? 0 : DLG_MSG_ICON_0);
        if (msg->style & UI_ERROR_STYLE_WIDE)
            style |= DLG_MSG_WIDE;
        const FrameId box = CreateBox(msg->frame, style, UiCtlMsgBoxProc, CreationText(data));
        CtlSendMsg77(box, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_OK)));
        break;
    }
    case FR_MSG_ACTIVATE:
        // A zero data leaves the order of the frames alone; the default proc runs in both cases.
        if (data)
            FrBringToFront(FrGetChild(msg->frame, BOX_CHILD));
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code == DLG_MSG_PRESSED_5) {
            Close(msg->frame, UI_ERROR_DISMISSED);
            return;
        }
        // A link of the text opens its page; the box stays.
        if (notify.code == DLG_MSG_LINK) {
            // LinkPage gives 0 for a link outside its table, and then nothing opens. The
            // notification is consumed either way.
            if (const uint32_t page = LinkPage(notify.value))
                UiOpenUrlById(page);
            return;
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Button 5 means accepted (7) here and button 2 dismissed (6), whereas the same button 5 in
// UiErrorBoxProc reports 6. A parent that reads 7 as consent depends on this difference.
void UiErrorConfirmBoxProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiError;
    switch (msg->message) {
    case FR_MSG_CREATE: {
        const FrameId box = CreateBox(msg->frame, CONFIRM_STYLE, UiCtlMsgBoxProc, CreationText(data));
        CtlSendMsg77(box, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_OK)));
        FrSendMessage(box, DLG_MSG_SET_CAPTION_2, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_CANCEL)), 0);
        break;
    }
    case FR_MSG_CHILD_NOTIFY: {
        const uint32_t code = reinterpret_cast<const FrNotify *>(data)->code;
        if (code == DLG_MSG_PRESSED_5 || code == DLG_MSG_PRESSED_2) {
            Close(msg->frame, code == DLG_MSG_PRESSED_5 ? UI_ERROR_ACCEPTED : UI_ERROR_DISMISSED);
            return;
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Hosts the login dialog and translates its outcome: logged in becomes 7, cancelled becomes 6. The
// creation parameter is not read, and the inner dialog is given a null one.
void UiErrorReauthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiError;
    switch (msg->message) {
    case FR_MSG_CREATE:
        CreateBox(msg->frame, AUTH_STYLE, ActDlgAuthProc, nullptr);
        break;
    case FR_MSG_CHILD_NOTIFY: {
        const uint32_t code = reinterpret_cast<const FrNotify *>(data)->code;
        if (code == ACT_DLG_AUTH_LOGGED_IN || code == ACT_DLG_AUTH_CANCELLED) {
            Close(msg->frame, code == ACT_DLG_AUTH_LOGGED_IN ? UI_ERROR_ACCEPTED : UI_ERROR_DISMISSED);
            return;
        }
        // Other notifications fall through to the default proc and leave the dialog open.
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
