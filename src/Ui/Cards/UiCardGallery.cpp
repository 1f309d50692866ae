/*
 * Fills a backdrop with a card chooser, adds a picture and a label for each face and logs what
 * happens. The chooser is a child of the backdrop, so its notifications arrive at the trace
 * procedure, which is attached before the chooser is made. Cards are added in index order, and the
 * first is chosen once all are in.
 */
#include "Ui/Cards/UiCardGallery.h"
#ifdef OV_DEV
#include "Base/rtl/Log.h"
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Controls/UiCtlDev.h"

#include <string>

namespace IUiCardGallery {
namespace {

constexpr uint32_t BACKDROP_ARGB = 0xFF101010;
constexpr uint32_t CHILD_CARDS = 1;
constexpr uint32_t CARDS_STYLE = 0x80;
// Seven positions, the arc's ends far enough to be seen: all five cards show, never scrolled.
constexpr UiCardSelectParam PARAM = {0.5f, 0.5f, 0.6f, 0.8f, 1.0f, 7};
// One flat cell each (with its index drawn small in the middle).
constexpr uint32_t FACES[] = {164471, 164473, 106033, 164426, 134761};
// Paired with FACES by index; the loop counts FACES, so this list must be at least as long.
constexpr const wchar_t * LABELS[] = {L"North", L"East", L"South", L"West", L"Centre"};

void TraceChoiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // The data is a UiCardSelectChoice only for this code from this child, so both are tested
        // before the cast.
        if (notify.childId == CHILD_CARDS && notify.code == UI_CARD_SELECT_NOTIFY_CHOSEN) {
            const auto & choice = *reinterpret_cast<const UiCardSelectChoice *>(notify.data);
            LogPrintA(0, "UiCtlGallery: cards chose %u confirm %u", choice.index, choice.confirm);
        }
    }
    // Traced notifications are passed on too, so logging changes nothing in how the backdrop
    // behaves.
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiCardGallery

void UiCardGalleryCreate() {
    using namespace IUiCardGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "UiCtlGallery: backdrop is frame %u, colour %08X", backdrop, BACKDROP_ARGB);
    FrAttachProc(backdrop, TraceChoiceProc, 0);
    const FrameId cards =
        FrCreate(backdrop, CARDS_STYLE, CHILD_CARDS, UiCardSelectProc, reinterpret_cast<uintptr_t>(&PARAM), nullptr);
    FrSetPlacementRecord(cards, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    LogPrintA(0, "UiCtlGallery: cards width %g height %g end %g depth %g divisor %g visible %u",
              double(PARAM.cardWidth), double(PARAM.cardHeight), double(PARAM.endDepth), double(PARAM.depthFactor),
              double(PARAM.labelPixelDivisor), PARAM.visibleCount);
    for (uint32_t i = 0; i < std::size(FACES); ++i) {
        // The string must outlive the call below, which gets a pointer into it; the cast takes
        // wchar_t to be 16 bits wide, as on Windows.
        const std::wstring label = UiDevLiteral(LABELS[i]);
        UiCardSelectAddPicture(cards, i, FACES[i], reinterpret_cast<const uint16_t *>(label.c_str()));
        LogPrintA(0, "UiCtlGallery: card %u face file %u", i, FACES[i]);
    }
    FrSendMessage(cards, UI_CARD_SELECT_CHOOSE, 0, 0);
    UiDevTraceNamed("cards", cards);
    FrBringToFront(backdrop);
}
#endif
