/*
 * Simulates lightning bolts between sources and targets and writes them out as textured ribbons.
 * GrLightningAdvance drives everything: it ages and retires bolts, refits the bounds, renews the
 * paths when the flicker time is up, then lets each enabled source strike as often as its interval
 * allows. A strike picks a target, rolls both end points and builds a jagged path, which
 * OutputVertices later turns into triangles without changing it. One random state per effect
 * serves all of this, so adding, dropping or reordering draws changes what a given seed produces.
 */
#include "Engine/Gr/GrLightning.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Rand.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace IGrLightning {

namespace {

constexpr const char SOURCE[] = "GrLightning";
// Upper limit on the entries of the colour table that GrLightningSetKeyTable builds.
constexpr uint32_t MAX_KEY_SAMPLES = 16;

struct End {
    Vec3            position;
    GrLightningKind kind;
    float           spread[2];  // minimum and range
};

struct Source : End {
    // Seconds gathered towards the next strike; each strike takes one interval off.
    float    accumulator;
    float    interval;
    // Bit i allows target i.
    uint32_t targetMask;
};

struct Bolt {
    Vec3              start;
    Vec3              end;
    // In seconds, and also the position in the colour table. The bolt is retired once its age
    // exceeds its life.
    float             age;
    float             life;
    // Fractions of the bolt's length, so a longer bolt swings wider in proportion. The first and
    // last entries are zero.
    std::vector<Vec2> offsets;  // lateral offsets of points 0..n+1
    float             phase;
    // Indices into the effect's sources and targets, by which living bolts follow an end that is
    // moved.
    uint32_t          source;
    uint32_t          target;
};

End MakeEnd(GrLightningKind kind, const GrCloudRange & spread, const Vec3 & position) {
    ASSERTMSG(kind <= GR_LIGHTNING_BALL, SOURCE);
    return {position, kind, {spread.minimum, IGrCloud::RangeOf(spread, SOURCE)}};
}

} // namespace

class CIGrLightning : public CIGrDynGeometry {
public:
    explicit CIGrLightning(uint32_t slot) : CIGrDynGeometry(slot) {}

    GrFvfCode VertexFormat() const override { return IGrCloud::VERTEX_FORMAT; }
    // Each bolt has a triangle at either tip and two between neighbouring point pairs: 2 + 2(n -
    // 1) = 2n triangles, or 18 indices for three segments.
    uint32_t  IndexCount() const override { return segments * uint32_t(bolts.size()) * 6; }
    // Two tips and a pair for each interior point: 2n + 2 vertices, or 8 for three segments.
    uint32_t  VertexCount() const override { return (segments + 1) * uint32_t(bolts.size()) * 2; }
    void      OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                             uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                             uint32_t * transformed, uint32_t passThrough) override;

    Vec3 EndPoint(const End & end, const Vec3 & direction);
    void NewPath(Bolt & bolt);
    void Displace(std::vector<Vec2> & p, uint32_t first, uint32_t last);
    void Strike(uint32_t source, uint32_t targets);

    float                          lifeMinimum = 0;
    float                          lifeMaximum = 0;
    uint32_t                       options = 0;
    float                          flicker = 0;
    uint32_t                       segments = 1;
    float                          scroll = 0;
    float                          textureLength = 1;
    float                          halfWidth = 0;
    float                          displacement = 0;
    // In no lasting order: retiring a bolt moves the last one into its place.
    std::vector<Bolt>              bolts;
    // Holds at least one entry, opaque white at first, which OutputVertices relies on when it
    // clamps to the last index.
    std::vector<uint32_t>          colours{0xFFFFFFFFu};
    // Zero keeps every age at the first colour.
    float                          samplesPerSecond = 0;
    float                          untilFlicker = 0;
    // Offset arrays of retired bolts, kept to spare allocations. They fit any new bolt, since the
    // segment count is fixed at creation.
    std::vector<std::vector<Vec2>> freeOffsets;
    float                          textureOffset = 0;  // -1..1
    std::vector<Source>            sources;
    std::vector<End>               targets;
    IGrCloud::CRandom              random;
};

// Rolls a point around the end's position. The direction, towards the other end, matters only to
// the hemisphere.
Vec3 CIGrLightning::EndPoint(const End & end, const Vec3 & direction) {
    switch (end.kind) {
    case GR_LIGHTNING_CIRCLE: {
        const float r = random.Value(end.spread[0], end.spread[1]);
        // Dividing by 32767 treats the draw as 0 to 32767, spread over a full turn: 16383 lands
        // just short of pi.
        const float theta = float(random.Next()) * 6.2831855f / 32767.0f;
        return {end.position.x + r * std::cos(theta), end.position.y + r * std::sin(theta), end.position.z};
    }
    case GR_LIGHTNING_HEMISPHERE:
        return Vec3Add(end.position, random.Hemisphere(end.spread[0], end.spread[1], direction));
    case GR_LIGHTNING_BALL:
        return Vec3Add(end.position, random.Vector(end.spread[0], end.spread[1]));
    }
    FATAL(SOURCE);
    return end.position;
}

// Sets the middle point to the average of the outer two plus a random shift, recurses into the
// left half and loops on for the right. Both outer points must be set beforehand. With three
// segments the call covers 0 to 4: point 2 comes first, then 1, then 3.
void CIGrLightning::Displace(std::vector<Vec2> & p, uint32_t first, uint32_t last) {
    while (last - first > 1) {
        const uint32_t mid = first + (last - first) / 2;
        // The shift shrinks with the span: with three segments it is scaled by 4/3 for the middle
        // point and by 2/3 for the other two.
        const float g = float(last - first) / float(segments);
        // Separate statements in effect: a is drawn before b, though it feeds y. Swapping them
        // would change every seeded path.
        const float a = float(random.Next()), b = float(random.Next());
        p[mid] = {(p[first].x + p[last].x) * 0.5f + displacement * (b * 2 / 32767.0f - 1) * g,
                  (p[first].y + p[last].y) * 0.5f + displacement * (a * 2 / 32767.0f - 1) * g};
        Displace(p, first, mid);
        first = mid;
    }
}

void CIGrLightning::NewPath(Bolt & bolt) {
    // A recycled array still holds an old path. Only the ends need resetting, as Displace
    // overwrites every point between them.
    bolt.offsets.front() = bolt.offsets.back() = {0, 0};
    Displace(bolt.offsets, 0, segments + 1);
    bolt.phase = random.Unit();
}

void CIGrLightning::Strike(uint32_t source, uint32_t targetsEnabled) {
    if (targetsEnabled == 0)
        return;
    const Source & s = sources[source];
    // No eligible target: no strike (the choice below needs one).
    uint32_t eligible = targetsEnabled & s.targetMask;
    if (eligible == 0)
        return;
    // Clears the lowest set bit k times, so the lowest one left is the chosen target. With
    // eligible 10110 in binary and k = 2, bits 1 and 2 go and target 4 remains.
    for (uint32_t k = random.Next() % uint32_t(std::popcount(eligible)); k > 0; --k)
        eligible &= eligible - 1;
    const uint32_t target = uint32_t(std::countr_zero(eligible));
    const End & t = targets[target];
    Bolt bolt{};
    // Each end is given the direction to the other's centre, not to the point rolled for it.
    bolt.start = EndPoint(s, Vec3Sub(t.position, s.position));
    bolt.end = EndPoint(t, Vec3Sub(s.position, t.position));
    bolt.life = random.Value(lifeMinimum, lifeMaximum - lifeMinimum);
    if (freeOffsets.empty()) {
        bolt.offsets.resize(segments + 2);
    } else {
        bolt.offsets = std::move(freeOffsets.back());
        freeOffsets.pop_back();
    }
    bolt.source = source;
    bolt.target = target;
    NewPath(bolt);
    bolts.push_back(std::move(bolt));
}

// Writes, for each bolt, the start tip, a pair of vertices per interior point and the end tip. The
// buffers must have exactly the sizes that VertexCount and IndexCount give for the present bolts.
void CIGrLightning::OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode format, uint32_t indexCount,
                                   uint16_t indices[], const GrMatrix4x3 * palette, const CIGrView * view,
                                   uint32_t * transformed, uint32_t passThrough) {
    ASSERTMSG(format == IGrCloud::VERTEX_FORMAT && vertexCount == VertexCount() && indexCount == IndexCount(),
              SOURCE);
    // The camera in the palette's space: the vertices are written there.
    const GrMatrix4x3 & m = IGrCloud::PaletteFirst(palette);
    // The view's inverse takes the origin to the camera's place in the world. Without a view the
    // world's origin stands in for it.
    const Vec3 world = view ? GrMatrixApplyInversePoint(view->view, {0, 0, 0}) : Vec3{0, 0, 0};
    const Vec3 q = {world.x - m.m[0][3], world.y - m.m[1][3], world.z - m.m[2][3]};
    Vec3 camera = {m.m[0][0] * q.x + m.m[1][0] * q.y + m.m[2][0] * q.z,
                   m.m[0][1] * q.x + m.m[1][1] * q.y + m.m[2][1] * q.z,
                   m.m[0][2] * q.x + m.m[1][2] * q.y + m.m[2][2] * q.z};
    // The transposed matrix above inverts a pure rotation, but with a uniform scale it leaves the
    // scale in squared. At scale 2, a point 3 units away is 6 in the world and comes out as 12;
    // dividing by 4 gives 3 again.
    if (m.flags & GR_MATRIX_SCALE) {
        const float scale = GrMatrixGetScale(m);
        camera = Vec3MulScalar(camera, 1 / (scale * scale));
    }
    auto * out = static_cast<IGrCloud::Vertex *>(vertices);
    uint32_t written = 0, indexed = 0;
    const uint32_t n = segments;
    const uint32_t last = uint32_t(colours.size()) - 1;
    for (const Bolt & bolt : bolts) {
        const Vec3 d = Vec3Sub(bolt.end, bolt.start);
        const float length = std::sqrt(Vec3Dot(d, d));
        // A bolt of no length has no direction: its points stay at the start.
        const Vec3 dir = length > 0 ? Vec3MulScalar(d, 1 / length) : Vec3{0, 0, 0};
        // Both perpendiculars have the length of dir's horizontal part, so a slanted bolt swings
        // less than a level one.
        const Vec3 perp1 = {dir.y, -dir.x, 0};
        Vec3 perp2, side;
        Vec3Cross(&perp2, dir, perp1);
        // At right angles to both the bolt and the line to the camera, which turns the ribbon's
        // flat side to the viewer. It is worked out once per bolt, from its start.
        Vec3Cross(&side, Vec3Sub(camera, bolt.start), dir);
        Vec3NormalizeFast(&side, side);
        const Vec3 across = Vec3MulScalar(side, halfWidth);
        // Whole repeats are dropped to keep the coordinate small: with scroll 2 and age 0.7 the
        // remainder is -0.2, giving -0.4 instead of -1.4. The test for zero avoids dividing by it.
        float u0 = scroll != 0 ? std::fmod(-bolt.age, 1 / scroll) * scroll : 0.0f;
        u0 += textureOffset;
        if (options & GR_LIGHTNING_BOLT_PHASE)
            u0 += bolt.phase;
        // The n interior points cut the bolt into n + 1 spans. A length of 10 with four points and
        // a texture length of 2 advances one repeat per span.
        const float du = length / float(n + 1) / textureLength;
        // Ages past the end of the table keep its last colour.
        uint32_t colour = colours[std::min(last, uint32_t(std::nearbyint(bolt.age * samplesPerSecond)))];
        if (passThrough & IGrCloud::PASS_HALVE_COLOURS)
            colour = IGrCloud::HalveColour(colour);
        const auto m0 = uint16_t(written);
        out[written++] = {bolt.start, colour, u0, 0.5f};
        for (uint32_t i = 1; i <= n; ++i) {
            const Vec2 & o = bolt.offsets[i];
            const Vec3 along = Vec3Add(bolt.start, Vec3MulScalar(dir, length * float(i) / float(n + 1)));
            const Vec3 p = Vec3Add(along, Vec3MulScalar(Vec3Add(Vec3MulScalar(perp1, o.y), Vec3MulScalar(perp2, o.x)),
                                                        length));
            const float u = u0 + float(i) * du;
            out[written++] = {Vec3Add(p, across), colour, u, 0};
            out[written++] = {Vec3Sub(p, across), colour, u, 1};
        }
        out[written++] = {bolt.end, colour, u0 + float(n + 1) * du, 0.5f};
        auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
            indices[indexed++] = uint16_t(a);
            indices[indexed++] = uint16_t(b);
            indices[indexed++] = uint16_t(c);
        };
        // The start tip joins the first pair, the loop fills between neighbouring pairs and the
        // last triangle closes on the end tip. With one segment the loop does not run and the two
        // tip triangles share the only pair.
        put(m0, m0 + 2u, m0 + 1u);
        for (uint32_t j = 0; j + 1 < n; ++j) {
            const uint32_t a = m0 + 1u + 2 * j;
            put(a, a + 1, a + 2);
            put(a + 1, a + 3, a + 2);
        }
        put(m0 + 2 * n - 1, m0 + 2 * n, m0 + 2 * n + 1);
    }
    ASSERTMSG(written == vertexCount && indexed == indexCount, SOURCE);
    *transformed = 0;
}

// The cast makes sure that the object found is a lightning effect and not another kind of dynamic
// geometry.
CIGrLightning * Effect(HGrLightning handle) {
    auto * effect = dynamic_cast<CIGrLightning *>(GrObjectFromHandle(GR_KIND_DYNASET, handle));
    ASSERTMSG(effect, SOURCE);
    return effect;
}

// Clears the bits of numbers not yet added: a count of 3 keeps the low three bits. A count of 32
// is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t Existing(uint32_t mask, size_t count) {
    return count >= 32 ? mask : mask & ((1u << count) - 1);
}

} // namespace IGrLightning

using namespace IGrLightning;

HGrLightning GrLightningCreate(uint32_t slot, float lifeMinimum, float lifeMaximum, float flicker, uint32_t segments,
                               float scroll, float textureLength, float halfWidth, float displacement,
                               uint32_t options) {
    // Without an interior point there would be no pair for the tips to join, and Displace divides
    // by the segment count.
    ASSERTMSG(segments > 0 && lifeMinimum <= lifeMaximum, SOURCE);
    auto * effect = new CIGrLightning(slot);
    effect->lifeMinimum = lifeMinimum;
    effect->lifeMaximum = lifeMaximum;
    effect->options = options;
    effect->flicker = flicker;
    effect->segments = segments;
    effect->scroll = scroll;
    effect->textureLength = textureLength;
    effect->halfWidth = halfWidth;
    effect->displacement = displacement;
    effect->untilFlicker = flicker > 0 ? 1 / flicker : 0;
    effect->random.state = RandUnsigned();
    return HandleCreate(effect, "HGrLightning", HandleKey("grgm"), nullptr, nullptr);
}

uint32_t GrLightningAddSource(HGrLightning handle, GrLightningKind kind, float interval, GrCloudRange spread,
                              const Vec3 & position, uint32_t targetMask) {
    CIGrLightning * effect = Effect(handle);
    Source s{MakeEnd(kind, spread, position)};
    // The floor limits how many strikes one advance can add: at 0.01 s and the longest step of 1
    // s, about a hundred.
    s.interval = std::max(interval, 0.01f);
    // A random head start keeps sources with equal intervals from striking in step.
    s.accumulator = float(effect->random.Next()) * s.interval / 32767.0f;
    s.targetMask = targetMask;
    effect->sources.push_back(s);
    return uint32_t(effect->sources.size() - 1);
}

uint32_t GrLightningAddTarget(HGrLightning handle, GrLightningKind kind, GrCloudRange spread, const Vec3 & position) {
    CIGrLightning * effect = Effect(handle);
    // Targets are chosen by bits of a 32-bit mask, so a further one could not be named.
    ASSERTMSG(effect->targets.size() < GR_LIGHTNING_MAX_TARGETS, SOURCE);
    effect->targets.push_back(MakeEnd(kind, spread, position));
    return uint32_t(effect->targets.size() - 1);
}

void GrLightningSetSource(HGrLightning handle, uint32_t number, GrLightningKind kind, float interval,
                          GrCloudRange spread, const Vec3 & position, uint32_t targetMask) {
    CIGrLightning * effect = Effect(handle);
    ASSERTMSG(number < effect->sources.size(), SOURCE);
    Source & s = effect->sources[number];
    // Must be taken before MakeEnd's result replaces the old position.
    const Vec3 moved = Vec3Sub(position, s.position);
    // Assigns only the End part, so the accumulator runs on and the rhythm of strikes is not
    // restarted.
    static_cast<End &>(s) = MakeEnd(kind, spread, position);
    s.interval = interval;
    s.targetMask = targetMask;
    for (Bolt & bolt : effect->bolts)
        if (bolt.source == number)
            bolt.start = Vec3Add(bolt.start, moved);
}

void GrLightningSetTarget(HGrLightning handle, uint32_t number, GrLightningKind kind, GrCloudRange spread,
                          const Vec3 & position) {
    CIGrLightning * effect = Effect(handle);
    ASSERTMSG(number < effect->targets.size(), SOURCE);
    End & t = effect->targets[number];
    const Vec3 moved = Vec3Sub(position, t.position);
    t = MakeEnd(kind, spread, position);
    // Living bolts shift by the same distance, so each keeps the place it rolled around the
    // target.
    for (Bolt & bolt : effect->bolts)
        if (bolt.target == number)
            bolt.end = Vec3Add(bolt.end, moved);
}

uint32_t GrLightningAdvance(HGrLightning handle, uint32_t sourceMask, float dt, uint32_t targetMask) {
    CIGrLightning * effect = Effect(handle);
    dt = std::min(dt, 1.0f);
    auto & bolts = effect->bolts;
    // Runs backwards so that the bolt moved in from the end has already been aged in this pass.
    for (size_t i = bolts.size(); i-- > 0;) {
        bolts[i].age += dt;
        if (bolts[i].age > bolts[i].life) {
            effect->freeOffsets.push_back(std::move(bolts[i].offsets));
            bolts[i] = std::move(bolts.back());
            bolts.pop_back();
        }
    }
    // With no bolt there is no point to start a box from, so the previous bounds stay.
    if (!bolts.empty()) {
        Vec3 low = bolts[0].start, high = low;
        for (const Bolt & bolt : bolts)
            for (const Vec3 & p : {bolt.start, bolt.end}) {
                ASSERTMSG(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), SOURCE);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
        GrBoundSetBox(&effect->bounds, low, high);
    }
    effect->untilFlicker -= dt;
    // The countdown restarts in full, so an advance renews the paths at most once, however long
    // the step. All bolts change together and share the new texture offset.
    if (effect->untilFlicker <= 0 && effect->flicker > 0) {
        effect->textureOffset = float(effect->random.Next()) * 2 / 32767.0f - 1;
        effect->untilFlicker = 1 / effect->flicker;
        for (Bolt & bolt : bolts)
            effect->NewPath(bolt);
    }
    // Bits without a source or target are cleared here, since Strike indexes both arrays
    // unchecked.
    sourceMask = Existing(sourceMask, effect->sources.size());
    targetMask = Existing(targetMask, effect->targets.size());
    // The mask has 32 bits, so only the first 32 sources can strike.
    for (uint32_t s = uint32_t(std::min<size_t>(effect->sources.size(), 32)); s-- > 0;) {
        // A source that is switched off gathers no time and so owes no strikes when it returns.
        if (!(sourceMask & (1u << s)))
            continue;
        Source & source = effect->sources[s];
        source.accumulator += dt;
        // With interval 0.25, 0.1 s gathered and a step of 0.5 s, 0.6 gives two strikes and leaves
        // 0.1. The time is spent even when Strike finds no eligible target.
        while (source.accumulator > source.interval) {
            source.accumulator -= source.interval;
            effect->Strike(s, targetMask);
        }
    }
    return bolts.empty() ? 0 : 1;
}

void GrLightningSetKeyTable(HGrLightning handle, uint32_t count, const float times[], const uint32_t colours[]) {
    CIGrLightning * effect = Effect(handle);
    ASSERTMSG(count && times && colours, SOURCE);
    if (count == 1) {
        effect->colours.assign(1, colours[0]);
        effect->samplesPerSecond = 0;
        return;
    }
    // About sixty entries per second of the longest life, within the limit: 0.125 s gives 8, while
    // 2 s would give 121 and is cut to 16.
    const uint32_t entries = std::min(MAX_KEY_SAMPLES, uint32_t(effect->lifeMaximum * 60) + 1);
    effect->samplesPerSecond =
        IGrCloud::SampleColours(count, times, colours, entries, effect->lifeMaximum, &effect->colours);
}

void GrLightningSeed(HGrLightning handle, uint32_t seed) {
    Effect(handle)->random.state = seed;
}

#ifdef OV_DEV
uint32_t GrLightningTestValues(HGrLightning handle, float values[7], uint32_t * segments) {
    const CIGrLightning * e = Effect(handle);
    const float all[7] = {e->lifeMinimum, e->lifeMaximum, e->flicker, e->scroll, e->textureLength, e->halfWidth,
                          e->displacement};
    std::copy(all, all + 7, values);
    *segments = e->segments;
    return e->options;
}

uint32_t GrLightningTestBolts(HGrLightning handle) {
    return uint32_t(Effect(handle)->bolts.size());
}

// The offsets still belong to the bolt; once it is retired, a later strike may reuse their
// storage.
void GrLightningTestBolt(HGrLightning handle, uint32_t number, Vec3 ends[2], const Vec2 ** offsets) {
    const Bolt & bolt = Effect(handle)->bolts.at(number);
    ends[0] = bolt.start;
    ends[1] = bolt.end;
    *offsets = bolt.offsets.data();
}

void GrLightningTestSetAccumulator(HGrLightning handle, uint32_t source, float seconds) {
    Effect(handle)->sources.at(source).accumulator = seconds;
}
#endif
