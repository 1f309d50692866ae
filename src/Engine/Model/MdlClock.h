// The model clock: 1e-5 s units since start, 64 bits wide so that nothing derived from it
// changes after 2^31 units (about six hours).
#pragma once
#include <cstdint>

constexpr float MODEL_UNITS_PER_SECOND = 100000.0f;

// Seconds to clock units, truncated toward zero.
inline int32_t ModelSecondsToUnits(float seconds) {
    return int32_t(seconds * MODEL_UNITS_PER_SECOND);
}

int64_t ModelClock();
