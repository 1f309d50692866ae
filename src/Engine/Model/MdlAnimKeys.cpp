/*
 * Wraps a clock into a track's length and blends byte-valued keys.
 */
#include "Engine/Model/MdlAnimKeys.h"

#include <algorithm>
#include <cstring>

int32_t ModelLoopTime(int64_t clock, int64_t length) {
    if (length <= 0)
        return 0;
    // The remainder takes the clock's sign: for length 100, -30 gives -30, moved up to 70.
    const int64_t r = clock % length;
    return int32_t(r < 0 ? r + length : r);
}

void ModelKeyBytes(const uint8_t * values, uint32_t stride, uint32_t components, const ModelKeySpot & spot,
                   uint8_t out[]) {
    for (uint32_t c = 0; c < components; ++c) {
        const float a = values[size_t(spot.segment) * stride + c];
        const float b = values[size_t(spot.next) * stride + c];
        // Values 10 and 20 at fraction 0.25 blend to 12.5, stored as 12.
        out[c] = uint8_t(std::clamp(a + spot.fraction * (b - a), 0.0f, 255.0f));
    }
}
