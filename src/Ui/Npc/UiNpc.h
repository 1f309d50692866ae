// NPC, trade and notice windows: the services the preferences call.
#pragma once
#include <cstdint>

// With flag 0, the automated-tournament window's {value, stored code} pairs (flattened, count
// in pairs); a non-zero flag leaves the outs as they are.
void UiQueryTableType0(uint32_t flag, const uint32_t ** pairs, uint32_t * count);
