// Development builds: the menus gallery. A drop-down menu whose list holds three entries with
// icons of one colour each, a section of one colour with its title bar, and a re-authentication
// panel. The trace names the opener, the list, each entry and icon with its colour, the section
// and the panel's button and text, with their placements, and the notifications of the entries to
// the list and of the menu to the backdrop.
#include "Ui/Shell/Development/UiMenusGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Controls/Lists/UiCtlDropMenu.h"
#include "Ui/Controls/Galleries/UiCtlGalleryDropMenu.h"
#include "Ui/Controls/Buttons/UiCtlImagePair.h"
#include "Ui/Controls/Lists/UiCtlRowHighlight.h"
#include "Ui/Shell/HudHosts/UiHudHosts.h"

#include <iterator>
#include <string>

namespace IUiMenusGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF202020, SECTION_ARGB = 0xFF404060;
constexpr uint32_t ICON_ARGB[] = {0xFFE04040, 0xFF40C040, 0xFF4060E0};
constexpr const wchar_t * ENTRY_TEXTS[] = {L"Alpha", L"Beta", L"Gamma"};
constexpr uint32_t MENU_ID = 1, SECTION_ID = 2, REAUTH_ID = 3;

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
        return;
    }
    UiCtlImagePairProc(msg, data, result);
}

void SectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_DRAW_BACKGROUND) {
        UiDevDrawSolid(msg->frame, *reinterpret_cast<const FrBackgroundRecord *>(data), SECTION_ARGB);
        return;
    }
    if (msg->message == FR_MSG_RECT_CHANGED)
        UiDevTracePlacement(TRACE, msg->frame);
    FrDefaultProc(msg, data, result);
}

void Fill(FrameId menu, FrameId list) {
    static const std::wstring texts[] = {UiDevLiteral(ENTRY_TEXTS[0]), UiDevLiteral(ENTRY_TEXTS[1]),
                                         UiDevLiteral(ENTRY_TEXTS[2])};
    for (uint32_t i = 0; i < std::size(ICON_ARGB); ++i) {
        const UiDropMenuEntryDef def{i + 1, {nullptr, IconProc, reinterpret_cast<uintptr_t>(&ICON_ARGB[i]),
                                             texts[i].c_str()}};
        FrSendMessage(menu, UI_DROP_MENU_ADD, reinterpret_cast<uintptr_t>(&def), 0);
        const FrameId entry = FrGetRelative(list, 3, 0);
        const std::string n = std::to_string(i + 1);
        Named(("entry-" + n).c_str(), entry, 0, PlaceTraceProc);
        Named(("icon-" + n).c_str(), FrGetChild(entry, UI_DROP_MENU_ENTRY_ICON), ICON_ARGB[i], PlaceTraceProc);
    }
}

} // namespace
} // namespace IUiMenusGallery

void UiMenusGalleryCreate() {
    using namespace IUiMenusGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    UiDevDropMenuCreate(backdrop, MENU_ID, {60, 560}, Fill);

    UiDevBuiltInFont(UI_ROW_HIGHLIGHT_TEXT_STYLE);
    const FrameId section = FrCreate(backdrop, 0, SECTION_ID, SectionProc, 0, nullptr);
    FrAttachProc(section, UiRowHighlightProc, 0);
    FrSetCaption(section, reinterpret_cast<const uint16_t *>(UiDevLiteral(L"Section").c_str()));
    LogPrintA(0, "%s: section is frame %u, colour %08X", TRACE, section, SECTION_ARGB);
    FrSetPosition(section, {420, 160}, {320, 200});

    const FrameId reauth = FrCreate(backdrop, 0, REAUTH_ID, UiReauthProc, 0, nullptr);
    FrSetPosition(reauth, {420, 420}, {320, 160});
    Named("reauth-button", FrGetChild(reauth, UI_REAUTH_BUTTON), 0, PlaceTraceProc);
    Named("reauth-text", FrGetChild(reauth, UI_REAUTH_TEXT), 0, PlaceTraceProc);
    FrBringToFront(backdrop);
}
#endif
