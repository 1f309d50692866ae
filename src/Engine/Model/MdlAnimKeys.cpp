#include "Engine/Model/MdlAnimKeys.h"

#include "Engine/Terrain/Quat/TerrQuat.h"

#include <algorithm>
#include <cstring>

namespace {

int64_t TimeAt(const uint8_t * times, uint32_t stride, uint32_t i) {
    int32_t value;
    std::memcpy(&value, times + size_t(i) * stride, 4);
    return value;
}

float FloatAt(const uint8_t * values, size_t i) {
    float value;
    std::memcpy(&value, values + 4 * i, 4);
    return value;
}

} // namespace

ModelKeySpot ModelKeyLookup(const uint8_t * times, uint32_t count, uint32_t stride, int64_t t) {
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

int32_t ModelLoopTime(int64_t clock, int64_t length) {
    if (length <= 0)
        return 0;
    const int64_t r = clock % length;
    return int32_t(r < 0 ? r + length : r);
}

void ModelKeyFloats(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                    float out[]) {
    for (uint32_t c = 0; c < components; ++c) {
        const float a = FloatAt(values + size_t(spot.segment) * stride, c);
        const float b = FloatAt(values + size_t(spot.next) * stride, c);
        out[c] = a + spot.fraction * (b - a);
    }
}

void ModelKeyBytes(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                   uint8_t out[]) {
    for (uint32_t c = 0; c < components; ++c) {
        const float a = values[size_t(spot.segment) * stride + c];
        const float b = values[size_t(spot.next) * stride + c];
        out[c] = uint8_t(std::clamp(a + spot.fraction * (b - a), 0.0f, 255.0f));
    }
}

void ModelQuatNlerp(const float a[4], const float b[4], float f, float out[4]) {
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float wb = dot < 0 ? -f : f;
    for (int c = 0; c < 4; ++c)
        out[c] = (1 - f) * a[c] + wb * b[c];
    QuatNormalizeFast(out);
}

void ModelKeyQuat(const uint8_t * values, const ModelKeySpot & spot, float out[4]) {
    float a[4], b[4];
    std::memcpy(a, values + 16 * size_t(spot.segment), 16);
    std::memcpy(b, values + 16 * size_t(spot.next), 16);
    ModelQuatNlerp(a, b, spot.fraction, out);
}
