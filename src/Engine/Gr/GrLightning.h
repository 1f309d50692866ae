// Lightning: strike sources fire at their own rates towards randomly chosen targets; each strike
// is a bolt with a jagged path (midpoint displacement) that re-jitters at a flicker rate and is
// drawn as a camera-facing ribbon (dynamic geometry, format 0x109).
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrCloudEffect.h"

#include <cstdint>

using HGrLightning = HandleRec *;

// Where a strike starts or ends around a source's or target's position.
enum GrLightningKind : uint32_t {
    GR_LIGHTNING_CIRCLE = 0,      // in the x-y plane
    GR_LIGHTNING_HEMISPHERE = 1,  // on the side facing the other end
    GR_LIGHTNING_BALL = 2,
};

constexpr uint32_t GR_LIGHTNING_MAX_TARGETS = 32;

// Option flags.
constexpr uint32_t GR_LIGHTNING_BOLT_PHASE = 0x1;  // every bolt its own texture phase

// `segments` interior points per bolt (at least 1); `scroll` texture repeats per second;
// `textureLength` world units per repeat.
HGrLightning GrLightningCreate(uint32_t slot, float lifeMinimum, float lifeMaximum, float flicker, uint32_t segments,
                               float scroll, float textureLength, float halfWidth, float displacement,
                               uint32_t options);
// The interval is raised to at least 0.01 s. Returns the source's number.
uint32_t GrLightningAddSource(HGrLightning effect, GrLightningKind kind, float interval, GrCloudRange spread,
                              const Vec3 & position, uint32_t targetMask);
// Targets are numbered in the order of adding; at most 32.
uint32_t GrLightningAddTarget(HGrLightning effect, GrLightningKind kind, GrCloudRange spread, const Vec3 & position);
// Bolts of the source (ending at the target) move with its position.
void     GrLightningSetSource(HGrLightning effect, uint32_t source, GrLightningKind kind, float interval,
                              GrCloudRange spread, const Vec3 & position, uint32_t targetMask);
void     GrLightningSetTarget(HGrLightning effect, uint32_t target, GrLightningKind kind, GrCloudRange spread,
                              const Vec3 & position);
// dt is limited to 1 s. Non-zero while bolts exist.
uint32_t GrLightningAdvance(HGrLightning effect, uint32_t sourceMask, float dt, uint32_t targetMask);
// Colour (ARGB) over a bolt's age.
void     GrLightningSetKeyTable(HGrLightning effect, uint32_t count, const float times[], const uint32_t colours[]);
// Restarts the effect's random sequence.
void     GrLightningSeed(HGrLightning effect, uint32_t seed);

#ifdef OV_DEV
// Test seams: the bolt count, a bolt's ends and lateral offsets (segments + 2 pairs), and a
// source's accumulator.
uint32_t GrLightningTestBolts(HGrLightning effect);
void     GrLightningTestBolt(HGrLightning effect, uint32_t bolt, Vec3 ends[2], const Vec2 ** offsets);
void     GrLightningTestSetAccumulator(HGrLightning effect, uint32_t source, float seconds);
// The creation values: life minimum and maximum, flicker, scroll, texture length, half width and
// displacement; the segments; returns the options.
uint32_t GrLightningTestValues(HGrLightning effect, float values[7], uint32_t * segments);
#endif
