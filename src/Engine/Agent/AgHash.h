// The model's running check values: every state-changing command mixes its own constant, then
// its argument, into the command hash. Nothing reads them; they help compare two runs.
#pragma once
#include <cstdint>

constexpr uint32_t AG_HASH_ADVANCE_TIME = 0x6A1D3C07;
constexpr uint32_t AG_HASH_REMOVE_ALL   = 0x2F84B1E9;
constexpr uint32_t AG_HASH_WORLD_BOUNDS = 0x51C7E62D;

inline uint32_t AgHashMix(uint32_t h, uint32_t value) {
    return (h * 7 + value) ^ (h >> 24);
}
