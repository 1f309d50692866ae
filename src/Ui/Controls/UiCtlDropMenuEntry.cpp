// What every drop-down menu entry shares: its icon and text children, their colours by the
// entry's state, and the highlight under a hovered entry.
#include "Engine/Controls/CtlText.h"
#include "Base/rtl/EdError.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlImagePair.h"

namespace IUiCtlDropMenuEntry {
namespace {

constexpr uint32_t ICON_STYLE = 0x1300;     // bare, sized by and sizing the parent
constexpr uint32_t TEXT_STYLE = 0xa0200;    // one line, middle, sized by the parent
constexpr uint32_t TEXT_FLAGS = 64;
constexpr uint32_t DISABLED_ARGB = 0xFFA0A0A0, HOVER_ARGB = 0xFFFFEAB8, NORMAL_ARGB = 0xFFF0F0F0;

} // namespace
} // namespace IUiCtlDropMenuEntry

void UiCtlDropMenuEntryCreate(FrameId entry, const UiDropMenuEntryLook * look) {
    using namespace IUiCtlDropMenuEntry;
    ASSERT(look);
    // The test stands beside the ASSERT so that a null look creates nothing even where the ASSERT
    // does not stop the program. The icon and the text are each optional too.
    if (!look)
        return;
    if (look->iconProc)
        FrCreate(entry, ICON_STYLE, UI_DROP_MENU_ENTRY_ICON, look->iconProc, look->iconParam, nullptr);
    if (look->text) {
        const FrameId text = FrCreate(entry, TEXT_STYLE, UI_DROP_MENU_ENTRY_TEXT, CtlTextProc,
                                      reinterpret_cast<uintptr_t>(look->text), nullptr);
        FrSendMessage(text, CTL_TEXT_SET_FLAGS, TEXT_FLAGS, 0);
    }
    // This comes last because the update finds the children by their numbers. A new entry thus
    // starts in the right colours without waiting for its first enable or hover message.
    UiCtlDropMenuEntryUpdate(entry);
}

// The state is read from the frame at each call, so callers need not pass it and may repeat the
// call freely. An entry without a text or an icon simply skips that part.
void UiCtlDropMenuEntryUpdate(FrameId entry) {
    using namespace IUiCtlDropMenuEntry;
    const bool enabled = FrIsEnabled(entry) != 0;
    const bool hovered = FrIsHovered(entry) != 0;
    if (const FrameId text = FrGetChild(entry, UI_DROP_MENU_ENTRY_TEXT)) {
        // Disabled wins over hovered: a disabled entry under the mouse keeps the grey text, and
        // its icon is told 0 for hover.
        const uint32_t argb = !enabled ? DISABLED_ARGB : hovered ? HOVER_ARGB : NORMAL_ARGB;
        FrSendMessage(text, CTL_TEXT_SET_COLOR, reinterpret_cast<uintptr_t>(&argb), 0);
    }
    if (const FrameId icon = FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON))
        FrSendMessage(icon, UI_IMAGE_PAIR_SET_HOVER, enabled && hovered ? 1 : 0, 0);
    // The highlight reads the hover state only while it is drawn, so the entry has to be redrawn
    // for a change to show.
    FrInvalidate(entry);
}

void UiCtlDropMenuEntryDrawArt(FrameId entry, const FrContentRecord & record) {
    if (record.layers & 1)
        UiArtDrawState(entry, record.client, 0, false, FrIsHovered(entry) != 0, nullptr);
}

#ifdef OV_DEV
void UiCtlDropMenuDevEntryProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_CREATE:
        // Two steps of indirection: data points at the creation word, and that word is the pointer
        // to the look.
        UiCtlDropMenuEntryCreate(msg->frame, *reinterpret_cast<const UiDropMenuEntryLook * const *>(data));
        return;
    case FR_MSG_ENABLE:
    case FR_MSG_HOVER: UiCtlDropMenuEntryUpdate(msg->frame); break;
    case FR_MSG_MEASURE: *reinterpret_cast<const FrMeasureRecord *>(data)->result = UI_DROP_MENU_DEV_ENTRY_SIZE; return;
    // The click is reported on the press, without waiting for the button to come up.
    case FR_MSG_MOUSE_DOWN: FrNotifyParent(msg->frame, UI_DROP_MENU_ENTRY_CLICKED, 0, 0); return;
    case FR_MSG_DRAW_CONTENT:
        UiCtlDropMenuEntryDrawArt(msg->frame, *reinterpret_cast<const FrContentRecord *>(data));
        break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
#endif
