// Vertex formats: one bit per element, elements packed in ascending bit order, and conversion
// between formats, optionally through a palette of matrices.
#pragma once
#include "Engine/Gr/GrMatrix.h"

#include <cstdint>
#include <vector>

using GrFvfCode = uint32_t;

enum : uint32_t {
    GR_FVF_POSITION = 0x1,
    GR_FVF_MATRIX_INDEX = 0x2,
    GR_FVF_NORMAL = 0x4,
    GR_FVF_COLOUR = 0x8,
    GR_FVF_TANGENT = 0x10,
    GR_FVF_BINORMAL = 0x20,
    GR_FVF_PACKED_FRAME = 0x40,
    GR_FVF_TEX0 = 0x100,  // set n is GR_FVF_TEX0 << n, n = 0..7
};

uint32_t GrFvfGetVertexSize(GrFvfCode code);
// Texture sets counted up to the highest one present.
uint32_t GrFvfGetTexSetCount(GrFvfCode code);
// Position, the normal when asked, the matrix index above one matrix, and `sets` texture sets.
void     GrFvfBuildCode(bool normal, uint32_t sets, uint32_t matrixCount, GrFvfCode * code, uint32_t * size);
// A direction in -1..1 per component as an ARGB word: x in red, y in green, z in blue, alpha 0.
uint32_t GrFvfPackDirection(const Vec3 & v);

// Converts `count` vertices into `dst` from vertex `dstStart` on. The palette holds a matrix for
// every index in the source (palette[0] without indices); a source with indices into a
// destination without them is always transformed.
void ConvertFvf(void * dst, uint32_t dstStart, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                const GrMatrix4x3 * palette, bool transform);
void GrFvfConvertVertices(void * dst, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                          const GrMatrix4x3 * palette);
// The conversion without the fast converters, for tests and benchmarks.
void GrFvfConvertGeneric(void * dst, GrFvfCode dstCode, const void * src, GrFvfCode srcCode, uint32_t count,
                         const GrMatrix4x3 * palette, bool transform);
// A 2-D transform of texture set `set` in place.
void GrFvfTransformTexCoords(void * buffer, uint32_t start, GrFvfCode code, uint32_t set, uint32_t count,
                             const GrMatrix4x3 & matrix);
// One depth key per vertex: position . plane.xyz + plane.w, with the vertex's own plane when the
// format has matrix indices.
void GrFvfTransformVertices(float out[], const void * src, GrFvfCode code, uint32_t count, const float planes[][4]);

struct GrFvfTriple {
    GrFvfCode dst;
    GrFvfCode src;
    bool      transform;
};
// The triples that have fast converters.
std::vector<GrFvfTriple> GrFvfFastTriples();
