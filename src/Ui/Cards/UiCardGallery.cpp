#include "Ui/Cards/UiCardGallery.h"
#ifdef OV_DEV
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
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
constexpr const wchar_t * LABELS[] = {L"North", L"East", L"South", L"West", L"Centre"};
constexpr uint32_t FACE_TEXTURE_FLAGS = 0x40;
constexpr uint32_t FACE_STAGE_FLAGS = 384;
constexpr uint32_t FACE_MATERIAL_FLAGS = 256;

void TraceChoiceProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_CHILD_NOTIFY) {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        if (notify.childId == CHILD_CARDS && notify.code == UI_CARD_SELECT_NOTIFY_CHOSEN) {
            const auto & choice = *reinterpret_cast<const UiCardSelectChoice *>(notify.data);
            LogPrintA(0, "UiCtlGallery: cards chose %u confirm %u", choice.index, choice.confirm);
        }
    }
    FrDefaultProc(msg, data, result);
}

void AddCard(FrameId cards, uint32_t index) {
    wchar_t name[FILE_NAME_CHARS];
    FileIdToName(FACES[index], name);
    HandleRec * texture = GrTextureLoad(name, FACE_TEXTURE_FLAGS);
    const uint32_t op = 0, stage = FACE_STAGE_FLAGS;
    HandleRec * material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, FACE_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    const UiCardSelectCard card{1, material, 0, 0, 1, 1};
    FrSendMessage(cards, UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&card), 0);
    HandleClose(material);
    const std::wstring text = UiDevLiteral(LABELS[index]);
    const UiCardSelectLabel label{index, 0, cards, reinterpret_cast<const uint16_t *>(text.c_str())};
    FrSendMessage(cards, UI_CARD_SELECT_SET_LABEL, reinterpret_cast<uintptr_t>(&label), 0);
    LogPrintA(0, "UiCtlGallery: card %u face file %u", index, FACES[index]);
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
    for (uint32_t i = 0; i < std::size(FACES); ++i)
        AddCard(cards, i);
    FrSendMessage(cards, UI_CARD_SELECT_CHOOSE, 0, 0);
    UiDevTraceNamed("cards", cards);
    FrBringToFront(backdrop);
}
#endif
