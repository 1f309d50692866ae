// What particle clouds share with lightning: the effects' own random generator, random values
// and vectors from (minimum, range) pairs, colour keys sampled into tables, and halved colours.
#pragma once
#include "Engine/Gr/GrMatrix.h"

#include <cstdint>
#include <vector>

// A (minimum, maximum) pair as callers pass ranges; stored as minimum and maximum - minimum.
struct GrCloudRange {
    float minimum;
    float maximum;
};

namespace IGrCloud {

// The runtime's linear congruential formula with its state in each effect, so that nothing else
// shifts an effect's sequence and tests can seed it.
struct CRandom {
    uint32_t state = 0;

    // 0..32767.
    uint32_t Next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
    // 0..1.
    float Unit() { return float(Next()) * (1.0f / 32767.0f); }
    // minimum + rand x range / 32767; a range of 0 draws nothing.
    float Value(float minimum, float range) { return range == 0.0f ? minimum : minimum + Unit() * range; }
    // Zero for (0, 0); a point in the ball of radius `range` for minimum 0; otherwise a unit
    // direction times a value of (minimum, range).
    Vec3  Vector(float minimum, float range);
    // Vector() turned into the half space of `normal`.
    Vec3  Hemisphere(float minimum, float range, const Vec3 & normal);
};

// (minimum, maximum) as (minimum, range); a reversed pair is a programming error.
float RangeOf(const GrCloudRange & range, const char source[]);

// Colour keys sampled at `entries` points over 0..maxLife (linear between the keys around each
// sample, clamped to the first and last, bytes apart and truncated); returns samples per second.
float SampleColours(uint32_t count, const float times[], const uint32_t values[], uint32_t entries, float maxLife,
                    std::vector<uint32_t> * table);
float SampleSizes(uint32_t count, const float times[], const float values[], uint32_t entries, float maxLife,
                  std::vector<float> * table);

// The first matrix of a palette; the identity for none.
const GrMatrix4x3 & PaletteFirst(const GrMatrix4x3 * palette);

inline uint32_t HalveColour(uint32_t argb) {
    return (argb >> 1) & 0x7F7F7F7Fu;
}

// A vertex of format 0x109: position, ARGB colour, one texture pair.
struct Vertex {
    Vec3     position;
    uint32_t colour;
    float    u;
    float    v;
};
static_assert(sizeof(Vertex) == 24);

constexpr uint32_t VERTEX_FORMAT = 0x109;
constexpr uint32_t PASS_HALVE_COLOURS = 0x2000;

} // namespace IGrCloud
