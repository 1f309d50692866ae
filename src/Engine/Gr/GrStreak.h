// Streaks: trails left behind by two moving points (the edge of a swung weapon). Each trail
// emits cross-sections at a fixed spacing in time or distance along the recent path, lets them
// drift and fade, and is drawn as a ribbon between the two points (dynamic geometry, 0x109).
#pragma once
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

#include <cstdint>

using HGrStreak = HandleRec *;

// Trail flags.
enum : uint32_t {
    GR_STREAK_CONSTANT_ALPHA = 0x1,
    GR_STREAK_ABSOLUTE_TEXTURE = 0x2,  // u from the spacing emitted so far, not from the head
    GR_STREAK_BY_DISTANCE = 0x4,       // spacing and step measured by point A's travel
};

HGrStreak GrStreakCreate(uint32_t slot);
// Duration (how long a cross-section takes to fade) and spacing above 0; returns the trail's number.
uint32_t  GrStreakSetup(HGrStreak streak, uint32_t flags, float duration, float spacing, float textureScale);
// Advances a trail by `step` to the points' new positions and velocities.
void      GrStreakAddPoint(HGrStreak streak, uint32_t trail, float step, const Vec3 & a, const Vec3 & velocityA,
                           const Vec3 & b, const Vec3 & velocityB);
void      GrStreakSetColors(HGrStreak streak, uint32_t trail, uint32_t argb);
// The union of the trails' boxes; empty bounds when no trail has points.
void      GrStreakUpdateBounds(HGrStreak streak);

#ifdef OV_DEV
// Test seams: a trail's cross-sections from the oldest (14 floats each: A, B, their velocities,
// life fraction, texture position) and its accumulator.
uint32_t GrStreakTestSections(HGrStreak streak, uint32_t trail, float out[][14], uint32_t capacity);
float    GrStreakTestAccumulator(HGrStreak streak, uint32_t trail);
// A trail's setup: duration, spacing and texture scale; returns its flags.
uint32_t GrStreakTestSetup(HGrStreak streak, uint32_t trail, float values[3]);
#endif
