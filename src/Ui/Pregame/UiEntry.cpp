// The shared list-entry operations and notification relays.
#include "Ui/Pregame/UiEntry.h"

#include "Base/rtl/Str.h"
#include "Engine/Controls/Ctl.h"
#include "Engine/Controls/Text/CtlText.h"

#include <algorithm>
#include <string>

namespace IUiEntry {
namespace {

// Gives several list panels one way to mark, lay out and compare entries and to pass on a finished
// notification. The functions keep no state and find an entry's parts by the UI_ENTRY_CHILD ids,
// so an entry must create its children under those ids.
constexpr uint32_t DONE = 6;
constexpr float    EDGE = 2, SIDE = 4;
constexpr uint32_t FILL = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr uint32_t RIGHT_COLUMN = FR_DOCK_RIGHT | FR_DOCK_FILL_HEIGHT | FR_DOCK_CUT_WIDTH;
constexpr size_t   TEXT_CAPACITY = 128;

std::wstring TextOf(FrameId entry) {
    std::wstring text;
    text.reserve(TEXT_CAPACITY);
    // The message goes to the entry itself, not its text child, and the string is filled through
    // its address.
    FrSendMessage(entry, CTL_TEXT_GET_SHOWN, 0, reinterpret_cast<uintptr_t>(&text));
    return text;
}

} // namespace
} // namespace IUiEntry

using namespace IUiEntry;

void UiEntryShowSelected(FrameId entry) {
    CtlSendMsg74(FrGetChild(entry, UI_ENTRY_CHILD_TEXT), reinterpret_cast<uintptr_t>(&UI_ENTRY_SELECTED_ARGB));
    FrSendMessage(FrGetChild(entry, UI_ENTRY_CHILD_HIGHLIGHT), UI_ENTRY_HIGHLIGHT, 1, 0);
}

void UiEntryLayout(FrameId entry, Vec2 size) {
    FrRect rect{0, 0, size.x, size.y};
    // For 200 by 24 the highlight spans y 2 to 22; the later insets leave y 4 to 20 and x 4 to
    // 196.
    FrInsetRect(FR_DOCK_BOTTOM | FR_DOCK_TOP, &rect, EDGE);
    FrPlaceInRect(FrGetChild(entry, UI_ENTRY_CHILD_HIGHLIGHT), FILL, &rect, nullptr);
    FrInsetRect(FR_DOCK_BOTTOM | FR_DOCK_TOP, &rect, EDGE);
    FrInsetRect(FR_DOCK_LEFT | FR_DOCK_RIGHT, &rect, SIDE);
    if (const FrameId icon = FrGetChild(entry, UI_ENTRY_CHILD_ICON)) {
        // Placing the icon cuts its column from the rectangle, so it must precede the text.
        FrPlaceInRect(icon, RIGHT_COLUMN, &rect, nullptr);
        FrInsetRect(FR_DOCK_RIGHT, &rect, EDGE);
    }
    FrPlaceInRect(FrGetChild(entry, UI_ENTRY_CHILD_TEXT), FILL, &rect, nullptr);
}

bool UiEntryCompareText(FrameId a, FrameId b) {
    const std::wstring textA = TextOf(a), textB = TextOf(b);
    // "Ann" and "Anna" compare equal over three units, so the result is false in either order.
    return StrCmpW(textA.c_str(), textB.c_str(), std::min(textA.size(), textB.size())) > 0;
}

void UiCtlRelayCode6(FrameId panel, const FrNotify & notify) {
    if (notify.code == DONE && notify.value == 0)
        FrNotifyParent(panel, DONE, 0, 0);
}

void UiCtlNotifyCode6OnZero(FrameId panel, const uint32_t record[]) {
    if (record[0] == 0)
        FrNotifyParent(panel, DONE, 0, 0);
}
