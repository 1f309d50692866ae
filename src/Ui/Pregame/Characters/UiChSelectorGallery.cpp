/*
 * Builds a selector on a backdrop frame and fills it from a small table, encoding a summary for
 * each named character so that the card has to decode its map again. The models made here are held
 * in a static array; the backdrop's procedure ticks them on render and releases them on destroy,
 * so these references last as long as the backdrop. The backdrop comes first, then its procedure
 * and render subscription, then the selector as its child, and the cards last.
 */
#include "Ui/Pregame/Characters/UiChSelectorGallery.h"
#ifdef OV_DEV
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Ui/Controls/UiCtlDev.h"
#include "Ui/Pregame/Characters/UiChModel.h"
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"
#include "Ui/Pregame/Characters/UiChSummary.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

namespace IUiChSelectorGallery {
namespace {

constexpr char     TRACE[] = "UiCtlGallery";
constexpr uint32_t BACKDROP_ARGB = 0xFF101010;
constexpr uint32_t SELECTOR_CHILD = 1;
// Race 0, sex 0, profession 1: a body the generated composites build.
constexpr uint32_t PROFESSION = 1;

struct CCharacter {
    const wchar_t * name;  // null: an empty slot
    uint32_t        map;
};
constexpr CCharacter CHARACTERS[] = {{L"Orla Venn", 1}, {L"Tamsin Roe", 29}, {L"Hesket", 900}, {nullptr, 0}};

// Parallel to CHARACTERS; the place of an empty slot stays null. These references are separate
// from the one a card takes for itself.
UiChModel * s_models[std::size(CHARACTERS)];

GcCharacterEntry Record(const CCharacter & c) {
    UiChSummary s;
    UiChSummaryInit(&s);
    s.appearance = CharCliAppearanceMakeField(3, PROFESSION);
    s.campaign = 1;
    s.level = 5;
    s.map = c.map;
    TArray<uint8_t> bytes;
    UiChSummaryPublish(&s, &bytes);
    GcCharacterEntry record{};
    record.length = std::min<uint32_t>(uint32_t(bytes.Count()), GC_CHARACTER_DATA_BYTES);
    std::copy_n(bytes.begin(), record.length, record.data);
    std::wcsncpy(record.name, c.name, GC_NAME_UNITS);
    return record;
}

// The owner of the characters' models ticks them before the selector draws their portraits.
void ModelsProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    if (msg->message == FR_MSG_RENDER) {
        const float dt = *reinterpret_cast<const float *>(data);
        CpsUpdatePending(dt);
        for (UiChModel * m : s_models)
            if (m)
                UiChModelTick(m, dt, nullptr);
    } else if (msg->message == FR_MSG_DESTROY) {
        // Each pointer is nulled as its reference goes, so a second destroy message would find
        // nothing to release.
        for (UiChModel *& m : s_models)
            if (m)
                std::exchange(m, nullptr)->Release();
    }
    FrDefaultProc(msg, data, result);
}

} // namespace
} // namespace IUiChSelectorGallery

void UiChSelectorGalleryCreate() {
    using namespace IUiChSelectorGallery;
    const FrameId backdrop = UiDevCreateBackdrop(BACKDROP_ARGB);
    LogPrintA(0, "%s: backdrop is frame %u, colour %08X", TRACE, backdrop, BACKDROP_ARGB);
    FrAttachProc(backdrop, ModelsProc, 0);
    FrSubscribeMessage(backdrop, FR_MSG_RENDER);
    const FrameId selector = FrCreate(backdrop, 0, SELECTOR_CHILD, UiChSelectorProc, 0, nullptr);
    FrSetPlacementRecord(selector, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    for (uint32_t i = 0; i < std::size(CHARACTERS); ++i) {
        const CCharacter & c = CHARACTERS[i];
        // The card points at a record that lives for one turn of the loop, so it must be copied
        // while the message is handled, as CharCardEntry's constructor does. For the empty slot
        // both pointers stay null.
        UiChSelectorCard card{nullptr, nullptr};
        GcCharacterEntry record{};
        if (c.name) {
            record = Record(c);
            s_models[i] = UiChModelInit();
            UiChModelSetCharacter(s_models[i], CharCliAppearanceMakeField(3, PROFESSION));
            card = {&record, s_models[i]};
        }
        FrSendMessage(selector, UI_CH_SELECTOR_ADD, reinterpret_cast<uintptr_t>(&card), 0);
        CUiChSelector * panel = nullptr;
        FrSendMessage(selector, UI_CH_SELECTOR_TEST_PANEL, 0, reinterpret_cast<uintptr_t>(&panel));
        // Entry does not check its index: this relies on the add having appended one place per
        // card, the empty slot included. There the entry is null and the empty picture is traced
        // instead.
        const CharCardEntry * entry = panel->Entry(i);
        LogPrintA(0, "%s: selector card %u map %u picture %u portraits %d", TRACE, i, c.map,
                  entry ? UiChSelectorRegionPicture(entry->region) : UI_CH_SELECTOR_EMPTY_PICTURE,
                  panel->Portraits() ? 1 : 0);
    }
    CpsUpdatePending(0);
    UiDevTraceNamed("selector", selector);
    UiDevTraceNamed("cards", FrGetChild(selector, UI_CH_SELECTOR_CHILD_CARDS));
    FrBringToFront(backdrop);
}
#endif
