// Development builds: the scroll gallery. A scrolling view with its bar at the right shows a
// content of coloured bands, one band taller than the view ten times over. The trace says where
// the viewport and the bar are, every position the bar asks for, every line the held arrow
// sends, the thumb's drawn rectangle, and the frame ticks while the bar is pressed.
#include "Ui/Controls/Galleries/UiCtlGalleryScroll.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"

namespace IUiCtlGalleryScroll {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BANDS = 40;
constexpr float    BAND_HEIGHT = 40, CONTENT_WIDTH = 360;
constexpr float    VIEW_WIDTH = 376, VIEW_HEIGHT = 400;
constexpr uint32_t BACKDROP_ARGB = 0xFF202020;
constexpr uint32_t BAND_LAYER = 1;

// Neighbours differ in every channel; no band is the bar's grey.
uint32_t BandColour(uint32_t band) {
    const uint32_t r = (band * 97 + 40) % 256, g = (band * 53 + 200) % 256, b = (band * 151 + 90) % 256;
    return 0xFF000000 | r << 16 | g << 8 | b;
}

bool g_pressed;

// The content: BANDS bands from the top down.
void BandsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_MEASURE:
        FrDefaultProc(msg, data, result);
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {CONTENT_WIDTH, BANDS * BAND_HEIGHT};
        return;
    case FR_MSG_DRAW_CONTENT: {
        const auto * record = reinterpret_cast<const FrContentRecord *>(data);
        if (!(record->layers & (1u << BAND_LAYER)))
            break;
        for (uint32_t band = 0; band < BANDS; ++band) {
            const float top = record->height - float(band) * BAND_HEIGHT;
            FrDrawBackground(msg->frame, band + 1, 0, {0, top - BAND_HEIGHT, record->width, top}, BAND_LAYER,
                             nullptr);
        }
        break;
    }
    case FR_MSG_DRAW_BACKGROUND: {
        const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record->kind >= 1 && record->kind <= BANDS) {
            UiDevDrawSolid(msg->frame, *record, BandColour(record->kind - 1));
            return;
        }
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// On the bar: traces the thumb where it is drawn and the press; the bar draws as it would.
void BarTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND: {
        const auto * record = reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record->kind == CTL_SCROLL_KIND_THUMB) {
            const Vec2 low = FrMapPoint(msg->frame, {record->rect.x0, record->rect.y0}, 0);
            const Vec2 high = FrMapPoint(msg->frame, {record->rect.x1, record->rect.y1}, 0);
            LogPrintA(0, "%s: thumb at %.2f %.2f %.2f %.2f", TRACE, double(low.x), double(low.y), double(high.x),
                      double(high.y));
        }
        break;
    }
    case FR_MSG_MOUSE_DOWN:
        g_pressed = true;
        LogPrintA(0, "%s: bar pressed", TRACE);
        break;
    case FR_MSG_MOUSE_UP:
        g_pressed = false;
        LogPrintA(0, "%s: bar released", TRACE);
        break;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// On the view: names the bar procedure above, traces the bars' requests before the view acts.
void ViewTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case CTL_VIEW_GET_BAR_PROC: *reinterpret_cast<FrameProc *>(result) = BarTraceProc; return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto * notify = reinterpret_cast<const FrNotify *>(data);
        if (notify->childId == CTL_VIEW_CHILD_VBAR && notify->code == CTL_SCROLL_NOTIFY_POS)
            LogPrintA(0, "%s: scroll position %d", TRACE, int32_t(notify->value));
        else if (notify->childId == CTL_VIEW_CHILD_VBAR && notify->code > FR_NOTIFY_MOUSE)
            LogPrintA(0, "%s: scroll code %u", TRACE, notify->code);
        break;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void ViewportTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// The backdrop: traces the frames' seconds while the bar is held, for the repeat count.
void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (!UiDevBackdrop(TRACE, msg, data, BACKDROP_ARGB, g_pressed))
        FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryScroll

void UiCtlGalleryScrollCreate() {
    using namespace IUiCtlGalleryScroll;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    const float border = 20;
    const float halfWidth = VIEW_WIDTH / 2 + border, halfHeight = VIEW_HEIGHT / 2 + border;
    FrSetPlacementRecord(backdrop, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    FrSubscribeMessage(backdrop, FR_MSG_UPDATE);

    const CtlViewChildDesc content{0, BandsProc, 0};
    const FrameId view = FrCreate(backdrop, CTL_VIEW_VBAR_RIGHT, 1, CtlViewProc, reinterpret_cast<uintptr_t>(&content),
                                  nullptr);
    FrAttachProc(view, ViewTraceProc, 0);
    FrAttachProc(FrGetChild(view, CTL_VIEW_CHILD_VIEWPORT), ViewportTraceProc, 0);
    FrSetPosition(view, {border, border}, {VIEW_WIDTH, VIEW_HEIGHT});
    LogPrintA(0, "%s: scroll view is frame %u, viewport frame %u", TRACE, view,
              FrGetChild(view, CTL_VIEW_CHILD_VIEWPORT));
    for (uint32_t band = 0; band < BANDS; ++band)
        LogPrintA(0, "%s: band %u colour %08X height %.0f", TRACE, band, BandColour(band), double(BAND_HEIGHT));
    FrBringToFront(backdrop);
}
#endif
