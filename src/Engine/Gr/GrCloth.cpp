/*
 * Simulates cloth as particles joined by length constraints and hands it to drawing as vertices.
 * Creation stores the sheet in its rest pose; constraints and colliders are added next, and the
 * first step that runs takes the particles into the world by the anchor matrix. Each step that
 * runs moves the particles on, then repeatedly relaxes the constraints, pushes particles out of
 * colliders and puts the pinned ones back, and finally refreshes bounds and normals. Both step
 * entry points share one routine, and one global switch stops all cloths and makes their vertex
 * and index counts 0.
 */
#include "Engine/Gr/GrClothInt.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Engine/Gr/GrMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace IGrCloth {

bool g_simulate = true;

Vec3 Translation(const GrMatrix4x3 & m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

void ScaleRestLengths(CIGrCloth & cloth, float factor) {
    for (uint32_t l = 0; l < cloth.levelsInUse; ++l)
        for (Constraint & c : cloth.levels[l].constraints)
            c.rest *= factor;
}

// Gauss-Seidel, both ends moved equally; the reciprocals stand in for 1 / |d| and a square root.
void Relax(Level & level) {
    // Each constraint sees the moves of those before it, so the sorted order made by
    // GrClothSetConstraints affects the result.
    for (const Constraint & c : level.constraints) {
        // A rest length of 0 has no reciprocal: such a constraint is left out.
        if (c.rest == 0)
            continue;
        Vec3 & a = level.current[c.first];
        Vec3 & b = level.current[c.second];
        const Vec3 d = Vec3Sub(b, a);
        const float r = c.rest;
        // One Newton step from r estimates |d| as s / (2r), and f is the reciprocal of that,
        // capped at 1. With r = 2 and |d| = 2.2, s is 8.84, the estimate 2.21, f about 0.452 and k
        // about 0.0475, so the gap closes to about 1.99. A gap shorter than r makes k negative and
        // pushes the ends apart.
        const float s = Vec3Dot(d, d) + r * r;
        float twoR = 2 * r, recipS = s;
        const float f = std::min(1.0f, MathFastRecip(recipS) * (2 * r));
        const float k = 0.5f * f * (s * MathFastRecip(twoR) - r);
        a = Vec3Add(a, Vec3MulScalar(d, k));
        b = Vec3Sub(b, Vec3MulScalar(d, k));
    }
}

void Collide(const Collider & collider, const GrClothPose & pose, Vec3 * particles, uint32_t count) {
    ASSERT(collider.slot < pose.slotCount);
    const GrMatrix4x3 & t = pose.slots[collider.slot];
    // The collider follows its slot, so point, direction and radius are taken to the world. The
    // direction is normalized because its dot products serve as distances below.
    const Vec3 c = GrMatrixApplyPoint(t, collider.point);
    Vec3 a;
    Vec3NormalizeFast(&a, GrMatrixApplyDirection(t, collider.vector));
    const float r = collider.radius * GrMatrixGetScale(t);
    switch (collider.kind) {
    case GR_CLOTH_CAPSULE:
        if (r == 0)
            return;
        for (uint32_t i = 0; i < count; ++i) {
            Vec3 & p = particles[i];
            const Vec3 pc = Vec3Sub(p, c);
            const float e = Vec3Dot(pc, a);
            // Particles behind the start point are left alone, and nothing ends the shape on the
            // far side.
            if (e < 0)
                continue;
            const Vec3 q = Vec3Sub(pc, Vec3MulScalar(a, e));
            const float d2 = Vec3Dot(q, q);
            // The divisor estimates the distance from the axis without a root and is never below
            // it, so a particle moves towards the surface but not past it: with r = 2, distance 1
            // becomes 2 / 1.25 = 1.6, and the next pass gives about 1.95. A particle exactly on
            // the axis has q = 0 and stays.
            if (d2 < r * r)
                p = Vec3Add(Vec3Add(c, Vec3MulScalar(a, e)), Vec3MulScalar(q, r / ((r * r + d2) / (2 * r) + 1e-8f)));
        }
        break;
    case GR_CLOTH_PLANE: {
        const float b = Vec3Dot(c, a);
        for (uint32_t i = 0; i < count; ++i) {
            Vec3 & p = particles[i];
            const float side = Vec3Dot(p, a);
            // Adds just the missing distance along the normal: b = 5 and side = 3 move the
            // particle by 2.
            if (side < b)
                p = Vec3Add(p, Vec3MulScalar(a, b - side));
        }
        break;
    }
    case GR_CLOTH_SPHERE:
        if (r == 0)
            return;
        for (uint32_t i = 0; i < count; ++i) {
            Vec3 & p = particles[i];
            const Vec3 pc = Vec3Sub(p, c);
            const float d2 = Vec3Dot(pc, pc);
            if (d2 < r * r)
                p = Vec3Add(c, Vec3MulScalar(pc, r / ((d2 + r * r) / (2 * r) + 1e-8f)));
        }
        break;
    default:
        FATAL("unknown collider kind");
    }
}

// The box of the particles in the anchor's space.
void UpdateBounds(CIGrCloth & cloth) {
    const Level & level = cloth.levels[cloth.level];
    constexpr float BIG = std::numeric_limits<float>::infinity();
    Vec3 low{BIG, BIG, BIG}, high{-BIG, -BIG, -BIG};
    for (uint32_t i = 0; i < level.count; ++i) {
        const Vec3 & p = level.current[i];
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const GrMatrix4x3 & a = cloth.anchor;
    const Vec3 p = GrMatrixApplyInversePoint(a, low), q = GrMatrixApplyInversePoint(a, high);
    const Vec3 lo{std::min(p.x, q.x), std::min(p.y, q.y), std::min(p.z, q.z)};
    const Vec3 hi{std::max(p.x, q.x), std::max(p.y, q.y), std::max(p.z, q.z)};
    const Vec3 box[2] = {lo, hi};
    // NaN, positions out of range and the infinities left by a level without particles all end in
    // cleared bounds, so they do not reach the assertion in GrBoundSetBox.
    if (GrBoundPointsWithinLimit(2, box, sizeof(Vec3)))
        GrBoundSetBox(&cloth.bounds, lo, hi);
    else
        GrBoundClear(&cloth.bounds);
}

// Area-weighted normals of the front faces; unit length with one refinement of a bit-level guess.
void UpdateNormals(CIGrCloth & cloth) {
    const Level & level = cloth.levels[cloth.level];
    ASSERT(cloth.normals.size() == cloth.previousNormals.size());
    std::swap(cloth.normals, cloth.previousNormals);
    std::fill(cloth.normals.begin(), cloth.normals.end(), Vec3{0, 0, 0});
    const std::vector<uint16_t> & indices = cloth.indices[cloth.level];
    // SetupLevel appends the mirrored faces after the front ones, so the first half is the front.
    const size_t count = cloth.doubleSided ? indices.size() / 2 : indices.size();
    for (size_t i = 0; i + 2 < count; i += 3) {
        const Vec3 & p0 = level.current[indices[i]];
        Vec3 n;
        // The cross product is twice as long as the triangle's area, so a plain sum gives larger
        // faces more say.
        Vec3Cross(&n, Vec3Sub(level.current[indices[i + 1]], p0), Vec3Sub(level.current[indices[i + 2]], p0));
        for (size_t k = 0; k < 3; ++k)
            Vec3AddAssign(cloth.normals[indices[i + k]], n);
    }
    if (!(cloth.flags & GR_CLOTH_NORMALIZE))
        return;
    for (Vec3 & n : cloth.normals) {
        const float s = Vec3Dot(n, n);
        // For s = 4 (bits 0x40800000) the guess is 0x3F000000 = 0.5 and the refinement factor is
        // 1, so g = 0.5. For s = 0 the guess is large but finite, so a zero normal stays zero
        // instead of becoming NaN.
        float g = std::bit_cast<float>((0xBE800000u - std::bit_cast<uint32_t>(s)) >> 1);
        g = g * (1.47f - 0.47f * s * g * g);
        n = Vec3MulScalar(n, g);
    }
}

void Step(CIGrCloth & cloth, uint32_t iterations, float elapsed, const GrClothPose & pose, Vec3 acceleration,
          float weight) {
    // A pending reset lets a call without elapsed time through, so that a cloth can be placed
    // before time runs.
    if (!g_simulate || (elapsed < 1e-8f && !cloth.resetPending))
        return;
    // At most one fixed step per call: a slow frame rate slows the cloth down.
    cloth.accumulator -= elapsed;
    if (cloth.accumulator > 0)
        return;
    // The accumulator holds the time left until the next step. From 0, a frame of half a STEP runs
    // a step and leaves half a STEP to wait; a frame of three STEPs would leave minus two, and the
    // clamp drops them.
    cloth.accumulator = std::max(0.0f, cloth.accumulator + STEP);
    if (weight == 0)
        weight = 1e-8f;

    cloth.userId = pose.userId;
    // The first group entry names the anchor's matrix, so stepping needs at least one pinned
    // particle or a group per particle.
    ASSERT(!cloth.groups.empty() && cloth.groups[0] < pose.paletteCount);
    const GrMatrix4x3 & m = pose.palette[cloth.groups[0]];
    Level & level = cloth.levels[cloth.level];
    bool jumped = false;
    if (cloth.resetPending) {
        cloth.anchor = m;
        cloth.previousAnchor = m;
        cloth.anchorScale = GrMatrixGetScale(m);
        if (cloth.anchorScale != 1)
            ScaleRestLengths(cloth, cloth.anchorScale);
        // Until here `previous` holds the positions as SetupLevel stored them, in the space of the
        // rest pose; afterwards the particles stay in world space.
        for (uint32_t i = 0; i < level.count; ++i)
            level.previous[i] = GrMatrixApplyPoint(m, level.previous[i]);
        level.current = level.previous;
        cloth.resetPending = false;
        jumped = true;
    }
    // A jump of more than 40 units moves the cloth rigidly, without swinging.
    const Vec3 jump = Vec3Sub(Translation(m), Translation(cloth.anchor));
    if (Vec3Dot(jump, jump) > 1600) {
        for (uint32_t i = 0; i < level.count; ++i)
            Vec3AddAssign(level.previous[i], jump);
        level.current = level.previous;
        jumped = true;
    }
    cloth.previousAnchor = jumped ? m : cloth.anchor;
    cloth.anchor = m;
    const float scale = GrMatrixGetScale(m);
    // Rest lengths already include the old scale, so only the ratio is applied: going from scale 2
    // to 3, a length given as 4 and held as 8 becomes 12.
    if (std::fabs(scale - cloth.anchorScale) > 1e-8f) {
        ScaleRestLengths(cloth, scale / cloth.anchorScale);
        cloth.anchorScale = scale;
    }
    // The anchor's velocity, divided by the weight, acts as a head wind.
    const Vec3 v = Vec3Sub(Translation(cloth.anchor), Translation(cloth.previousAnchor));
    float length = Vec3Dot(v, v);
    MathFastSqrt(length);
    if (length > 1e-8f && !jumped)
        acceleration = Vec3Add(acceleration, Vec3MulScalar(Vec3MulScalar(v, 1 / length), (-length / STEP) / weight));
    ASSERT(cloth.groups.size() >= cloth.pinned);

    const Vec3 push = Vec3MulScalar(acceleration, STEP * STEP);
    // Verlet integration: the last move stands in for a velocity and is repeated, plus the push.
    // Previous 1, current 3 and push 0.5 give 2 * 3 - 1 + 0.5 = 5.5. The result overwrites
    // `previous`, and the swap below then makes it the current position.
    for (uint32_t i = 0; i < level.count; ++i) {
        const Vec3 & p = level.current[i];
        level.previous[i] = Vec3Add(Vec3Sub(Vec3Add(p, p), level.previous[i]), push);
    }
    std::swap(level.current, level.previous);
    for (uint32_t i = 0; i < cloth.pinned; ++i) {
        ASSERT(cloth.groups[i] < pose.paletteCount);
        level.pinnedWorld[i] = GrMatrixApplyPoint(pose.palette[cloth.groups[i]], level.pinnedRest[i]);
    }
    // Integration and Relax move the pinned particles too, so each pass ends by putting them back;
    // this takes at least one pass.
    for (uint32_t n = 0; n < iterations; ++n) {
        Relax(level);
        for (const IGrCloth::Collider & collider : cloth.colliders)
            Collide(collider, pose, level.current.data() + cloth.pinned, level.count - cloth.pinned);
        std::copy(level.pinnedWorld.begin(), level.pinnedWorld.end(), level.current.begin());
    }
    // Equal buffers mean zero speed, so corrections made after a jump do not turn into a swing in
    // the next step.
    if (jumped)
        level.previous = level.current;
    UpdateBounds(cloth);
    UpdateNormals(cloth);
}

} // namespace IGrCloth

// Needs `pinned` and `doubleSided` to be set beforehand. Mirrored faces list their vertices
// backwards to face the other way: with 4 particles the triangle 0 1 2 adds 6 5 4. Equal current
// and previous positions start the cloth at rest.
void CIGrCloth::SetupLevel(uint32_t l, uint32_t count, const Vec3 positions[], uint32_t indexCount,
                           const uint16_t list[]) {
    ASSERT(pinned <= count);
    IGrCloth::Level & lv = levels[l];
    lv.count = count;
    counts[l] = count;
    indices[l].assign(list, list + indexCount);
    for (uint32_t i = 0; i < indexCount; ++i)
        ASSERT(list[i] < count);
    // The mirrored faces use the second copy of the vertices.
    if (doubleSided)
        for (uint32_t i = 0; i + 2 < indexCount; i += 3)
            indices[l].insert(indices[l].end(), {uint16_t(list[i + 2] + count), uint16_t(list[i + 1] + count),
                                                 uint16_t(list[i] + count)});
    lv.current.assign(positions, positions + count);
    lv.pinnedRest.assign(lv.current.begin(), lv.current.begin() + pinned);
    lv.pinnedWorld.assign(pinned, Vec3{0, 0, 0});
    lv.previous = lv.current;
}

CIGrCloth * GrClothFromHandle(HGrCloth cloth) {
    auto * object = dynamic_cast<CIGrCloth *>(GrObjectFromHandle(GR_KIND_DYNASET, cloth));
    ASSERT(object);
    return object;
}

bool GrClothSimulating() {
    return IGrCloth::g_simulate;
}

HGrCloth GrClothCreate(uint32_t texSets, uint32_t particleCount, const void * particles, uint32_t indexCount,
                       const uint16_t indices[], uint32_t pinnedCount, const uint32_t groupIndices[],
                       uint32_t groupCount, const uint32_t groupSizes[], uint32_t slotListLength,
                       const uint32_t slotList[], uint32_t flags) {
    ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
    ASSERT(texSets >= 1 && texSets <= 4 && indexCount % 3 == 0 && pinnedCount <= particleCount);
    // Indices are 16-bit and a double-sided cloth needs each particle twice, so it can have at
    // most 32768 particles.
    ASSERT(particleCount * (flags & GR_CLOTH_DOUBLE_SIDED ? 2u : 1u) <= 0x10000);
    auto * cloth = new CIGrCloth(groupCount, groupSizes, slotListLength, slotList);
    cloth->flags = flags;
    cloth->doubleSided = (flags & GR_CLOTH_DOUBLE_SIDED) != 0;
    cloth->texSets = texSets;
    // One bit per texture set, from bit 8 up: two sets give 3 << 8 = 0x300.
    cloth->format = GR_FVF_POSITION | GR_FVF_NORMAL | ((1u << texSets) - 1) << 8;
    cloth->vertexSize = GrFvfGetVertexSize(cloth->format);
    cloth->pinned = pinnedCount;
    GrMatrixSetIdentity(&cloth->anchor);
    GrMatrixSetIdentity(&cloth->previousAnchor);

    const uint32_t stride = 12 + 8 * texSets;
    const auto * bytes = static_cast<const uint8_t *>(particles);
    cloth->rest.resize(particleCount);
    cloth->texCoords.resize(size_t(particleCount) * texSets * 2);
    for (uint32_t i = 0; i < particleCount; ++i) {
        std::memcpy(&cloth->rest[i], bytes + size_t(i) * stride, sizeof(Vec3));
        std::memcpy(&cloth->texCoords[size_t(i) * texSets * 2], bytes + size_t(i) * stride + 12, 8 * texSets);
    }
    const uint32_t groupEntries = flags & GR_CLOTH_GROUP_PER_PARTICLE ? particleCount : pinnedCount;
    // Without a list from the caller the entries stay 0, and the particles follow the first
    // palette matrix.
    cloth->groups.assign(groupEntries, 0);
    if (groupIndices)
        std::copy(groupIndices, groupIndices + groupEntries, cloth->groups.begin());
    for (uint32_t g : cloth->groups)
        ASSERT(g < cloth->GroupCount());

    cloth->SetupLevel(0, particleCount, cloth->rest.data(), indexCount, indices);
    cloth->normals.assign(particleCount, Vec3{0, 0, 0});
    cloth->previousNormals.assign(particleCount, Vec3{0, 0, 0});
    return HandleCreate(cloth, "HGrCloth", HandleKey("grgm"), nullptr, nullptr);
}

// The level must be set up already, since the pairs are checked against its particle count.
// Lengths set before the first step are multiplied there by the anchor's scale; lengths set later
// must already include it.
void GrClothSetConstraints(HGrCloth handle, uint32_t level, uint32_t count, const uint16_t pairs[],
                           const float restLengths[]) {
    CIGrCloth * cloth = GrClothFromHandle(handle);
    ASSERT(level < 2);
    IGrCloth::Level & lv = cloth->levels[level];
    lv.constraints.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT(pairs[i * 2] < lv.count && pairs[i * 2 + 1] < lv.count);
        lv.constraints[i] = {pairs[i * 2], pairs[i * 2 + 1], restLengths[i]};
    }
    std::stable_sort(lv.constraints.begin(), lv.constraints.end(), [](const auto & a, const auto & b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
}

void GrClothAddCollider(HGrCloth handle, GrClothColliderKind kind, uint32_t slot, const Vec3 & point,
                        const Vec3 & vector, float radius) {
    GrClothFromHandle(handle)->colliders.push_back({kind, slot, point, vector, radius});
}

void GrClothStep(HGrCloth handle, uint32_t iterations, float elapsed, const GrClothPose & pose,
                 const Vec3 & acceleration, float weight) {
    IGrCloth::Step(*GrClothFromHandle(handle), iterations, elapsed, pose, acceleration, weight);
}

void GrClothAnimate(HGrCloth handle, uint32_t iterations, float elapsed, HGrModel model, uint32_t part,
                    const Vec3 & acceleration, float weight) {
    CIGrCloth * cloth = GrClothFromHandle(handle);
    ASSERTMSG(GrModelObjectGetPartGeometry(model, part) == cloth, "The part is not this cloth");
    const uint32_t slotCount = GrModelObjectGetSlotCount(model);
    // Collide indexes the slots as one array, so the matrices are gathered here. The pose only
    // points to them, so the vector must live until Step returns.
    std::vector<GrMatrix4x3> slots(slotCount);
    for (uint32_t s = 0; s < slotCount; ++s)
        slots[s] = *GrModelObjectGetSlotMatrix(model, s);
    const GrMatrix4x3 * palette = nullptr;
    const uint32_t count = GrModelObjectGetPartMatrices(model, part, &palette);
    const GrClothPose pose{GrModelObjectGetUserId(model), palette, count, slots.data(), slotCount};
    IGrCloth::Step(*cloth, iterations, elapsed, pose, acceleration, weight);
}

void GrClothEnableSimulation(bool enable) {
    IGrCloth::g_simulate = enable;
}

// Four particles of a double-sided cloth count as 8 vertices; IndexCount needs no doubling, as its
// list already holds the mirrored faces.
uint32_t CIGrCloth::VertexCount() const {
    return IGrCloth::g_simulate ? counts[level] * (doubleSided ? 2 : 1) : 0;
}

uint32_t CIGrCloth::IndexCount() const {
    return IGrCloth::g_simulate ? uint32_t(indices[level].size()) : 0;
}

void CIGrCloth::OutputVertices(uint32_t vertexCount, void * vertices, GrFvfCode code, uint32_t indexCount,
                               uint16_t list[], const GrMatrix4x3 * palette, const CIGrView *,
                               uint32_t * transformed, uint32_t) {
    bool done = false;
    GrClothWrite(*this, vertexCount, vertices, code, indexCount, list, palette, GroupCount(), &done);
    *transformed = done ? 1 : 0;
}

// Comes from the pose of the last step that actually ran; calls that returned early do not change
// it.
uint32_t GrClothGetUserId(HGrCloth cloth) {
    return GrClothFromHandle(cloth)->userId;
}

GrFvfCode GrClothGetVertexFormat(HGrCloth cloth) {
    return GrClothFromHandle(cloth)->format;
}

uint32_t GrClothGetVertexCount(HGrCloth handle) {
    return GrClothFromHandle(handle)->VertexCount();
}

uint32_t GrClothGetIndexCount(HGrCloth handle) {
    return GrClothFromHandle(handle)->IndexCount();
}

// The reference points into the cloth, and each step that runs rewrites the volume behind it.
const GrBoundVolume & GrClothGetBounds(HGrCloth cloth) {
    return GrClothFromHandle(cloth)->bounds;
}

#ifdef OV_DEV
// A step swaps the two buffers, so the pointer must be fetched again after each one.
const Vec3 * GrClothTestPositions(HGrCloth cloth, uint32_t level, bool previous) {
    const IGrCloth::Level & lv = GrClothFromHandle(cloth)->levels[level];
    return previous ? lv.previous.data() : lv.current.data();
}

float GrClothTestAccumulator(HGrCloth cloth) {
    return GrClothFromHandle(cloth)->accumulator;
}

void GrClothTestSetAccumulator(HGrCloth cloth, float seconds) {
    GrClothFromHandle(cloth)->accumulator = seconds;
}

// The length includes the anchor's scale once a step has run. Constraints are numbered in sorted
// order, and an index past the end throws.
float GrClothTestRestLength(HGrCloth cloth, uint32_t level, uint32_t constraint) {
    return GrClothFromHandle(cloth)->levels[level].constraints.at(constraint).rest;
}
#endif
