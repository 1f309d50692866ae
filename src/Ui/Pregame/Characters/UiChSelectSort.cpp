// The character selection's sort choice: a label and a drop list of the three orders, the one
// of the preference chosen; the list's notifications go on to the screen.
#include "Ui/Pregame/Characters/UiChSelect.h"

#include "App/PrApi.h"
#include "Engine/Controls/Lists/CtlDropList.h"
#include "Engine/Controls/Text/CtlText.h"
#include "Text/Text.h"
#include "Ui/Controls/Lists/UiCtlList.h"

namespace IUiChSelectSort {
namespace {

// Shows a label and a drop list for choosing the sort order. Creation fills the list and selects
// the stored preference, and the list's choices go to the parent under this control's own child
// id. Layout and measuring share Arrange, which places the children or, given a size, only
// measures them.
enum : uint32_t { CHILD_LIST = 0, CHILD_LABEL = 1 };
constexpr uint32_t LIST_STYLE = 0x300, LABEL_STYLE = 0x8300, LABEL_TEXT_STYLE = 8;
constexpr TextId   TEXT_LABEL = 36213;
// The position here is the stored preference value and the index sent to the screen, so changing
// the order would change the meaning of saved choices.
constexpr TextId   ITEMS[] = {33901, 33903, 34767};
constexpr uint32_t PLACE_LABEL = FR_DOCK_CUT_WIDTH | FR_DOCK_LEFT | FR_DOCK_CENTER;
constexpr uint32_t PLACE_LIST = FR_DOCK_CUT_WIDTH | FR_DOCK_TOP | FR_DOCK_LEFT;

void Create(FrameId frame) {
    const FrameId list = FrCreate(frame, LIST_STYLE, CHILD_LIST, UiCtlDropListProc, 0, nullptr);
    for (TextId item : ITEMS)
        CtlDropListAddItem(list, reinterpret_cast<const wchar_t *>(TextEncodeId(item)), 0);
    CtlDropListSelect(list, PrefGetEnum(PREF_ENUM_CHAR_SORT_ORDER));
    const FrameId label = FrCreate(frame, LABEL_STYLE, CHILD_LABEL, CtlTextProc,
                                   reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_LABEL)), nullptr);
    FrSetTextStyle(label, LABEL_TEXT_STYLE);
}

// The label, half a text line, then the list.
void Arrange(FrameId frame, FrRect rect, Vec2 * size) {
    const FrameId label = FrGetChild(frame, CHILD_LABEL), list = FrGetChild(frame, CHILD_LIST);
    const float gap = FrGetTextHeight(frame) / 2;
    if (size) {
        // Measuring takes the same steps as placing: label, gap, list. A change to one branch
        // needs the same change in the other.
        FrMeasureInRect(label, PLACE_LABEL, &rect, size, nullptr);
        size->x += gap;
        FrMeasureInRect(list, PLACE_LIST, &rect, size, nullptr);
        return;
    }
    FrPlaceInRect(label, PLACE_LABEL, &rect, nullptr);
    // The gap comes off the left of what the label left over, so the list starts after it.
    FrInsetRect(FR_DOCK_LEFT, &rect, gap);
    FrPlaceInRect(list, PLACE_LIST, &rect, nullptr);
}

} // namespace
} // namespace IUiChSelectSort

void UiChSelectSortProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiChSelectSort;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        // The label's own notifications (its text decoded is code 6) are no choice.
        const auto & n = *reinterpret_cast<const FrNotify *>(data);
        // Code, value and data go on unchanged; CUiChSelect stores the value as the preference and
        // rebuilds its list.
        if (n.code > FR_NOTIFY_MOUSE && n.childId == CHILD_LIST)
            FrNotifyParent(msg->frame, n.code, n.value, n.data);
        break;
    }
    case FR_MSG_LAYOUT: {
        const auto & record = *reinterpret_cast<const FrLayoutRecord *>(data);
        Arrange(msg->frame, {0, 0, record.clientWidth, record.clientHeight}, nullptr);
        break;
    }
    case FR_MSG_MEASURE: {
        const auto & record = *reinterpret_cast<const FrMeasureRecord *>(data);
        Arrange(msg->frame, {0, 0, record.width, record.height}, record.result);
        break;
    }
    default: break;
    }
    // Handled messages reach the default procedure too, as the cases break instead of returning.
    FrDefaultProc(msg, data, result);
}
