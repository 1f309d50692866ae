// The trail grid: the player's route over the current map as points at least a cell apart, one
// 16-bit word per 1152-unit cell (0 empty, else 0x8000 | fy << 6 | fx, the point's place in the
// cell in 63rds).
#pragma once
#include <cstdint>

constexpr float AV_TRAIL_CELL = 1152.0f;

// Allocated empty over the current map's rectangle; freed.
void AvFootprintTrailInitialize();
void AvFootprintTrailShutdown();
