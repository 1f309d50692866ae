/*
 * Builds ribbon trails from a moving pair of points. Each added point ages the stored sections,
 * lays new ones at even spacing along a curve through the recent points, and ends with a head
 * section at the current position that the next call usually replaces. Drawing turns every section
 * into two vertices and joins neighbours with two triangles. A trail must be set up before points
 * are added; bounds are a separate step that uses the boxes left by the latest points.
 */
#include "Engine/Gr/GrStreak.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrCloudEffect.h"
#include "Engine/Gr/GrDyn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace IGrStreak {

namespace {

constexpr const char SOURCE[] = "GrStreak";

struct Section {
    Vec3  a;
    Vec3  b;
    Vec3  velocityA;
    Vec3  velocityB;
    float life;     // 1 when emitted, falling to 0
    float texture;  // the running total at its emission
};
// Fourteen floats without padding, as the copy into the test array relies on.
static_assert(sizeof(Section) == 56);

// One ribbon. Its sections lie in a ring from oldest to newest, and lives do not fall from one to
// the next.
struct Trail {
    uint32_t             argb = 0xFFFFFFFFu;
    float                accumulator = 0;
    float                spacing;
    bool                 firstCall = true;
    uint32_t             flags;
    Vec3                 beforeA{}, previousA{}, beforeB{}, previousB{};
    float                duration;
    // Meaningful only while hasBox is true.
    Vec3                 high{}, low{};
    bool                 hasBox = false;
    std::vector<Section> ring;  // capacity ceil(duration / spacing) + 3
    uint32_t             count = 0;
    uint32_t             oldest = 0;
    float                textureScale;
    float                total = 0;  // spacing emitted so far

    // k counts from the oldest section, so 0 is the tail and count - 1 the head.
    Section & At(uint32_t k) { return ring[(oldest + k) % ring.size()]; }
    void Append(const Section & s) {
        // A write into a full ring would land on the oldest section.
        ASSERTMSG(count < ring.size(), SOURCE);
        ring[(oldest + count++) % ring.size()] = s;
    }
    void Grow(const Vec3 & p) {
        if (!hasBox) {
            low = high = p;
            hasBox = true;
            return;
        }
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
};

Vec3 Blend(const Vec3 & p0, const Vec3 & p1, const Vec3 & p2, float w0, float w1, float w2) {
    return Vec3Add(Vec3Add(Vec3MulScalar(p0, w0), Vec3MulScalar(p1, w1)), Vec3MulScalar(p2, w2));
}

} // namespace

class CIGrStreak : public CIGrDynGeometry {
public:
    explicit CIGrStreak(uint32_t slot) : CIGrDynGeometry(slot) {}

    GrFvfCode VertexFormat() const override { return IGrCloud::VERTEX_FORMAT; }
    // A trail without sections must be skipped, because count - 1 would wrap. Three sections make
    // 6 vertices and 12 indices.
    uint32_t  IndexCount() const override {
        uint32_t n = 0;
        for (const auto & t : trails)
            n += t->count ? 6 * (t->count - 1) : 0;
        return n;
    }
    uint32_t VertexCount() const override {
        uint32_t n = 0;
        for (const auto & t : trails)
            n += 2 * t->count;
        return n;
    }
    void OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                        uint16_t indices[], const GrMatrix4x3 *, const CIGrView *, uint32_t * transformed,
                        uint32_t passThrough) override;

    Trail & TrailAt(uint32_t number) {
        ASSERTMSG(number < trails.size(), SOURCE);
        return *trails[number];
    }

    // Trails are only appended, so a number stays valid, and the pointers keep each trail in place
    // when the vector grows.
    std::vector<std::unique_ptr<Trail>> trails;
};

void CIGrStreak::OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                                uint16_t indices[], const GrMatrix4x3 *, const CIGrView *, uint32_t * transformed,
                                uint32_t passThrough) {
    // Both counts must come from the current trails; adding points in between would change them.
    ASSERTMSG(format == IGrCloud::VERTEX_FORMAT && vertexCount == VertexCount(), SOURCE);
    auto * out = static_cast<IGrCloud::Vertex *>(vertices);
    uint32_t written = 0, indexed = 0;
    for (const auto & trail : trails) {
        const Trail & t = *trail;
        const float head = t.total + t.accumulator;
        for (uint32_t k = 0; k < t.count; ++k) {
            const Section & s = t.ring[(t.oldest + k) % t.ring.size()];
            // The colour's alpha fades with life: 128 at life 0.5 gives 64. The constant flag
            // ignores the colour's alpha and gives 255.
            const uint32_t alpha = (t.flags & GR_STREAK_CONSTANT_ALPHA) ? 255u
                                                                         : uint32_t(float(t.argb >> 24) * s.life);
            uint32_t colour = (t.argb & 0xFFFFFFu) | (alpha << 24);
            if (passThrough & IGrCloud::PASS_HALVE_COLOURS)
                colour = IGrCloud::HalveColour(colour);
            // The absolute form keeps a section's coordinate for as long as it lives. The other
            // measures back from the head, which has 1; at scale 1, a section one full duration
            // behind has 0.
            const float u = (t.flags & GR_STREAK_ABSOLUTE_TEXTURE)
                                ? t.textureScale * s.texture / t.duration
                                : 1 + t.textureScale * (s.texture - head) / t.duration;
            // Skipping the first section keeps separate trails from being joined. For the second,
            // e is 0 and the indices are 0, 2, 3, 0, 3, 1.
            if (k > 0) {
                const auto e = uint16_t(written - 2);
                const uint16_t two[6] = {e, uint16_t(e + 2), uint16_t(e + 3), e, uint16_t(e + 3), uint16_t(e + 1)};
                ASSERTMSG(indexed + 6 <= indexCount, SOURCE);
                std::copy(two, two + 6, indices + indexed);
                indexed += 6;
            }
            out[written++] = {s.a, colour, u, 0};
            out[written++] = {s.b, colour, u, 1};
        }
    }
    ASSERTMSG(written == vertexCount && indexed == indexCount, SOURCE);
    *transformed = 0;
}

CIGrStreak * Streak(HGrStreak handle) {
    // The handle kind alone does not prove the class, so the cast checks it.
    auto * streak = dynamic_cast<CIGrStreak *>(GrObjectFromHandle(GR_KIND_DYNASET, handle));
    ASSERTMSG(streak, SOURCE);
    return streak;
}

// Moves and ages everything by the step a, and widens the box by each section that remains.
void Age(Trail & t, float a) {
    const float r = a / t.duration;
    // Lives fall towards the oldest, so only the oldest are ever removed.
    while (t.count > 1 && t.At(1).life <= r) {
        t.oldest = (t.oldest + 1) % uint32_t(t.ring.size());
        --t.count;
    }
    for (uint32_t k = 0; k < t.count; ++k) {
        Section & s = t.At(k);
        s.life = std::max(0.0f, s.life - r);
        s.a = Vec3Add(s.a, Vec3MulScalar(s.velocityA, a));
        s.b = Vec3Add(s.b, Vec3MulScalar(s.velocityB, a));
        t.Grow(s.a);
        t.Grow(s.b);
    }
}

} // namespace IGrStreak

using namespace IGrStreak;

HGrStreak GrStreakCreate(uint32_t slot) {
    return HandleCreate(new CIGrStreak(slot), "HGrStreak", HandleKey("grgm"), nullptr, nullptr);
}

uint32_t GrStreakSetup(HGrStreak handle, uint32_t flags, float duration, float spacing, float textureScale) {
    CIGrStreak * streak = Streak(handle);
    ASSERTMSG(duration > 0 && spacing > 0, SOURCE);
    auto trail = std::make_unique<Trail>();
    trail->flags = flags;
    trail->duration = duration;
    trail->spacing = spacing;
    trail->textureScale = textureScale;
    // Duration 2 and spacing 0.5 give 4 + 3 = 7 places: room for the sections in one duration,
    // with spares for the head and the spent tail.
    trail->ring.resize(size_t(std::ceil(duration / spacing)) + 3);
    streak->trails.push_back(std::move(trail));
    return uint32_t(streak->trails.size() - 1);
}

void GrStreakAddPoint(HGrStreak handle, uint32_t number, float a, const Vec3 & pointA, const Vec3 & velocityA,
                      const Vec3 & pointB, const Vec3 & velocityB) {
    Trail & t = Streak(handle)->TrailAt(number);
    // The box is rebuilt from this call's positions; otherwise it could only grow.
    t.hasBox = false;
    // With all history at the first point, the curve has no length and needs no special case.
    if (t.firstCall) {
        t.beforeA = t.previousA = pointA;
        t.beforeB = t.previousB = pointB;
        t.firstCall = false;
    }
    // A lone section is kept, since it is where the trail starts.
    if (t.count > 1)
        --t.count;  // the head of the previous call
    // From here on the step is the distance pointA moved, so duration, spacing, ageing and the
    // velocity offsets all count in length.
    if (t.flags & GR_STREAK_BY_DISTANCE) {
        const Vec3 d = Vec3Sub(pointA, t.previousA);
        a = std::sqrt(Vec3Dot(d, d));
    }
    Age(t, a);
    t.accumulator += a;
    // A long step would emit more sections than the ring holds, so whole spacings are dropped.
    // With duration 1, spacing 0.25 and 3.1 gathered, 8 spacings go, 1.1 remains and 4 sections
    // follow.
    if (t.accumulator > t.duration)
        t.accumulator -= std::nearbyint((t.accumulator - t.duration) / t.spacing) * t.spacing;
    // Leaves less than one spacing behind, so a step of 0 never enters the loop and the division
    // by a is sound.
    while (t.accumulator >= t.spacing) {
        t.total += t.spacing;
        t.accumulator -= t.spacing;
        // m is the section's place within the step, 0 at the previous point and 1 at the new one.
        // The weights add up to 1: m = 1 gives 0, 0, 1, and m = 0.75 gives about -0.06, 0.37,
        // 0.69, so the point before the previous one bends the curve.
        const float m = (a - t.accumulator) / a, m2 = m * m, m3 = m2 * m;
        const float w2 = 0.5f * m + 0.75f * m2 - 0.25f * m3, s = 0.75f * m2 - 0.25f * m3;
        const float w1 = 1 - 2 * s, w0 = s - 0.5f * m;
        Section section{Blend(t.beforeA, t.previousA, pointA, w0, w1, w2),
                        Blend(t.beforeB, t.previousB, pointB, w0, w1, w2),
                        velocityA,
                        velocityB,
                        1 - t.accumulator / t.duration,
                        t.total};
        // The section was due m_accumulator's worth of step ago, so it has already drifted by that
        // much; its life is reduced to match.
        section.a = Vec3Add(section.a, Vec3MulScalar(velocityA, t.accumulator));
        section.b = Vec3Add(section.b, Vec3MulScalar(velocityB, t.accumulator));
        t.Append(section);
    }
    // Moved on only after the loop, which still needs the old points.
    t.beforeA = t.previousA;
    t.beforeB = t.previousB;
    t.previousA = pointA;
    t.previousB = pointB;
    // Its texture value equals the running head value used in drawing, which puts the coordinate
    // there at 1.
    t.Append({pointA, pointB, velocityA, velocityB, 1, t.total + t.accumulator});
    t.Grow(pointA);
    t.Grow(pointB);
}

void GrStreakSetColors(HGrStreak handle, uint32_t number, uint32_t argb) {
    Streak(handle)->TrailAt(number).argb = argb;
}

void GrStreakUpdateBounds(HGrStreak handle) {
    CIGrStreak * streak = Streak(handle);
    bool any = false;
    Vec3 low{}, high{};
    for (const auto & t : streak->trails) {
        // A trail that has had no point yet would pull the box to the origin.
        if (!t->hasBox)
            continue;
        low = any ? Vec3{std::min(low.x, t->low.x), std::min(low.y, t->low.y), std::min(low.z, t->low.z)} : t->low;
        high = any ? Vec3{std::max(high.x, t->high.x), std::max(high.y, t->high.y), std::max(high.z, t->high.z)}
                   : t->high;
        any = true;
    }
    // Trails follow animated points a damaged model can send beyond the world or to NaN (which
    // fails every comparison): such a streak keeps no bounds.
    const Vec3 box[2] = {low, high};
    if (any && GrBoundPointsWithinLimit(2, box, sizeof(Vec3)))
        GrBoundSetBox(&streak->bounds, low, high);
    else
        GrBoundClear(&streak->bounds);
}

#ifdef OV_DEV
uint32_t GrStreakTestSections(HGrStreak handle, uint32_t number, float out[][14], uint32_t capacity) {
    Trail & t = Streak(handle)->TrailAt(number);
    for (uint32_t k = 0; k < t.count && k < capacity; ++k)
        std::memcpy(out[k], &t.At(k), sizeof(Section));
    // The full count, even when capacity cut the copy short.
    return t.count;
}

float GrStreakTestAccumulator(HGrStreak handle, uint32_t number) {
    return Streak(handle)->TrailAt(number).accumulator;
}

uint32_t GrStreakTestSetup(HGrStreak handle, uint32_t number, float values[3]) {
    const Trail & t = Streak(handle)->TrailAt(number);
    values[0] = t.duration;
    values[1] = t.spacing;
    values[2] = t.textureScale;
    return t.flags;
}
#endif
