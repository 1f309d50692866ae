// QuatNormalizeFast: the polynomial inside [0.9, 1.1] against the plain normalisation outside,
// and the edges of the range.
#include "Engine/Terrain/Quat/TerrQuat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TerrQuat, PolynomialNearUnitLengthSquareRootElsewhere) {
    const struct {
        float scale;       // of the unit quaternion (0.5, 0.5, 0.5, 0.5)
        float factor;      // expected multiplier
    } cases[] = {
        {1.0f, 1.0f},
        // s = 1.05^2 = 1.1025: outside, exact.
        {1.05f, 1.0f / 1.05f},
        // s = 1.1 and 0.9 exactly (by a scale of sqrt(s)): the polynomial.
        {std::sqrt(1.1f), (3 - 1.1f) * (12 - 1.1f * (3 - 1.1f) * (3 - 1.1f)) / 16},
        {std::sqrt(0.9f), (3 - 0.9f) * (12 - 0.9f * (3 - 0.9f) * (3 - 0.9f)) / 16},
        {0.5f, 2.0f},
        {3.0f, 1.0f / 3.0f},
    };
    for (const auto & c : cases) {
        SCOPED_TRACE(c.scale);
        float q[4] = {0.5f * c.scale, 0.5f * c.scale, 0.5f * c.scale, 0.5f * c.scale};
        const float s = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        const bool near = s >= 0.9f && s <= 1.1f;
        const float factor = near ? (3 - s) * (12 - s * (3 - s) * (3 - s)) / 16 : 1.0f / std::sqrt(s);
        EXPECT_NEAR(factor, c.factor, 1e-4f);
        QuatNormalizeFast(q);
        for (float v : q)
            EXPECT_FLOAT_EQ(v, 0.5f * c.scale * factor);
        // The polynomial is close to the true normalisation over its range.
        EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]), 1.0f, near ? 2e-3f : 1e-6f);
    }
}

}  // namespace
