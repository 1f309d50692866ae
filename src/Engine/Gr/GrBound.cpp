#include "Engine/Gr/GrBound.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace IGrBound {

// The table-driven square root, exact at 0 (an empty volume keeps radius 0).
float Sqrt(float x) {
    return x > 0.0f ? MathFastSqrt(x) : 0.0f;
}

float Distance(const GrPlane & p, const Vec3 & v) {
    return p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z + p.d;
}

// Only values that are not numbers fail every comparison with radius + 1.
void CheckNumbers(const GrBoundVolume & v) {
    const float limit = v.radius + 1.0f;
    ASSERT(v.halfExtents.x <= limit || v.halfExtents.y <= limit || v.halfExtents.z <= limit);
}

void SetBoxOnly(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high) {
    volume->centre = Vec3MulScalar(Vec3Add(low, high), 0.5f);
    volume->halfExtents = Vec3Sub(high, volume->centre);
}

// The squared distance of the centre from the ray's line, or from the origin when the centre
// lies behind it; `along` gets the centre's distance along the ray (0 behind the origin).
float OffAxis(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float * along) {
    Vec3 v = Vec3Sub(volume.centre, origin);
    float e = Vec3Dot(v, direction);
    if (e > 0.0f)
        v = Vec3Sub(v, Vec3MulScalar(direction, e));
    else
        e = 0.0f;
    *along = e;
    return Vec3Dot(v, v);
}

} // namespace IGrBound

void GrBoundClear(GrBoundVolume * volume) {
    *volume = {};
}

void GrBoundSetBox(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high) {
    volume->centre = Vec3MulScalar(Vec3Add(low, high), 0.5f);
    volume->halfExtents = Vec3MulScalar(Vec3Sub(high, low), 0.5f);
    volume->radius = IGrBound::Sqrt(Vec3Dot(volume->halfExtents, volume->halfExtents));
    IGrBound::CheckNumbers(*volume);
}

void GrBoundFromPoints(GrBoundVolume * volume, uint32_t count, const void * points, uint32_t stride) {
    if (count == 0) {
        GrBoundClear(volume);
        return;
    }
    const auto * bytes = static_cast<const uint8_t *>(points);
    auto at = [&](uint32_t i) {
        Vec3 p;
        std::memcpy(&p, bytes + size_t(i) * stride, sizeof(p));
        return p;
    };
    Vec3 low = at(0), high = low;
    for (uint32_t i = 1; i < count; ++i) {
        Vec3 p = at(i);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    IGrBound::SetBoxOnly(volume, low, high);
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        Vec3 d = Vec3Sub(at(i), volume->centre);
        largest = std::max(largest, Vec3Dot(d, d));
    }
    volume->radius = IGrBound::Sqrt(largest);
    IGrBound::CheckNumbers(*volume);
}

void GrBoundFromSpheres(GrBoundVolume * volume, uint32_t count, const float spheres[]) {
    ASSERT(count > 0);
    const float inf = std::numeric_limits<float>::infinity();
    Vec3 low = {inf, inf, inf}, high = {-inf, -inf, -inf};
    for (uint32_t i = 0; i < count; ++i) {
        const float * s = spheres + 4 * i;
        low = {std::min(low.x, s[0] - s[3]), std::min(low.y, s[1] - s[3]), std::min(low.z, s[2] - s[3])};
        high = {std::max(high.x, s[0] + s[3]), std::max(high.y, s[1] + s[3]), std::max(high.z, s[2] + s[3])};
    }
    IGrBound::SetBoxOnly(volume, low, high);
    float squared = Vec3Dot(volume->halfExtents, volume->halfExtents);
    volume->radius = IGrBound::Sqrt(squared);
    if (std::isnan(squared) || std::isnan(volume->centre.x + volume->centre.y + volume->centre.z))
        GrBoundClear(volume);
}

bool GrBoundTest(const GrBoundVolume & volume, const Vec3 & low, const Vec3 & high) {
    const Vec3 & c = volume.centre;
    const Vec3 & h = volume.halfExtents;
    return c.x + h.x > low.x && c.x - h.x < high.x && c.y + h.y > low.y && c.y - h.y < high.y &&
           c.z + h.z > low.z && c.z - h.z < high.z;
}

float GrBoundRayDistance(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction) {
    float e;
    float t = IGrBound::OffAxis(volume, origin, direction, &e);
    float r2 = volume.radius * volume.radius;
    if (t > r2)
        return std::numeric_limits<float>::infinity();
    return std::max(0.0f, e - IGrBound::Sqrt(r2 - t));
}

bool GrBoundTestCone(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float spread) {
    float e;
    float t = IGrBound::OffAxis(volume, origin, direction, &e);
    return e * spread + volume.radius >= IGrBound::Sqrt(t);
}

bool GrBoundTestView(const GrBoundVolume & volume, const GrPlane planes[5], float farDistance, uint32_t occluderCount,
                     const GrPlane occluders[], float * sortKey) {
    using IGrBound::Distance;
    const Vec3 & c = volume.centre;
    const Vec3 & h = volume.halfExtents;
    const float r = volume.radius;
    const float hmin = std::min({h.x, h.y, h.z});
    ASSERT(hmin <= r);
    // The box corner furthest inside a plane that the sphere crosses: outside means the whole
    // box is. Which plane culls first does not change the answer.
    auto boxOutside = [&](const GrPlane & p) {
        Vec3 corner = {c.x + (p.n[0] > 0 ? -h.x : h.x), c.y + (p.n[1] > 0 ? -h.y : h.y),
                       c.z + (p.n[2] > 0 ? -h.z : h.z)};
        return Distance(p, corner) > 0.0f;
    };
    const float d4 = Distance(planes[4], c);
    if (d4 > r || d4 < -farDistance - r)
        return false;
    *sortKey = d4 + farDistance - r;
    for (int near = 0; near < 2; ++near) {
        const float d = Distance(planes[near], c);
        if (d > r)
            return false;
        const int tested = d < -r ? near + 2 : near;
        const float distance = tested == near ? d : Distance(planes[tested], c);
        if (distance > r)
            return false;
        if (distance > hmin && boxOutside(planes[tested]))
            return false;
    }
    if (d4 > hmin && boxOutside(planes[4]))
        return false;
    for (uint32_t group = 0; group + 5 <= occluderCount; group += 5) {
        bool hidden = true;
        for (uint32_t k = 0; k < 5 && hidden; ++k)
            hidden = Distance(occluders[group + k], c) <= -r;
        if (hidden)
            return false;
    }
    *sortKey = *sortKey * 0.9990234375f / farDistance + 0.0009765625f;
    return true;
}
