// Simple panel borders: a nine-part art file chosen by the handler flags, in layer 0 or 9.
#include "Ui/Controls/Dialogs/UiCtlDlg.h"

namespace IUiCtlBorder {
namespace {

constexpr float    TEXTURE[2] = {32, 32};
constexpr uint32_t FAINT_ALPHA = 128;
constexpr FrMargins MARGINS{6, 4, 6, 4}, MARGINS_INSET{4, 9, 4, 10};

void Draw(const FrameMsg * msg, const FrContentRecord & record) {
    const uint32_t flags = msg->flags;
    // The faint flag combines with every art below: alpha 128 of 255 is about half strength.
    const uint32_t alpha = (flags & UI_BORDER_FAINT) ? FAINT_ALPHA : 255;
    uint32_t art = 0, layer = 0, blend = 7;
    // The flags are tested in a fixed priority: layer 9, inset, 2, 4, 10, then plain. A handler
    // with both UI_BORDER_INSET and UI_BORDER_2 therefore draws the inset art with blend 4.
    if (flags & UI_BORDER_LAYER_9) {
        art = UI_ART_BORDER_LAYER_9;
        layer = 9;
    } else if (flags & UI_BORDER_INSET) {
        art = UI_ART_BORDER_INSET;
        blend = 4;
    } else {
        art = (flags & UI_BORDER_2)    ? UI_ART_BORDER_2
              : (flags & UI_BORDER_4)  ? UI_ART_BORDER_4
              : (flags & UI_BORDER_10) ? UI_ART_BORDER_10
                                       : UI_ART_BORDER_PLAIN;
    }
    // The record's layers are a bit mask, so the layer 9 border draws only when bit 0x200 is set
    // and the others only when bit 1 is.
    if (record.layers & (1u << layer))
        IUiCtlDlg::DrawBorder(msg->frame, record.frame, art, TEXTURE, blend, layer, alpha);
}

} // namespace
} // namespace IUiCtlBorder

void UiCtlBorderProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT:
        IUiCtlBorder::Draw(msg, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_GET_MARGINS:
        // A layer 9 border leaves its margins to FrDefaultProc; the other borders write their own
        // and return, so that the default cannot replace them.
        if (msg->flags & UI_BORDER_LAYER_9)
            break;
        *reinterpret_cast<FrMargins *>(result) =
            (msg->flags & UI_BORDER_INSET) ? IUiCtlBorder::MARGINS_INSET : IUiCtlBorder::MARGINS;
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
