/*
 * Simulates clouds of short-lived particles. An update first ages and moves the existing
 * particles, then lets the requested emitters add new ones along the path they travelled during
 * the step, and finally refits the bounds. Movement runs in blocks of eight or four particles
 * where nothing in the block dies or meets a plane, and one by one otherwise, with the same
 * arithmetic. Emission and the model-surface shape draw from the cloud's own random generator, so
 * the order of the draws is part of a seeded run's result. Emitters and the cloud hold their own
 * handles to the models and the other cloud they refer to.
 */
#include "Engine/Gr/GrCloudInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Engine/Gr/GrGeo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace IGrCloud {

namespace {

constexpr const char SOURCE[] = "GrCloud";
constexpr float BOUND_LIMIT = GR_BOUND_LIMIT;
constexpr uint32_t MAX_RESERVE_PER_EMITTER = 128;
constexpr uint32_t MAX_KEY_SAMPLES = 256;

// A running total over all clouds: every update adds the number of particles it finds at its
// start, so it measures work done and not how many are alive.
uint64_t g_particleStatistic = 0;

// Starts inside out, low at plus and high at minus infinity, so that the first position replaces
// both. With no particles it stays infinite and Inside is false.
struct Box {
    Vec3 low{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
             std::numeric_limits<float>::infinity()};
    Vec3 high{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()};

    bool Inside() const {
        return std::fabs(low.x) < BOUND_LIMIT && std::fabs(low.y) < BOUND_LIMIT && std::fabs(low.z) < BOUND_LIMIT &&
               std::fabs(high.x) < BOUND_LIMIT && std::fabs(high.y) < BOUND_LIMIT && std::fabs(high.z) < BOUND_LIMIT;
    }
};

Vec3 Row(const GrMatrix4x3 & m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2]};
}

Vec3 Origin(const GrMatrix4x3 & m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

// Assumes n has unit length, as Reflect does: for v = (3, -2, 0) and n = (0, 1, 0) this leaves (3,
// 0, 0), while Reflect gives (3, 2, 0).
void RemoveNormal(Vec3 * v, const Vec3 & n) {
    *v = Vec3Sub(*v, Vec3MulScalar(n, Vec3Dot(*v, n)));
}

void Reflect(Vec3 * v, const Vec3 & n) {
    *v = Vec3Sub(*v, Vec3MulScalar(n, 2 * Vec3Dot(*v, n)));
}

// The planes the particle crossed from the front during the step from (p0, v0); false when a
// killing plane took it.
bool Collide(const CIGrCloud & cloud, GrCloudParticle & p, const Vec3 & p0, Vec3 v0, float t) {
    for (const Plane & plane : cloud.planes) {
        const Vec3 & n = plane.plane.normal;
        const float after = Vec3Dot(n, p.position) + plane.plane.d;
        const float before = Vec3Dot(n, p0) + plane.plane.d;
        // A particle that began the step on or behind the plane is left alone, so planes act from
        // their front side only. Past this test before is positive and after is not, which keeps
        // the divisor below above zero.
        if (after > 0 || before <= 0)
            continue;
        if (plane.kind == GR_CLOUD_KILL)
            return false;
        // The fraction of the step spent before the hit. A start 3 in front and an end 1 behind
        // give s = 0.75, and the blend below puts the particle three quarters of the way along, on
        // the plane.
        const float s = before / (before - after);
        p.position = Vec3Add(Vec3MulScalar(p.position, s), Vec3MulScalar(p0, 1 - s));
        p.velocity = Vec3Add(Vec3MulScalar(p.velocity, s), Vec3MulScalar(v0, 1 - s));
        if (Vec3Dot(n, Vec3Add(p.position, p.velocity)) + plane.plane.d > 0) {
            RemoveNormal(&p.velocity, n);
            RemoveNormal(&v0, n);
            RemoveNormal(&p.acceleration, n);
        }
        switch (plane.kind) {
        case GR_CLOUD_BOUNCE:
            Reflect(&p.velocity, n);
            // The starting velocity gets the same treatment as the current one, because a later
            // plane in the list blends between the two.
            Reflect(&v0, n);
            [[fallthrough]];
        case GR_CLOUD_DAMP:
            p.velocity = Vec3MulScalar(p.velocity, 1 - plane.factor);
            v0 = Vec3MulScalar(v0, 1 - plane.factor);
            // The time left after the hit is travelled at the new velocity: with s = 0.75 and a
            // step of 0.04 s, that is 0.01 s. A bounce arrives here too, so its factor is the
            // share of speed lost, 0 keeping all of it and 1 none.
            p.position = Vec3Add(p.position, Vec3MulScalar(p.velocity, (1 - s) * t));
            break;
        case GR_CLOUD_STOP:
            // The acceleration is stored with the particle and not computed anew each step, so
            // clearing it is what keeps the particle at rest in later steps.
            p.velocity = v0 = p.acceleration = {0, 0, 0};
            break;
        default:
            FATAL(SOURCE);
        }
    }
    return true;
}

// Whether Collide has a plane to handle for the step from p0 to p1 (its test, NaN included).
bool CrossesAny(const CIGrCloud & cloud, const Vec3 & p0, const Vec3 & p1) {
    for (const Plane & plane : cloud.planes) {
        const Vec3 & n = plane.plane.normal;
        if (!(Vec3Dot(n, p1) + plane.plane.d > 0 || Vec3Dot(n, p0) + plane.plane.d <= 0))
            return true;
    }
    return false;
}

// Particle j on its own; the last particle takes its place when it leaves.
void Step(CIGrCloud & cloud, size_t j, float t) {
    CParticles & particles = cloud.particles;
    particles.age[j] += t;
    // A particle whose age equals its life still takes this step; it leaves once the age is
    // greater.
    if (particles.age[j] > particles.life[j]) {
        particles.Remove(j);
        return;
    }
    GrCloudParticle p = particles.Get(j);
    const Vec3 p0 = p.position, v0 = p.velocity;
    // Drag is an acceleration against the starting velocity, and the position uses the mean of the
    // old and new velocity. With v0 = 10, no acceleration, drag 0.5 and t = 0.1, dv is -0.5, the
    // particle moves 0.975 and leaves at 9.5.
    const Vec3 dv = Vec3MulScalar(Vec3Sub(p.acceleration, Vec3MulScalar(v0, cloud.drag)), t);
    p.position = Vec3Add(p0, Vec3MulScalar(Vec3Add(v0, Vec3MulScalar(dv, 0.5f)), t));
    p.velocity = Vec3Add(v0, dv);
    if (CrossesAny(cloud, p0, p.position) && !Collide(cloud, p, p0, v0, t)) {
        particles.Remove(j);
        return;
    }
    particles.Set(j, p);
}

// Neighbouring particles at once, one in each lane, each lane the same arithmetic as Step: four
// lanes, or eight where the processor has the wider registers (no fused multiply-add either
// way, so every lane rounds as Step does).
using Lanes4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));
using Lanes8 = float __attribute__((vector_size(32)));
using Mask8 = int32_t __attribute__((vector_size(32)));

// Always inlined, so the wide vectors never cross a call: their calling convention does not
// matter.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class L> [[gnu::always_inline]] inline L Load(const float * at) {
    L lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

template <class L> [[gnu::always_inline]] inline void Store(float * at, const L & lanes) {
    std::memcpy(at, &lanes, sizeof lanes);
}

// Subtracting +0 keeps every value, -0 included.
template <class L> [[gnu::always_inline]] inline L Splat(float value) {
    return value - L{};
}

// Comparisons of lanes give all ones or all zeros per lane, so a single set bit anywhere means
// that some lane answered yes.
template <class M> [[gnu::always_inline]] inline bool Any(const M & mask) {
    uint64_t words[sizeof(M) / 8];
    std::memcpy(words, &mask, sizeof words);
    uint64_t any = 0;
    for (uint64_t word : words)
        any |= word;
    return any != 0;
}

// What the steps read and write; removing particles keeps the fields in place.
struct Fields {
    explicit Fields(CIGrCloud & cloud)
        : position{cloud.particles.x.data(), cloud.particles.y.data(), cloud.particles.z.data()},
          velocity{cloud.particles.vx.data(), cloud.particles.vy.data(), cloud.particles.vz.data()},
          acceleration{cloud.particles.ax.data(), cloud.particles.ay.data(), cloud.particles.az.data()},
          age(cloud.particles.age.data()), life(cloud.particles.life.data()) {}
    float * const       position[3];
    float * const       velocity[3];
    const float * const acceleration[3];
    float * const       age;
    const float * const life;
};

// The particles from k on, one per lane, when none of them dies or meets a plane; false, with
// nothing changed, otherwise.
template <class L, class M>
[[gnu::always_inline]] inline bool StepLanes(const CIGrCloud & cloud, const Fields & f, size_t k, float t) {
    const L step = Splat<L>(t), drag = Splat<L>(cloud.drag), half = Splat<L>(0.5f);
    const L age = Load<L>(f.age + k) + step;
    // Collects the lanes that need the slow path: here those past their life, below those that
    // cross a plane.
    M leave = age > Load<L>(f.life + k);
    L p0[3], p1[3], v1[3];
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        p0[c] = Load<L>(f.position[c] + k);
        const L v0 = Load<L>(f.velocity[c] + k);
        const L dv = (Load<L>(f.acceleration[c] + k) - v0 * drag) * step;
        p1[c] = p0[c] + (v0 + dv * half) * step;
        v1[c] = v0 + dv;
    }
    for (const Plane & plane : cloud.planes) {
        const L n[3] = {Load<L>(plane.lanes[0]), Load<L>(plane.lanes[1]), Load<L>(plane.lanes[2])};
        const L d = Load<L>(plane.lanes[3]);
        const L after = n[0] * p1[0] + n[1] * p1[1] + n[2] * p1[2] + d;
        const L before = n[0] * p0[0] + n[1] * p0[1] + n[2] * p0[2] + d;
        // The same test as CrossesAny, written as a negation so that a NaN lane, for which both
        // comparisons are false, also goes to Step.
        leave |= ~((after > 0) | (before <= 0));
    }
    if (Any(leave))
        return false;
    // Storing starts only after every lane has passed. Otherwise a refused block would be aged and
    // moved a second time when Step goes over it.
    Store(f.age + k, age);
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        Store(f.position[c] + k, p1[c]);
        Store(f.velocity[c] + k, v1[c]);
    }
    return true;
}

// Walks down from j in blocks as wide as L while they fit above `first`; returns where it ended.
template <class L, class M>
[[gnu::always_inline]] inline size_t StepBlocks(CIGrCloud & cloud, size_t first, size_t j, float t) {
    constexpr size_t WIDTH = sizeof(L) / sizeof(float);
    const Fields fields(cloud);
    for (; j >= first + WIDTH; j -= WIDTH) {
        if (!StepLanes<L, M>(cloud, fields, j - WIDTH, t)) {
            // The block is redone one by one from its top. A removal fills the hole with the last
            // particle, which at this point has already been advanced, so no particle is skipped
            // or moved twice.
            for (size_t i = j; i-- > j - WIDTH;)
                Step(cloud, i, t);
        }
    }
    return j;
}

// Compiled for AVX while the rest of the program need not be, so it may be called only when s_wide
// is true; another processor would stop at an illegal instruction.
__attribute__((target("avx"))) size_t StepBlocksWide(CIGrCloud & cloud, size_t first, size_t j, float t) {
    return StepBlocks<Lanes8, Mask8>(cloud, first, j, t);
}

// Read while static objects are built, so the processor is examined here first.
const bool s_wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

// Particles from `first` to the last, walking down so that the particle moved into a hole has
// already been advanced.
void Advance(CIGrCloud & cloud, size_t first, float t) {
    // The widths take turns from the end. Of 15 particles, the wide walk takes 7 to 14, the
    // four-lane walk 3 to 6, and Step does 2, 1 and 0.
    size_t j = cloud.particles.Size();
    if (s_wide)
        j = StepBlocksWide(cloud, first, j, t);
    j = StepBlocks<Lanes4, Mask4>(cloud, first, j, t);
    while (j-- > first)
        Step(cloud, j, t);
}

// The box of the particles' positions (NaN left out).
Box Bounds(const CParticles & particles) {
    const float * const position[3] = {particles.x.data(), particles.y.data(), particles.z.data()};
    const size_t count = particles.Size(), blocks = count / 4 * 4;
    Box box;
    float * const low[3] = {&box.low.x, &box.low.y, &box.low.z};
    float * const high[3] = {&box.high.x, &box.high.y, &box.high.z};
    for (int c = 0; c < 3; ++c) {
        Lanes4 lanesLow = Splat<Lanes4>(*low[c]), lanesHigh = Splat<Lanes4>(*high[c]);
        for (size_t k = 0; k < blocks; k += 4) {
            const Lanes4 p = Load<Lanes4>(position[c] + k);
            // The comparison is written so that a NaN position fails it and the old limit stays;
            // swapping the operands would let NaN in.
            lanesLow = p < lanesLow ? p : lanesLow;
            lanesHigh = lanesHigh < p ? p : lanesHigh;
        }
        for (size_t k = 0; k < 4; ++k) {
            *low[c] = lanesLow[k] < *low[c] ? lanesLow[k] : *low[c];
            *high[c] = *high[c] < lanesHigh[k] ? lanesHigh[k] : *high[c];
        }
        for (size_t k = blocks; k < count; ++k) {
            *low[c] = position[c][k] < *low[c] ? position[c][k] : *low[c];
            *high[c] = *high[c] < position[c][k] ? position[c][k] : *high[c];
        }
    }
    return box;
}

// A vertex of one of the model's parts in world space, with an offset about its normal;
// false when the emitter has no such geometry.
bool ModelSurface(CIGrCloud & cloud, const Emitter & e, Vec3 * position, Vec3 * offset) {
    if (!e.model || e.parts.empty())
        return false;
    const uint32_t part = e.parts[cloud.random.Next() % e.parts.size()];
    GrIdObject * geometry = GrModelObjectGetPartGeometry(e.model, part);
    if (!geometry || geometry->Kind() != GR_KIND_GEOSET)
        return false;
    const CIGrGeosetData * data = static_cast<CIGrGeoset *>(geometry)->data;
    if (!data || data->vertexCount == 0)
        return false;
    const GrMatrix4x3 * palette = nullptr;
    GrModelObjectGetPartMatrices(e.model, part, &palette);
    const uint32_t vertex = cloud.random.Next() % data->vertexCount;
    struct {
        Vec3 position;
        Vec3 normal;
    } out{};
    ConvertFvf(&out, 0, GR_FVF_POSITION | GR_FVF_NORMAL, data->vertices.get() + size_t(vertex) * data->vertexSize,
               data->format, 1, palette, true);
    *position = out.position;
    *offset = cloud.random.Hemisphere(e.radius[0], e.radius[1], out.normal);
    return true;
}

// Adds one particle for each interval that has elapsed, places it where the emitter was at that
// moment, and advances it through the rest of the step. With an interval of 0.02 s and a step of
// 0.05 s, a new emitter's accumulator of 0.02 grows to 0.07 and gives particles at u = 0, 0.4 and
// 0.8, leaving 0.01 for the next step.
void Emit(CIGrCloud & cloud, Emitter & e, float dt) {
    e.accumulator += dt;
    if (e.accumulator < e.interval)
        return;
    const Vec3 origin = Origin(e.matrix);
    // Divides by the step length, which is never zero here because GrCloudUpdate returns before
    // emitting when it is.
    const Vec3 originVelocity = Vec3MulScalar(Vec3Sub(origin, e.previousOrigin), 1 / dt);
    const Vec3 t0 = Vec3MulScalar(e.previousVelocity, dt), t1 = Vec3MulScalar(originVelocity, dt);
    const float maxLife = cloud.MaxLife();
    // Particles that would be older than the longest life by the end of the step are not created.
    // Whole intervals are dropped so the rhythm holds: 5 s accumulated with a life of 1 s and an
    // interval of 0.3 s drops 13 of them and leaves 1.1 s.
    if (e.accumulator > maxLife)
        e.accumulator -= std::nearbyint((e.accumulator - maxLife) / e.interval) * e.interval;
    const Vec3 row0 = Row(e.matrix, 0), row1 = Row(e.matrix, 1);
    // Without a radius the ring, line and rectangle draw no random numbers for the offset, so
    // setting one also changes the later values of a seeded cloud.
    const bool noRadius = e.radius[0] == 0 && e.radius[1] == 0;
    CRandom & random = cloud.random;
    while (e.accumulator >= e.interval) {
        e.accumulator -= e.interval;
        // The moment of birth as a fraction of the step: 0 is the previous origin, 1 the present
        // one.
        const float u = (dt - e.accumulator) / dt, u2 = u * u, u3 = u2 * u;
        // The cubic Hermite curve of the emitter's path over the step and its derivative.
        const Vec3 curve = Vec3Add(
            Vec3Add(Vec3MulScalar(e.previousOrigin, 2 * u3 - 3 * u2 + 1), Vec3MulScalar(t0, u3 - 2 * u2 + u)),
            Vec3Add(Vec3MulScalar(origin, -2 * u3 + 3 * u2), Vec3MulScalar(t1, u3 - u2)));
        const Vec3 slope = Vec3Add(
            Vec3Add(Vec3MulScalar(e.previousOrigin, 6 * u2 - 6 * u), Vec3MulScalar(t0, 3 * u2 - 4 * u + 1)),
            Vec3Add(Vec3MulScalar(origin, -6 * u2 + 6 * u), Vec3MulScalar(t1, 3 * u2 - 2 * u)));
        GrCloudParticle p{};
        Vec3 offset{0, 0, 0};
        p.position = curve;
        switch (e.shape) {
        case GR_CLOUD_RING:
            if (!noRadius) {
                const float theta = float(random.Next()) * 6.2831855f / 32767.0f;
                const float r = random.Value(e.radius[0], e.radius[1]);
                offset = Vec3Add(Vec3MulScalar(row1, r * std::sin(theta)), Vec3MulScalar(row0, r * std::cos(theta)));
            }
            break;
        case GR_CLOUD_LINE:
            if (!noRadius)
                offset = Vec3MulScalar(row0, random.Value(e.radius[0], e.radius[1]));
            break;
        case GR_CLOUD_MODEL_SURFACE:
            if (Vec3 vertex; ModelSurface(cloud, e, &vertex, &offset))
                p.position = vertex;
            break;
        case GR_CLOUD_RECTANGLE:
            if (!noRadius) {
                const float a = (random.Unit() - 0.5f) * 2, b = (random.Unit() - 0.5f) * 2;
                // Row 0 is scaled by the sum of the radius pair and row 1 by its first value
                // alone, so a pair with a second value above 0 gives an oblong.
                offset = Vec3Add(Vec3MulScalar(row1, b * e.radius[0]),
                                 Vec3MulScalar(row0, a * (e.radius[0] + e.radius[1])));
            }
            break;
        case GR_CLOUD_BALL:
            offset = random.Vector(e.radius[0], e.radius[1]);
            break;
        default:
            FATAL(SOURCE);
        }
        p.position = Vec3Add(p.position, offset);
        p.velocity = e.velocity;
        // The slope is the distance covered per whole step, so dividing by dt turns it into a
        // velocity per second before the inherited share is applied.
        if (e.inherit[0] != 0 || e.inherit[1] != 0)
            p.velocity = Vec3Add(p.velocity,
                                 Vec3MulScalar(slope, random.Value(e.inherit[0], e.inherit[1]) / dt));
        // The offset is not normalized, so the speed grows with the distance from the start: an
        // offset of length 2 and a value of 3 give 6, and a particle at the centre gets nothing.
        if (e.radialSpeed[0] != 0 || e.radialSpeed[1] != 0)
            p.velocity = Vec3Add(p.velocity, Vec3MulScalar(offset, random.Value(e.radialSpeed[0], e.radialSpeed[1])));
        p.velocity = Vec3Add(p.velocity, random.Vector(e.randomVelocity[0], e.randomVelocity[1]));
        p.inverseMass = 1 / random.Value(e.mass[0], e.mass[1]);
        p.age = 0;
        p.life = random.Value(cloud.lifeMinimum, cloud.lifeRange);
        // The force is divided by the mass but the acceleration is not: a force of 6 on a mass of
        // 2 adds 3. The sum is fixed at birth and belongs to the particle from then on.
        p.acceleration = Vec3Add(Vec3MulScalar(cloud.force, p.inverseMass), cloud.acceleration);
        p.variant = random.Next() & 15;
        cloud.particles.Add(p);
        // Only the new particle moves, by the time since its birth; the older ones were already
        // advanced by GrCloudUpdate. It may leave again at once if its life is over or a killing
        // plane takes it.
        Advance(cloud, cloud.particles.Size() - 1, e.accumulator);
    }
    e.previousOrigin = origin;
    e.previousVelocity = originVelocity;
}

// An emitter can have about life / interval + 1 particles alive: a life of 2 s and an interval of
// 0.5 s reserve 5. The limit of 128 bounds the memory set aside in advance, not the number of
// particles.
void Reserve(CIGrCloud & cloud) {
    size_t extra = 0;
    for (const Emitter & e : cloud.emitters)
        extra += std::min<size_t>(MAX_RESERVE_PER_EMITTER, size_t(cloud.MaxLife() / e.interval) + 1);
    cloud.particles.Reserve(cloud.particles.Size() + extra);
}

void ReleaseModel(Emitter & e) {
    if (e.model)
        HandleClose(e.model);
    // Cleared so that the destructor does not close the same handle again.
    e.model = nullptr;
}

uint32_t KeySamples(const CIGrCloud & cloud) {
    // Sixty samples for each second of the longest life plus one for the end: 2 s give 121, and
    // from 4.25 s on the limit of 256 holds.
    return std::min(MAX_KEY_SAMPLES, uint32_t(cloud.MaxLife() * 60) + 1);
}

} // namespace

CIGrCloud::~CIGrCloud() {
    for (Emitter & e : emitters)
        ReleaseModel(e);
    if (other)
        HandleClose(other);
}

CIGrCloud * Cloud(HGrCloud handle) {
    auto * cloud = dynamic_cast<CIGrCloud *>(GrObjectFromHandle(GR_KIND_DYNASET, handle));
    ASSERTMSG(cloud, SOURCE);
    return cloud;
}

} // namespace IGrCloud

using namespace IGrCloud;

HGrCloud GrCloudCreate(uint32_t slot, const Vec3 & force, float size, const Vec3 & acceleration, float drag,
                       float lifeMinimum, float lifeMaximum, float fraction, HGrCloud other, uint32_t flags) {
    ASSERTMSG(lifeMinimum > 0 && lifeMaximum >= lifeMinimum, SOURCE);
    ASSERTMSG(other || fraction == 0, SOURCE);
    auto * cloud = new CIGrCloud(slot);
    cloud->force = force;
    cloud->size = size;
    cloud->acceleration = acceleration;
    cloud->drag = drag;
    cloud->lifeMinimum = lifeMinimum;
    cloud->lifeRange = lifeMaximum - lifeMinimum;
    if (other) {
        // Called for its check alone: the handle must be a cloud before a reference to it is kept.
        Cloud(other);
        cloud->other = HandleDuplicate(other);
    }
    // Stored as an integer on a scale of 32767, so a fraction of 0.5 becomes 16384.
    cloud->fraction = int32_t(std::lround(fraction * 32767.0f));
    cloud->flags = (flags & GR_CLOUD_FLAT) ? flags | GR_CLOUD_QUADS : flags;
    cloud->random.state = RandUnsigned();
    return HandleCreate(cloud, "HGrCloud", HandleKey("grgm"), nullptr, nullptr);
}

uint32_t GrCloudSetEmitter(HGrCloud handle, GrCloudShape shape, float interval, GrCloudRange radius,
                           const Vec3 & velocity, GrCloudRange inherit, GrCloudRange radialSpeed,
                           GrCloudRange randomVelocity, GrCloudRange mass) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(interval > 0 && mass.minimum > 0 && shape <= GR_CLOUD_BALL, SOURCE);
    Emitter e{};
    e.shape = shape;
    // Starting with a full interval makes the emitter release its first particle in the first
    // update that asks for it, without waiting an interval.
    e.accumulator = interval;
    e.interval = interval;
    e.radius[0] = radius.minimum;
    e.radius[1] = RangeOf(radius, SOURCE);
    e.velocity = velocity;
    e.inherit[0] = inherit.minimum;
    e.inherit[1] = RangeOf(inherit, SOURCE);
    e.radialSpeed[0] = radialSpeed.minimum;
    e.radialSpeed[1] = RangeOf(radialSpeed, SOURCE);
    e.randomVelocity[0] = randomVelocity.minimum;
    e.randomVelocity[1] = RangeOf(randomVelocity, SOURCE);
    e.mass[0] = mass.minimum;
    e.mass[1] = RangeOf(mass, SOURCE);
    GrMatrixSetIdentity(&e.matrix);
    cloud->emitters.push_back(std::move(e));
    Reserve(*cloud);
    return uint32_t(cloud->emitters.size() - 1);
}

void GrCloudSetEmitterTransform(HGrCloud handle, uint32_t emitter) {
    CIGrCloud * cloud = Cloud(handle);
    // A number out of range is ignored and not asserted, since the owner may go on moving emitters
    // that GrCloudGetRemainingTime has already removed.
    if (emitter >= cloud->emitters.size())
        return;
    Emitter & e = cloud->emitters[emitter];
    e.matrix = GrTransformGetTop(GR_TRANSFORM_WORLD);
    // Before the first update there is no path yet. Starting it at the present place keeps the
    // first particles from being spread along a line from the world origin.
    if (!cloud->updated)
        e.previousOrigin = Origin(e.matrix);
}

void GrCloudAttachModel(HGrCloud handle, int32_t emitter, HGrModel model, uint32_t partCount,
                        const uint32_t parts[]) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(emitter != -1 && partCount != 0 && parts, SOURCE);
    if (emitter < 0 || uint32_t(emitter) >= cloud->emitters.size())
        return;
    Emitter & e = cloud->emitters[size_t(emitter)];
    // The new reference is taken before the old one is released, so attaching the model that is
    // already attached cannot close its last handle in between. A null model detaches, but the
    // part list must still be given.
    HGrModel kept = model ? HandleDuplicate(model) : nullptr;
    ReleaseModel(e);
    e.model = kept;
    e.parts.assign(parts, parts + partCount);
}

void GrCloudSetTextureCells(HGrCloud handle, uint32_t columns, uint32_t rows, uint32_t first, uint32_t count,
                            float cellsPerSecond) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(columns && rows && count, SOURCE);
    auto cells = std::make_unique<Cells>(Cells{columns, rows, first, count, cellsPerSecond, {}});
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t cell = first + i;
        // Cells are numbered along the rows. With 4 columns and 2 rows, cell 5 is column 1 of row
        // 1, from (0.25, 0.5) to (0.5, 1).
        const float u0 = float(cell % columns) / float(columns), v0 = float(cell / columns) / float(rows);
        cells->frames.push_back({u0, v0, u0 + 1.0f / float(columns), v0 + 1.0f / float(rows)});
    }
    cloud->cells = std::move(cells);
    cloud->flags |= GR_CLOUD_QUADS;
}

void GrCloudSetPlanes(HGrCloud handle, uint32_t count, const GrCloudPlane planes[], const uint32_t kinds[],
                      const float factors[]) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(count == 0 || (planes && kinds && factors), SOURCE);
    cloud->planes.clear();
    for (uint32_t i = 0; i < count; ++i) {
        ASSERTMSG(kinds[i] <= GR_CLOUD_KILL, SOURCE);
        IGrCloud::Plane plane{planes[i], GrCloudPlaneKind(kinds[i]), factors[i], {}};
        const float values[4] = {planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].d};
        // Eight copies serve both widths: the wide load reads them all, the four-lane load the
        // first four. Each plane therefore needs its lanes filled again whenever its values
        // change.
        for (int v = 0; v < 4; ++v)
            std::fill_n(plane.lanes[v], 8, values[v]);
        cloud->planes.push_back(plane);
    }
}

void GrCloudSetKeyTable(HGrCloud handle, uint32_t count, const float times[], const uint32_t colours[]) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(count && times && colours, SOURCE);
    // A single colour needs no table unless sizes are sampled. The two tables share one sampling
    // rate, so with sizes present even one colour is spread over the full number of entries.
    if (count == 1 && cloud->sizes.empty()) {
        cloud->colours.assign(1, colours[0]);
        cloud->samplesPerSecond = 0;
        return;
    }
    cloud->samplesPerSecond = SampleColours(count, times, colours, KeySamples(*cloud), cloud->MaxLife(),
                                            &cloud->colours);
}

void GrCloudSetKeyTable2(HGrCloud handle, uint32_t count, const float times[], const float sizes[]) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(count && times && sizes, SOURCE);
    if (count == 1) {
        cloud->sizes.clear();
        cloud->size = sizes[0];
        return;
    }
    const uint32_t entries = KeySamples(*cloud);
    cloud->samplesPerSecond = SampleSizes(count, times, sizes, entries, cloud->MaxLife(), &cloud->sizes);
    // The largest key becomes the cloud's size, since the bounds use it as their margin and have
    // to cover a particle at its biggest.
    cloud->size = *std::max_element(sizes, sizes + count);
    if (cloud->colours.size() != entries)
        cloud->colours.assign(entries, cloud->colours[0]);
}

uint32_t GrCloudUpdate(HGrCloud handle, const Vec3 &, float dt, uint32_t n, const uint32_t emit[]) {
    CIGrCloud * cloud = Cloud(handle);
    ASSERTMSG(n == 0 || emit, SOURCE);
    // A fading cloud has no emitters left, whatever its owner asks.
    n = std::min(n, uint32_t(cloud->emitters.size()));
    // Set even when the step is zero, after which GrCloudSetEmitterTransform no longer moves the
    // start of the path.
    cloud->updated = true;
    g_particleStatistic += cloud->particles.Size();
    if (dt == 0)
        return cloud->particles.Empty() ? 0 : 1;
    // Existing particles go first. Emitted ones are advanced by Emit for their own part of the
    // step and would otherwise move twice.
    Advance(*cloud, 0, dt);
    for (uint32_t i = n; i-- > 0;)
        if (emit[i])
            Emit(*cloud, cloud->emitters[i], dt);
    const Box box = Bounds(cloud->particles);
    // The margin is one and a half sizes on every side, 3 units for a size of 2. A cloud that is
    // empty or reaches past the limit gets cleared bounds instead.
    if (box.Inside())
        GrBoundSetBox(&cloud->bounds, Vec3Sub(box.low, {1.5f * cloud->size, 1.5f * cloud->size, 1.5f * cloud->size}),
                      Vec3Add(box.high, {1.5f * cloud->size, 1.5f * cloud->size, 1.5f * cloud->size}));
    else
        GrBoundClear(&cloud->bounds);
    return cloud->particles.Empty() ? 0 : 1;
}

// Begins the fade as well as measuring it: the emitters and their model handles are dropped for
// good, so later updates only let the remaining particles age. The result is 0 when none are left.
float GrCloudGetRemainingTime(HGrCloud handle) {
    CIGrCloud * cloud = Cloud(handle);
    for (Emitter & e : cloud->emitters)
        ReleaseModel(e);
    cloud->emitters.clear();
    float longest = 0;
    const CParticles & particles = cloud->particles;
    for (size_t i = 0; i < particles.Size(); ++i)
        longest = std::max(longest, particles.life[i] - particles.age[i]);
    return longest;
}

void GrCloudSeed(HGrCloud handle, uint32_t seed) {
    Cloud(handle)->random.state = seed;
}

uint64_t GrCloudGetParticleStatistic() {
    return g_particleStatistic;
}

#if defined(OV_DEV) || defined(OV_GR_BENCH)
const GrCloudParticle * GrCloudTestParticles(HGrCloud handle, uint32_t * count) {
    CIGrCloud * cloud = Cloud(handle);
    // Particles are kept as one array per field, so whole records are put together here. The
    // pointer returned belongs to the cloud and holds until the next call or the cloud's end.
    cloud->testCopy.resize(cloud->particles.Size());
    for (size_t i = 0; i < cloud->testCopy.size(); ++i)
        cloud->testCopy[i] = cloud->particles.Get(i);
    *count = uint32_t(cloud->testCopy.size());
    return cloud->testCopy.data();
}

float GrCloudTestAccumulator(HGrCloud handle, uint32_t emitter) {
    return Cloud(handle)->emitters.at(emitter).accumulator;
}
#endif
