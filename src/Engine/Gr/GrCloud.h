// Particle clouds: emitters placed each frame by the model, particles advanced under forces,
// drag and collision planes, drawn as camera-facing quads or triangles when the back end pulls
// the vertices (dynamic geometry, format 0x109).
#pragma once
#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrCloudEffect.h"
#include "Engine/Gr/GrModel.h"

#include <cstdint>

using HGrCloud = HandleRec *;

// Creation flags.
enum : uint32_t {
    GR_CLOUD_QUADS = 0x1,
    GR_CLOUD_FLAT = 0x2,  // quads in the x-y plane turned by the particle's variant; implies quads
};

enum GrCloudShape : uint32_t {
    GR_CLOUD_RING = 0,
    GR_CLOUD_LINE = 1,
    GR_CLOUD_MODEL_SURFACE = 2,
    GR_CLOUD_RECTANGLE = 3,
    GR_CLOUD_BALL = 4,
};

enum GrCloudPlaneKind : uint32_t {
    GR_CLOUD_BOUNCE = 0,
    GR_CLOUD_DAMP = 1,
    GR_CLOUD_STOP = 2,
    GR_CLOUD_KILL = 3,
};

// A point p is in front of a plane (normal, d) when normal . p + d > 0.
struct GrCloudPlane {
    Vec3  normal;
    float d;
};

// `other` may be null; the fraction must then be 0. Life minimum above 0, maximum not below it.
HGrCloud GrCloudCreate(uint32_t slot, const Vec3 & force, float size, const Vec3 & acceleration, float drag,
                       float lifeMinimum, float lifeMaximum, float fraction, HGrCloud other, uint32_t flags);
// Ranges are (minimum, maximum); interval and mass minimum above 0. Returns the emitter's index.
uint32_t GrCloudSetEmitter(HGrCloud cloud, GrCloudShape shape, float interval, GrCloudRange radius,
                           const Vec3 & velocity, GrCloudRange inherit, GrCloudRange radialSpeed,
                           GrCloudRange randomVelocity, GrCloudRange mass);
// The world stack's top becomes the emitter's matrix; an index out of range is ignored.
void     GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter);
// The model (or none) and the parts the model-surface shape emits from.
void     GrCloudAttachModel(HGrCloud cloud, int32_t emitter, HGrModel model, uint32_t partCount,
                            const uint32_t parts[]);
// Atlas cells first..first + count - 1 of a columns x rows texture; switches to quads.
void     GrCloudSetTextureCells(HGrCloud cloud, uint32_t columns, uint32_t rows, uint32_t first, uint32_t count,
                                float cellsPerSecond);
void     GrCloudSetPlanes(HGrCloud cloud, uint32_t count, const GrCloudPlane planes[], const uint32_t kinds[],
                          const float factors[]);
// Colour (ARGB) and size over a particle's age, keys at times in seconds.
void     GrCloudSetKeyTable(HGrCloud cloud, uint32_t count, const float times[], const uint32_t colours[]);
void     GrCloudSetKeyTable2(HGrCloud cloud, uint32_t count, const float times[], const float sizes[]);
// Advances by dt seconds; emitters whose flag among the first n is set emit. Non-zero while
// particles exist.
uint32_t GrCloudUpdate(HGrCloud cloud, const Vec3 & unused, float dt, uint32_t n, const uint32_t emit[]);
// Removes every emitter; the longest remaining life of the particles (0 without any).
float    GrCloudGetRemainingTime(HGrCloud cloud);
// Restarts the cloud's random sequence.
void     GrCloudSeed(HGrCloud cloud, uint32_t seed);
// Particles seen by every update so far.
uint64_t GrCloudGetParticleStatistic();

// One particle as the cloud keeps it.
struct GrCloudParticle {
    Vec3     position;
    Vec3     velocity;
    Vec3     acceleration;
    float    inverseMass;
    float    age;
    float    life;
    uint32_t variant;  // 0-15
};
static_assert(sizeof(GrCloudParticle) == 52);

#if defined(OV_DEV) || defined(OV_GR_BENCH)
// Test seams: a copy of the particles (kept until the next call), and an emitter's time accumulator.
const GrCloudParticle * GrCloudTestParticles(HGrCloud cloud, uint32_t * count);
float                   GrCloudTestAccumulator(HGrCloud cloud, uint32_t emitter);
#endif
