// Skill, status and character windows: the services the preferences call.
#pragma once
#include <cstdint>

// The skill list's {value, stored code} pairs of value preference 16, 17 or 18 (flattened,
// count in pairs); any other index gives null and 0.
void UiQueryTableType16to18(uint32_t valueIndex, const uint32_t ** pairs, uint32_t * count);
