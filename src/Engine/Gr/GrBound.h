// Bounding volumes: a sphere and an axis-aligned box around one centre, and their tests.
#pragma once
#include "Base/rtl/EdError.h"
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrView.h"

#include <algorithm>
#include <cstdint>

struct GrBoundVolume {
    Vec3  centre;
    float radius;
    Vec3  halfExtents;
};
static_assert(sizeof(GrBoundVolume) == 28);

// The reach of the world: bounds beyond it are cleared, and model positions beyond it refused.
constexpr float GR_BOUND_LIMIT = 1000000.0f;

void GrBoundClear(GrBoundVolume * volume);
void GrBoundSetBox(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high);
// Points are three floats every `stride` bytes; none gives the empty volume.
void GrBoundFromPoints(GrBoundVolume * volume, uint32_t count, const void * points, uint32_t stride);
// Whether every point lies within +-GR_BOUND_LIMIT on each axis (a value that is not a number does
// not), so that bounds made of them stay numbers.
bool GrBoundPointsWithinLimit(uint32_t count, const void * points, uint32_t stride);
// Spheres are four floats each (centre, radius); a result that is not a number clears the volume.
void GrBoundFromSpheres(GrBoundVolume * volume, uint32_t count, const float spheres[]);
// The same in steps, for callers that make the spheres and gather the box on the way: the box
// starts at low = +infinity and high = -infinity and grows by each sphere in order.
inline void GrBoundGrowSphereBox(Vec3 * low, Vec3 * high, const float sphere[4]) {
    const float * s = sphere;
    *low = {std::min(low->x, s[0] - s[3]), std::min(low->y, s[1] - s[3]), std::min(low->z, s[2] - s[3])};
    *high = {std::max(high->x, s[0] + s[3]), std::max(high->y, s[1] + s[3]), std::max(high->z, s[2] + s[3])};
}
void GrBoundFromSphereBox(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high);
// Whether the volume's box and the box between the corners overlap with positive extent.
bool GrBoundTest(const GrBoundVolume & volume, const Vec3 & low, const Vec3 & high);
// Where a ray enters the sphere (0 from inside), or +infinity.
float GrBoundRayDistance(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction);
// Whether the sphere touches a cone whose radius grows by `spread` per unit along the direction.
bool GrBoundTestCone(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float spread);
// Whether the volume may be visible in the five view planes (far plane last) within the far
// distance and not hidden by a group of five occluder planes. `sortKey` gets 1 for a far side at
// the viewer down to 1/1024 at the far distance. Inline: view culling runs it for every part.
inline bool GrBoundTestView(const GrBoundVolume & volume, const GrPlane planes[5], float farDistance,
                            uint32_t occluderCount, const GrPlane occluders[], float * sortKey) {
    const Vec3 & c = volume.centre;
    const Vec3 & h = volume.halfExtents;
    const float r = volume.radius;
    const float hmin = std::min({h.x, h.y, h.z});
    ASSERT(hmin <= r);
    auto distance = [](const GrPlane & p, const Vec3 & v) { return p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z + p.d; };
    // The box corner furthest inside a plane that the sphere crosses: outside means the whole
    // box is. Which plane culls first does not change the answer.
    auto boxOutside = [&](const GrPlane & p) {
        Vec3 corner = {c.x + (p.n[0] > 0 ? -h.x : h.x), c.y + (p.n[1] > 0 ? -h.y : h.y),
                       c.z + (p.n[2] > 0 ? -h.z : h.z)};
        return distance(p, corner) > 0.0f;
    };
    const float d4 = distance(planes[4], c);
    if (d4 > r || d4 < -farDistance - r)
        return false;
    *sortKey = d4 + farDistance - r;
    for (int side = 0; side < 2; ++side) {
        const float d = distance(planes[side], c);
        if (d > r)
            return false;
        const int tested = d < -r ? side + 2 : side;
        const float across = tested == side ? d : distance(planes[tested], c);
        if (across > r)
            return false;
        if (across > hmin && boxOutside(planes[tested]))
            return false;
    }
    if (d4 > hmin && boxOutside(planes[4]))
        return false;
    for (uint32_t group = 0; group + 5 <= occluderCount; group += 5) {
        bool hidden = true;
        for (uint32_t k = 0; k < 5 && hidden; ++k)
            hidden = distance(occluders[group + k], c) <= -r;
        if (hidden)
            return false;
    }
    *sortKey = *sortKey * 0.9990234375f / farDistance + 0.0009765625f;
    return true;
}
