// Graphics geometry and effects: what the graphics core calls of models and transforms.
#pragma once
#include "Engine/Gr/GrTrans.h"

#include <cstdint>
#include <vector>

class GrIdObject;

struct GrSphere {
    Vec3  centre;
    float radius;
};

// Drops the references the render queue holds on models for a device.
void GrModelReleaseQueue(uint32_t deviceId);

// Vertex format of five floats per vertex: x, y, z, u, v.
constexpr uint32_t GR_VERTEX_XYZ_UV = 257;

// A geometry set of vertices and 16-bit indices, holding one reference for the caller.
GrIdObject * GrGeosetAllocObject(uint32_t vertexCount, uint32_t format, const void * vertices, uint32_t indexCount,
                                 const uint16_t indices[], uint32_t);

#ifdef OV_DEV
// Test seam of the stand-in: what a geometry set was made from.
struct GrGeosetTestData {
    uint32_t              format;
    std::vector<float>    vertices;
    std::vector<uint16_t> indices;
};
const GrGeosetTestData & GrGeosetTestGet(uint32_t geosetId);
#endif
