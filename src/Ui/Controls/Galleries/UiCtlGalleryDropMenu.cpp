// Development builds: the galleries' drop-down menu, its opener's looks and its list's trace.
#include "Ui/Controls/Galleries/UiCtlGalleryDropMenu.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"

namespace IUiCtlGalleryDropMenu {
namespace {

// Builds a drop-down menu for a gallery and hangs a tracing procedure on each of its parts: the
// opener, the menu and the list. The gallery's fill function travels as the menu's user data. When
// the menu notifies itself with the fill code, MenuProc looks up the list, attaches ListProc to it
// and calls that function.
constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t OPENER_ARGB = 0xFFC08030, OPENER_PRESSED_ARGB = 0xFFF0C060, LIST_ARGB = 0xFF60A060;

// The opener: its background by pressed state, and its placements.
void OpenerProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Other kinds draw nothing, and the return below keeps them from FrDefaultProc too.
        if (record.kind == UI_IMAGE_PAIR_BACK || record.kind == UI_IMAGE_PAIR_BACK_PRESSED)
            UiDevDrawSolid(msg->frame, record, record.kind == UI_IMAGE_PAIR_BACK ? OPENER_ARGB : OPENER_PRESSED_ARGB);
        return;
    }
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// The open list: its colour, placement, its entries' notifications and its end.
void ListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), LIST_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to FR_NOTIFY_MOUSE stay out of the trace but are still passed on.
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        break;
    }
    case FR_MSG_DESTROY: LogPrintA(0, "%s: list frame %u closed", TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The menu asks its parent to fill the list it opened: the list is traced and the gallery fills it.
void MenuProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_NOTIFY_SELF && reinterpret_cast<const FrNotify *>(data)->code == UI_DROP_MENU_FILL) {
        const FrameId list = FrGetChild(msg->frame, UI_DROP_MENU_LIST);
        // A list filled again while it already wears ListProc is not given a second one, which
        // would trace each event twice.
        if (!FrHasProc(list, ListProc)) {
            FrAttachProc(list, ListProc, 0);
            LogPrintA(0, "%s: list is frame %u, colour %08X", TRACE, list, LIST_ARGB);
        }
        // Runs after ListProc is attached, so notifications of entries added here can be traced.
        // The pointer is called unchecked: fill must not be null, and the menu's user data must
        // not be reused.
        reinterpret_cast<UiDevDropMenuFill>(FrGetUserData(msg->frame))(msg->frame, list);
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryDropMenu

FrameId UiDevDropMenuCreate(FrameId parent, uint32_t childId, Vec2 at, UiDevDropMenuFill fill) {
    using namespace IUiCtlGalleryDropMenu;
    // Static because the menu receives its address, which must not point into a finished call.
    static const UiDropMenuOpener s_opener{UiCtlImagePairProc, 0};
    const FrameId menu = FrCreate(parent, 0, childId, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&s_opener),
                                  nullptr);
    // Set before MenuProc is attached, since that procedure reads it on a fill.
    FrSetUserData(menu, reinterpret_cast<uintptr_t>(fill));
    FrAttachProc(menu, MenuProc, 0);
    FrSetPosition(menu, at, {0, 0});
    FrameId opener = 0;
    // The menu writes the opener's frame through the result pointer.
    FrSendMessage(menu, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
    FrAttachProc(opener, OpenerProc, 0);
    LogPrintA(0, "%s: opener is frame %u, colour %08X", TRACE, opener, OPENER_ARGB);
    return menu;
}
#endif
