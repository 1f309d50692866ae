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

constexpr uint32_t AG_HASH_STOP_AGENT   = 0x3B90E4A1;
constexpr uint32_t AG_HASH_END_TURN     = 0x7C25D819;
constexpr uint32_t AG_HASH_SET_FACING   = 0x19E6A73D;
constexpr uint32_t AG_HASH_MOVE_TO      = 0x64F1B28B;
constexpr uint32_t AG_HASH_TURN_AGENT   = 0x0DA85C57;
