// Getters: an invalid identifier asserts and then reads as 0 or null.
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "Base/rtl/EdError.h"
#include "Net/Game/Auth/GcPrefs.h"

namespace IPrApi {

constexpr int32_t FILTERED_TERRITORY_A = 5;
constexpr int32_t FILTERED_TERRITORY_B = 6;

} // namespace IPrApi

uint32_t PrefGetNumber(PrefNumberId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_NUMBER_COUNT);
    return id < PREF_NUMBER_COUNT ? state.numbers[id] : 0;
}

// The store holds a position in the definition's choices, which is translated here. With choices
// {2, 4, 8}, position 1 reads as 4.
int32_t PrefGetEnum(PrefEnumId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_ENUM_COUNT);
    if (id >= PREF_ENUM_COUNT)
        return 0;
    const PrefEnumDef & def = PrConstEnum(id);
    const uint32_t position = state.enums[id];
    ASSERT(position < def.valueCount);
    return position < def.valueCount ? def.values[position] : 0;
}

// Gives the raw position, the same number that the enum change message carries.
uint32_t PrefGetEnumIndex(PrefEnumId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_ENUM_COUNT);
    return id < PREF_ENUM_COUNT ? state.enums[id] : 0;
}

// The pointer leads into the live store, so a later store to the same string changes the text
// behind it. Copy the text to keep it.
const wchar_t * PrefGetString(PrefStringId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_STRING_COUNT);
    return id < PREF_STRING_COUNT ? state.strings[id] : nullptr;
}

uint32_t PrefGetValue(PrefValueId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_VALUE_COUNT);
    return id < PREF_VALUE_COUNT ? state.values[id] : 0;
}

// Gives the code used in stored data. If the mapping pairs value 3 with code 7, PrefGetValue
// returns 3 and this returns 7. KeepStoredCode drops pairs whose code equals the value, so without
// a pair the value itself is the answer.
uint32_t PrefGetValueStored(PrefValueId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_VALUE_COUNT);
    if (id >= PREF_VALUE_COUNT)
        return 0;
    for (const IPrApi::StoredCode & pair : state.storedCodes)
        if (pair.valueId == id)
            return pair.code;
    return state.values[id];
}

// A bad identifier leaves `out` unwritten, so the caller's old contents remain.
void PrefGetWindow(PrefWindowId id, PrefWindowPlacement * out) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT && out);
    if (id < PREF_WINDOW_COUNT && out)
        *out = state.windows[id];
}

bool PrefIsWindowVisible(PrefWindowId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT);
    return id < PREF_WINDOW_COUNT && (state.windows[id].flags & PREF_WINDOW_VISIBLE);
}

// Flags are compared too, so hiding a window that is visible by default makes it non-default.
// Coordinates are compared after rounding, so an offset of 0.4 still counts as default.
bool PrefIsWindowDefault(PrefWindowId id) {
    IPrApi::State & state = IPrApi::Loaded();
    ASSERT(id < PREF_WINDOW_COUNT);
    if (id >= PREF_WINDOW_COUNT)
        return false;
    PrefWindowPlacement placement;
    PrefDefaultWindow(id, &placement);
    return PrefWindowEqual(state.windows[id], placement);
}

const uint32_t * PrefGetKeyMap() {
    return IPrApi::Loaded().keyMap;
}

// The account's territory overrides both preferences. After that the high flag is tested before
// the off flag, so it wins when both are set; with neither set the level is 1.
uint32_t PrefGetChatFilterLevel() {
    const int32_t territory = GcGetAccountTerritory();
    if (territory == IPrApi::FILTERED_TERRITORY_A || territory == IPrApi::FILTERED_TERRITORY_B)
        return 3;
    if (PrefGetNumber(PREF_NUMBER_CHAT_FILTER_HIGH))
        return 2;
    if (PrefGetNumber(PREF_NUMBER_CHAT_FILTER_OFF))
        return 0;
    return 1;
}
