// The product's tab-page skins: the control's metrics and margins, the page's frame and margins,
// the tab's frame, margins and caption.
#include "Ui/Controls/UiCtlPage.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/CtlPage.h"
#include "Ui/Controls/UiArt.h"

namespace IUiCtlPage {
namespace {

// Skins a tab-page control through three procedures that work as a chain. UiCtlPageProc names
// CtlPageProc as its base and answers its metrics query with this record, which in turn names the
// procedures for the page body and the tabs. Those answer margins and draw frame art, and pass on
// what they do not handle. No state is kept here: whether a tab is current is asked of the control
// at each drawing and margin query.
constexpr CtlPageMetrics METRICS{UiCtlPageBodyProc, UiCtlPageTabProc, 8, 0, -2, 26, 0};
constexpr float     FRAME_TEXTURE[2] = {32, 32};
constexpr uint32_t  FRAME_BLEND = 7, FRAME_LAYER = 0;
// The second and fourth tab margins add up to 16 in both sets, 2 + 14 and 4 + 12, so a tab that
// becomes current shifts its content by 2 and keeps its total.
constexpr FrMargins BODY_MARGINS{8, 8, 8, 12}, TAB_MARGINS{16, 2, 16, 14}, CURRENT_TAB_MARGINS{16, 4, 16, 12};
constexpr uint32_t  CAPTION_LAYER = 6, CAPTION_FLAGS = 0x40;
constexpr uint32_t  CAPTION_ARGB = 0xffffffff, CAPTION_DISABLED_ARGB = 0xffa0a0a0;

bool LayerZeroRedrawn(uintptr_t data) {
    // Bit n of the mask stands for layer n: with FRAME_LAYER 0 the test is against 1, so a mask of
    // 5 passes and a mask of 4 does not.
    return reinterpret_cast<const FrContentRecord *>(data)->layers & (1u << FRAME_LAYER);
}

void DrawFrame(FrameId frame, uintptr_t data, uint32_t file) {
    UiArtDrawFrame(frame, reinterpret_cast<const FrContentRecord *>(data)->frame, file, FRAME_TEXTURE, FRAME_BLEND,
                   FRAME_LAYER, nullptr);
}

} // namespace
} // namespace IUiCtlPage

void UiCtlPageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlPage;
    switch (msg->message) {
    // Returns at once, as the base is being chosen here and there is nothing to pass down yet.
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlPageProc; return;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0}; return;
    // A single tab shows its page alone: no skins, no tab row and no gaps.
    case CTL_PAGE_GET_METRICS: *reinterpret_cast<CtlPageMetrics *>(result) = data ? CtlPageMetrics{} : METRICS; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlPageBodyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlPage;
    switch (msg->message) {
    // Breaks instead of returning, so the base still handles the content message after the frame
    // is drawn.
    case FR_MSG_DRAW_CONTENT:
        if (LayerZeroRedrawn(data))
            DrawFrame(msg->frame, data, UI_ART_PAGE_BODY);
        break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = BODY_MARGINS; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlPageTabProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlPage;
    switch (msg->message) {
    // Ends here, so the button's default background is not painted with the tab's art.
    case FR_MSG_DRAW_BACKGROUND: return;
    case FR_MSG_DRAW_CONTENT:
        if (LayerZeroRedrawn(data))
            DrawFrame(msg->frame, data, CtlQueryValue72(msg->frame) ? UI_ART_PAGE_TAB_CURRENT : UI_ART_PAGE_TAB);
        break;
    case FR_MSG_GET_MARGINS:
        *reinterpret_cast<FrMargins *>(result) = CtlQueryValue72(msg->frame) ? CURRENT_TAB_MARGINS : TAB_MARGINS;
        return;
    // Replaces the button's own caption. It goes to layer 6, apart from the frame art on layer 0,
    // and its colour follows the enabled state at the time of drawing.
    case CTL_BTN_DRAW_CAPTION:
        UiArtDrawText(msg->frame, reinterpret_cast<const CtlBtnCaption *>(data)->text, 0, CAPTION_FLAGS,
                      FrIsEnabled(msg->frame) ? CAPTION_ARGB : CAPTION_DISABLED_ARGB, CAPTION_LAYER);
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
