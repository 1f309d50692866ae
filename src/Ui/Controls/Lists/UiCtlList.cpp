// The product's list skin: metrics, the selected row's highlight and the row colours.
#include "Ui/Controls/Lists/UiCtlList.h"
#include "Engine/Controls/Lists/CtlList.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlScroll.h"

namespace IUiCtlList {
namespace {

// A thin skin over CtlListProc, which also serves as the base of the drop list's pop-up. It
// supplies the metrics and the selection background itself, but only adjusts text requests before
// handing them to the base to draw. It holds no state; the message alone decides a row's colour.
constexpr CtlListMetrics METRICS{UiCtlScrollProc, 4, 2, 4, 2, 2, 2};
constexpr uint32_t       TEXT_FLAGS = 0x10;
// The highlight reaches past the row: left, lower, right, upper.
constexpr FrMargins      HIGHLIGHT_OUTSET{3, 1, 5, 1};

// Lower belongs to y0 and upper to y1: a row of 0..100 by 20..36 is highlighted over -3..105 by
// 19..37.
void DrawHighlight(FrameId list, const FrBackgroundRecord & record) {
    const FrRect & r = record.rect;
    const FrRect outer{r.x0 - HIGHLIGHT_OUTSET.left, r.y0 - HIGHLIGHT_OUTSET.lower, r.x1 + HIGHLIGHT_OUTSET.right,
                       r.y1 + HIGHLIGHT_OUTSET.upper};
    UiArtDrawState(list, outer, CTL_LIST_SELECTION_LAYER, true, false, record.model);
}

// Plain CTL_LIST_DRAW_TEXT takes the default colour.
uint32_t RowColor(uint32_t message) {
    switch (message) {
    case CTL_LIST_DRAW_DISABLED: return UI_LIST_DISABLED_ARGB;
    case CTL_LIST_DRAW_SELECTED: return UI_LIST_SELECTED_ARGB;
    default: return UI_LIST_TEXT_ARGB;
    }
}

} // namespace
} // namespace IUiCtlList

void UiCtlListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlList;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlListProc; return;
    // The metrics are written through data, unlike margins, which go through result.
    case CTL_LIST_GET_METRICS: *reinterpret_cast<CtlListMetrics *>(data) = METRICS; return;
    case FR_MSG_DRAW_BACKGROUND: {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == CTL_LIST_KIND_SELECTION) {
            DrawHighlight(msg->frame, record);
            return;
        }
        break;
    }
    case CTL_LIST_DRAW_TEXT:
    case CTL_LIST_DRAW_DISABLED:
    case CTL_LIST_DRAW_SELECTED: {
        // The list draws the recoloured record itself: it keeps the cell's text models.
        FrTextDraw text = *reinterpret_cast<const FrTextDraw *>(data);
        // Added to the flags already in the copy, so those the list set are kept.
        text.drawFlags |= TEXT_FLAGS;
        text.color = RowColor(msg->message);
        // The copy lives only for this call, and returning afterwards keeps the original record
        // from being drawn too.
        FrDefaultProc(msg, reinterpret_cast<uintptr_t>(&text), result);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
