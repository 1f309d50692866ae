// Development builds: the customising gallery. A window of one colour that takes its placement
// preference as the game's windows do, with a place handle over it, and a drop-down menu whose
// list holds two entries and a disabled one. The trace names the window's colour and placements,
// each slot written, and the menu's list with its placement while it is open.
#include "Ui/Controls/Galleries/UiCtlGalleryCustomise.h"
#ifdef OV_DEV
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Galleries/UiCtlGalleryDropMenu.h"
#include "Ui/Controls/UiCtlPlace.h"

#include <string>

namespace IUiCtlGalleryCustomise {
namespace {

constexpr char         TRACE[] = "UiCtlGallery";
constexpr uint32_t     BACKDROP_ARGB = 0xFF202020, WINDOW_ARGB = 0xFF3070C0;
constexpr PrefWindowId SLOT = 20;
constexpr uint32_t     WINDOW_ID = 1, HANDLE_ID = 2, MENU_ID = 3;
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
        if (record[0] != SLOT)
            return;
        const auto & placement = *reinterpret_cast<const PrefWindowPlacement *>(record[1]);
        LogPrintA(0, "%s: slot %u written flags %X values %.2f %.2f %.2f %.2f", TRACE, SLOT, placement.flags,
                  double(placement.h1), double(placement.v1), double(placement.h2), double(placement.v2));
        FrPlacement layout;
        PrefWindowToPlacement(placement, &layout);
        FrSetPlacementRecord(msg->frame, layout);
        return;
    }
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The handle's placements and focus.
void TraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    else if (msg->message == FR_MSG_FOCUS)
        LogPrintA(0, "%s: frame %u focus %u", TRACE, msg->frame, uint32_t(data));
    FrDefaultProc(msg, data, result);
}

void Fill(FrameId menu, FrameId) {
    static const std::wstring texts[] = {UiDevLiteral(L"First"), UiDevLiteral(L"Second"), UiDevLiteral(L"Third")};
    for (uint32_t i = 0; i < 3; ++i) {
        const UiDropMenuEntryDef def{i + 1, {nullptr, nullptr, 0, texts[i].c_str()}};
        FrSendMessage(menu, i == 2 ? UI_DROP_MENU_ADD_DISABLED : UI_DROP_MENU_ADD, reinterpret_cast<uintptr_t>(&def),
                      0);
        if (i == 1)
            FrSendMessage(menu, UI_DROP_MENU_ADD_SEPARATOR, 0, 0);
    }
}

} // namespace
} // namespace IUiCtlGalleryCustomise

void UiCtlGalleryCustomiseCreate() {
    using namespace IUiCtlGalleryCustomise;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);

    const FrameId window = FrCreate(backdrop, 0, WINDOW_ID, WindowProc, 0, nullptr);
    FrSetPosition(window, {200, 200}, {240, 160});
    FrSubscribeMessage(window, UI_MSG_PREF_WINDOW_CHANGED);
    LogPrintA(0, "%s: window is frame %u, colour %08X", TRACE, window, WINDOW_ARGB);

    const FrameId handle = FrCreate(backdrop, 0, HANDLE_ID, UiCtlPlaceProc, reinterpret_cast<uintptr_t>(&TARGET),
                                    nullptr);
    FrAttachProc(handle, TraceProc, 0);
    LogPrintA(0, "%s: handle is frame %u", TRACE, handle);

    UiDevDropMenuCreate(backdrop, MENU_ID, {40, 500}, Fill);
    FrBringToFront(backdrop);
    FrBringToFront(handle);
}
#endif
