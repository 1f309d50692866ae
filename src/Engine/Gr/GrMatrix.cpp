#include "Engine/Gr/GrMatrix.h"
#include "Base/rtl/EdError.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace IGrMatrix {

constexpr float SHAPE_TOLERANCE = 0.01f;
constexpr float SINGULAR = 1e-8f;

// Flags of the leading n x n part (n = 2 or 3).
uint32_t ShapeFlags(const float m[3][4], int n) {
    uint32_t flags = 0;
    float lengths[3] = {};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (r != c && m[r][c] != 0.0f)
                flags |= GR_MATRIX_ROTATION;
            lengths[r] += m[r][c] * m[r][c];
        }
    }
    bool scaled = false;
    for (int r = 0; r < n; ++r)
        scaled = scaled || std::fabs(lengths[r] - 1.0f) > SHAPE_TOLERANCE;
    if (!scaled)
        return flags;
    flags |= GR_MATRIX_SCALE;
    for (int r = 1; r < n; ++r) {
        if (std::fabs(lengths[0] - lengths[r]) > SHAPE_TOLERANCE)
            flags |= GR_MATRIX_NONUNIFORM;
    }
    return flags;
}

float RowLengthSquared(const GrMatrix4x3 & m, int r) {
    return m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2];
}

// Four floats in one register where the target has them: a row of a product is then a sum of
// scaled rows of b, with no store and reload between the steps.
typedef float Row4 __attribute__((vector_size(16)));

// a x b of two 3x4 row sets with the implied fourth row (0, 0, 0, 1). Each element is
// a[r][0] b[0][c] + a[r][1] b[1][c] + a[r][2] b[2][c], plus a[r][3] in the last column; all
// of both inputs is read before the result is stored, so out may be either of them.
void Product(float out[3][4], const float a[3][4], const float b[3][4]) {
    Row4 b0, b1, b2;
    std::memcpy(&b0, b[0], sizeof(b0));
    std::memcpy(&b1, b[1], sizeof(b1));
    std::memcpy(&b2, b[2], sizeof(b2));
    // Named rows, not an array: each stays in its register until stored.
    Row4 r0 = a[0][0] * b0 + a[0][1] * b1 + a[0][2] * b2;
    Row4 r1 = a[1][0] * b0 + a[1][1] * b1 + a[1][2] * b2;
    Row4 r2 = a[2][0] * b0 + a[2][1] * b1 + a[2][2] * b2;
    r0[3] += a[0][3];
    r1[3] += a[1][3];
    r2[3] += a[2][3];
    std::memcpy(out[0], &r0, sizeof(r0));
    std::memcpy(out[1], &r1, sizeof(r1));
    std::memcpy(out[2], &r2, sizeof(r2));
}

void CopyRows(float out[3][4], const GrMatrixRow & row0, const GrMatrixRow & row1, const GrMatrixRow & row2) {
    std::copy(row0, row0 + 4, out[0]);
    std::copy(row1, row1 + 4, out[1]);
    std::copy(row2, row2 + 4, out[2]);
}

} // namespace IGrMatrix

void GrMatrixSetIdentity(GrMatrix4x3 * matrix) {
    *matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
}

void GrMatrixMultiply4x3(GrMatrix4x3 * out, const GrMatrix4x3 & a, const GrMatrix4x3 & b) {
    uint32_t flags = a.flags | b.flags;
    IGrMatrix::Product(out->m, a.m, b.m);
    out->flags = flags;
}

void GrMatrixMultiplyInto(GrMatrix4x3 * out, const GrMatrix4x3 & a, const GrMatrix4x3 & b) {
    GrMatrixMultiply4x3(out, a, b);
}

void GrMatrixMultiply(GrMatrix4x3 * out, const GrMatrix4x3 & m, const GrMatrixRow & row0, const GrMatrixRow & row1,
                      const GrMatrixRow & row2, uint32_t flags) {
    float rows[3][4];
    IGrMatrix::CopyRows(rows, row0, row1, row2);
    flags |= m.flags;
    IGrMatrix::Product(out->m, m.m, rows);
    out->flags = flags;
}

void GrMatrixPreMultiply(GrMatrix4x3 * out, const GrMatrixRow & row0, const GrMatrixRow & row1,
                         const GrMatrixRow & row2, uint32_t flags, const GrMatrix4x3 & m) {
    float rows[3][4];
    IGrMatrix::CopyRows(rows, row0, row1, row2);
    flags |= m.flags;
    IGrMatrix::Product(out->m, rows, m.m);
    out->flags = flags;
}

void GrMatrixTranslate(GrMatrix4x3 * out, const GrMatrix4x3 & m, const Vec3 & v) {
    // Only the translations change: in place nothing else is copied.
    const Vec3 t = GrMatrixApplyPoint(m, v);
    if (out != &m)
        *out = m;
    out->m[0][3] = t.x, out->m[1][3] = t.y, out->m[2][3] = t.z;
}

void GrMatrixPreTranslate(GrMatrix4x3 * out, const Vec3 & v, const GrMatrix4x3 & m) {
    *out = m;
    out->m[0][3] += v.x;
    out->m[1][3] += v.y;
    out->m[2][3] += v.z;
}

void GrMatrixInvert(GrMatrix4x3 * matrix) {
    const float (*a)[4] = matrix->m;
    float cof[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[0][2] * a[2][1] - a[0][1] * a[2][2],
         a[0][1] * a[1][2] - a[0][2] * a[1][1]},
        {a[1][2] * a[2][0] - a[1][0] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
         a[0][2] * a[1][0] - a[0][0] * a[1][2]},
        {a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1],
         a[0][0] * a[1][1] - a[0][1] * a[1][0]},
    };
    float det = a[0][0] * cof[0][0] + a[0][1] * cof[1][0] + a[0][2] * cof[2][0];
    if (!(det > IGrMatrix::SINGULAR)) {
        std::fill(&matrix->m[0][0], &matrix->m[0][0] + 12, 0.0f);
        return;
    }
    float t[3] = {a[0][3], a[1][3], a[2][3]};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix->m[r][c] = cof[r][c] / det;
        matrix->m[r][3] = -(matrix->m[r][0] * t[0] + matrix->m[r][1] * t[1] + matrix->m[r][2] * t[2]);
    }
}

void GrMatrixInvertFast(GrMatrix4x3 * matrix) {
    ASSERT(!(matrix->flags & (GR_MATRIX_NONUNIFORM | GR_MATRIX_NO_FAST_INV)));
    float scale = IGrMatrix::RowLengthSquared(*matrix, 0);
    GrMatrix4x3 old = *matrix;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix->m[r][c] = old.m[c][r];
        matrix->m[r][3] = -(matrix->m[r][0] * old.m[0][3] + matrix->m[r][1] * old.m[1][3] +
                            matrix->m[r][2] * old.m[2][3]);
    }
    for (auto & row : matrix->m) {
        for (float & value : row)
            value /= scale;
    }
}

void GrMatrixNormalize(GrMatrix4x3 * matrix, uint32_t what) {
    if (what & GR_MATRIX_REMOVE_ROTATION) {
        for (int r = 0; r < 3; ++r) {
            float length = IGrMatrix::RowLengthSquared(*matrix, r);
            if (what & GR_MATRIX_REMOVE_SCALE)
                length = 1.0f;
            else
                MathFastSqrt(length);
            for (int c = 0; c < 3; ++c)
                matrix->m[r][c] = r == c ? length : 0.0f;
        }
    } else if (what & GR_MATRIX_REMOVE_SCALE) {
        for (int r = 0; r < 3; ++r) {
            float inverse = IGrMatrix::RowLengthSquared(*matrix, r);
            MathFastInvSqrt(inverse);
            for (int c = 0; c < 3; ++c)
                matrix->m[r][c] *= inverse;
        }
    }
    if (what & GR_MATRIX_REMOVE_TRANSLATION) {
        for (auto & row : matrix->m)
            row[3] = 0.0f;
    }
    if (what & GR_MATRIX_REMOVE_SCALE)
        matrix->flags &= ~(GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM);
    if (what & GR_MATRIX_REMOVE_ROTATION)
        matrix->flags &= ~GR_MATRIX_ROTATION;
}

float GrMatrixGetScale(const GrMatrix4x3 & matrix) {
    if (!(matrix.flags & GR_MATRIX_SCALE))
        return 1.0f;
    float length = IGrMatrix::RowLengthSquared(matrix, 0);
    if (matrix.flags & GR_MATRIX_NONUNIFORM) {
        length = std::max({length, IGrMatrix::RowLengthSquared(matrix, 1), IGrMatrix::RowLengthSquared(matrix, 2)});
    }
    return MathFastSqrt(length);
}

void GrMatrixFromRows(GrMatrix4x3 * out, const GrMatrixRow & row0, const GrMatrixRow & row1,
                      const GrMatrixRow & row2) {
    IGrMatrix::CopyRows(out->m, row0, row1, row2);
    out->flags = IGrMatrix::ShapeFlags(out->m, 3);
}

void GrMatrixFromPlanar(GrMatrix4x3 * out, const Vec3 & a, const Vec3 & b) {
    *out = {{{a.x, a.y, 0, a.z}, {b.x, b.y, 0, b.z}, {0, 0, 1, 0}}, 0};
    out->flags = IGrMatrix::ShapeFlags(out->m, 2);
}

void GrMatrixFromVectors(GrMatrix4x3 * out, const Vec3 & origin, const Vec3 & axis, const Vec3 & hint) {
    Vec3 rows[3];
    Vec3Cross(&rows[0], hint, axis);
    MathVec3Normalize(&rows[0], rows[0]);
    Vec3Cross(&rows[1], axis, rows[0]);
    MathVec3Normalize(&rows[1], rows[1]);
    rows[2] = axis;
    for (int r = 0; r < 3; ++r) {
        out->m[r][0] = rows[r].x;
        out->m[r][1] = rows[r].y;
        out->m[r][2] = rows[r].z;
        out->m[r][3] = -Vec3Dot(rows[r], origin);
    }
    out->flags = GR_MATRIX_ROTATION;
}

Vec3 GrMatrixApplyInverseDirection(const GrMatrix4x3 & m, const Vec3 & v) {
    ASSERT(!(m.flags & GR_MATRIX_NONUNIFORM));
    Vec3 out = {m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z,
                m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z,
                m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z};
    if (m.flags & GR_MATRIX_SCALE) {
        float scale = m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0];
        out = Vec3MulScalar(out, 1.0f / scale);
    }
    return out;
}

Vec3 GrMatrixApplyInversePoint(const GrMatrix4x3 & m, const Vec3 & p) {
    return GrMatrixApplyInverseDirection(m, {p.x - m.m[0][3], p.y - m.m[1][3], p.z - m.m[2][3]});
}
