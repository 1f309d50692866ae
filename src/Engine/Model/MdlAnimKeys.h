// Key tracks read in place from loaded file data: where a time falls between two keys, and the
// value there for each kind of value a track holds.
#pragma once
#include "Engine/Terrain/Quat/TerrQuat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Keys `segment` and `next` with the weight of `next`; a one-key track has next == segment.
struct ModelKeySpot {
    uint32_t segment = 0;
    uint32_t next = 0;
    float    fraction = 0;
};

namespace IMdlAnimKeys {

inline int64_t TimeAt(const uint8_t * times, uint32_t stride, uint32_t i) {
    int32_t value;
    std::memcpy(&value, times + size_t(i) * stride, 4);
    return value;
}

inline float FloatAt(const uint8_t * values, size_t i) {
    float value;
    std::memcpy(&value, values + 4 * i, 4);
    return value;
}

} // namespace IMdlAnimKeys

// Inline below: the bone pass runs them for every bone of every animated instance each frame.

// `count` times (32-bit, 1e-5 s) `stride` bytes apart. Tracks come from files: a one-key track is
// constant, equal neighbouring times give fraction 0 and the fraction stays in [0, 1].
inline ModelKeySpot ModelKeyLookup(const uint8_t * times, uint32_t count, uint32_t stride, int64_t t) {
    using IMdlAnimKeys::TimeAt;
    if (count < 2 || t <= TimeAt(times, stride, 0))
        return {0, count < 2 ? 0u : 1u, 0};
    if (t >= TimeAt(times, stride, count - 1))
        return {count - 2, count - 1, 1};
    uint32_t lo = 0, hi = count - 1;
    while (hi - lo >= 2) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (t < TimeAt(times, stride, mid))
            hi = mid;
        else
            lo = mid;
    }
    const int64_t t0 = TimeAt(times, stride, lo), t1 = TimeAt(times, stride, lo + 1);
    const float f = t1 > t0 ? float(double(t - t0) / double(t1 - t0)) : 0.0f;
    return {lo, lo + 1, std::clamp(f, 0.0f, 1.0f)};
}

// A looping track's time: the clock modulo the length as a non-negative count, 0 without length.
int32_t ModelLoopTime(int64_t clock, int64_t length);

// `components` floats of each key's value, values `stride` bytes apart.
inline void ModelKeyFloats(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                           float out[]) {
    for (uint32_t c = 0; c < components; ++c) {
        const float a = IMdlAnimKeys::FloatAt(values + size_t(spot.segment) * stride, c);
        const float b = IMdlAnimKeys::FloatAt(values + size_t(spot.next) * stride, c);
        out[c] = a + spot.fraction * (b - a);
    }
}

// `components` bytes of each key's value, truncated toward zero.
void ModelKeyBytes(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                   uint8_t out[]);

// Normalised linear interpolation, taking the shorter way when a·b < 0.
inline void ModelQuatNlerp(const float a[4], const float b[4], float f, float out[4]) {
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float wb = dot < 0 ? -f : f;
    for (int c = 0; c < 4; ++c)
        out[c] = (1 - f) * a[c] + wb * b[c];
    QuatNormalizeFast(out);
}

inline void ModelKeyQuat(const uint8_t * values, const ModelKeySpot & spot, float out[4]) {
    float a[4], b[4];
    std::memcpy(a, values + 16 * size_t(spot.segment), 16);
    std::memcpy(b, values + 16 * size_t(spot.next), 16);
    ModelQuatNlerp(a, b, spot.fraction, out);
}

// A track of `count` keys: the times, then the values (`valueBytes` each), as bone tracks hold them.
struct ModelTrack {
    const uint8_t * times = nullptr;
    uint32_t        count = 0;
    const uint8_t * Values() const { return times + 4 * count; }
    bool            Present() const { return count != 0; }
};
