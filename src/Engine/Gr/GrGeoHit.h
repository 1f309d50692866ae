// Hit and sweep tests of geoset triangles against a thin ray, a cone or a cylinder around a ray.
// The tests work in ray space (the ray is the +z axis) and lower an in/out distance.
#pragma once
#include "Engine/Gr/GrGeo.h"

#include <vector>

enum GrHitVolume : uint32_t {
    GR_HIT_RAY = 0,
    GR_HIT_CONE = 1,      // radius spread x depth
    GR_HIT_CYLINDER = 2,  // a disc of the radius swept along the ray
};

// The geoset under one matrix per group (`perGroup`) or one matrix for all; `size` is the cone's
// spread or the cylinder's radius (0 gives the thin ray). True when the distance was lowered.
bool GrGeosetIntersect(const CIGrGeoset * geoset, const GrMatrix4x3 matrices[], bool perGroup, const Vec3 & origin,
                       const Vec3 & direction, uint32_t volume, float size, float * distance);
// For a render model's part: spread 0 is the thin ray, above it a cone.
bool GrGeosetIntersectRay(const CIGrGeoset * geoset, const GrMatrix4x3 groupMatrices[], const Vec3 & origin,
                          const Vec3 & direction, float spread, float * distance);

// Under the world stack's top: the model-space corners of every triangle the thin ray (radius 0)
// or the cylinder meets in front of the origin, three points each, appended in index order.
void GrGeosetCollectHits(HGrGeoset geoset, const Vec3 & origin, const Vec3 & direction, float radius,
                         std::vector<Vec3> * points);
bool GrGeosetSweepTest(HGrGeoset geoset, const Vec3 & origin, const Vec3 & direction, float spread,
                       float * distance);
bool GrGeosetSweepTestEx(HGrGeoset geoset, const Vec3 & origin, const Vec3 & direction, float radius,
                         float * distance);

namespace IGrGeoHit {
// One triangle in ray space; lowers the distance. Exposed for tests.
void TestTriangle(const Vec3 p[3], uint32_t volume, float size, float * distance);
// The depth at which an edge first meets the cylinder, or +infinity.
float CylinderEdge(const Vec3 & a, const Vec3 & b, float radius);
} // namespace IGrGeoHit
