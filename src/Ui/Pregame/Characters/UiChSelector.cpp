// The character list selector's procedure, its messages and the chooser's notification.
#include "Ui/Pregame/Characters/UiChSelectorPanel.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Handle.h"
#include "Ui/Cards/UiCardSelect.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Pregame/Characters/UiChModel.h"

namespace IUiChSelector {
namespace {

// Keeps one entry per character slot beside a card chooser child, and translates between names and
// card indices. The parent's messages reach Command, which changes the entries and the chooser
// together; a picked card comes back through OnChildNotify and goes to the parent with its name.
// An entry and its card share an index, so the two lists must grow and be cleared in step. An
// empty slot is a null entry.
constexpr uint32_t CARDS_STYLE = 0x80;
constexpr UiCardSelectParam CARDS_PARAM = {0.4f, 0.4f, 0, 1.0f, 1.0f, 8};
constexpr uint32_t EMPTY_TEXTURE_FLAGS = 32, EMPTY_STAGE = 384;

} // namespace
} // namespace IUiChSelector

using namespace IUiChSelector;

// The entries belong to this object and are deleted here, along with the portrait ring and the
// empty card's material.
CUiChSelector::~CUiChSelector() {
    Clear();
    ReleaseRing();
    HandleCloseSafe(m_emptyMaterial);
}

void CUiChSelector::OnCreate(uintptr_t) {
    m_emptyMaterial = UiArtLoadMaterial(UI_CH_SELECTOR_EMPTY_PICTURE, EMPTY_TEXTURE_FLAGS, 0, EMPTY_STAGE, 0, 0);
    MakeRing();
    // The parameter record is passed by address; being a namespace constant, it outlives the call.
    const FrameId cards = FrCreate(m_frame, CARDS_STYLE, UI_CH_SELECTOR_CHILD_CARDS, UiCardSelectProc,
                                   reinterpret_cast<uintptr_t>(&CARDS_PARAM), nullptr);
    // The cards take the whole selector.
    FrSetPlacementRecord(cards, {FR_PLACE_LEFT | FR_PLACE_BOTTOM | FR_PLACE_RIGHT | FR_PLACE_TOP, {0, 0, 0, 0}});
    FrSubscribeMessage(m_frame, FR_MSG_RENDER);
}

FrameId CUiChSelector::Cards() const {
    return FrGetChild(m_frame, UI_CH_SELECTOR_CHILD_CARDS);
}

void CUiChSelector::Command(uint32_t message, uintptr_t data, uintptr_t result) {
    switch (message) {
    case UI_CH_SELECTOR_ADD: Add(*reinterpret_cast<const UiChSelectorCard *>(data)); break;
    case UI_CH_SELECTOR_CLEAR:
        // The chooser's cards and the entries are cleared together, or later indices would no
        // longer match.
        FrSendMessage(Cards(), UI_CARD_SELECT_CLEAR, 0, 0);
        Clear();
        break;
    case UI_CH_SELECTOR_SELECT: {
        const auto * name = reinterpret_cast<const wchar_t *>(data);
        const int32_t index = name ? Find(name) : -1;
        // A null name sends -1, which chooses none. An unknown name also gives -1 but sends
        // nothing, so the present choice stays.
        if (!name || index >= 0)
            FrSendMessage(Cards(), UI_CARD_SELECT_CHOOSE, uintptr_t(intptr_t(index)), 0);
        break;
    }
    case UI_CH_SELECTOR_GET_CHOSEN: FrSendMessage(Cards(), UI_CARD_SELECT_GET_CHOSEN, 0, result); break;
    case UI_CH_SELECTOR_REMOVE: Remove(reinterpret_cast<const wchar_t *>(data)); break;
    case UI_CH_SELECTOR_RENAME: {
        const auto & rename = *reinterpret_cast<const UiChSelectorRename *>(data);
        if (const int32_t index = Find(rename.oldName); index >= 0)
            m_entries[uint32_t(index)]->Rename(rename.newName);
        break;
    }
#ifdef OV_DEV
    case UI_CH_SELECTOR_TEST_PANEL: *reinterpret_cast<CUiChSelector **>(result) = this; break;
#endif
    default: ASSERT(false); break;
    }
}

// A null entry is pushed for an empty slot too, which keeps the entry's index equal to the card's.
// New cards start with the empty picture, whether or not they have a character.
void CUiChSelector::Add(const UiChSelectorCard & card) {
    m_entries.push_back(card.record ? new CharCardEntry(*card.record, card.model) : nullptr);
    const UiCardSelectCard face{1, m_emptyMaterial, 0, 0, 1, 1};
    FrSendMessage(Cards(), UI_CARD_SELECT_ADD, reinterpret_cast<uintptr_t>(&face), 0);
}

void CUiChSelector::Clear() {
    for (CharCardEntry * entry : m_entries)
        delete entry;
    m_entries.clear();
}

// Empty slots are skipped; -1 means no entry has the name.
int32_t CUiChSelector::Find(const wchar_t name[]) const {
    ASSERT(name);
    for (uint32_t i = 0; i < Count(); ++i)
        if (m_entries[i] && m_entries[i]->HasName(name))
            return int32_t(i);
    return -1;
}

// The entry becomes null instead of being erased, so the cards after it keep their indices. The
// card gets the empty picture back, and an unknown or null name changes nothing.
void CUiChSelector::Remove(const wchar_t name[]) {
    const int32_t found = name ? Find(name) : -1;
    if (found < 0)
        return;
    const uint32_t index = uint32_t(found);
    delete m_entries[index];
    m_entries[index] = nullptr;
    const UiCardSelectMaterial face{index, m_emptyMaterial};
    FrSendMessage(Cards(), UI_CARD_SELECT_SET_MATERIAL, reinterpret_cast<uintptr_t>(&face), 0);
}

void CUiChSelector::OnEnable(uintptr_t data) {
    if (data)
        FrSendMessage(Cards(), UI_CARD_SELECT_RESTART, 0, 0);
}

void CUiChSelector::OnChildNotify(uintptr_t data) {
    const auto & notify = *reinterpret_cast<const FrNotify *>(data);
    if (notify.childId != UI_CH_SELECTOR_CHILD_CARDS || notify.code != UI_CARD_SELECT_NOTIFY_CHOSEN)
        return;
    auto & choice = *reinterpret_cast<UiCardSelectChoice *>(notify.data);
    ASSERT(choice.index < Count());
    const CharCardEntry * entry = m_entries[choice.index];
    // The name points into the entry, so it is good only as long as that entry exists. An empty
    // slot passes null.
    UiChSelectorPick pick{entry ? entry->record.name : nullptr, choice.confirm, choice.index};
    FrNotifyParent(m_frame, UI_CH_SELECTOR_NOTIFY_PICKED, choice.index, reinterpret_cast<uintptr_t>(&pick));
    // The parent's answer decides whether the chooser moves its chosen mark.
    choice.confirm = pick.activate;
}

void UiChSelectorProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    // The test is a range, so a new message must lie between these two codes and have its case in
    // Command.
    const bool own = msg->message >= UI_CH_SELECTOR_ADD && msg->message <= UI_CH_SELECTOR_RENAME;
#ifdef OV_DEV
    const bool seam = msg->message == UI_CH_SELECTOR_TEST_PANEL;
#else
    const bool seam = false;
#endif
    // Without an object behind param there is nothing to command, so the message falls through to
    // UiCtlInstance, which also handles the ordinary frame messages.
    if ((own || seam) && msg->param && *msg->param) {
        static_cast<CUiChSelector *>(UiCtlInstanceGetObject(msg))->Command(msg->message, data, result);
        return;
    }
    UiCtlInstance<CUiChSelector>(msg, data, result);
}
