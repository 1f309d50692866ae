// Definition tables of every preference kind: names, storage group, stored numbers, limits
// and defaults. The table index is the preference identifier.
#pragma once
#include "App/PrApi.h"

#include <cstdint>

// How a definition's default is found when it is not a fixed number.
enum PrefDefaultRule : uint32_t {
    PREF_DEFAULT_FIXED = 0,
    PREF_DEFAULT_DEVICE,         // from the graphics defaults
    PREF_DEFAULT_USER_LANGUAGE,  // the user's language through the clamp rule
    PREF_DEFAULT_FIRST_PAIR,     // the value of the mapping list's first pair
};

enum : uint32_t {
    PREF_STRING_EXACT = 1,  // compare flag: case-sensitive
    PREF_VALUE_CHECKED = 1, // value flag: setters report values the clamp rule changes
    PREF_WINDOW_DEF_VISIBLE = 1,
};

struct PrefValueDef;

using PrefClampProc = uint32_t (*)(const PrefValueDef & def, uint32_t value);
// A list of {value, stored code} pairs of 32-bit words, flattened; count in pairs.
using PrefMappingProc = void (*)(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);
using PrefStringConvertProc = void (*)(const wchar_t text[], wchar_t out[PREF_STRING_CHARS]);

struct PrefNumberDef {
    const wchar_t * name;  // null: never in the "Prefs" file
    uint32_t storedBit;
    uint32_t group;
    uint32_t defaultValue;
    PrefDefaultRule rule;
};

struct PrefEnumDef {
    const wchar_t * name;
    uint32_t valueCount;
    const int32_t * values;
    uint32_t idNumber;
    uint32_t group;
    int32_t defaultValue;
    PrefDefaultRule rule;
};

struct PrefStringDef {
    const wchar_t * name;
    uint32_t compareFlags;
    PrefStringConvertProc convert;
    uint32_t storedNumber;
    uint32_t group;
};

struct PrefValueDef {
    const wchar_t * name;
    uint32_t flags;
    uint32_t storedId;
    uint32_t group;
    PrefClampProc clamp;
    uint32_t low;
    uint32_t high;
    PrefMappingProc mapping;
    uint32_t defaultValue;
    PrefDefaultRule rule;
};

struct PrefWindowDef {
    const wchar_t * name;
    uint32_t storedId;
    uint32_t group;
    uint32_t flags;
};

// Records by identifier; an identifier out of range is an assertion.
const PrefNumberDef & PrConstNumber(uint32_t id);
const PrefEnumDef &   PrConstEnum(uint32_t id);
const PrefStringDef & PrConstString(uint32_t id);
const PrefValueDef &  PrConstValue(uint32_t id);
const PrefWindowDef & PrConstWindow(uint32_t id);

// The index of the definition with that stored number, or the table's size when none has it.
uint32_t PrConstFindNumber(uint32_t storedBit);
uint32_t PrConstFindValue(uint32_t storedId);
uint32_t PrConstFindWindow(uint32_t storedId);

// The first definition of the group at or after `from`, or the table's size.
uint32_t PrConstNextNumber(uint32_t group, uint32_t from);
uint32_t PrConstNextEnum(uint32_t group, uint32_t from);
uint32_t PrConstNextString(uint32_t group, uint32_t from);
uint32_t PrConstNextValue(uint32_t group, uint32_t from);
uint32_t PrConstNextWindow(uint32_t group, uint32_t from);

// Clamp rules: limits (a value above the upper bound becomes the lower bound), the text
// language and the audio language.
uint32_t PrConstClampRange(const PrefValueDef & def, uint32_t value);
uint32_t PrConstClampLanguage(const PrefValueDef & def, uint32_t value);
uint32_t PrConstClampAudioLanguage(const PrefValueDef & def, uint32_t value);
