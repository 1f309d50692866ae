// Key tracks read in place from loaded file data: where a time falls between two keys, and the
// value there for each kind of value a track holds.
#pragma once
#include <cstdint>

// Keys `segment` and `next` with the weight of `next`; a one-key track has next == segment.
struct ModelKeySpot {
    uint32_t segment = 0;
    uint32_t next = 0;
    float    fraction = 0;
};

// `count` times (32-bit, 1e-5 s) `stride` bytes apart. Tracks come from files: a one-key track is
// constant, equal neighbouring times give fraction 0 and the fraction stays in [0, 1].
ModelKeySpot ModelKeyLookup(const uint8_t * times, uint32_t count, uint32_t stride, int64_t t);
// A looping track's time: the clock modulo the length as a non-negative count, 0 without length.
int32_t      ModelLoopTime(int64_t clock, int64_t length);
// `components` floats of each key's value, values `stride` bytes apart.
void         ModelKeyFloats(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                            float out[]);
// `components` bytes of each key's value, truncated toward zero.
void         ModelKeyBytes(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                           uint8_t out[]);
// Normalised linear interpolation, taking the shorter way when a·b < 0.
void         ModelQuatNlerp(const float a[4], const float b[4], float f, float out[4]);
void         ModelKeyQuat(const uint8_t * values, const ModelKeySpot & spot, float out[4]);

// A track of `count` keys: the times, then the values (`valueBytes` each), as bone tracks hold them.
struct ModelTrack {
    const uint8_t * times = nullptr;
    uint32_t        count = 0;
    const uint8_t * Values() const { return times + 4 * count; }
    bool            Present() const { return count != 0; }
};
