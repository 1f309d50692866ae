// What the map's queries and the path and sight builders ask of the props: getters, the prop
// cylinder and the drawn models against a ray, collision geosets under a point or along a sweep,
// the flat export and the path data kept after a bloat.
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Map/Props/PropsPath.h"
#include "Engine/Map/PropsInt.h"
#include "Engine/Model/MdlQuery.h"

#include <cmath>
#include <cstring>

namespace IPropsQuery {
namespace {

// The shortest ray PropsIntersectCylinder will test.
constexpr float MIN_DISTANCE = 0.1f;

// Index lookup for the functions that take a prop index. An index out of range is a caller's error
// and asserts instead of giving null.
const IProps::Prop * At(const Props * props, uint32_t index) {
    ASSERT(props && index < props->props.size());
    return props->props[index];
}

} // namespace
} // namespace IPropsQuery

using namespace IPropsQuery;

uint32_t PropsGetCount(const Props * props) {
    ASSERT(props);
    return uint32_t(props->props.size());
}

// Null until the prop's model has been built, although the file's path is known from creation.
const wchar_t * PropsGetFileName(const Props * props, uint32_t index) {
    const IProps::Prop * prop = At(props, index);
    return prop->model ? prop->file->path.c_str() : nullptr;
}

// Hands out a duplicate of the handle, not the prop's own; null while the model is not built.
HandleRec * PropsGetModel(const Props * props, uint32_t index) {
    const IProps::Prop * prop = At(props, index);
    return prop->model ? HandleDuplicate(prop->model) : nullptr;
}

bool PropsCollisionTest(const Props * props, uint32_t index, uint32_t part, const Vec3 & point, float value,
                        float * height) {
    ASSERT(height);
    const IProps::Prop * prop = At(props, index);
    *height = 0.0f;
    // Callers count parts from 0 and the model test gets one more, so part 0 is asked for as 1.
    // Without a model the height stays at the 0 set above.
    return prop->model && ModelCollisionTest(prop->model, point, part + 1, value, height);
}

// Works on the file's bounds, so the prop needs no model instance. On a hit, distance becomes the
// horizontal length to crossing t1: direction (0.6, 0, 0.8), distance 100 and t1 0.5 give 30. On a
// miss it is left as it was.
bool PropsIntersectCylinder(const Props * props, uint32_t index, const Vec3 & origin, const Vec3 & direction,
                            float * distance) {
    ASSERT(distance);
    const IProps::Prop * prop = At(props, index);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(*distance >= MIN_DISTANCE))
        return false;
    const PropModelFile & file = *prop->file;
    const float radius = file.radius * prop->scale;
    // The world's up is -z: the top is the smaller z.
    const float z1 = prop->position.z - prop->scale * file.top, z2 = prop->position.z - prop->scale * file.bottom;
    // The step spans the whole ray in plan, so t1 and t2 come back as fractions of distance, and
    // the heights below are scaled the same way.
    const Vec2 step{direction.x * *distance, direction.y * *distance};
    float t1 = 0.0f, t2 = 0.0f;
    if (!MathSegmentCircleIntersect({prop->position.x, prop->position.y}, radius, {origin.x, origin.y}, step, &t1,
                                    &t2))
        return false;
    const float za = origin.z + t1 * *distance * direction.z, zb = origin.z + t2 * *distance * direction.z;
    // A miss needs both crossings above the top or both below the bottom. With z1 = -50 and z2 =
    // 0, heights -60 and -55 miss, while -60 and -10 hit, because the ray comes down through the
    // top.
    if ((za <= z1 && zb <= z1) || (za >= z2 && zb >= z2))
        return false;
    *distance = std::fabs(t1) * *distance * std::sqrt(direction.x * direction.x + direction.y * direction.y);
    return true;
}

bool PropsIntersectModels(const Props * props, uint32_t index, const Vec3 & origin, const Vec3 & direction,
                          float * distance) {
    ASSERT(distance);
    const IProps::Prop * prop = At(props, index);
    // PropsAnimate empties frameModels each time, so a prop's range into it holds only while its
    // stamp equals the current frame counter. An older range would name other props' models.
    if (!prop->model || prop->frameStamp != props->frameCounter || !prop->renderModelCount)
        return false;
    ASSERT(prop->firstRenderModel + prop->renderModelCount <= props->frameModels.size());
    bool hit = false;
    // Each model is tried even after a hit, with the same distance pointer passed through all the
    // calls.
    for (uint32_t i = 0; i < prop->renderModelCount; ++i)
        hit |= GrModelIntersectRay(props->frameModels[prop->firstRenderModel + i], origin, direction, 0.0f, distance,
                                   0);
    return hit;
}

// Index 0 is a real prop as well as the reset value, so only the return value tells a miss from a
// hit on prop 0.
bool PropsSweepVisible(const Props * props, const Vec3 & from, const Vec3 & direction, float * distance,
                       uint32_t * prop, uint32_t * contact) {
    ASSERT(props && distance && prop && contact);
    *prop = *contact = 0;
    bool hit = false;
    for (const IProps::Prop * p : props->visible) {
        // A local of its own keeps a failed test from disturbing the contact of an earlier hit.
        uint32_t found = 0;
        if (p->model && ModelSweepTest(p->model, from, direction, 0.0f, distance, &found)) {
            *prop = p->index;
            *contact = found;
            hit = true;
        }
    }
    return hit;
}

void PropsExport(const Props * props, std::vector<PropsExportRecord> * out) {
    ASSERT(props && out);
    // Keys come from 16-bit fields of the section, so -1 cannot be mistaken for one.
    for (const IProps::Prop * p : props->props)
        out->push_back({p->file->path.c_str(), p->position, p->forward, p->up, p->scale,
                        p->key ? int32_t(p->key->key) : -1, p->flags, p->index});
}

void PropsGetPathData(const Props * props, std::vector<PropPathPoint> * points, std::vector<Vec2> * pairs) {
    ASSERT(props && points && pairs);
    // The points are stored as raw bytes, hence the division. Whatever the caller's vector already
    // holds stays in front.
    const size_t at = points->size(), count = props->pathPoints.size() / sizeof(PropPathPoint);
    points->resize(at + count);
    std::memcpy(points->data() + at, props->pathPoints.data(), count * sizeof(PropPathPoint));
    pairs->insert(pairs->end(), props->pathPairs.begin(), props->pathPairs.end());
}

// Points into the props' own array, so it must not outlive them; with a count of 0 the pointer
// must not be read.
const uint16_t * PropsGetPathOwners(const Props * props, uint32_t * count) {
    ASSERT(props && count);
    *count = uint32_t(props->pathOwners.size());
    return props->pathOwners.data();
}
