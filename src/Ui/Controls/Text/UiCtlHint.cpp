// The Text folder: the product's texts, links, tooltips and hints.
// The tutorial hint's frame: a nine-part border by variant and a close button of two cells.
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Controls/UiArt.h"

namespace IUiCtlHint {
namespace {

// Draws a hint's border and, when the flags ask for it, a close button, and answers margins and
// hit tests to match. The placement constants go to IUiCtlTip's DrawClose and HitTest alike, so
// the drawn square and the clickable one agree. When the close part's state changes,
// NonClientState invalidates the close layer alone and the next draw picks the cell. The image
// lists are shared by all hints and live from FR_MSG_PROC_INIT to FR_MSG_PROC_SHUTDOWN.
constexpr uint32_t BORDER_LAYER = 1, CLOSE_LAYER = 2;
constexpr float    BORDER_TEXTURE[2] = {32, 32};
constexpr uint32_t BORDER_BLEND = 7;
constexpr float    CLOSE_RIGHT = 2, CLOSE_UPPER = 10, CLOSE_SIDE = 16;
// The last margin grows to 26 with the button: CLOSE_UPPER 10 plus CLOSE_SIDE 16.
constexpr FrMargins MARGINS{10, 12, 10, 12}, MARGINS_CLOSE{10, 12, 10, 26};
constexpr UiArtList CLOSE_PLAIN{ImgFormat(0), 7, 18, {16, 16}, {32, 16}, UI_ART_HINT_CLOSE, 2};
constexpr UiArtList CLOSE_VARIANT{ImgFormat(0), 7, 18, {16, 16}, {32, 16}, UI_ART_HINT_CLOSE_VARIANT, 2};
enum : uint32_t { CLOSE_NORMAL, CLOSE_LIT };

// Plain, variant 0x02, variant 0x04.
HFrameImageList s_close[3];

// The result indexes both ART and s_close; with both flags set, A wins.
uint32_t Variant(uint32_t flags) {
    return (flags & UI_HINT_VARIANT_A) ? 1 : (flags & UI_HINT_VARIANT_B) ? 2 : 0;
}

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    const FrRect & f = record.frame;
    const uint32_t variant = Variant(msg->flags);
    if (record.layers & (1u << BORDER_LAYER)) {
        constexpr uint32_t ART[3] = {UI_ART_HINT_BORDER, UI_ART_HINT_BORDER_A, UI_ART_HINT_BORDER_B};
        UiArtDrawFrame(msg->frame, f, ART[variant], BORDER_TEXTURE, BORDER_BLEND, BORDER_LAYER, nullptr);
    }
    if (!(msg->flags & UI_HINT_CLOSE_BUTTON) || !(record.layers & (1u << CLOSE_LAYER)))
        return;
    // The list has two cells, so hovered and pressed share the lit one.
    const bool lit = record.hoverPart == FR_HIT_CLOSE || record.pressedPart == FR_HIT_CLOSE;
    IUiCtlTip::DrawClose(msg->frame, f, s_close[variant], lit ? CLOSE_LIT : CLOSE_NORMAL, CLOSE_LAYER, CLOSE_RIGHT,
                         CLOSE_UPPER, CLOSE_SIDE);
}

} // namespace
} // namespace IUiCtlHint

void UiCtlHintProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlHint;
    switch (msg->message) {
    case FR_MSG_PROC_INIT:
        UiArtCreateList(&s_close[0], CLOSE_PLAIN);
        UiArtCreateList(&s_close[1], CLOSE_VARIANT);
        // The same art as slot 1, but a list of its own, so the shutdown loop closes each slot
        // once.
        UiArtCreateList(&s_close[2], CLOSE_VARIANT);
        return;
    case FR_MSG_PROC_SHUTDOWN:
        for (HFrameImageList & list : s_close)
            UiArtCloseList(&list);
        return;
    case FR_MSG_DRAW_CONTENT: Draw(msg, *reinterpret_cast<const FrContentRecord *>(data)); break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = (msg->flags & UI_HINT_CLOSE_BUTTON) ? MARGINS_CLOSE : MARGINS;
        return;
    case FR_MSG_HIT_TEST:
        IUiCtlTip::HitTest(msg->flags & UI_HINT_CLOSE_BUTTON, *reinterpret_cast<const FrHitRecord *>(data),
                           CLOSE_RIGHT, CLOSE_UPPER, CLOSE_SIDE);
        return;
    case FR_MSG_NONCLIENT_STATE:
        IUiCtlTip::NonClientState(msg->frame, *reinterpret_cast<const FrNonClientRecord *>(data), CLOSE_LAYER);
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
