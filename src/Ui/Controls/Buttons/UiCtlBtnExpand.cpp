// The expand toggle: its style, its sheet shared by every toggle, the cell by state, no margins.
#include "Ui/Controls/Buttons/UiCtlBtnExpand.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Buttons/UiCtlBtn.h"

namespace IUiCtlBtnExpand {
namespace {

// Adds toggle behaviour and its own picture on top of UiCtlBtnProc, and hands the messages it does
// not answer to FrDefaultProc. One file-wide sheet is made at procedure init and closed at
// shutdown, so drawing has to fall between the two. No state is kept here: each draw reads the
// check value and the hover afresh.
constexpr uint32_t  STYLE = CTL_BTN_CHECK_BOX | CTL_BTN_CLICK_ON_PRESS;
constexpr UiArtList SHEET{ImgFormat(17), 7, 26, {16, 16}, {32, 32}, UI_ART_EXPAND, UI_EXPAND_ENTRIES};

HFrameImageList s_sheet;

// The check value picks the pair and hover picks within it: checked and hovered gives entry 3,
// neither gives entry 0.
uint32_t Cell(FrameId button) {
    const bool hovered = FrIsHovered(button);
    if (CtlQueryValue72(button))
        return hovered ? UI_EXPAND_EXPANDED_HOVERED : UI_EXPAND_EXPANDED;
    return hovered ? UI_EXPAND_COLLAPSED_HOVERED : UI_EXPAND_COLLAPSED;
}

} // namespace
} // namespace IUiCtlBtnExpand

void UiCtlBtnExpandProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlBtnExpand;
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto & precreate = *reinterpret_cast<FrPrecreate *>(data);
        *precreate.style |= STYLE;
        precreate.baseProc = UiCtlBtnProc;
        return;
    }
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_sheet, SHEET); return;
    case FR_MSG_PROC_SHUTDOWN:
        ASSERT(s_sheet);
        UiArtCloseList(&s_sheet);
        return;
    case FR_MSG_DRAW_BACKGROUND: {
        // Only the cell: no check-box square.
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Other kinds are dropped as well, since the return below keeps the message from the
        // base's drawing.
        if (record.kind == 0)
            UiArtDrawCell(msg->frame, record, s_sheet, Cell(msg->frame));
        return;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0}; return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
