/*
 * Converts floats to integers by adding a large bias and reading the mantissa bits, and adds bit
 * scans and vector helpers. Floor and ceiling start from the rounded value and correct it by one.
 * The asserted ranges keep the biased sum where that bit reading holds.
 */
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/EdError.h"

#include <cmath>

namespace IMath {

// 1.75 x 2^23: the sum's ulp is 1, so its low mantissa bits hold the rounded value plus 2^21.
constexpr float kRoundBias = 14680064.0f;
// 1.5 x 2^23 for the unsigned forms.
constexpr float kRoundBiasUnsigned = 12582912.0f;
static_assert(std::bit_cast<uint32_t>(kRoundBias) == 0x4B600000);
static_assert(std::bit_cast<uint32_t>(kRoundBiasUnsigned) == 0x4B400000);

constexpr float kIntLimit = 2097151.0f;
constexpr float kUnsignedLimit = 4194303.0f;

// The sum is stored as a single-precision float (also where the FPU keeps more precision).
inline int32_t Round(float x) {
    float sum = x + kRoundBias;
    return int32_t(std::bit_cast<uint32_t>(sum) & 0x3FFFFF) - 0x200000;
}

inline uint32_t RoundUnsigned(float x) {
    float sum = x + kRoundBiasUnsigned;
    return std::bit_cast<uint32_t>(sum) & 0x3FFFFF;
}

// The length is taken before out is written, so out may be v itself, as Vec2NormalizeSelf relies
// on. A zero length gives a zero vector and false instead of a division by zero.
bool Vec2NormalizeTo(Vec2 * out, const Vec2 & v) {
    float lengthSq = Vec2Dot(v, v);
    if (lengthSq == 0.0f) {
        *out = {0.0f, 0.0f};
        return false;
    }
    *out = Vec2MulScalar(v, 1.0f / std::sqrt(lengthSq));
    return true;
}

bool Vec3NormalizeTo(Vec3 * out, const Vec3 & v) {
    float lengthSq = Vec3Dot(v, v);
    if (lengthSq == 0.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return false;
    }
    *out = Vec3MulScalar(v, 1.0f / std::sqrt(lengthSq));
    return true;
}

} // namespace IMath

int32_t MathRoundToInt(float x) {
    ASSERT(x >= -IMath::kIntLimit && x <= IMath::kIntLimit);
    return IMath::Round(x);
}

// Rounding can land above x, and then one is taken off: -2.5 rounds to -2, which becomes -3.
int32_t MathFloorToInt(float x) {
    ASSERT(x >= -IMath::kIntLimit && x <= IMath::kIntLimit);
    int32_t r = IMath::Round(x);
    return float(r) > x ? r - 1 : r;
}

int32_t MathCeilToInt(float x) {
    ASSERT(x >= -IMath::kIntLimit && x <= IMath::kIntLimit);
    int32_t r = IMath::Round(x);
    return float(r) < x ? r + 1 : r;
}

float MathRoundF(float x) {
    return float(MathRoundToInt(x));
}

float MathFloorF(float x) {
    return float(MathFloorToInt(x));
}

float MathCeilF(float x) {
    return float(MathCeilToInt(x));
}

// -0.5 is the lowest input because the tie still rounds to 0; below it the masked bits would wrap
// to a huge value.
uint32_t MathRoundToUnsigned(float x) {
    ASSERT(x >= -0.5f && x <= IMath::kUnsignedLimit);
    return IMath::RoundUnsigned(x);
}

uint32_t MathCeilToUnsigned(float x) {
    ASSERT(x >= -0.5f && x <= IMath::kUnsignedLimit);
    uint32_t r = IMath::RoundUnsigned(x);
    return float(r) < x ? r + 1 : r;
}

// Stricter than the ceiling's bound: for -0.3 the rounded 0 exceeds x, and r - 1 would wrap.
uint32_t MathFloorToUnsigned(float x) {
    ASSERT(x >= 0.0f && x <= IMath::kUnsignedLimit);
    uint32_t r = IMath::RoundUnsigned(x);
    return float(r) > x ? r - 1 : r;
}

int32_t MathFloorClamped(float x, int32_t limit) {
    ASSERT(limit >= 0 && float(limit) <= IMath::kIntLimit);
    // Written as a negation so that NaN also gives 0.
    if (!(x > 0.0f))
        return 0;
    return x >= float(limit) ? limit : MathFloorToInt(x);
}

int32_t MathCeilClamped(float x, int32_t limit) {
    ASSERT(limit >= 0 && float(limit) <= IMath::kIntLimit);
    if (!(x > 0.0f))
        return 0;
    return x >= float(limit) ? limit : MathCeilToInt(x);
}

// For 40, binary 101000, this gives 5 and MathBitScanLow gives 3; zero has no set bit to report.
unsigned MathBitScanHigh(uint32_t value) {
    ASSERT(value);
    return unsigned(31 - std::countl_zero(value));
}

unsigned MathBitScanLow(uint32_t value) {
    ASSERT(value);
    return unsigned(std::countr_zero(value));
}

void MathVec2Normalize(Vec2 * out, const Vec2 & v) {
    IMath::Vec2NormalizeTo(out, v);
}

void MathVec3Normalize(Vec3 * out, const Vec3 & v) {
    IMath::Vec3NormalizeTo(out, v);
}

bool Vec2NormalizeSelf(Vec2 * v) {
    return IMath::Vec2NormalizeTo(v, *v);
}

bool Vec3NormalizeSelf(Vec3 * v) {
    return IMath::Vec3NormalizeTo(v, *v);
}

// Angle in radians, axis of unit length. A v parallel to the axis has no cross part, and v * c
// plus v * (1 - c) leaves it unchanged.
void Vec3RotateAxis(Vec3 * out, const Vec3 & v, const Vec3 & axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Vec3 cross;
    Vec3Cross(&cross, axis, v);
    const float along = Vec3Dot(axis, v) * (1 - c);
    *out = {v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
            v.z * c + cross.z * s + axis.z * along};
}
