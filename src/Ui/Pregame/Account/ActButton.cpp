// The Account folder: the account creation and management wizards.
// The account wizards' buttons, which differ only in caption and style, and their title and
// backdrop band.
#include "Ui/Pregame/Account/ActCreate.h"

#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"
#include "Ui/Controls/Text/UiCtlText.h"

namespace IActButton {
namespace {

// Supplies frame procedures that turn plain frames into the wizards' buttons, title and backdrop
// band. A named button procedure passes its style and caption to ActButtonStyledProc, which adds
// the style at pre-create and hands every message on to ActButtonProc. That one picks the base
// control at pre-create and sets the caption at create. The title follows the same two steps with
// a text control, while the band only draws. No state is kept, so one procedure can serve many
// frames.
constexpr TextId   CAPTION_CANCEL = 24, CAPTION_PREV = 27, CAPTION_NEXT = 28, CAPTION_CREATE = 447,
                 CAPTION_RESET = 31, TITLE_PLACEHOLDER = 348;
constexpr uint32_t TITLE_STYLE = 0x24000;
constexpr uint32_t LAYER = 0;

} // namespace
} // namespace IActButton

void ActButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result, TextId caption) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        // The style is a pointer to a shared word and is ORed, so bits added earlier by
        // ActButtonStyledProc survive.
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= CTL_BTN_SKINNED;
        precreate.baseProc = UiCtlBtnProc;
        precreate.baseParam = 0;
        // Pre-create ends here without the default procedure; the record now names the base that
        // is to handle the button.
        return;
    }
    case FR_MSG_CREATE:
        // The default handling of create comes first, so the caption goes to a button that has
        // already been through its own create.
        FrDefaultProc(msg, data, result);
        CtlBtnSetText(msg->frame, reinterpret_cast<const wchar_t *>(TextEncodeId(caption)));
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Adds the caller's style before ActButtonProc adds the skinned bit, so the button ends with both.
// Messages other than pre-create pass through unchanged.
void ActButtonStyledProc(const FrameMsg * msg, uintptr_t data, uintptr_t result, uint32_t style, TextId caption) {
    if (msg->message == FR_MSG_PRECREATE)
        *reinterpret_cast<FrPrecreate *>(data)->style |= style;
    ActButtonProc(msg, data, result, caption);
}

void ActBtnCancelProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    ActButtonStyledProc(msg, data, result, CTL_BTN_CANCEL, CAPTION_CANCEL);
}

// Going back carries the same cancel style as the Cancel button; only the caption differs.
void ActBtnPrevProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    ActButtonStyledProc(msg, data, result, CTL_BTN_CANCEL, CAPTION_PREV);
}

void ActBtnNextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    ActButtonStyledProc(msg, data, result, CTL_BTN_DEFAULT, CAPTION_NEXT);
}

void ActBtnCreateProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    ActButtonStyledProc(msg, data, result, CTL_BTN_DEFAULT, CAPTION_CREATE);
}

void ActBtnResetProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    ActButtonStyledProc(msg, data, result, CTL_BTN_DEFAULT, CAPTION_RESET);
}

void ActTopBarTextProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    if (msg->message == FR_MSG_PRECREATE) {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= TITLE_STYLE;
        precreate.baseProc = UiCtlTextProc;
        precreate.baseParam = 0;
        return;
    }
    // Default handling runs for every message after pre-create, and before the text is set at
    // create for the same reason as with the buttons.
    FrDefaultProc(msg, data, result);
    if (msg->message == FR_MSG_CREATE)
        CtlTextSetText(msg->frame, reinterpret_cast<const wchar_t *>(TextEncodeId(TITLE_PLACEHOLDER)));
}

void ActBottomBarProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IActButton;
    if (msg->message == FR_MSG_DRAW_CONTENT) {
        const auto & record = *reinterpret_cast<const FrContentRecord *>(data);
        // The record's layers are a bit mask. Layer 0 is tested as 1u << 0 = 1, so a draw with
        // mask 3 paints the backdrop and one with mask 2 does not.
        if (record.layers & (1u << LAYER))
            UiArtDrawBackdrop(msg->frame, {record.width, record.height}, LAYER);
    }
    FrDefaultProc(msg, data, result);
}
