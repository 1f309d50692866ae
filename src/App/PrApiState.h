// Inside the preferences: the stores, the save bookkeeping and the store operations that
// setters, loading, decoding and resetting share. Application thread only.
#pragma once
#include "App/PrApi.h"
#include "Base/rtl/Array.h"
#include "Engine/Events/Evt.h"

#include <cstdint>

struct PrefEnumDef;

namespace IPrApi {

struct StoredCode {
    uint32_t valueId;
    uint32_t code;
};

struct GroupSave {
    bool changed;
    bool pending;
    uint32_t firstChangeMs;
    uint32_t plannedMs;  // PLANNED_NONE when no save is planned
};

constexpr uint32_t PLANNED_NONE = 0xFFFFFFFFu;

struct State {
    bool loaded = false;
    uint32_t numbers[PREF_NUMBER_COUNT] = {};
    uint32_t enums[PREF_ENUM_COUNT] = {};
    wchar_t strings[PREF_STRING_COUNT][PREF_STRING_CHARS] = {};
    uint32_t values[PREF_VALUE_COUNT] = {};
    PrefWindowPlacement windows[PREF_WINDOW_COUNT] = {};
    uint32_t keyMap[PREF_KEY_SLOTS] = {};
    TArray<StoredCode> storedCodes{32};  // sorted by value identifier
    GroupSave save[PREF_GROUP_COUNT] = {};
};

State & Get();
// Asserts that PrefLoad has run.
State & Loaded();
// The value's position in the list of choices; 0 for a value the list lacks.
uint32_t EnumPosition(const PrefEnumDef & def, int32_t value);

} // namespace IPrApi

// Kinds of change, by their save delay.
enum PrefChangeKind : uint32_t {
    PREF_CHANGE_VALUE = 0,   // 3 s
    PREF_CHANGE_WINDOW = 1,  // 30 s
};

// The store operations: `mark` marks the definition's group changed.
void PrefStoreNumber(PrefNumberId id, uint32_t value, bool mark);
void PrefStoreEnumIndex(PrefEnumId id, uint32_t position, bool mark);
// At most 255 characters are kept; true when the text changed.
bool PrefStoreString(PrefStringId id, const wchar_t text[], bool mark);
void PrefStoreValue(PrefValueId id, uint32_t value, bool mark);
void PrefStoreValueFromStored(PrefValueId id, uint32_t code, bool mark);
void PrefStoreWindow(PrefWindowId id, const PrefWindowPlacement & placement, bool mark);
void PrefStoreKeyMap(const uint32_t map[PREF_KEY_SLOTS], bool mark);
void PrefDefaultWindow(PrefWindowId id, PrefWindowPlacement * out);

// Save bookkeeping and timers.
void PrefMarkDirty(uint32_t group, PrefChangeKind kind);
void PrefClearDirty(uint32_t group);
void PrefClearAllDirty();
void PrefOnSaveTimer(const EvtDispatch * event, const void * data);

// Defaults.
void PrefResetWindows();
// Numerics, strings, values and the key map (and, with `local`, the enumerated preferences
// and the local group); without it only the account and character groups.
void PrefResetValues(bool local);
void PrefResetGroupDefaults();
void PrefApplyGraphicsDefaults();
