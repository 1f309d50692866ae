// Graphics geometry and effects: what the graphics core calls of models and transforms.
#pragma once
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrTrans.h"

#include <cstdint>
#include <vector>

struct GrSphere {
    Vec3  centre;
    float radius;
};

// Drops the references the render queue holds on models for a device.
void GrModelReleaseQueue(uint32_t deviceId);

// Vertex format of five floats per vertex: x, y, z, u, v.
constexpr uint32_t GR_VERTEX_XYZ_UV = 257;

#ifdef OV_DEV
// Test seam: a geometry set of five floats per vertex as the font tests read it.
struct GrGeosetTestData {
    uint32_t              format;
    std::vector<float>    vertices;
    std::vector<uint16_t> indices;
};
const GrGeosetTestData & GrGeosetTestGet(uint32_t geosetId);
#endif
