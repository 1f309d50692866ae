// Pulls an effect's geometry through the back end's callback table (slots 10-13) as a back end
// does when it fills a buffer for a dynamic part.
#pragma once
#include "Engine/Gr/GrCloudEffect.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDyn.h"

#include <gtest/gtest.h>

#include <vector>

struct GrPulled {
    uint32_t                        format = 0;
    std::vector<IGrCloud::Vertex>   vertices;
    std::vector<uint16_t>           indices;
    uint32_t                        transformed = 7;
};

inline uint32_t GrTestGeometryId(HandleRec * source) {
    return GrGeometryFromHandle(source)->Id();
}

inline GrPulled GrTestPull(const DdiCallbacks & table, HandleRec * source, uint32_t viewId,
                           const GrMatrix4x3 * palette = nullptr, uint32_t passThrough = 0) {
    const uint32_t id = GrTestGeometryId(source);
    GrPulled out;
    out.format = table.geometryGetVertexFormat(id);
    out.vertices.resize(table.geometryGetVertexCount(id));
    out.indices.resize(table.geometryGetIndexCount(id));
    table.geometryOutputVertices(uint32_t(out.vertices.size()), out.vertices.data(), out.format,
                                 uint32_t(out.indices.size()), out.indices.data(), id, viewId, palette,
                                 &out.transformed, passThrough);
    for (uint16_t index : out.indices)
        EXPECT_LT(index, out.vertices.size());
    return out;
}
