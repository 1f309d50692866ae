// Development builds: the menus gallery. A drop-down menu whose list holds three entries with
// icons of one colour each, and a section of one colour with its title bar. The trace names the
// opener, the list, each entry and icon with its colour, and the section, with their placements,
// and the notifications of the entries to the list and of the menu to the backdrop.
#include "Ui/Controls/UiCtlGalleryMenus.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlImagePair.h"
#include "Ui/Controls/UiCtlRowHighlight.h"

#include <iterator>
#include <string>

namespace IUiCtlGalleryMenus {
namespace {

// Puts a drop-down menu and a section on a backdrop and traces their frames.
// UiCtlGalleryMenusCreate makes the frames and attaches the tracing procedures; the entries come
// later, when the menu's UI_DROP_MENU_FILL notification reaches BackdropProc and it calls Fill.
// Solid colours are drawn where a control would show art, and the same values are logged beside
// the frame numbers, so a traced frame can be matched with what is on screen. The procedures trace
// a message and then pass it on, except for the backgrounds they draw themselves.
constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020, OPENER_ARGB = 0xFFC08030, OPENER_PRESSED_ARGB = 0xFFF0C060,
                   LIST_ARGB = 0xFF305050, SECTION_ARGB = 0xFF404060;
// Colour i belongs to text i in ENTRY_TEXTS. Fill hands out the address of an element, so the
// array needs static storage. A fourth entry takes a fourth colour, a fourth text and a fourth
// string in Fill.
constexpr uint32_t ICON_ARGB[] = {0xFFE04040, 0xFF40C040, 0xFF4060E0};
constexpr const wchar_t * ENTRY_TEXTS[] = {L"Alpha", L"Beta", L"Gamma"};
constexpr uint32_t MENU_ID = 1, SECTION_ID = 2;

// Logs the name before attaching the procedure, so the trace introduces a frame ahead of the
// placements that procedure reports.
void Named(const char name[], FrameId frame, uint32_t argb, FrameProc trace) {
    LogPrintA(0, "%s: %s is frame %u, colour %08X", TRACE, name, frame, argb);
    FrAttachProc(frame, trace, 0);
}

// Placements of the named frames.
void PlaceTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// An icon: the toggle image drawn in the colour its image value holds.
void IconProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == UI_IMAGE_PAIR_IMAGE || record.kind == UI_IMAGE_PAIR_IMAGE_PRESSED)
            UiDevDrawSolid(msg->frame, record, record.word);
        // Other background kinds end here undrawn, so the toggle's own art does not show on the
        // icon.
        return;
    }
    UiCtlImagePairProc(msg, data, result);
}

// Attached over the opener's image pair: fills the two back kinds, the pressed one in the brighter
// colour, and swallows the remaining background kinds.
void OpenerArtProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        if (record.kind == UI_IMAGE_PAIR_BACK || record.kind == UI_IMAGE_PAIR_BACK_PRESSED)
            UiDevDrawSolid(msg->frame, record, record.kind == UI_IMAGE_PAIR_BACK ? OPENER_ARGB : OPENER_PRESSED_ARGB);
        return;
    }
    FrDefaultProc(msg, data, result);
}

// The open list: its colour, placement, its entries' notifications and its end.
void ListTraceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    switch (msg->message) {
    case FR_MSG_DRAW_BACKGROUND:
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), LIST_ARGB);
        return;
    case FR_MSG_RECT_CHANGED: UiDevTracePlacement(TRACE, msg->frame); break;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Codes up to FR_NOTIFY_MOUSE stay out of the trace but are still passed on below.
        // BackdropProc filters in the same way.
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        break;
    }
    case FR_MSG_DESTROY: LogPrintA(0, "%s: list frame %u closed", TRACE, msg->frame); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// The section's own procedure; UiRowHighlightProc is attached over it.
void SectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), SECTION_ARGB);
        return;
    }
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

// Runs inside the menu's fill notification. The strings are static because the entry definitions
// point into them; they are built on the first fill and reused on later ones.
void Fill(FrameId menu) {
    static const std::wstring texts[] = {UiDevLiteral(ENTRY_TEXTS[0]), UiDevLiteral(ENTRY_TEXTS[1]),
                                         UiDevLiteral(ENTRY_TEXTS[2])};
    const FrameId list = FrGetChild(menu, UI_DROP_MENU_LIST);
    // Comes before the entries are added, so the list's trace can hear them from the start.
    Named("list", list, LIST_ARGB, ListTraceProc);
    for (uint32_t i = 0; i < std::size(ICON_ARGB); ++i) {
        // Ids start at 1: entry 1 is Alpha with 0xFFE04040, entry 3 is Gamma with 0xFF4060E0. The
        // definition itself lasts for one pass of the loop.
        const UiDropMenuEntryDef def{i + 1, {nullptr, IconProc, reinterpret_cast<uintptr_t>(&ICON_ARGB[i]),
                                             texts[i].c_str()}};
        FrSendMessage(menu, UI_DROP_MENU_ADD, reinterpret_cast<uintptr_t>(&def), 0);
        // Taken as the entry just added, so this must stay between its UI_DROP_MENU_ADD and the
        // next one.
        const FrameId entry = FrGetRelative(list, 3, 0);
        const std::string n = std::to_string(i + 1);
        Named(("entry-" + n).c_str(), entry, 0, PlaceTraceProc);
        Named(("icon-" + n).c_str(), FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON), ICON_ARGB[i], PlaceTraceProc);
    }
}

void BackdropProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The shared backdrop code sees the message first; when it returns true, nothing below runs.
    if (UiDevBackdrop(TRACE, msg, data, BACKDROP_ARGB, false))
        return;
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.code > FR_NOTIFY_MOUSE)
            UiDevTraceNotify(TRACE, msg->frame, notify);
        if (notify.childId == MENU_ID && notify.code == UI_DROP_MENU_FILL)
            Fill(notify.frame);
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCtlGalleryMenus

void UiCtlGalleryMenusCreate() {
    using namespace IUiCtlGalleryMenus;
    const FrameId backdrop = FrCreate(0, CTL_STYLE_POPUP, 0, BackdropProc, 0, nullptr);
    FrSetPlacementRecord(backdrop, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrSetTextStyle(backdrop, UiDevTextStyle());

    // Static, since the menu is created with its address and may read it after this function
    // returns.
    static const UiDropMenuOpener s_opener{UiCtlImagePairProc, 0};
    const FrameId menu = FrCreate(backdrop, 0, MENU_ID, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&s_opener),
                                  nullptr);
    FrSetPosition(menu, {60, 560}, {0, 0});
    FrameId opener = 0;
    // The menu makes its opener itself, so the frame is asked for here, once the menu exists.
    FrSendMessage(menu, UI_DROP_MENU_GET_OPENER, 0, reinterpret_cast<uintptr_t>(&opener));
    // The art and trace procedures can share the opener in either order: the first passes on
    // placements, the second passes on backgrounds.
    FrAttachProc(opener, OpenerArtProc, 0);
    Named("opener", opener, OPENER_ARGB, PlaceTraceProc);

    UiDevBuiltInFont(UI_ROW_HIGHLIGHT_TEXT_STYLE);
    const FrameId section = FrCreate(backdrop, 0, SECTION_ID, SectionProc, 0, nullptr);
    FrAttachProc(section, UiRowHighlightProc, 0);
    FrSetCaption(section, reinterpret_cast<const uint16_t *>(UiDevLiteral(L"Section").c_str()));
    LogPrintA(0, "%s: section is frame %u, colour %08X", TRACE, section, SECTION_ARGB);
    FrSetPosition(section, {420, 160}, {320, 200});
    FrBringToFront(backdrop);
}
#endif
