// Preferences the view follows, item icons, the deck builder's counter and attribute changes for
// the skill lists.
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Shell/Services/UiIconCache.h"
#include "Ui/Skill/UiSkill.h"
#include "App/PrApi.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliNotice.h"
#include "Client/Character/CharCliSkillModel.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliModel.h"
#include "Client/Mission/MsCli.h"

namespace IGmViewNotifyPrefs {
namespace {

// The picking's preferences (17, 57, 58, 59) are the picking's own.
constexpr uintptr_t PREF_INTERACT = 21, PREF_CLICK_WALK = 23;
// The first is a bit in the map record's flags, the second a single map id; either one keeps the
// deck builder shut.
constexpr uint32_t MAP_NO_DECK = 0x40000, MAP_DECK_NONE = 212;
constexpr uint32_t COUNTER_DECK = 9, DECK_READY = 2;

const uint32_t * Words(uintptr_t data) { return reinterpret_cast<const uint32_t *>(data); }

void OnPreference(FrameId, uintptr_t data, uintptr_t) {
    // This record is made of pointer-sized words, the preference's number and then its new value,
    // so Words, which reads 32-bit ones, does not fit.
    const auto * change = reinterpret_cast<const uintptr_t *>(data);
    GmViewFlags & flags = GmViewGetState().flags;
    switch (change[0]) {
    // The flags hold the opposite of the preference: value 0 sets interactOff, and any other value
    // clears it.
    case PREF_INTERACT: flags.interactOff = change[1] == 0; break;
    case PREF_CLICK_WALK: flags.pref23Off = change[1] == 0; break;
    default: break;
    }
}

void OnItemGone(FrameId, uintptr_t data, uintptr_t) {
    // A removed item comes as a notice record, while OnItemDestroyed gets the id as a plain first
    // word. Both end in the same eviction.
    UiIconCacheEvict(reinterpret_cast<const ItCliNotifyItem *>(data)->item);
}

void OnItemDestroyed(FrameId, uintptr_t data, uintptr_t) {
    UiIconCacheEvict(Words(data)[0]);
}

void OnItemChanged(FrameId, uintptr_t data, uintptr_t) {
    // The data is the item's id itself. The table uses this handler for changed items and for
    // files that have become ready.
    UiIconRefresh(uint32_t(data));
}

void OnCounter(FrameId view, uintptr_t data, uintptr_t) {
    if ((MsCliGetMapRecordFlags() & MAP_NO_DECK) || MsCliGetMapId() == MAP_DECK_NONE)
        return;
    // The notification names only the counter, so its value is read here. Counter 9 at 1 does
    // nothing, at 2 it opens the window, and other counters are not read at all.
    if (uint32_t(data) == COUNTER_DECK && CharCliGetPointCounter(COUNTER_DECK) == DECK_READY)
        GmViewOpenWindow(view, DeckBuilder);
}

void OnAttributeSet(FrameId, uintptr_t data, uintptr_t) {
    // The two words are the agent and the attribute, the same pair that OnAttribute takes out of
    // its notice.
    GmSkListContextLookup(Words(data)[0], Words(data)[1]);
}

void OnAttribute(FrameId, uintptr_t data, uintptr_t) {
    const auto & notice = *reinterpret_cast<const CharCliEntryNotice *>(data);
    // The notice's entry pointer has no type of its own. The cast holds only for messages whose
    // entry is a CharCliAttribute, so check that before adding a row for this handler.
    GmSkListContextLookup(notice.agent, static_cast<const CharCliAttribute *>(notice.entry)->attribute);
}

constexpr GmViewNotice ROWS[] = {
    {UI_MSG_PREF_NUMBER_CHANGED, OnPreference, true},
    {UI_MSG_ITEM_REMOVED, OnItemGone, false},
    {UI_MSG_ITEM_S353_0F7, OnItemDestroyed, false},
    {UI_MSG_ITEM_CHANGED, OnItemChanged, false},
    {UI_MSG_ITEM_FILES_READY, OnItemChanged, false},
    {UI_MSG_POINT_COUNTER_CHANGED, OnCounter, false},
    {UI_MSG_ATTRIBUTE_SET_CHANGED, OnAttributeSet, false},
    {UI_MSG_ATTRIBUTE_CHANGED, OnAttribute, false},
};

} // namespace
} // namespace IGmViewNotifyPrefs

std::span<const GmViewNotice> GmViewNoticesPrefs() {
    return IGmViewNotifyPrefs::ROWS;
}
