// Display and UI size changes: the font setting or the size step, the screen size from the
// window's client size, and every frame laid out again.
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Engine/Events/Evt.h"

namespace IFrame {
namespace {

// The window's client size as last reported; before any report, the size applied last.
void ApplyClientSize() {
    int32_t width = 0, height = 0;
    EvtGetWindowSize(&width, &height);
    if (width > 0 && height > 0)
        ScaleApply(uint32_t(width), uint32_t(height));
    else
        ScaleRefresh();
    RectResetAll();
    CursorDisplayChanged();
}

} // namespace
} // namespace IFrame

void FrSetDisplayMode(uint32_t fontSetting, uint32_t flags) {
    if (!(flags & 1)) {
        IFrame::FontSelectSet(fontSetting);
        IFrame::ApplyClientSize();
    }
    IFrame::CaptionRedecodeAll();
    const FrDisplayRecord record{fontSetting, (flags & 2) ? 1u : 0u};
    FrMsgBroadcast(FR_MSG_DISPLAY_CHANGED, reinterpret_cast<uintptr_t>(&record), 0);
}

void FrSetUiSize(int32_t sizeStep) {
    IFrame::FontSelectStep(sizeStep);
    IFrame::ApplyClientSize();
}

int32_t FrGetUiSize() {
    return IFrame::FontStep();
}

int FrIsUiSizeAuto() {
    return 0;
}
