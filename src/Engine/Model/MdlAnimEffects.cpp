/*
 * Advances a model's cloth, lightning and streaks by one time step, reading their records from the
 * geometry data and passing the results to the graphics objects. Lightning and streaks take their
 * end points from the link locations that the bone pass fills, and streaks also use its direction
 * vectors and transform slots, so that pass has to run earlier in the frame. Each of the three
 * entry points returns at once for a model that cannot be animated. Bad cloth records and unknown
 * link keys are logged once per model, and the remaining effects still run.
 */
#include "Engine/Model/MdlAnimEffects.h"

#include "Engine/Gr/GrCloth.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlAnimBones.h"
#include "Engine/Model/MdlAnimParts.h"
#include "Engine/Model/MdlConvert.h"
#include "Engine/Model/MdlLoadRead.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float SECONDS_PER_UNIT = 0.00001f;
constexpr float GRAVITY = 980.0f;
constexpr uint32_t DETAIL_LEVEL_MASK = 0x7;

// Copies the bytes out, so a record may lie at an unaligned offset. The range is not checked here:
// callers must pass an index inside the table.
template <typename T>
T ItemAt(const ModelGeometry * g, uint32_t offset, size_t i) {
    T item;
    std::memcpy(&item, g->data.data() + offset + i * sizeof(T), sizeof(T));
    return item;
}

// Colliders name transform slots the file does not check against the model's.
bool CollidersInRange(const ModelGeometry * g, uint32_t offset, uint32_t slots) {
    MdlClothHead h;
    std::memcpy(&h, g->data.data() + offset, sizeof(h));
    const MdlClothHeadCommon & c = h.common;
    const uint32_t bindings = (c.flags & MDL_CLOTH_ALL_BINDINGS) ? c.vertexCount : h.pinnedCount;
    // The colliders come last, after the head, the 4-byte words, the vertices and the 2-byte
    // indices. With no words, 3 bindings, 10 vertices of one texture set and 12 indices, they
    // begin 12 + 200 + 24 = 236 bytes past the head.
    const size_t at = offset + sizeof(h) + 4 * (size_t(c.words1) + c.words2 + bindings) +
                      size_t(c.vertexCount) * (12 + 8 * c.texSets) + 2 * size_t(c.indexCount);
    for (uint32_t i = 0; i < h.colliderCount; ++i)
        if (ItemAt<MdlClothCollider>(g, uint32_t(at), i).slot >= slots)
            return false;
    return true;
}

struct LinkEnd {
    Vec3 position{};
    bool active = false;
};

// An unknown or unplaced location yields the instance's position with `active` false, so the
// effect still gets a finite point while its mask bit stays clear.
LinkEnd LinkPoint(const ModelInstance * m, uint32_t key) {
    const ModelLinkLocation * link = ModelFindLink(m, key);
    if (!link) {
        ModelLogMismatch(m, "link locations");
        return {m->position, false};
    }
    // A location no bone has placed yet stands at infinity: the instance's own place instead.
    const Vec3 & p = link->position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return {m->position, false};
    return {p, link->active != 0};
}

// A model-space point of the instance under the world stack's rigid inverse.
Vec3 ThroughInverse(const Vec3 & p) {
    float v[3] = {p.x, p.y, p.z};
    GrTransformVectors(GR_TRANSFORM_WORLD, true, 1, v);
    return {v[0], v[1], v[2]};
}

}  // namespace

// The file's and the instance's link tables run in parallel. Keys are read from the file's table
// because the instance's copy is filled in only when a bone places the location. The first match
// wins, and an unknown key gives null.
const ModelLinkLocation * ModelFindLink(const ModelInstance * m, uint32_t key) {
    const ModelFile * f = m->file;
    for (size_t l = 0; l < f->links.size() && l < m->links.size(); ++l)
        if (f->links[l].key == key)
            return &m->links[l];
    return nullptr;
}

void ModelAnimateCloth(ModelInstance * m, int32_t step, bool detailChosen) {
    const ModelGeometry * g = m->geometry;
    if (!ModelAnimatable(m) || m->cloth.empty())
        return;
    const uint32_t level = m->detail & DETAIL_LEVEL_MASK;
    const bool low = level == 2 || level == 4;
    // Runs only when the wanted detail differs from the stored flag, which is why a plain toggle
    // is enough to bring the flag into line.
    if (detailChosen && low != bool(m->detail & MODEL_DETAIL_CLOTH_LOW)) {
        for (HandleRec * cloth : m->cloth)
            GrClothSetDetail(cloth, low ? 1 : 0);
        m->detail ^= MODEL_DETAIL_CLOTH_LOW;
    }
    const HGrModel model = m->renderModel;
    const uint32_t slotCount = GrModelObjectGetSlotCount(model);
    // Cloth is numbered after the meshes and clouds: with 5 meshes and 2 clouds, cloth 0 is passed
    // as 7.
    const uint32_t first = uint32_t(g->meshes.size()) + g->cloudCount;
    const Vec3 & wind = ModelWind();
    for (uint32_t i = 0; i < m->cloth.size() && i < g->cloth.size(); ++i) {
        MdlClothHead h;
        std::memcpy(&h, g->data.data() + g->cloth[i], sizeof(h));
        const float k = h.common.stiffness;
        // The wind is divided by k below, so zero must not get through; the negated comparison
        // also catches NaN. A failing cloth is skipped and the others go on.
        if (!(k > 0) || !std::isfinite(k) || !CollidersInRange(g, g->cloth[i], slotCount)) {
            ModelLogMismatch(m, "cloth stiffness or collider slots");
            continue;
        }
        GrClothAnimate(m->cloth[i], h.common.value17, float(step) * SECONDS_PER_UNIT, model, first + i,
                       {wind.x / k, wind.y / k, wind.z / k + GRAVITY * k}, k);
    }
}

void ModelAnimateLightning(ModelInstance * m, int32_t step) {
    const ModelGeometry * g = m->geometry;
    if (!ModelAnimatable(m))
        return;
    // These run on across all effects, since the end points lie in shared tables: if the first
    // effect has 2 starts, the second begins at entry 2. Every record must be read, even for an
    // inactive point, to keep later effects in step.
    size_t start = 0, end = 0;
    for (uint32_t i = 0; i < g->lightningCount && i < m->lightning.size(); ++i) {
        const auto r = ItemAt<MdlLightning>(g, g->lightningRecords, i);
        const HGrLightning effect = m->lightning[i];
        uint32_t startMask = 0, endMask = 0;
        for (uint32_t k = 0; k < r.startCount; ++k) {
            const auto p = ItemAt<MdlLightningStart>(g, g->lightningStarts, start++);
            LinkEnd at = LinkPoint(m, p.linkKey);
            if (r.flags & MODEL_LIGHTNING_OWN_POINTS)
                at.position = ThroughInverse(m->lightningStart);
            // The mask has 32 bits and a shift by 32 or more is undefined, so later points get a
            // position but no bit.
            if (at.active && k < 32)
                startMask |= 1u << k;
            GrLightningSetSource(effect, k, GrLightningKind(ModelConvertEndpointShape(p.shape)), p.interval,
                                 {p.spread[0], p.spread[1]}, at.position, p.targetMask);
        }
        for (uint32_t k = 0; k < r.endCount; ++k) {
            const auto p = ItemAt<MdlLightningEnd>(g, g->lightningEnds, end++);
            LinkEnd at = LinkPoint(m, p.linkKey);
            // When both flags are set the own point wins; the height flag alone replaces z and
            // keeps the link's x and y.
            if (r.flags & MODEL_LIGHTNING_OWN_POINTS)
                at.position = ThroughInverse(m->lightningEnd);
            else if (r.flags & MODEL_LIGHTNING_END_HEIGHT)
                at.position.z = ThroughInverse(m->lightningEnd).z;
            if (at.active && k < 32)
                endMask |= 1u << k;
            GrLightningSetTarget(effect, k, GrLightningKind(ModelConvertEndpointShape(p.shape)),
                                 {p.spread[0], p.spread[1]}, at.position);
        }
        GrLightningAdvance(effect, startMask, float(step) * SECONDS_PER_UNIT, endMask);
    }
}

void ModelAnimateStreaks(ModelInstance * m, int32_t step, int64_t clock) {
    const ModelGeometry * g = m->geometry;
    if (!ModelAnimatable(m))
        return;
    const uint32_t points = std::min<uint32_t>(g->streakPointCount, uint32_t(m->streakTrails.size()));
    for (uint32_t i = 0; i < points; ++i) {
        const auto p = ItemAt<MdlStreakPoint>(g, g->streakPoints, i);
        if (p.streak >= m->streaks.size())
            continue;
        HandleRec * streak = m->streaks[p.streak];
        const int32_t bone = ItemAt<MdlStreak>(g, g->streaks, p.streak).bone;
        GrTransformPush(GR_TRANSFORM_WORLD);
        // Positions and directions are taken through the inverse of the matrix in the streak's
        // slot; a negative bone selects the root slot.
        GrModelLoadTransform(m->renderModel, bone < 0 ? g->RootSlot() : uint32_t(bone));
        float positions[6], vectors[6];
        for (int e = 0; e < 2; ++e) {
            const Vec3 at = LinkPoint(m, p.links[e]).position;
            std::memcpy(positions + 3 * e, &at, sizeof(at));
        }
        // The pair was stored by PlaceStreakPoints under the same index i, so streakVectors must
        // be at least as long as streakTrails.
        std::memcpy(vectors, &m->streakVectors[i], sizeof(vectors));
        GrTransformVectors(GR_TRANSFORM_WORLD, true, 2, positions);
        GrTransformVectorsEx(GR_TRANSFORM_WORLD, true, 2, vectors);
        GrStreakAddPoint(streak, m->streakTrails[i], float(step) * SECONDS_PER_UNIT,
                         {positions[0], positions[1], positions[2]}, {vectors[0], vectors[1], vectors[2]},
                         {positions[3], positions[4], positions[5]}, {vectors[3], vectors[4], vectors[5]});
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        // Track 0 means the point has no colour track, and its colours are then left as they are.
        const uint32_t track = i < m->streakColorTracks.size() ? m->streakColorTracks[i] : 0;
        if (!track)
            continue;
        const int32_t t = (p.flags & MODEL_STREAK_SEQUENCE_TIME) ? m->primary.time
                                                                  : ModelTrackLoopTime(m->file, track, clock);
        GrStreakSetColors(streak, m->streakTrails[i],
                          ModelTrackColor(m->file, track, t, m->currentOpacity));
    }
    // Done after the loop because several points can belong to one streak.
    for (HandleRec * streak : m->streaks)
        GrStreakUpdateBounds(streak);
}
