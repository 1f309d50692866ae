// The store operations under every setter, load, decode and reset.
#include "App/PrApiState.h"
#include "App/PrConst.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/Frame.h"

#include <cmath>
#include <cwchar>

namespace IPrApi {

// The record lives on this function's stack, so its address is good only until the call returns.
void Broadcast(uint32_t message, uint32_t id, uintptr_t value) {
    const uintptr_t record[2] = {id, value};
    FrBroadcastMessage(message, record, 0);
}

// The pair's position in the sorted table, or where it belongs.
size_t FindCode(const TArray<StoredCode> & codes, uint32_t valueId) {
    // Binary search for the first identifier not below the wanted one. With identifiers {3, 8,
    // 20}, 8 gives 1, 9 gives 2 and 30 gives 3, which equals Count(), so callers must check the
    // bound before reading.
    size_t low = 0;
    size_t high = codes.Count();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (codes[mid].valueId < valueId)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Keeps the table of stored codes in step with a new value. The definition must have a mapping,
// and the table must stay sorted because FindCode depends on it.
void KeepStoredCode(State & state, PrefValueId id, uint32_t value) {
    const PrefValueDef & def = PrConstValue(id);
    const uint32_t * pairs = nullptr;
    uint32_t count = 0;
    def.mapping(id, &pairs, &count);
    uint32_t at = 0;
    // Each pair takes two words, so pair 2 has its value at pairs[4] and its code at pairs[5].
    while (at < count && pairs[2 * at] != value)
        ++at;
    ASSERTMSG(at < count, "Value missing from its mapping list");
    if (at >= count)
        return;
    const uint32_t code = pairs[2 * at + 1];
    TArray<StoredCode> & codes = state.storedCodes;
    const size_t pos = FindCode(codes, id);
    const bool present = pos < codes.Count() && codes[pos].valueId == id;
    // A code equal to the value needs no entry, since PrefGetValueStored falls back to the value.
    if (code == value) {
        if (present)
            codes.RemoveAt(pos);
    } else if (present) {
        codes[pos].code = code;
    } else {
        // The push makes room before the tail moves up by one. Count() already includes the new
        // slot: with three old entries and pos 1, 4 - 1 - 1 = 2 entries move.
        codes.Push(StoredCode{});
        codes.Move(pos + 1, pos, codes.Count() - 1 - pos);
        codes[pos] = StoredCode{id, code};
    }
}

} // namespace IPrApi

void PrefStoreNumber(PrefNumberId id, uint32_t value, bool mark) {
    IPrApi::State & state = IPrApi::Get();
    ASSERT(id < PREF_NUMBER_COUNT);
    uint32_t & stored = state.numbers[id];
    // Only a switch between zero and nonzero counts as a change. Storing 7 over 5 keeps 5 and
    // sends no message.
    if ((stored != 0) == (value != 0))
        return;
    stored = value;
    if (mark)
        PrefMarkDirty(PrConstNumber(id).group, PREF_CHANGE_VALUE);
    IPrApi::Broadcast(UI_MSG_PREF_NUMBER_CHANGED, id, value);
}

// Takes a position, such as EnumPosition returns. The message goes out whether or not the change
// is marked for saving.
void PrefStoreEnumIndex(PrefEnumId id, uint32_t position, bool mark) {
    IPrApi::State & state = IPrApi::Get();
    ASSERT(id < PREF_ENUM_COUNT && position < PrConstEnum(id).valueCount);
    if (state.enums[id] == position)
        return;
    state.enums[id] = position;
    if (mark)
        PrefMarkDirty(PrConstEnum(id).group, PREF_CHANGE_VALUE);
    IPrApi::Broadcast(UI_MSG_PREF_ENUM_CHANGED, id, position);
}

bool PrefStoreString(PrefStringId id, const wchar_t text[], bool mark) {
    IPrApi::State & state = IPrApi::Get();
    ASSERT(text);
    const PrefStringDef & def = PrConstString(id);
    wchar_t converted[PREF_STRING_CHARS];
    // Conversion comes before the comparison, so the new text is compared in the form that is
    // stored. The buffer is declared outside this block because `text` goes on pointing to it.
    if (def.convert) {
        def.convert(text, converted);
        converted[PREF_STRING_CHARS - 1] = 0;
        text = converted;
    }
    wchar_t * stored = state.strings[id];
    // Only the characters that are kept take part.
    const size_t kept = PREF_STRING_CHARS - 1;
    // Without the exact flag, a change of case alone is no change: "NORTH" over "north" keeps
    // "north". Text that differs only beyond the kept length also counts as the same.
    const bool same = (def.compareFlags & PREF_STRING_EXACT) ? std::wcsncmp(stored, text, kept) == 0
                                                             : StrCmpIW(stored, text, kept) == 0;
    if (same)
        return false;
    std::wcsncpy(stored, text, kept);
    // wcsncpy writes no terminator when the text fills all the kept characters.
    stored[PREF_STRING_CHARS - 1] = 0;
    if (mark)
        PrefMarkDirty(def.group, PREF_CHANGE_VALUE);
    return true;
}

void PrefStoreValue(PrefValueId id, uint32_t value, bool mark) {
    IPrApi::State & state = IPrApi::Get();
    const PrefValueDef & def = PrConstValue(id);
    // Clamping first means that a value which clamps to the current one counts as unchanged, with
    // no mark and no table update.
    if (def.clamp)
        value = def.clamp(def, value);
    if (state.values[id] == value)
        return;
    state.values[id] = value;
    if (def.mapping)
        IPrApi::KeepStoredCode(state, id, value);
    if (mark)
        PrefMarkDirty(def.group, PREF_CHANGE_VALUE);
}

// Translates a stored code back to a value. With pairs {1, 10} and {2, 20}, code 20 gives 2, and
// the unknown code 99 gives 1, the first pair's value. Without a mapping the code is the value; an
// empty list stores nothing.
void PrefStoreValueFromStored(PrefValueId id, uint32_t code, bool mark) {
    const PrefValueDef & def = PrConstValue(id);
    uint32_t value = code;
    if (def.mapping) {
        const uint32_t * pairs = nullptr;
        uint32_t count = 0;
        def.mapping(id, &pairs, &count);
        ASSERT(count);
        if (!count)
            return;
        value = pairs[0];
        for (uint32_t i = 0; i < count; ++i) {
            if (pairs[2 * i + 1] == code) {
                value = pairs[2 * i];
                break;
            }
        }
    }
    PrefStoreValue(id, value, mark);
}

void PrefStoreWindow(PrefWindowId id, const PrefWindowPlacement & placement, bool mark) {
    IPrApi::State & state = IPrApi::Get();
    ASSERT(id < PREF_WINDOW_COUNT);
    // A window laid out from a bad size would otherwise reach every frame and the saved file.
    if (!std::isfinite(placement.h1) || !std::isfinite(placement.v1) || !std::isfinite(placement.h2) ||
        !std::isfinite(placement.v2)) {
        LogPrintA(LOG_LEVEL_ERROR, "Window placement %u refused: not a finite number", id);
        return;
    }
    // Comes after the finite check because lround has no specified result for NaN or infinity.
    // Moves within the same rounded unit are ignored: 10.4 over 10.2 leaves 10.2 stored.
    if (PrefWindowEqual(state.windows[id], placement))
        return;
    state.windows[id] = placement;
    if (mark)
        PrefMarkDirty(PrConstWindow(id).group, PREF_CHANGE_WINDOW);
    // The message carries the address of the stored record, not of the caller's placement.
    IPrApi::Broadcast(UI_MSG_PREF_WINDOW_CHANGED, id, reinterpret_cast<uintptr_t>(&state.windows[id]));
}

void PrefStoreKeyMap(const uint32_t map[PREF_KEY_SLOTS], bool mark) {
    IPrApi::State & state = IPrApi::Get();
    // The size must come from state.keyMap: `map` is a pointer here, despite its array syntax.
    // Callers that need new bindings in the frames pass them on themselves.
    if (MemCompare(state.keyMap, map, sizeof(state.keyMap)) == 0)
        return;
    MemCopy(state.keyMap, map, sizeof(state.keyMap));
    if (mark)
        PrefMarkDirty(PREF_GROUP_ACCOUNT, PREF_CHANGE_VALUE);
}

void PrefDefaultWindow(PrefWindowId id, PrefWindowPlacement * out) {
    const bool visible = PrConstWindow(id).flags & PREF_WINDOW_DEF_VISIBLE;
    *out = PrefWindowPlacement{PREF_WINDOW_DEFAULT | (visible ? PREF_WINDOW_VISIBLE : 0u), 0, 0, 0, 0};
}

bool PrefWindowEqual(const PrefWindowPlacement & a, const PrefWindowPlacement & b) {
    return a.flags == b.flags && std::lround(a.h1) == std::lround(b.h1) && std::lround(a.v1) == std::lround(b.v1) &&
           std::lround(a.h2) == std::lround(b.h2) && std::lround(a.v2) == std::lround(b.v2);
}
