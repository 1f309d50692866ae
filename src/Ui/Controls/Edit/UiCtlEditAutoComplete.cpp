// The product's auto-complete edit and the look of its popup.
#include "Ui/Controls/Edit/UiCtlEditAutoComplete.h"
#include "Engine/Controls/Edit/CtlEditAutoComplete.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Edit/UiCtlEdit.h"
#include "Ui/Controls/Edit/UiCtlIme.h"
#include "Ui/Controls/UiCtlScroll.h"
#include "Base/rtl/EdError.h"

#include <utility>

namespace IUiCtlEditAutoComplete {
namespace {

// Combines the engine's auto-complete edit with the product's edit box and gives its popup a frame
// that can turn upside down. The edit's procedure attaches UiCtlEditBoxProc after create and, when
// asked for its list, names the entry and popup procedures. The popup's drawing and margins both
// consult InUpperHalf, so art and content spacing turn over together.
constexpr float     POPUP_TEXTURE[2] = {32, 32};
constexpr uint32_t  POPUP_BLEND = 7;
constexpr FrMargins POPUP_MARGINS = {4, 4, 4, 2};

// True when the popup's vertical centre lies above its parent's (y grows upwards).
bool InUpperHalf(FrameId popup) {
    Vec2 position{}, size{}, parentSize{};
    FrGetRect(popup, &position, &size, &parentSize, nullptr);
    // In a parent 600 high, a popup 100 high at y 400 has its centre at 450, above 300, so the
    // result is true. A centre exactly on the middle counts as the lower half.
    return position.y + size.y / 2 > parentSize.y / 2;
}

} // namespace
} // namespace IUiCtlEditAutoComplete

void UiCtlEditAutoCompleteProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlEditAutoCompleteProc; return;
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        FrAttachProc(msg->frame, UiCtlEditBoxProc, 0);
        return;
    case CTL_EDIT_AC_MSG_QUERY_LIST:
        ASSERT(result);
        *reinterpret_cast<CtlEditAcListDesc *>(result) = {UiCtlImeCandEntryProc, UiCtlAutoCompletePopupProc, 1.0f,
                                                          -1.0f, 0.0f, 0.0f, 100.0f};
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

void UiCtlAutoCompletePopupProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlEditAutoComplete;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = UiCtlViewProc; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Only background kind 0 is the frame; other kinds keep their default drawing.
        if (record.kind != 0)
            break;
        FrRect rect = record.rect;
        // Exchanging the vertical edges mirrors the art without a second texture. The record is
        // const, so a copy is changed.
        if (InUpperHalf(msg->frame))
            std::swap(rect.y0, rect.y1);
        UiArtDrawFrame(msg->frame, rect, UI_ART_AUTO_COMPLETE_POPUP, POPUP_TEXTURE, POPUP_BLEND, record.layer,
                       record.model);
        return;
    }
    case FR_MSG_GET_MARGINS: {
        FrMargins margins = POPUP_MARGINS;
        // Must use the same test as the drawing, or the spacing would belong to the frame's other
        // orientation.
        if (InUpperHalf(msg->frame))
            std::swap(margins.lower, margins.upper);
        *reinterpret_cast<FrMargins *>(result) = margins;
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
