// The product's drop list skin: the framed field by state with the hover glow, margins, the
// field's text and the framed pop-up list.
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"

namespace IUiCtlDropList {
namespace {

// Two stacked frame procedures make up the skin: the field's sits on CtlDropListProc and the
// pop-up's on UiCtlListProc. Each answers a few messages itself and leaves with return, or breaks
// out of the switch to pass the message on through FrDefaultProc. Neither keeps state of its own:
// enabled, open and hovered are asked of the frame at each draw, so a state change needs only a
// redraw.
constexpr float     FIELD_TEXTURE[2] = {128, 32}, POPUP_TEXTURE[2] = {32, 32}, GLOW_TEXTURE[2] = {32, 32};
constexpr uint32_t  FRAME_BLEND = 7, GLOW_BLEND = 14, GLOW_FLAGS = 0x100000;
constexpr float     GLOW_INSET = 3;
constexpr FrMargins MARGINS{14, 9, 36, 11}, POPUP_MARGINS{4, 4, 4, 2};
constexpr CtlDropListPopupSpec POPUP{UiCtlDropListListProc, 4, -4, 5, -5};
constexpr uint32_t  TEXT_LAYER = 6, TEXT_LAYOUT_FLAGS = 4, TEXT_FLAGS = 0x10;
constexpr uint32_t  TEXT_ARGB = 0xffffffff, TEXT_DISABLED_ARGB = 0xffa0a0a0;

// Disabled is tested first, so it wins over open.
uint32_t FieldArt(FrameId list) {
    if (!FrIsEnabled(list))
        return UI_ART_DROP_FIELD_DISABLED;
    return CtlDropListIsOpen(list) ? UI_ART_DROP_FIELD_OPEN : UI_ART_DROP_FIELD;
}

// The frame goes down first and the glow after it in the same layer, inset by 3 on each side: a
// field of 0..100 by 0..24 glows over 3..97 by 3..21.
void DrawField(FrameId list, const FrBackgroundRecord & record) {
    UiArtDrawFrame(list, record.rect, FieldArt(list), FIELD_TEXTURE, FRAME_BLEND, record.layer, record.model);
    if (!FrIsHovered(list))
        return;
    const FrRect & r = record.rect;
    const FrRect inner{r.x0 + GLOW_INSET, r.y0 + GLOW_INSET, r.x1 - GLOW_INSET, r.y1 - GLOW_INSET};
    UiArtDrawTexture(list, inner, UI_ART_BUTTON_GLOW, GLOW_TEXTURE, GLOW_BLEND, GLOW_FLAGS, record.layer, nullptr);
}

} // namespace
} // namespace IUiCtlDropList

void UiCtlDropListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDropList;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlDropListProc; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Only kind 0 is the field's own background; other kinds go on to the base.
        if (record.kind == 0) {
            DrawField(msg->frame, record);
            return;
        }
        break;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    case CTL_DROP_LIST_GET_POPUP: *reinterpret_cast<CtlDropListPopupSpec *>(result) = POPUP; break;
    // Returns without the default, so the base does not draw the same text again.
    case CTL_DROP_LIST_DRAW_TEXT:
        UiArtDrawText(msg->frame, *reinterpret_cast<const FrTextDraw *>(data), TEXT_LAYOUT_FLAGS, TEXT_FLAGS,
                      FrIsEnabled(msg->frame) ? TEXT_ARGB : TEXT_DISABLED_ARGB, TEXT_LAYER);
        return;
    // Both states feed the choice of art or text colour, hence the redraw; the base still gets the
    // message.
    case FR_MSG_ENABLE:
    case FR_MSG_HOVER: FrInvalidate(msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlDropListListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDropList;
    switch (msg->message) {
    // Building on the list skin gives the pop-up its metrics, row colours and selection highlight.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlListProc; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Other kinds must pass on, since UiCtlListProc draws the selected row's highlight from
        // this same message.
        if (record.kind == 0) {
            UiArtDrawFrame(msg->frame, record.rect, UI_ART_DROP_POPUP, POPUP_TEXTURE, FRAME_BLEND, record.layer,
                           record.model);
            return;
        }
        break;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = POPUP_MARGINS; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
