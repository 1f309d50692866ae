/*
 * Builds model vertex codes, translates them into renderer codes and interleaves separate
 * component arrays into vertices. Texture sets and tangents sit at different bits in the two
 * codes, so a model code is translated before a size or offset is taken from it. An offset is the
 * size of the format cut down to its lower bits, which ties the layout of a vertex to the order of
 * the bits.
 */
#include "Engine/Model/MdlFvf.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrFvf.h"

#include <cmath>
#include <cstring>

namespace IMdlFvf {

void CopyComponent(uint8_t * vertices, GrFvfCode format, uint32_t vertexSize, uint32_t count,
                   uint32_t bit, const float * source, uint32_t bytes) {
    // An absent component returns before the asserts, so its source may be null.
    if (!(format & bit))
        return;
    const uint32_t offset = ModelFvfOffset(format, bit);
    ASSERT(offset + bytes <= vertexSize);
    ASSERT(bytes % 4 == 0);
    ASSERT(source);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(vertices + size_t(i) * vertexSize + offset, source + size_t(i) * bytes / 4, bytes);
}

}  // namespace IMdlFvf

GrFvfCode ModelFvfToGrFvf(uint32_t modelCode) {
    GrFvfCode code = modelCode & 0xf;
    if (modelCode & MDL_FVF_TANGENT)
        code |= 0x10;
    if (modelCode & MDL_FVF_BINORMAL)
        code |= 0x20;
    // Texture set bits 4 to 11 move up to bits 8 to 15: 0x1035 gives 0x5, 0x10 and 0x300, together
    // 0x315.
    code |= (modelCode & 0xff0) << 4;
    return code & 0xffff;
}

uint32_t ModelFvfBuild(bool normal, bool tangent, bool binormal, bool matrixIndex, uint32_t texSets,
                       uint32_t groupCount, uint32_t * vertexSize) {
    ASSERT(texSets <= MDL_FVF_MAX_TEX_SETS);
    uint32_t code = MDL_FVF_POSITION;
    if (normal)
        code |= MDL_FVF_NORMAL;
    if (tangent)
        code |= MDL_FVF_TANGENT;
    if (binormal)
        code |= MDL_FVF_BINORMAL;
    if (matrixIndex || groupCount > 1)
        code |= MDL_FVF_MATRIX_INDEX;
    // Two sets give (4 - 1) * 0x10 = 0x30, the bits of sets 0 and 1.
    code |= ((1u << texSets) - 1) * MDL_FVF_TEX0;
    *vertexSize = GrFvfGetVertexSize(ModelFvfToGrFvf(code));
    return code;
}

uint32_t ModelFvfOffset(GrFvfCode format, uint32_t bit) {
    // `bit` must be a single bit: 0x10 keeps the elements under the mask 0xf.
    return GrFvfGetVertexSize(format & (bit - 1));
}

void ModelFvfWriteVertices(void * vertices, GrFvfCode format, uint32_t vertexSize, uint32_t count,
                           const ModelFvfSources & sources) {
    using IMdlFvf::CopyComponent;
    uint8_t * out = static_cast<uint8_t *>(vertices);
    CopyComponent(out, format, vertexSize, count, 0x1, sources.positions, 12);
    CopyComponent(out, format, vertexSize, count, 0x4, sources.normals, 12);
    for (uint32_t set = 0; set < MDL_FVF_MAX_TEX_SETS; ++set)
        CopyComponent(out, format, vertexSize, count, 0x100u << set, sources.texCoords[set], 8);
    CopyComponent(out, format, vertexSize, count, 0x10, sources.tangents, 12);
    CopyComponent(out, format, vertexSize, count, 0x20, sources.binormals, 12);
    if (!(format & 0x2))
        return;
    const uint32_t offset = ModelFvfOffset(format, 0x2);
    ASSERT(offset + 4 <= vertexSize);
    // Group sizes 3 and 2 write 0 into vertices 0 to 2 and 1 into vertices 3 and 4.
    uint32_t vertex = 0;
    for (uint32_t group = 0; group < sources.groupCount && vertex < count; ++group) {
        for (uint32_t i = 0; i < sources.groupSizes[group] && vertex < count; ++i, ++vertex)
            std::memcpy(out + size_t(vertex) * vertexSize + offset, &group, 4);
    }
}

uint32_t ModelFvfTexCoordsEqual(GrFvfCode format, const void * a, const void * b, uint32_t vertexSize) {
    ASSERT(format & 0xff00);
    const uint8_t * pa = static_cast<const uint8_t *>(a);
    const uint8_t * pb = static_cast<const uint8_t *>(b);
    for (uint32_t offset = GrFvfGetVertexSize(format & 0xff); offset + 4 <= vertexSize; offset += 4) {
        float u, v;
        std::memcpy(&u, pa + offset, 4);
        std::memcpy(&v, pb + offset, 4);
        // The negated test makes a NaN count as different.
        if (!(std::fabs(u - v) <= 1.0f / 256))
            return 0;
    }
    return 1;
}
