// The model labels' motion profiles: a scale, an alpha and a rise curve of key frames each, linear
// or through the neighbouring keys, and the profile's duration.
#pragma once
#include <cstdint>

struct AtCurveKey {
    float time, value;
};

struct AtCurve {
    const AtCurveKey * keys;
    bool               cubic;
    uint32_t           count;
};

struct AtModelFloatProfile {
    float   duration;
    AtCurve scale, alpha, rise;
};

constexpr uint32_t AT_PROFILE_COUNT = 3;
// Numbers above 0, numbers of 0 or less, and words; the durations are computed on the first call.
const AtModelFloatProfile & AtModelFloatGetProfile(uint32_t index);
// The curve's value at the time (seconds).
float AtCurveEvaluate(const AtCurveKey keys[], uint32_t count, float t, bool cubic);
