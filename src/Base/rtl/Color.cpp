/*
 * Averages 3-byte colours and converts float colours between RGB and HSL. Both conversions treat
 * hue as a fraction of a full turn and share the same third constants, so the channel offsets
 * agree in each direction. No state is kept between calls.
 */
#include "Base/rtl/Color.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <bit>

namespace IColor {

// Slightly below one third and two thirds; the hue arithmetic is tuned to them.
constexpr float kThird = 0.333333f;
constexpr float kTwoThirds = 0.666666f;
constexpr float kSixth = 0.16666667f;
static_assert(std::bit_cast<uint32_t>(kThird) == 0x3EAAAA9F);
static_assert(std::bit_cast<uint32_t>(kTwoThirds) == 0x3F2AAA9F);

float HueToChannel(float p, float q, float t) {
    // One wrap is enough: a hue in [0, 1] arrives shifted by at most a third.
    if (t < 0.0f)
        t += 1.0f;
    else if (t > 1.0f)
        t -= 1.0f;
    float value;
    if (6.0f * t < 1.0f)
        value = p + (q - p) * 6.0f * t;
    else if (2.0f * t < 1.0f)
        value = q;
    else if (3.0f * t < 2.0f)
        value = p + (q - p) * (kTwoThirds - t) * 6.0f;
    else
        value = p;
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace IColor

void ColorAverageRgb(size_t count, const Color24 colours[], Color24 * out) {
    ASSERT(count);
    for (int c = 0; c < 3; ++c) {
        size_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum += 255u - colours[i].channel[c];
        // Averaging complements turns the truncating division into rounding up: for 1 and 2 the
        // sum is 254 + 253 = 507, 507 / 2 gives 253, and 255 - 253 = 2.
        out->channel[c] = uint8_t(255u - sum / count);
    }
}

void ColorHslToRgb(float * redOut, float * greenOut, float * blueOut, float hue, float saturation, float lightness) {
    if (saturation == 0.0f) {
        *redOut = *greenOut = *blueOut = lightness;
        return;
    }
    // q becomes the highest channel level and p the lowest, with lightness midway between them.
    float q = lightness < 0.5f ? lightness * (1.0f + saturation) : lightness + saturation - lightness * saturation;
    float p = 2.0f * lightness - q;
    *redOut = IColor::HueToChannel(p, q, hue + IColor::kThird);
    *greenOut = IColor::HueToChannel(p, q, hue);
    *blueOut = IColor::HueToChannel(p, q, hue - IColor::kThird);
}

void ColorRgbToHsl(float * hueOut, float * saturationOut, float red, float green, float blue, float * lightnessOut) {
    float high = std::max({red, green, blue});
    float low = std::min({red, green, blue});
    float lightness = (high + low) / 2.0f;
    *lightnessOut = lightness;
    // Grey has no hue, and leaving here keeps the divisor d below from being zero.
    if (high == low) {
        *hueOut = *saturationOut = 0.0f;
        return;
    }
    float d = high - low;
    *saturationOut = lightness >= 0.5f ? d / (2.0f - high - low) : d / (high + low);
    float redTerm = (d / 2.0f + (high - red) * IColor::kSixth) / d;
    float greenTerm = (d / 2.0f + (high - green) * IColor::kSixth) / d;
    float blueTerm = (d / 2.0f + (high - blue) * IColor::kSixth) / d;
    float hue;
    if (red == high)
        hue = blueTerm - greenTerm;
    else if (green == high)
        hue = IColor::kThird + redTerm - blueTerm;
    else
        hue = IColor::kTwoThirds + greenTerm - redTerm;
    // With red highest and blue above green the difference is negative: magenta (1, 0, 1) gives
    // 0.5 - 0.667 = -0.167, which wraps to 0.833.
    if (hue < 0.0f)
        hue += 1.0f;
    else if (hue > 1.0f)
        hue -= 1.0f;
    *hueOut = hue;
}
