/*
 * Answers world queries against a placed model's collision geosets and looks up sound names by
 * key. Each geometric query puts the instance's placement on the world transform stack, runs its
 * test, and pops the placement on leaving. The two queries under a point cast straight down from
 * high above it. Hits gathered for a decal are hashed, so that an unchanged set keeps the caller's
 * geoset.
 */
#include "Engine/Model/MdlQuery.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrGeoHit.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlInstance.h"
#include "Engine/Model/MdlLoadRead.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace IMdlQuery {

constexpr float    ABOVE = 12000.0f;
constexpr Vec3     DOWN = {0, 0, 1};
constexpr GrFvfCode POSITION_ONLY = 1;

// The instance's placement on the world stack for the life of the query.
class CRootTransform {
public:
    explicit CRootTransform(const ModelInstance * m) {
        GrMatrixRow rows[3];
        ModelComputePlacement(m->position, m->forward, m->up, m->scale, rows[0], rows[1], rows[2]);
        // The push comes first, so that loading identity overwrites a copy and the pop brings the
        // caller's matrix back on every return path.
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformMultMatrix(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    }
    ~CRootTransform() { GrTransformPop(GR_TRANSFORM_WORLD, 1); }
    CRootTransform(const CRootTransform &) = delete;
    CRootTransform & operator=(const CRootTransform &) = delete;
};

Vec3 Start(const Vec3 & point) {
    return {point.x, point.y, point.z - ABOVE};
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Reused by every call (freed at exit with the statics).
std::vector<Vec3> s_points;
std::vector<uint16_t> s_indices;

}  // namespace IMdlQuery

// The ray runs towards +z, so the hit distance adds to the start's z. A point at z -50 starts at
// -12050; a hit after 12030 gives a height of -20. *height is untouched on false.
bool ModelCollisionTest(HModel model, const Vec3 & point, uint32_t n, float value, float * height) {
    using namespace IMdlQuery;
    ASSERT(height && n >= 1);
    const ModelInstance * m = ModelFromHandle(model);
    const std::vector<HGrGeoset> & geosets = m->geometry->collisionGeosets;
    if (n - 1 >= geosets.size())
        return false;
    CRootTransform root(m);
    float distance = std::numeric_limits<float>::infinity();
    if (!GrGeosetSweepTestEx(geosets[n - 1], Start(point), DOWN, value, &distance))
        return false;
    *height = point.z - ABOVE + distance;
    return true;
}

void ModelCollectHits(HModel model, const Vec3 & point, uint32_t n, float value, HGrGeoset * geoset,
                      uint32_t * hash, uint32_t * changed) {
    using namespace IMdlQuery;
    ASSERT(n >= 1 && geoset && hash && changed);
    const ModelInstance * m = ModelFromHandle(model);
    const std::vector<HGrGeoset> & geosets = m->geometry->collisionGeosets;
    ASSERT(n - 1 < geosets.size());
    CRootTransform root(m);
    s_points.clear();
    GrGeosetCollectHits(geosets[n - 1], Start(point), DOWN, value, &s_points);
    *changed = 1;
    // The indices are 16 bits wide, so 65,536 points is the most one geoset can address; a larger
    // set is treated like an empty one.
    if (s_points.empty() || s_points.size() > UINT16_MAX + 1u) {
        *hash = 0;
        if (*geoset)
            HandleClose(*geoset);
        *geoset = nullptr;
        return;
    }
    const uint32_t count = uint32_t(s_points.size());
    GrTransformVectors(GR_TRANSFORM_WORLD, false, count, &s_points[0].x);
    // The count seeds the hash and the shift makes it depend on point order: three points at the
    // origin take it through 3, 48, 768 and 12288. World positions are hashed, so moving the model
    // also counts as a change.
    uint32_t h = count;
    for (const Vec3 & p : s_points)
        h = Bits(p.z) ^ (h << 4) ^ Bits(p.x) ^ Bits(p.y);
    if (h == *hash) {
        *changed = 0;
        return;
    }
    s_indices.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        s_indices[i] = uint16_t(i);
    if (*geoset)
        HandleClose(*geoset);
    *geoset = GrGeosetCreate(count, POSITION_ONLY, s_points.data(), count, s_indices.data(), 0);
    *hash = h;
}

// Geosets are tried in table order and the first hit ends the search, so a nearer hit in a later
// geoset is not looked for.
bool ModelSweepTest(HModel model, const Vec3 & from, const Vec3 & direction, float value, float * distance,
                    uint32_t * contact) {
    ASSERT(distance && contact);
    const ModelInstance * m = ModelFromHandle(model);
    IMdlQuery::CRootTransform root(m);
    const std::vector<HGrGeoset> & geosets = m->geometry->collisionGeosets;
    for (size_t i = 0; i < geosets.size(); ++i)
        if (GrGeosetSweepTest(geosets[i], from, direction, value, distance)) {
            *contact = uint32_t(i + 1);
            return true;
        }
    *contact = 0;
    return false;
}

void ModelGetSoundEvents(HModel model, uint32_t key, std::vector<std::wstring> * names) {
    ASSERT(names);
    const ModelFile * f = ModelFromHandle(model)->file;
    // The key is the word at byte 8 of an entry and the name index the word at byte 0. The binary
    // search needs the table sorted by key.
    const auto keyOf = [](const MdlSoundExtra & e) { return MdlWordAt(e.data + 8); };
    auto at = std::lower_bound(f->soundExtras.begin(), f->soundExtras.end(), key,
                               [&](const MdlSoundExtra & e, uint32_t k) { return keyOf(e) < k; });
    for (; at != f->soundExtras.end() && keyOf(*at) == key; ++at)
        names->push_back(f->soundNames[MdlWordAt(at->data)]);
}
