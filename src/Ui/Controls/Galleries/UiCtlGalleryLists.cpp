// Development builds: the lists gallery. At the left a selection list of twelve numbered rows,
// added unsorted and sorted by their texts; at the right a select-on-hover list of six rows. The
// trace names every row with its text and list, places it, and holds the lists' notifications.
#include "Ui/Controls/Galleries/UiCtlGalleryLists.h"
#ifdef OV_DEV
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Lists/CtlFrameList.h"
#include "Engine/Controls/Text/CtlTextSelectable.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Base/rtl/Log.h"

#include <iterator>

namespace IUiCtlGalleryLists {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF102040;
constexpr float    LIST_WIDTH = 220, LIST_HEIGHT = 300, BORDER = 20, NUMBER_WIDTH = 28;
constexpr int32_t  CLICK_LIST = 1, HOVER_LIST = 2;

// In the order added; sorted, the numbers run out of order.
constexpr const wchar_t * CLICK_ROWS[] = {L"Lantern 12", L"Quiver 10", L"Anvil",    L"Barrel 20",
                                          L"Candle 1",   L"Lantern 3", L"Basket",   L"Quiver 9",
                                          L"Ember",      L"Barrel 3",  L"Compass",  L"Flute"};
constexpr const wchar_t * HOVER_ROWS[] = {L"North", L"East", L"South", L"West", L"Up", L"Down"};

// A row: a one-line selectable text showing the text it was created with; traces its placement.
void RowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_PRECREATE: {
        auto * precreate = reinterpret_cast<FrPrecreate *>(data);
        precreate->baseProc = CtlTextSelectableProc;
        precreate->baseParam = 0;
        *precreate->style |= CTL_SEL_TEXT_ONE_LINE;
        return;
    }
    case FR_MSG_CREATE:
        FrDefaultProc(msg, data, result);
        CtlSendMsg79(msg->frame, reinterpret_cast<const wchar_t *>(*reinterpret_cast<const uintptr_t *>(data)));
        return;
    case FR_MSG_RECT_CHANGED:
        UiDevTracePlacement(TRACE, msg->frame);
        break;
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), BACKDROP_ARGB);
        return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code <= FR_NOTIFY_MOUSE)
            break;
        UiDevTraceNotify(TRACE, msg->frame, notify);
        if (notify.code == CTL_FRAME_LIST_ITEM_NOTIFY) {
            const auto & item = *reinterpret_cast<const FrNotify *>(notify.data);
            LogPrintA(0, "%s: list %u row %u code %u", TRACE, notify.childId, item.childId, item.code);
        }
        break;
    }
    default:
        break;
    }
    FrDefaultProc(msg, data, result);
}

FrameId MakeList(FrameId backdrop, int32_t childId, float x, uint32_t rowStyle, const wchar_t * const rows[],
                 uint32_t count) {
    const FrameId list = FrCreate(backdrop, 0, uint32_t(childId), CtlFrameListSelProc, 0, nullptr);
    FrSetPosition(list, {x, BORDER}, {LIST_WIDTH, LIST_HEIGHT});
    for (uint32_t i = 0; i < count; ++i) {
        const FrameId row =
            CtlFrameListAddItem(list, rowStyle, int32_t(i + 1), RowProc, reinterpret_cast<uintptr_t>(rows[i]));
        CtlTextSelectableSetNumber(row, int32_t(i + 1), NUMBER_WIDTH);
        std::string text;
        for (const wchar_t * unit = rows[i]; *unit; ++unit)
            text.push_back(char(*unit));
        LogPrintA(0, "%s: list %d row %u \"%s\" is frame %u", TRACE, childId, i + 1, text.c_str(), row);
    }
    return list;
}

} // namespace
} // namespace IUiCtlGalleryLists

void UiCtlGalleryListsCreate() {
    using namespace IUiCtlGalleryLists;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    const float   halfWidth = LIST_WIDTH + BORDER * 3 / 2, halfHeight = LIST_HEIGHT / 2 + BORDER;
    FrSetPlacementRecord(backdrop, {0, {halfWidth, halfHeight, halfWidth, halfHeight}});
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    // The lists and their rows take the backdrop's text style.
    FrSetTextStyle(backdrop, UiDevTextStyle());
    const FrameId clicked = MakeList(backdrop, CLICK_LIST, BORDER, 0, CLICK_ROWS, uint32_t(std::size(CLICK_ROWS)));
    CtlFrameListSetSortProc(clicked, CtlTextSelectableCompare);
    MakeList(backdrop, HOVER_LIST, LIST_WIDTH + 2 * BORDER, CTL_SEL_TEXT_SELECT_ON_HOVER, HOVER_ROWS,
             uint32_t(std::size(HOVER_ROWS)));
    FrBringToFront(backdrop);
}
#endif
