// Stands in for graphics geometry and effects until it is built: nothing is queued or shared,
// bounds are spheres.
#include "Engine/Gr/GrGeom.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrId.h"

#include <algorithm>

namespace IGrGeom {

// Keeps what it was made from, for tests to read.
class CGeoset : public GrIdObject {
public:
    CGeoset() : GrIdObject(GR_KIND_GEOSET) {}
#ifdef OV_DEV
    GrGeosetTestData data;
#endif
};

} // namespace IGrGeom

GrIdObject * GrGeosetAllocObject(uint32_t vertexCount, uint32_t format, const void * vertices, uint32_t indexCount,
                                 const uint16_t indices[], uint32_t) {
    // The stand-in knows one vertex format.
    ASSERT(format == GR_VERTEX_XYZ_UV && (vertices || !vertexCount) && (indices || !indexCount));
    auto * geoset = new IGrGeom::CGeoset;
    geoset->AddRef();
#ifdef OV_DEV
    const auto * floats = static_cast<const float *>(vertices);
    geoset->data = {format, {floats, floats + size_t(vertexCount) * 5}, {indices, indices + indexCount}};
#endif
    return geoset;
}

bool GrBoundTest(const GrSphere & sphere, const Vec3 & boxMin, const Vec3 & boxMax) {
    const float centre[] = {sphere.centre.x, sphere.centre.y, sphere.centre.z};
    const float low[] = {boxMin.x, boxMin.y, boxMin.z};
    const float high[] = {boxMax.x, boxMax.y, boxMax.z};
    float distance = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float outside = centre[axis] - std::clamp(centre[axis], low[axis], high[axis]);
        distance += outside * outside;
    }
    return distance <= sphere.radius * sphere.radius;
}

#ifdef OV_DEV
const GrGeosetTestData & GrGeosetTestGet(uint32_t geosetId) {
    return static_cast<IGrGeom::CGeoset *>(GrObjectFromId(GR_KIND_GEOSET, geosetId))->data;
}
#endif
