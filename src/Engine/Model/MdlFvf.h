// The model file's vertex-format code, its translation into the renderer's code, and the
// interleaving of separate component arrays into vertices.
#pragma once
#include "Engine/Gr/GrFvf.h"

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    MDL_FVF_POSITION     = 0x0001,
    MDL_FVF_MATRIX_INDEX = 0x0002,
    MDL_FVF_NORMAL       = 0x0004,
    MDL_FVF_COLOR        = 0x0008,
    MDL_FVF_TEX0         = 0x0010,  // << n for set n, n = 0..7
    MDL_FVF_TANGENT      = 0x1000,
    MDL_FVF_BINORMAL     = 0x2000,
};

constexpr uint32_t MDL_FVF_MAX_TEX_SETS = 8;

GrFvfCode ModelFvfToGrFvf(uint32_t modelCode);
// The model code of a mesh's vertices and their size in the translated code.
uint32_t ModelFvfBuild(bool normal, bool tangent, bool binormal, bool matrixIndex, uint32_t texSets,
                       uint32_t groupCount, uint32_t * vertexSize);
// Byte offset of the element `bit` in a vertex of `format`: the size of the elements below it.
uint32_t ModelFvfOffset(GrFvfCode format, uint32_t bit);

struct ModelFvfSources {
    const float * positions;          // 3 floats per vertex
    const float * normals;            // 3 floats per vertex
    const float * tangents;           // 3 floats per vertex
    const float * binormals;          // 3 floats per vertex
    const float * texCoords[MDL_FVF_MAX_TEX_SETS];  // 2 floats per vertex, one array per set
    uint32_t groupCount;
    const uint32_t * groupSizes;      // vertices of group 0 first, then group 1, ...
};
// Interleaves the component arrays into `count` vertices of `format` and `vertexSize` bytes.
void ModelFvfWriteVertices(void * vertices, GrFvfCode format, uint32_t vertexSize, uint32_t count,
                           const ModelFvfSources & sources);
// 1 when every texture coordinate of the two vertices agrees within 1/256.
uint32_t ModelFvfTexCoordsEqual(GrFvfCode format, const void * a, const void * b, uint32_t vertexSize);
