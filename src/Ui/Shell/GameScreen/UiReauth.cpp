// The re-authentication panel: a text and a button; the button opens the re-authentication
// dialog and stays disabled until the dialog is dismissed.
#include "Ui/Shell/HudHosts/UiHudHosts.h"
#include "Base/rtl/EdError.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Shell/Errors/UiError.h"

namespace IUiReauth {
namespace {

// Runs a panel with a text and a button that opens the re-authentication dialog as a further
// child. The handler's param holds the panel's frame from creation to destruction, which is how a
// second panel on the same handler is noticed. A click disables the button before the dialog is
// created, and the dialog's dismissal enables it again, so a second click cannot open another one
// meanwhile.
constexpr uint32_t BUTTON_STYLE = 0x324000, BUTTON_TEXT = 485;
constexpr uint32_t TEXT_STYLE = 0x24000, TEXT_TEXT = 484;
constexpr uint32_t HOST_STYLE = FR_STYLE_FILL;
constexpr uint32_t CLICKED = 6;

void Create(const FrameMsg * msg) {
    ASSERTMSG(!*msg->param, "A second re-authentication panel on one handler");
    *msg->param = msg->frame;
    FrCreate(msg->frame, BUTTON_STYLE, UI_REAUTH_BUTTON, UiCtlBtnProc,
             reinterpret_cast<uintptr_t>(TextEncodeId(BUTTON_TEXT)), nullptr);
    FrCreate(msg->frame, TEXT_STYLE, UI_REAUTH_TEXT, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_TEXT)),
             nullptr);
}

void ChildNotify(FrameId panel, const FrNotify & note) {
    // The button may be gone by the time the dialog is dismissed, so that branch tests it first.
    const FrameId button = FrGetChild(panel, UI_REAUTH_BUTTON);
    if (note.childId == UI_REAUTH_BUTTON && note.code == CLICKED) {
        FrEnable(button, 0);
        FrCreate(panel, HOST_STYLE, UI_REAUTH_HOST, UiErrorReauthProc, 0, nullptr);
    } else if (note.childId == UI_REAUTH_HOST && note.code == UI_ERROR_DISMISSED && button) {
        FrEnable(button, 1);
    }
}

void Arrange(FrameId panel, const FrLayoutRecord & layout) {
    // Positions are fractions of the client area. At 800 by 400 the text starts at (100, 180) and
    // measures 600 by 200; a button 200 wide starts at (300, 100).
    const float w = layout.clientWidth, h = layout.clientHeight;
    if (const FrameId text = FrGetChild(panel, UI_REAUTH_TEXT))
        FrSetPosition(text, {0.125f * w, 0.45f * h}, {0.75f * w, 0.5f * h});
    if (const FrameId button = FrGetChild(panel, UI_REAUTH_BUTTON)) {
        const Vec2 size = FrMeasure(button, {w, h});
        FrSetPosition(button, {(w - size.x) / 2, 0.25f * h}, size);
    }
}

} // namespace
} // namespace IUiReauth

void UiReauthProc(const FrameMsg * msg, uintptr_t data, uintptr_t) {
    using namespace IUiReauth;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg); return;
    case FR_MSG_CHILD_NOTIFY: ChildNotify(msg->frame, *reinterpret_cast<const FrNotify *>(data)); return;
    case FR_MSG_LAYOUT: Arrange(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); return;
    // Clearing the param lets a later panel on this handler pass the assertion in Create.
    case FR_MSG_DESTROY: *msg->param = 0; return;
    default: return;
    }
}
