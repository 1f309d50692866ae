// Development builds: the sliders gallery. A horizontal slider of {0, 10}, 100 units long, and a
// vertical one of {0, 100}, 200 units tall, both focusable, on a dark backdrop. The trace names
// them with their placements and ranges, every notification they send, and the frames' seconds
// while one of them is pressed (for the paging count).
#include "Ui/Controls/Galleries/UiCtlGallerySliders.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Scroll/CtlSlider.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"

namespace IUiCtlGallerySliders {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020, THUMB_ARGB = 0xFF808080;
constexpr float    SIDE = 300;

struct CSlider {
    const char *   name;
    uint32_t       style;
    CtlSliderRange range;
    Vec2           position, size;
};
constexpr CSlider SLIDERS[] = {
    {"horizontal", 0, {0, 10}, {40, 240}, {100, 16}},
    {"vertical", CTL_SLIDER_VERTICAL, {0, 100}, {220, 40}, {16, 200}},
};

bool g_pressed;

void SliderTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// Traces the sliders' notifications, and the frames' seconds from a press to its release.
void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (UiDevBackdrop(TRACE, msg, data, BACKDROP_ARGB, g_pressed))
        return;
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        if (notify.code == CTL_SLIDER_NOTIFY_PRESSED || notify.code == CTL_SLIDER_NOTIFY_RELEASED)
            g_pressed = notify.code == CTL_SLIDER_NOTIFY_PRESSED;
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGallerySliders

void UiCtlGallerySlidersCreate() {
    using namespace IUiCtlGallerySliders;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    FrSetPlacementRecord(backdrop, {0, {SIDE / 2, SIDE / 2, SIDE / 2, SIDE / 2}});
    FrSubscribeMessage(backdrop, FR_MSG_UPDATE);
    uint32_t childId = 1;
    for (const CSlider & s : SLIDERS) {
        const FrameId slider = FrCreate(backdrop, s.style | CTL_STYLE_FOCUSABLE, childId++, CtlSliderProc,
                                        reinterpret_cast<uintptr_t>(&s.range), nullptr);
        FrAttachProc(slider, SliderTraceProc, 0);
        FrSetPosition(slider, s.position, s.size);
        LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, s.name, slider, THUMB_ARGB);
        LogPrintA(0, "%s: slider %s range %d %d value %u", TRACE, s.name, s.range.min, s.range.max,
                  CtlQueryValue72(slider));
    }
    FrBringToFront(backdrop);
}
#endif
