// The drop-down menu's entry: its icon and text children in a row, their colours by the entry's
// state, the highlight under a hovered entry, and a click reported to the list.
#include "Engine/Controls/Text/CtlText.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"

namespace IUiCtlDropMenuEntry {
namespace {

constexpr uint32_t ICON_STYLE = 0x1300;     // bare, sized by and sizing the parent
constexpr uint32_t TEXT_STYLE = 0xa0200;    // one line, middle, sized by the parent
constexpr uint32_t TEXT_FLAGS = 64;
constexpr uint32_t DISABLED_ARGB = 0xFFA0A0A0, HOVER_ARGB = 0xFFFFEAB8, NORMAL_ARGB = 0xFFF0F0F0;
constexpr FrMargins MARGINS{0, 2, 0, 2};
// The row: 2 units in from both sides, the icon at the left centred vertically, 4 units after it,
// the text filling the rest.
constexpr float    SIDE_INSET = 2, ICON_GAP = 4;
constexpr uint32_t SIDES = FR_DOCK_LEFT | FR_DOCK_RIGHT;
constexpr uint32_t ICON_PLACE = FR_DOCK_CUT_WIDTH | FR_DOCK_LEFT | FR_DOCK_CENTER;
constexpr uint32_t TEXT_PLACE = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;

void Arrange(FrameId entry, const FrLayoutRecord & layout) {
    FrRect rect{0, 0, layout.clientWidth, layout.clientHeight};
    FrInsetRect(SIDES, &rect, SIDE_INSET);
    if (const FrameId icon = FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON)) {
        FrPlaceInRect(icon, ICON_PLACE, &rect, nullptr);
        FrInsetRect(FR_DOCK_LEFT, &rect, ICON_GAP);
    }
    if (const FrameId text = FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT))
        FrPlaceInRect(text, TEXT_PLACE, &rect, nullptr);
}

void Measure(FrameId entry, const FrMeasureRecord & record) {
    FrRect rect{0, 0, record.width, record.height};
    Vec2   size{0, 0};
    FrInsetAdjust(SIDES, &rect, SIDE_INSET, &size);
    if (const FrameId icon = FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON)) {
        FrMeasureInRect(icon, ICON_PLACE, &rect, &size, nullptr);
        FrInsetAdjust(FR_DOCK_LEFT, &rect, ICON_GAP, &size);
    }
    if (const FrameId text = FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT))
        FrMeasureInRect(text, ICON_PLACE, &rect, &size, nullptr);
    *record.result = size;
}

} // namespace
} // namespace IUiCtlDropMenuEntry

void UiCtlDropMenuEntryCreate(FrameId entry, const UiDropMenuEntryLook * look) {
    using namespace IUiCtlDropMenuEntry;
    ASSERT(look);
    if (!look)
        return;
    if (look->iconProc)
        FrCreate(entry, ICON_STYLE, UI_DROP_MENU_ENTRY_ICON, look->iconProc, look->iconParam, nullptr);
    if (look->text) {
        const FrameId text = FrCreate(entry, TEXT_STYLE, UI_DROP_MENU_ENTRY_TEXT, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(look->text), nullptr);
        FrSendMessage(text, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    }
    UiCtlDropMenuEntryUpdate(entry);
}

void UiCtlDropMenuEntryUpdate(FrameId entry) {
    using namespace IUiCtlDropMenuEntry;
    const bool enabled = FrIsEnabled(entry) != 0;
    const bool hovered = FrIsHovered(entry) != 0;
    if (const FrameId text = FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT)) {
        const uint32_t argb = !enabled ? DISABLED_ARGB : hovered ? HOVER_ARGB : NORMAL_ARGB;
        FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&argb), 0);
    }
    if (const FrameId icon = FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON))
        FrSendMessage(icon, UI_IMAGE_PAIR_SET_HOVER, enabled && hovered ? 1 : 0, 0);
    FrInvalidate(entry);
}

void UiCtlDropMenuEntryDrawArt(FrameId entry, const FrContentRecord & record) {
    if (record.layers & 1)
        UiArtDrawState(entry, record.client, 0, false, FrIsHovered(entry) != 0, nullptr);
}

void UiCtlDropMenuEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiCtlDropMenuEntry;
    const FrameId entry = msg->frame;
    switch (msg->message) {
    case FR_MSG_DRAW_CONTENT:
        UiCtlDropMenuEntryDrawArt(entry, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    case FR_MSG_CREATE:
        UiCtlDropMenuEntryCreate(entry, *reinterpret_cast<const UiDropMenuEntryLook * const *>(data));
        break;
    case FR_MSG_ENABLE:
    case FR_MSG_HOVER: UiCtlDropMenuEntryUpdate(entry); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; break;
    case FR_MSG_MOUSE_UP: {
        // Only a release over the entry is a click: a press dragged off and let go elsewhere is not.
        const FrMouseRecord & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        if (mouse.button == 0 && mouse.inside)
            FrNotifyParent(entry, UI_DROP_MENU_ENTRY_CLICKED, 0, 0);
        break;
    }
    case FR_MSG_LAYOUT: Arrange(entry, *reinterpret_cast<const FrLayoutRecord *>(data)); break;
    case FR_MSG_MEASURE: Measure(entry, *reinterpret_cast<const FrMeasureRecord *>(data)); break;
    default: break;
    }
}
