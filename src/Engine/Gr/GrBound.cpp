/*
 * Builds volumes that hold a sphere and a box around one centre, and tests them against boxes,
 * rays and cones. Each builder settles the box first, because the radius is measured from the
 * box's centre. Building from corners or points ends in an assertion that the result is made of
 * numbers, while building from spheres clears a bad volume instead. The ray and cone tests share
 * one helper and need a direction of unit length.
 */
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

// Only values that are not numbers fail every comparison with radius + 1.
void CheckNumbers(const GrBoundVolume & v) {
    const float limit = v.radius + 1.0f;
    ASSERT(v.halfExtents.x <= limit || v.halfExtents.y <= limit || v.halfExtents.z <= limit);
}

// Leaves the radius to the caller, which measures it to the points or to the box corner.
void SetBoxOnly(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high) {
    volume->centre = Vec3MulScalar(Vec3Add(low, high), 0.5f);
    volume->halfExtents = Vec3Sub(high, volume->centre);
}

// The squared distance of the centre from the ray's line, or from the origin when the centre
// lies behind it; `along` gets the centre's distance along the ray (0 behind the origin).
float OffAxis(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float * along) {
    Vec3 v = Vec3Sub(volume.centre, origin);
    float e = Vec3Dot(v, direction);
    // Centre (3, 4, 0) and a ray along x from the origin give e = 3 and the result 16; centre (-3,
    // 4, 0) gives 0 and the full 25.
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
    // Half the diagonal, so the sphere encloses the box: half extents (1, 2, 2) give radius 3.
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
    // The radius reaches the furthest point, not the box corner: points at 1 and -1 on the x and y
    // axes give 1, not 1.41. This needs the final centre, hence a second pass.
    float largest = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        Vec3 d = Vec3Sub(at(i), volume->centre);
        largest = std::max(largest, Vec3Dot(d, d));
    }
    volume->radius = IGrBound::Sqrt(largest);
    IGrBound::CheckNumbers(*volume);
}

bool GrBoundPointsWithinLimit(uint32_t count, const void * points, uint32_t stride) {
    const auto * bytes = static_cast<const uint8_t *>(points);
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        std::memcpy(p, bytes + size_t(i) * stride, sizeof(p));
        // Written as a negated <= so that NaN is refused too; with no points the answer is true.
        for (float v : p)
            if (!(std::fabs(v) <= GR_BOUND_LIMIT))
                return false;
    }
    return true;
}

void GrBoundFromSpheres(GrBoundVolume * volume, uint32_t count, const float spheres[]) {
    ASSERT(count > 0);
    const float inf = std::numeric_limits<float>::infinity();
    Vec3 low = {inf, inf, inf}, high = {-inf, -inf, -inf};
    for (uint32_t i = 0; i < count; ++i)
        GrBoundGrowSphereBox(&low, &high, spheres + 4 * i);
    GrBoundFromSphereBox(volume, low, high);
}

void GrBoundFromSphereBox(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high) {
    // A box that no sphere has grown, still +infinity to -infinity, gets a NaN centre here and is
    // cleared below.
    IGrBound::SetBoxOnly(volume, low, high);
    float squared = Vec3Dot(volume->halfExtents, volume->halfExtents);
    volume->radius = IGrBound::Sqrt(squared);
    // Spheres from damaged files: a length that overflows has no radius the fast root can give.
    if (!std::isfinite(squared) || std::isnan(volume->centre.x + volume->centre.y + volume->centre.z))
        GrBoundClear(volume);
}

bool GrBoundTest(const GrBoundVolume & volume, const Vec3 & low, const Vec3 & high) {
    const Vec3 & c = volume.centre;
    const Vec3 & h = volume.halfExtents;
    // The comparisons are strict: boxes that only share a face do not overlap.
    return c.x + h.x > low.x && c.x - h.x < high.x && c.y + h.y > low.y && c.y - h.y < high.y &&
           c.z + h.z > low.z && c.z - h.z < high.z;
}

float GrBoundRayDistance(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction) {
    float e;
    float t = IGrBound::OffAxis(volume, origin, direction, &e);
    float r2 = volume.radius * volume.radius;
    if (t > r2)
        return std::numeric_limits<float>::infinity();
    // Goes back from the point nearest the centre by half the chord: centre (10, 3, 0), radius 5
    // and a ray along x from the origin give 10 - sqrt(25 - 9) = 6.
    return std::max(0.0f, e - IGrBound::Sqrt(r2 - t));
}

bool GrBoundTestCone(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float spread) {
    float e;
    float t = IGrBound::OffAxis(volume, origin, direction, &e);
    // For a centre behind the origin e is 0, so the sphere itself must reach the origin.
    return e * spread + volume.radius >= IGrBound::Sqrt(t);
}
