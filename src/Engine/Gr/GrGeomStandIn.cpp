// Stands in for graphics geometry and effects until it is built: geometry sets keep what they
// were made from.
#include "Engine/Gr/GrGeom.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrId.h"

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

#ifdef OV_DEV
const GrGeosetTestData & GrGeosetTestGet(uint32_t geosetId) {
    return static_cast<IGrGeom::CGeoset *>(GrObjectFromId(GR_KIND_GEOSET, geosetId))->data;
}
#endif
