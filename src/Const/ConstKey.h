// Key actions: their display names, the names of the keys and the default key map.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_KEY_SLOTS        = 117;  // key slots 0..116
constexpr uint32_t CONST_KEY_NONE         = 116;  // the slot of no key; an unbound entry
constexpr uint32_t CONST_KEY_ACTION_FIRST = 128;
constexpr uint32_t CONST_KEY_ACTION_LAST  = 297;

// The encoded long name of an action 128..297, with the number of a numbered action.
const uint16_t * ConstGetKeyActionName(uint32_t action);
// The encoded name of a key slot (0..116) or of an action (117 and up), for key-binding lists.
// Codes of no action (117..127, above 297) come from stored or server-sent preferences: they
// answer the "no text" id.
const uint16_t * ConstGetKeyText(uint32_t code);
