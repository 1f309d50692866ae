#include "Engine/Terrain/Quat/TerrQuat.h"

#include <cmath>

namespace ITerrQuat {

constexpr float NEAR_LOW = 0.9f;
constexpr float NEAR_HIGH = 1.1f;

}  // namespace ITerrQuat

void QuatNormalizeFast(float q[4]) {
    const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    float factor;
    if (s >= ITerrQuat::NEAR_LOW && s <= ITerrQuat::NEAR_HIGH) {
        // Two Newton steps for 1 / sqrt(s) from 1, folded into one polynomial.
        const float a = 3.0f - s;
        factor = a * (12.0f - s * a * a) / 16.0f;
    } else {
        factor = 1.0f / std::sqrt(s);
    }
    for (int i = 0; i < 4; ++i)
        q[i] *= factor;
}
