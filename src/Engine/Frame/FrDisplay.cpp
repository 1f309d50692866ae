// Display and UI size changes: the font setting or the size step, the screen size from the
// window's client size, and every frame laid out again.
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Engine/Events/Evt.h"
#include "Exe/ExeTls.h"

namespace IFrame {
namespace {

EvtContext * s_context;  // where the window-size handler is registered

EvtContext * CurrentContext() {
    return PropGetContext() ? EvtGetCurrentContext() : nullptr;
}

// The window's client size as last reported, if there is one.
bool ApplyWindowSize() {
    int32_t width = 0, height = 0;
    EvtGetWindowSize(&width, &height);
    if (width <= 0 || height <= 0)
        return false;
    ScaleApply(uint32_t(width), uint32_t(height));
    return true;
}

// Before any report, the size applied last.
void ApplyClientSize() {
    if (!ApplyWindowSize())
        ScaleRefresh();
    RectResetAll();
}

void OnWindowSize(const EvtDispatch * event, const void * data) {
    ASSERT(event->size == 2 * sizeof(uint32_t));
    const auto * size = static_cast<const uint32_t *>(data);
    if (!size[0] || !size[1])
        return;
    ScaleApply(size[0], size[1]);
    RectResetAll();
}

} // namespace

void DisplayStart() {
    if (!ApplyWindowSize())
        ScaleApply(1024, 768);  // until the window reports its size
    s_context = CurrentContext();
    if (s_context)
        EvtRegisterHandler(EVT_WINDOW_SIZE, OnWindowSize, 0);
}

void DisplayStop() {
    // A context that is gone took its handlers along.
    if (s_context && CurrentContext() == s_context)
        EvtUnregisterHandler(EVT_WINDOW_SIZE, OnWindowSize);
    s_context = nullptr;
}

#ifdef OV_DEV
void DisplayTestWindowSize(uint32_t width, uint32_t height) {
    const uint32_t size[2] = {width, height};
    const EvtDispatch event{0, EVT_WINDOW_SIZE, sizeof(size), nullptr, nullptr};
    OnWindowSize(&event, size);
}
#endif

} // namespace IFrame

void FrSetDisplayMode(uint32_t fontSetting, uint32_t flags) {
    if (!(flags & 1)) {
        IFrame::FontSelectSet(fontSetting);
        IFrame::ApplyClientSize();
    }
    // Captions are asked for again once frames have non-client parts.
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
