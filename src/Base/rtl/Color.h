// Colours: ARGB words of memory-order bytes, averages of 3-byte colours and conversions between
// RGB and HSL (floats in [0, 1]).
#pragma once
#include <cstddef>
#include <cstdint>

// Three 8-bit channels in memory order.
struct Color24 {
    uint8_t channel[3];
};

// The ARGB word of a colour written as its four bytes in memory order: blue, green, red, alpha.
constexpr uint32_t ColorArgbFromBytes(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
    return uint32_t(alpha) << 24 | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// Per channel, the mean of the colours rounded up.
void ColorAverageRgb(size_t count, const Color24 colours[], Color24 * out);

void ColorHslToRgb(float * redOut, float * greenOut, float * blueOut, float hue, float saturation, float lightness);
void ColorRgbToHsl(float * hueOut, float * saturationOut, float red, float green, float blue, float * lightnessOut);
