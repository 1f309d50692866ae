// The candidate list's default children: rows that centre their label, and the page buttons.
#include "Engine/Controls/Edit/CtlIme.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"

namespace {

// A button that takes its caption once it has been created.
void CaptionedBtn(const FrameMsg * msg, uintptr_t data, uintptr_t result, const wchar_t caption[]) {
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlBtnProc;
        return;
    }
    // The base button handles its own creation first; the caption is set only after that.
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        CtlBtnSetHotkeyText(msg->frame, caption);
}

} // namespace

// Supplies the standard selectable text as the base; the centring itself is in CtlImeCandRow,
// which takes another base just as well.
void CtlImeCandRowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CtlImeCandRow(msg, data, result, CtlTextSelectableProc);
}

void CtlImeCandRow(const FrameMsg * msg, uintptr_t data, uintptr_t result, FrameProc base) {
    // Names the base and stops here; later messages reach that base through FrDefaultProc.
    if (msg->message == FR_MSG_PRECREATE) {
        reinterpret_cast<FrPrecreate *>(data)->baseProc = base;
        return;
    }
    if (msg->message == CTL_SEL_TEXT_DRAW_NUMBER && data) {
        // Works on a copy because the sender's record is read-only here. The copy lives only until
        // FrDefaultProc returns, so the flag affects this one draw.
        FrTextDraw label = *reinterpret_cast<const FrTextDraw *>(data);
        label.layoutFlags |= FR_TEXT_CENTER;
        FrDefaultProc(msg, reinterpret_cast<uintptr_t>(&label), result);
        return;
    }
    FrDefaultProc(msg, data, result);
}

void CtlImeCandNextBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CaptionedBtn(msg, data, result, L">");
}

void CtlImeCandPrevBtnProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    CaptionedBtn(msg, data, result, L"<");
}
