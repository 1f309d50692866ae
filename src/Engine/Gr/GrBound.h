// Bounding volumes: a sphere and an axis-aligned box around one centre, and their tests.
#pragma once
#include "Base/rtl/RtlMath.h"
#include "Engine/Gr/GrView.h"

#include <cstdint>

struct GrBoundVolume {
    Vec3  centre;
    float radius;
    Vec3  halfExtents;
};
static_assert(sizeof(GrBoundVolume) == 28);

void GrBoundClear(GrBoundVolume * volume);
void GrBoundSetBox(GrBoundVolume * volume, const Vec3 & low, const Vec3 & high);
// Points are three floats every `stride` bytes; none gives the empty volume.
void GrBoundFromPoints(GrBoundVolume * volume, uint32_t count, const void * points, uint32_t stride);
// Spheres are four floats each (centre, radius); a result that is not a number clears the volume.
void GrBoundFromSpheres(GrBoundVolume * volume, uint32_t count, const float spheres[]);
// Whether the volume's box and the box between the corners overlap with positive extent.
bool GrBoundTest(const GrBoundVolume & volume, const Vec3 & low, const Vec3 & high);
// Where a ray enters the sphere (0 from inside), or +infinity.
float GrBoundRayDistance(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction);
// Whether the sphere touches a cone whose radius grows by `spread` per unit along the direction.
bool GrBoundTestCone(const GrBoundVolume & volume, const Vec3 & origin, const Vec3 & direction, float spread);
// Whether the volume may be visible in the five view planes (far plane last) within the far
// distance and not hidden by a group of five occluder planes. `sortKey` gets 1 for a far side at
// the viewer down to 1/1024 at the far distance.
bool GrBoundTestView(const GrBoundVolume & volume, const GrPlane planes[5], float farDistance, uint32_t occluderCount,
                     const GrPlane occluders[], float * sortKey);
