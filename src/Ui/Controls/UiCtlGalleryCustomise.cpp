// Development builds: the customising gallery. A window of one colour that takes its placement
// preference as the game's windows do, with a place handle over it, and a drop-down menu whose
// list holds two entries and a disabled one. The trace names the window's colour and placements,
// each slot written, and the menu's list with its placement while it is open.
#include "Ui/Controls/UiCtlGalleryCustomise.h"
#ifdef OV_DEV
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlImagePair.h"
#include "Ui/Controls/UiCtlPlace.h"

#include <string>

namespace IUiCtlGalleryCustomise {
namespace {

constexpr char         TRACE[] = "UiCtlGallery";
constexpr uint32_t     BACKDROP_ARGB = 0xFF202020, WINDOW_ARGB = 0xFF3070C0, OPENER_ARGB = 0xFFC08030,
                       OPENER_PRESSED_ARGB = 0xFFF0C060, LIST_ARGB = 0xFF60A060;
constexpr PrefWindowId SLOT = 20;
constexpr uint32_t     WINDOW_ID = 1, HANDLE_ID = 2, MENU_ID = 3;
// The handle receives the address of this constant as its creation parameter, so it has to outlive
// UiCtlGalleryCustomiseCreate. Its slot is the one WindowProc listens for, which ties the handle
// and the window together.
constexpr UiPlaceTarget TARGET{WINDOW_ID, SLOT};

// The window follows its slot as a game window does.
void WindowProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), WINDOW_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case UI_MSG_PREF_WINDOW_CHANGED: {
        const auto * record = reinterpret_cast<const uintptr_t *>(data);
        // The first word of the record is the slot and the second points at its placement. A
        // change to another slot is dropped here without reaching the default.
        if (record[0] != SLOT)
            return;
        const auto & placement = *reinterpret_cast<const PrefWindowPlacement *>(record[1]);
        LogPrintA(0, "%s: slot %u written flags %X values %.2f %.2f %.2f %.2f", TRACE, SLOT, placement.flags,
                  double(placement.h1), double(placement.v1), double(placement.h2), double(placement.v2));
        FrPlacement layout;
        PrefWindowToPlacement(placement, &layout);
        // The stored preference is converted to a frame placement and applied at once; a rectangle
        // change that results is traced by the FR_MSG_RECT_CHANGED case above.
        FrSetPlacementRecord(msg->frame, layout);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The handle's and the opener's placements, and the handle's focus.
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    else if (msg->message == FR_MSG_FOCUS)
        LogPrintA(0, "%s: frame %u focus %u", TRACE, msg->frame, uint32_t(data));
    FrDefaultProc(msg, data, result);
}

// The opener's looks: its background by pressed state.
void OpenerArtProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Backgrounds of other kinds are left unpainted, but the return below covers them too, so
        // no default art shows through the two flat colours.
        if (record.kind == UI_IMAGE_PAIR_BACK || record.kind == UI_IMAGE_PAIR_BACK_PRESSED)
            UiDevDrawSolid(msg->frame, record, record.kind == UI_IMAGE_PAIR_BACK ? OPENER_ARGB : OPENER_PRESSED_ARGB);
        return;
    }
    FrDefaultProc(msg, data, result);
}

// The open list: its colour and placement traced by name.
void ListTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), LIST_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    // The destroy line is the trace's sign that the menu has closed its list.
    case FR_MSG_DESTROY: LogPrintA(0, "%s: list frame %u closed", TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Runs for each UI_DROP_MENU_FILL. It adds First with number 1, Second with 2, a separator, and
// then Third with 3, which is disabled.
void Fill(FrameId menu) {
    // The strings are static, so they are encoded once and the pointers placed in the entry
    // definitions stay valid after this function returns.
    static const std::wstring texts[] = {UiDevLiteral(L"First"), UiDevLiteral(L"Second"), UiDevLiteral(L"Third")};
    for (uint32_t i = 0; i < 3; ++i) {
        const UiDropMenuEntryDef def{i + 1, {nullptr, nullptr, 0, texts[i].c_str()}};
        FrSendMessage(menu, i == 2 ? UI_DROP_MENU_ADD_DISABLED : UI_DROP_MENU_ADD, reinterpret_cast<uintptr_t>(&def),
                      0);
        if (i == 1)
            FrSendMessage(menu, UI_DROP_MENU_ADD_SEPARATOR, 0, 0);
    }
    // The list is looked up at each fill instead of being remembered, because a closed list's
    // frame is destroyed and the next one needs the trace attached again.
    const FrameId list = FrGetChild(menu, UI_DROP_MENU_LIST);
    FrAttachProc(list, ListTraceProc, 0);
    LogPrintA(0, "%s: list is frame %u, colour %08X", TRACE, list, LIST_ARGB);
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // With held false this answers only the background and logs no ticks; a true result means the
    // message is finished.
    if (UiDevBackdrop(TRACE, msg, data, BACKDROP_ARGB, false))
        return;
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        // The notifying frame is the menu itself, so Fill gets its frame number without the
        // gallery keeping one.
        if (notify.childId == MENU_ID && notify.code == UI_DROP_MENU_FILL)
            Fill(notify.frame);
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryCustomise

void UiCtlGalleryCustomiseCreate() {
    using namespace IUiCtlGalleryCustomise;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrSetTextStyle(backdrop, UiDevTextStyle());

    const FrameId window = FrCreate(backdrop, 0, WINDOW_ID, WindowProc, 0, nullptr);
    // This is only the starting place; a later change to the slot replaces it through WindowProc.
    FrSetPosition(window, {200, 200}, {240, 160});
    // WindowProc's slot case depends on this subscription; without it the window would stay where
    // it was put.
    FrSubscribeMessage(window, UI_MSG_PREF_WINDOW_CHANGED);
    LogPrintA(0, "%s: window is frame %u, colour %08X", TRACE, window, WINDOW_ARGB);

    // Handle and window are siblings under the backdrop, and TARGET names the window by its child
    // number, not by its frame.
    const FrameId handle = FrCreate(backdrop, 0, HANDLE_ID, UiCtlPlaceProc, reinterpret_cast<uintptr_t>(&TARGET),
                                    nullptr);
    FrAttachProc(handle, TraceProc, 0);
    LogPrintA(0, "%s: handle is frame %u", TRACE, handle);

    // Static because the menu is given its address, which must stay good after this function has
    // returned.
    static const UiDropMenuOpener s_opener{UiCtlImagePairProc, 0};
    const FrameId menu = FrCreate(backdrop, 0, MENU_ID, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&s_opener),
                                  nullptr);
    FrSetPosition(menu, {40, 500}, {0, 0});
    FrameId opener = 0;
    // The menu writes the opener's frame through the result argument; the variable starts at 0 so
    // that it holds a defined value beforehand.
    FrSendMessage(menu, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
    // Two procedures share the opener: one paints it and the other traces it. This works because
    // TraceProc passes everything on and OpenerArtProc keeps back only the backgrounds.
    FrAttachProc(opener, OpenerArtProc, 0);
    FrAttachProc(opener, TraceProc, 0);
    LogPrintA(0, "%s: opener is frame %u, colour %08X", TRACE, opener, OPENER_ARGB);
    FrBringToFront(backdrop);
    // Raised among the backdrop's children so that the handle lies over the window and can be
    // reached with the mouse.
    FrBringToFront(handle);
}
#endif
