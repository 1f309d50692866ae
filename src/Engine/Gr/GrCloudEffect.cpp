/*
 * Draws random vectors and samples key tables for particle effects. Vectors come from CRandom's
 * own state, so the same seed and the same calls give the same results. SampleColours and
 * SampleSizes turn unevenly timed keys into evenly spaced entries: SampleRate fixes the spacing,
 * SampleTime gives an entry its time and Around finds the keys to blend. The returned rate lets a
 * reader turn an age into an entry without searching the keys.
 */
#include "Engine/Gr/GrCloudEffect.h"
#include "Base/rtl/EdError.h"

namespace IGrCloud {

Vec3 CRandom::Vector(float minimum, float range) {
    if (minimum == 0.0f && range == 0.0f)
        return {0, 0, 0};
    // Points are drawn in a cube and kept only inside the ball, which spreads them evenly; the
    // number of draws varies.
    if (minimum == 0.0f) {
        for (;;) {
            const float x = (Unit() * 2 - 1) * range;
            const float y = (Unit() * 2 - 1) * range;
            const float z = (Unit() * 2 - 1) * range;
            if (x * x + y * y + z * z <= range * range)
                return {x, y, z};
        }
    }
    Vec3 d;
    float squared;
    // A zero vector would divide by zero below, and points outside the ball would favour the
    // cube's corners.
    do {
        d.x = Unit() * 2 - 1;
        d.y = Unit() * 2 - 1;
        d.z = Unit() * 2 - 1;
        squared = Vec3Dot(d, d);
    } while (squared == 0.0f || squared > 1.0f);
    const float length = MathFastSqrt(squared);
    return Vec3MulScalar(d, Value(minimum, range) / length);
}

Vec3 CRandom::Hemisphere(float minimum, float range, const Vec3 & normal) {
    const Vec3 v = Vector(minimum, range);
    return Vec3Dot(v, normal) < 0 ? Vec3MulScalar(v, -1.0f) : v;
}

const GrMatrix4x3 & PaletteFirst(const GrMatrix4x3 * palette) {
    static const GrMatrix4x3 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
    return palette ? palette[0] : identity;
}

float RangeOf(const GrCloudRange & range, const char source[]) {
    ASSERTMSG(range.minimum <= range.maximum, source);
    return range.maximum - range.minimum;
}

namespace {

// The two keys around time t and the weight of the second.
void Around(uint32_t count, const float times[], float t, uint32_t * first, float * weight) {
    if (t <= times[0]) {
        *first = 0;
        *weight = 0;
        return;
    }
    if (t >= times[count - 1]) {
        *first = count - 1;
        *weight = 0;
        return;
    }
    // Here t lies strictly between the first and last time, so the search stays in range. Passing
    // equal times keeps the divisor above 0: times 0, 1, 1, 2 at t = 1 give k = 2, weight 0.
    uint32_t k = 0;
    while (times[k + 1] <= t)
        ++k;
    *first = k;
    *weight = (t - times[k]) / (times[k + 1] - times[k]);
}

float SampleRate(uint32_t entries, float maxLife) {
    // The last entry falls on maxLife: 5 entries over 2 seconds give 2 per second.
    return entries > 1 ? float(entries - 1) / maxLife : 0.0f;
}

float SampleTime(uint32_t j, float rate) {
    return rate > 0 ? float(j) / rate : 0.0f;
}

} // namespace

float SampleColours(uint32_t count, const float times[], const uint32_t values[], uint32_t entries, float maxLife,
                    std::vector<uint32_t> * table) {
    const float rate = SampleRate(entries, maxLife);
    table->resize(entries);
    for (uint32_t j = 0; j < entries; ++j) {
        uint32_t k;
        float w;
        Around(count, times, SampleTime(j, rate), &k, &w);
        // Weight 0 can mean the last key, where k + 1 would be out of range.
        const uint32_t a = values[k], b = values[w > 0 ? k + 1 : k];
        uint32_t out = 0;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
            out |= uint32_t(x + (y - x) * w) << shift;
        }
        (*table)[j] = out;
    }
    return rate;
}

float SampleSizes(uint32_t count, const float times[], const float values[], uint32_t entries, float maxLife,
                  std::vector<float> * table) {
    const float rate = SampleRate(entries, maxLife);
    table->resize(entries);
    for (uint32_t j = 0; j < entries; ++j) {
        uint32_t k;
        float w;
        Around(count, times, SampleTime(j, rate), &k, &w);
        const float a = values[k], b = values[w > 0 ? k + 1 : k];
        (*table)[j] = a + (b - a) * w;
    }
    return rate;
}

} // namespace IGrCloud
