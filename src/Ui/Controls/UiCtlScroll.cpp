// The product's scroll bar and view skins: sizes, the arrow cells of both sheets by the part held,
// the track texture and the thumb frame.
#include "Ui/Controls/UiCtlScroll.h"
#include "Engine/Controls/Scroll/CtlScroll.h"
#include "Engine/Controls/Views/CtlView.h"
#include "Ui/Controls/UiArt.h"

namespace IUiCtlScroll {
namespace {

// Skins the scrolling view and its bars by answering only the messages where they differ from the
// engine: each proc names its engine base at precreate and hands the rest to FrDefaultProc. The
// view proc supplies UiCtlScrollProc for its bars, which reports the sizes and paints arrows,
// track and thumb from the background record. Both arrow lists are shared by the bars, made at
// proc init and closed at proc shutdown, so drawing arrows relies on init having run.
constexpr CtlScrollSizes SIZES{16, 16};
constexpr float    PART_TEXTURE[2] = {16, 16};
constexpr uint32_t PART_BLEND = 7;
constexpr UiArtList ARROWS_V{ImgFormat(17), 7, 18, {16, 16}, {64, 16}, UI_ART_SCROLL_ARROWS_V, UI_SCROLL_ARROW_ENTRIES};
constexpr UiArtList ARROWS_H{ImgFormat(17), 7, 18, {16, 16}, {64, 16}, UI_ART_SCROLL_ARROWS_H, UI_SCROLL_ARROW_ENTRIES};

HFrameImageList s_arrowsV;
HFrameImageList s_arrowsH;

// The answer is written through the pointer passed as the result, so starting from none makes a
// message nobody answers read as no part held.
int32_t Pressed(FrameId bar) {
    int32_t part = CTL_SCROLL_PART_NONE;
    FrSendMessage(bar, CTL_SCROLL_GET_PRESSED, 0, reinterpret_cast<uintptr_t>(&part));
    return part;
}

// True when drawn here.
bool Draw(const FrameMsg * msg, const FrBackgroundRecord & record) {
    const bool horizontal = msg->style & CTL_SCROLL_HORIZONTAL;
    switch (record.kind) {
    case CTL_SCROLL_PART_FORWARD:
    case CTL_SCROLL_PART_BACK: {
        // Asked of the bar at each arrow draw; no copy of the pressed state is kept here that
        // could fall out of step.
        const bool held = Pressed(msg->frame) == int32_t(record.kind);
        const uint32_t cell = record.kind == CTL_SCROLL_PART_FORWARD
                                  ? (held ? UI_SCROLL_ARROW_FORWARD_HELD : UI_SCROLL_ARROW_FORWARD)
                                  : (held ? UI_SCROLL_ARROW_BACK_HELD : UI_SCROLL_ARROW_BACK);
        UiArtDrawCell(msg->frame, record, horizontal ? s_arrowsH : s_arrowsV, cell);
        return true;
    }
    case CTL_SCROLL_KIND_TRACK:
        UiArtDrawTexture(msg->frame, record.rect, horizontal ? UI_ART_SCROLL_TRACK_H : UI_ART_SCROLL_TRACK_V,
                         PART_TEXTURE, PART_BLEND, 0, record.layer, record.model);
        return true;
    case CTL_SCROLL_KIND_THUMB:
        UiArtDrawFrame(msg->frame, record.rect, horizontal ? UI_ART_SCROLL_THUMB_H : UI_ART_SCROLL_THUMB_V,
                       PART_TEXTURE, PART_BLEND, record.layer, record.model);
        return true;
    default: return false;
    }
}

} // namespace
} // namespace IUiCtlScroll

void UiCtlViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlViewProc; return;
    case CTL_VIEW_GET_BAR_PROC: *reinterpret_cast<FrameProc *>(result) = UiCtlScrollProc; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlScrollProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlScroll;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlScrollProc; return;
    case FR_MSG_PROC_INIT:
        UiArtCreateList(&s_arrowsV, ARROWS_V);
        UiArtCreateList(&s_arrowsH, ARROWS_H);
        return;
    case FR_MSG_PROC_SHUTDOWN:
        UiArtCloseList(&s_arrowsV);
        UiArtCloseList(&s_arrowsH);
        return;
    case CTL_SCROLL_GET_SIZES: *reinterpret_cast<CtlScrollSizes *>(data) = SIZES; return;
    // A record kind that Draw does not know makes it return false, and the message then goes on to
    // FrDefaultProc like any other.
    case FR_MSG_DRAW_BACKGROUND:
        if (Draw(msg, *reinterpret_cast<const FrBackgroundRecord *>(data)))
            return;
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
