// Affine 4x3 matrices with flags that describe their shape. The product M x N applies N first.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

enum : uint32_t {
    GR_MATRIX_ROTATION = 0x1,     // an off-diagonal element (rotation or shear)
    GR_MATRIX_SCALE = 0x2,        // some row's squared length is not 1
    GR_MATRIX_NONUNIFORM = 0x4,   // rows of different lengths; only with GR_MATRIX_SCALE
    GR_MATRIX_NO_FAST_INV = 0x8,  // refused by the fast inversion
};

// What GrMatrixNormalize removes.
enum : uint32_t {
    GR_MATRIX_REMOVE_TRANSLATION = 0x1,
    GR_MATRIX_REMOVE_ROTATION = 0x2,
    GR_MATRIX_REMOVE_SCALE = 0x4,
};

// Rows of (m0, m1, m2, t): a point p maps to (row0 . (p, 1), row1 . (p, 1), row2 . (p, 1)).
struct GrMatrix4x3 {
    float    m[3][4];
    uint32_t flags;
};
static_assert(sizeof(GrMatrix4x3) == 52);

using GrMatrixRow = float[4];

// Outputs may be the same record as an input.
// A point through the matrix (each row times (p, 1)), and a direction through its linear part.
inline Vec3 GrMatrixApplyPoint(const GrMatrix4x3 & m, const Vec3 & p) {
    return {m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3],
            m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3],
            m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3]};
}
inline Vec3 GrMatrixApplyDirection(const GrMatrix4x3 & m, const Vec3 & v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z, m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}
// The inverse of a rotation with a uniform scale (non-uniform asserts): a point p maps to
// Rᵀ (p - t) and a direction v to Rᵀ v, divided by the squared scale when the matrix carries one.
Vec3 GrMatrixApplyInversePoint(const GrMatrix4x3 & m, const Vec3 & p);
Vec3 GrMatrixApplyInverseDirection(const GrMatrix4x3 & m, const Vec3 & v);

void  GrMatrixSetIdentity(GrMatrix4x3 * matrix);
void  GrMatrixMultiply4x3(GrMatrix4x3 * out, const GrMatrix4x3 & a, const GrMatrix4x3 & b);
void  GrMatrixMultiplyInto(GrMatrix4x3 * out, const GrMatrix4x3 & a, const GrMatrix4x3 & b);
// out = M x R, R given by its rows; out.flags = M.flags | flags.
void  GrMatrixMultiply(GrMatrix4x3 * out, const GrMatrix4x3 & m, const GrMatrixRow & row0, const GrMatrixRow & row1,
                       const GrMatrixRow & row2, uint32_t flags);
// out = R x M.
void  GrMatrixPreMultiply(GrMatrix4x3 * out, const GrMatrixRow & row0, const GrMatrixRow & row1,
                          const GrMatrixRow & row2, uint32_t flags, const GrMatrix4x3 & m);
// out = M x T(v).
void  GrMatrixTranslate(GrMatrix4x3 * out, const GrMatrix4x3 & m, const Vec3 & v);
// out = T(v) x M: the caller negates v to keep an inverse.
void  GrMatrixPreTranslate(GrMatrix4x3 * out, const Vec3 & v, const GrMatrix4x3 & m);
// Full inverse; a determinant of 1e-8 or less (negative too) gives twelve zeros. Flags stay.
void  GrMatrixInvert(GrMatrix4x3 * matrix);
// For a rotation times a uniform scale: the transpose divided by the squared scale. Flags stay.
void  GrMatrixInvertFast(GrMatrix4x3 * matrix);
// `what`: GR_MATRIX_REMOVE_* bits.
void  GrMatrixNormalize(GrMatrix4x3 * matrix, uint32_t what);
// 1 without scale; else the length of row 0, or of the longest row when not uniform.
float GrMatrixGetScale(const GrMatrix4x3 & matrix);
void  GrMatrixFromRows(GrMatrix4x3 * out, const GrMatrixRow & row0, const GrMatrixRow & row1,
                       const GrMatrixRow & row2);
// Rows (a.x, a.y, 0, a.z), (b.x, b.y, 0, b.z), (0, 0, 1, 0).
void  GrMatrixFromPlanar(GrMatrix4x3 * out, const Vec3 & a, const Vec3 & b);
// A frame: rows normalise(hint x axis), normalise(axis x row 0), axis; translations -(row . origin).
void  GrMatrixFromVectors(GrMatrix4x3 * out, const Vec3 & origin, const Vec3 & axis, const Vec3 & hint);
