// The mission client's map rules: which region slot a map shows, and which maps take the
// map-type text.
#pragma once
#include <cstdint>

constexpr uint32_t MSN_REGION_SLOT_NONE = 17;

// The slot of the first row for this flag (zero or not) and key, MSN_REGION_SLOT_NONE without one.
uint32_t MsnRegionSlotLookup(uint32_t flag, uint32_t key);
// 1 for map type 4, territory -2, or instance kind 1 with map flag 0x40000 or map type 6.
int MsnCheckMapTypeRule(int32_t territory, uint32_t instanceKind, uint32_t mapType, uint32_t mapFlags);
