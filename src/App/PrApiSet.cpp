// Setters: each marks the preference's group changed and tells the frames.
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Engine/Frame/Frame.h"

void PrefSetNumber(PrefNumberId id, uint32_t value) {
    IPrApi::Loaded();
    ASSERT(id < PREF_NUMBER_COUNT);
    if (id < PREF_NUMBER_COUNT)
        PrefStoreNumber(id, value, true);
}

// Takes a choice value, not a position; a value the definition lacks selects the first choice.
void PrefSetEnum(PrefEnumId id, int32_t value) {
    IPrApi::Loaded();
    ASSERT(id < PREF_ENUM_COUNT);
    if (id >= PREF_ENUM_COUNT)
        return;
    PrefStoreEnumIndex(id, IPrApi::EnumPosition(PrConstEnum(id), value), true);
}

void PrefSetString(PrefStringId id, const wchar_t text[]) {
    IPrApi::Loaded();
    ASSERT(id < PREF_STRING_COUNT && text);
    if (id < PREF_STRING_COUNT && text)
        PrefStoreString(id, text, true);
}

void PrefSetValue(PrefValueId id, uint32_t value) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_VALUE_COUNT);
    if (id >= PREF_VALUE_COUNT)
        return;
    const PrefValueDef & def = PrConstValue(id);
    // PrefStoreValue clamps in any case. This earlier pass makes the correction visible for
    // checked preferences: with limits 1 to 5, a 9 is logged and becomes 1.
    if ((def.flags & PREF_VALUE_CHECKED) && def.clamp) {
        const uint32_t clamped = def.clamp(def, value);
        if (clamped != value) {
            LogPrintA(LOG_LEVEL_ERROR, "Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", id, value,
                      clamped);
            ASSERTMSG(clamped == value, "Preference value out of range");
        }
        value = clamped;
    }
    PrefStoreValue(id, value, true);
    // Read back after the store, so the message carries the clamped value. It is sent from here
    // because PrefStoreValue sends none, and it goes out even when the value did not change.
    const uintptr_t record[2] = {id, state.values[id]};
    FrBroadcastMessage(UI_MSG_PREF_VALUE_CHANGED, record, 0);
}

void PrefSetWindow(PrefWindowId id, const PrefWindowPlacement & placement) {
    IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT);
    if (id < PREF_WINDOW_COUNT)
        PrefStoreWindow(id, placement, true);
}

void PrefSetWindowVisible(PrefWindowId id, bool on) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT);
    if (id >= PREF_WINDOW_COUNT)
        return;
    // The edit is made on a copy. Changing the stored record in place would make PrefStoreWindow
    // see equal placements and skip both the save mark and the message.
    PrefWindowPlacement placement = state.windows[id];
    placement.flags = (placement.flags & ~PREF_WINDOW_VISIBLE) | (on ? PREF_WINDOW_VISIBLE : 0u);
    PrefStoreWindow(id, placement, true);
}

// Unlike PrefResetWindows, this counts as a change to be saved.
void PrefResetWindow(PrefWindowId id) {
    IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT);
    if (id >= PREF_WINDOW_COUNT)
        return;
    PrefWindowPlacement placement;
    PrefDefaultWindow(id, &placement);
    PrefStoreWindow(id, placement, true);
}

void PrefSetKeyMap(uint32_t count, const uint32_t entries[]) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(count == PREF_KEY_SLOTS && entries);
    // An identical map returns early, so the frames are not given the same bindings again.
    if (count != PREF_KEY_SLOTS || !entries || MemCompare(state.keyMap, entries, sizeof(state.keyMap)) == 0)
        return;
    PrefStoreKeyMap(entries, true);
    FrSetKeyBindings(PREF_KEY_SLOTS, state.keyMap);
}

// Level 2 sets the high flag, level 0 the off flag, and any other level clears both. Going from 0
// to 2, both flags are briefly set and still read as 2; going from 2 to 0, neither is set between
// the stores, which reads as 1.
void PrefSetChatFilterLevel(uint32_t level) {
    IPrApi::Loaded();
    PrefStoreNumber(PREF_NUMBER_CHAT_FILTER_HIGH, level == 2, true);
    PrefStoreNumber(PREF_NUMBER_CHAT_FILTER_OFF, level == 0, true);
}
