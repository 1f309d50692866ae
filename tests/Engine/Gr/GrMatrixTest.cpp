/*
 * Checks the 4x3 matrix functions against hand-worked results: flags, products, inverses,
 * normalisation and frames. Rows builds a matrix from literals, the function under test changes
 * it, and ExpectNear compares the twelve numbers while a separate check covers the flags. The
 * flags matter as much as the numbers, since the fast inverse and the scale query act on them. The
 * last test only writes results, for an outside script to compare.
 */
#include "Engine/Gr/GrMatrix.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// GrMatrixFromRows also derives the flags from the rows, so a test that needs other flags
// overwrites them afterwards.
GrMatrix4x3 Rows(const float (&m)[3][4]) {
    GrMatrix4x3 out;
    GrMatrixFromRows(&out, m[0], m[1], m[2]);
    return out;
}

// The translation is column 3. A tolerance of 0 asks for exact equality and suits values that are
// only copied or cancel exactly.
void ExpectNear(const GrMatrix4x3 & ours, const float (&expected)[3][4], float tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(ours.m[r][c], expected[r][c], tolerance) << "row " << r << " column " << c;
    }
}

// A rotation of 30 degrees about z.
const float C30 = std::sqrt(3.0f) / 2;

} // namespace

TEST(GrMatrix, ShapeFlagsOfBuiltMatrices) {
    struct Case {
        float    scale[3];
        float    shear;
        uint32_t flags;
    };
    // A shear of 0.5 makes the squared length of row 0 1.25 and brings all three flags; 1e-4 adds
    // only 1e-8, which a float 1 cannot hold, so just the rotation flag is left.
    const Case cases[] = {
        {{1, 1, 1}, 0, 0},
        {{2, 2, 2}, 0, GR_MATRIX_SCALE},
        {{1, 1, 2}, 0, GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
        {{2, 1, 1}, 0, GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
        {{1.004f, 1.004f, 1.004f}, 0, 0},  // squared lengths about 1.008
        {{1, 1, 1}, 0.5f, GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
        {{1, 1, 1}, 1e-4f, GR_MATRIX_ROTATION},
    };
    for (const Case & c : cases) {
        GrMatrix4x3 m = Rows({{c.scale[0], c.shear, 0, 5}, {0, c.scale[1], 0, 6}, {0, 0, c.scale[2], 7}});
        EXPECT_EQ(m.flags, c.flags) << c.scale[0] << " " << c.scale[1] << " " << c.scale[2] << " shear " << c.shear;
    }
    GrMatrix4x3 planar;
    GrMatrixFromPlanar(&planar, {2, 0, 3}, {0, 2, 4});
    // The z row keeps length 1 beside x and y rows of length 2, yet the planar matrix is not
    // flagged as non-uniform.
    EXPECT_EQ(planar.flags, GR_MATRIX_SCALE);
    ExpectNear(planar, {{2, 0, 0, 3}, {0, 2, 0, 4}, {0, 0, 1, 0}}, 0);
    GrMatrixFromPlanar(&planar, {C30, -0.5f, 0}, {0.5f, C30, 0});
    EXPECT_EQ(planar.flags, GR_MATRIX_ROTATION);
}

TEST(GrMatrix, ProductsTranslationsAndFlags) {
    GrMatrix4x3 rotate = Rows({{C30, -0.5f, 0, 1}, {0.5f, C30, 0, 2}, {0, 0, 1, 3}});
    GrMatrix4x3 scale = Rows({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}});
    GrMatrix4x3 out;
    GrMatrixMultiply4x3(&out, rotate, scale);
    ExpectNear(out, {{2 * C30, -1, 0, 1}, {1, 2 * C30, 0, 2}, {0, 0, 2, 3}}, 1e-6f);
    EXPECT_EQ(out.flags, GR_MATRIX_ROTATION | GR_MATRIX_SCALE);
    // Scale applied after the rotation scales the translation too; the output may be an input.
    GrMatrixMultiplyInto(&out, scale, rotate);
    ExpectNear(out, {{2 * C30, -1, 0, 2}, {1, 2 * C30, 0, 4}, {0, 0, 2, 6}}, 1e-6f);
    // A matrix passed as bare rows brings its flags as an argument, and they are merged with those
    // of the other operand.
    GrMatrixMultiply(&out, out, scale.m[0], scale.m[1], scale.m[2], GR_MATRIX_NO_FAST_INV);
    EXPECT_EQ(out.flags, GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NO_FAST_INV);
    GrMatrixPreMultiply(&out, scale.m[0], scale.m[1], scale.m[2], 0, rotate);
    ExpectNear(out, {{2 * C30, -1, 0, 2}, {1, 2 * C30, 0, 4}, {0, 0, 2, 6}}, 1e-6f);
    // The scaling rows came with flags 0, so the result counts as a pure rotation although its
    // rows have length 2: products do not measure their rows.
    EXPECT_EQ(out.flags, GR_MATRIX_ROTATION);

    // The offset is rotated before it is added: x gains 2 * C30, y gains 0.5 * 2 and z gains 1.
    // GrMatrixPreTranslate adds its offset unrotated.
    GrMatrixTranslate(&out, rotate, {2, 0, 1});
    ExpectNear(out, {{C30, -0.5f, 0, 1 + 2 * C30}, {0.5f, C30, 0, 3}, {0, 0, 1, 4}}, 1e-6f);
    GrMatrixPreTranslate(&out, {-1, -2, -3}, rotate);
    ExpectNear(out, {{C30, -0.5f, 0, 0}, {0.5f, C30, 0, 0}, {0, 0, 1, 0}}, 0);
    EXPECT_EQ(out.flags, GR_MATRIX_ROTATION);
}

TEST(GrMatrix, Inversions) {
    // The determinant is -1, and the general inverse answers that with zeros and cleared flags.
    GrMatrix4x3 mirror = Rows({{-1, 0, 0, 4}, {0, 1, 0, 5}, {0, 0, 1, 6}});
    GrMatrixInvert(&mirror);
    ExpectNear(mirror, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 0);
    EXPECT_EQ(mirror.flags, 0u);

    // Q scaled by 2 with translation t: Q transposed / 2, translation -(Q transposed t) / 2.
    GrMatrix4x3 fast = Rows({{2 * C30, -1, 0, 4}, {1, 2 * C30, 0, 2}, {0, 0, 2, -6}});
    // Copied first, because both inversions work in place and need the same input.
    GrMatrix4x3 full = fast;
    GrMatrixInvertFast(&fast);
    const float tx = -(C30 * 4 + 0.5f * 2) / 2, ty = -(-0.5f * 4 + C30 * 2) / 2, tz = 6.0f / 2;
    ExpectNear(fast, {{C30 / 2, 0.25f, 0, tx}, {-0.25f, C30 / 2, 0, ty}, {0, 0, 0.5f, tz}}, 1e-6f);
    EXPECT_EQ(fast.flags, GR_MATRIX_ROTATION | GR_MATRIX_SCALE);
    GrMatrixInvert(&full);
    ExpectNear(full, fast.m, 1e-6f);

    GrMatrix4x3 nonUniform = Rows({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}});
    // The fast inverse divides by one common scale, which rows of lengths 1, 2 and 1 do not have.
    EXPECT_ASSERTS(GrMatrixInvertFast(&nonUniform));
    GrMatrix4x3 refused = Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
    // The numbers are the identity; the flag alone must cause the refusal.
    refused.flags = GR_MATRIX_NO_FAST_INV;
    EXPECT_ASSERTS(GrMatrixInvertFast(&refused));
}

TEST(GrMatrix, NormalisationsAndScale) {
    struct Case {
        uint32_t what;
        float    expected[3][4];
        uint32_t flags;
    };
    // Rows of lengths 2, 3 and 4 with a rotation about z.
    const float start[3][4] = {{2 * C30, -1, 0, 7}, {1.5f, 3 * C30, 0, 8}, {0, 0, 4, 9}};
    // Bit 0x1 clears the translation, 0x2 leaves the row lengths on the diagonal, and 0x4 divides
    // each row by its length, for row 1 sqrt(2.25 + 6.75) = 3.
    const Case cases[] = {
        {0x1 | 0x2 | 0x4, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0},
        {0x2, {{2, 0, 0, 7}, {0, 3, 0, 8}, {0, 0, 4, 9}}, GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
        {0x4, {{C30, -0.5f, 0, 7}, {0.5f, C30, 0, 8}, {0, 0, 1, 9}}, GR_MATRIX_ROTATION},
        {0x1, {{2 * C30, -1, 0, 0}, {1.5f, 3 * C30, 0, 0}, {0, 0, 4, 0}},
         GR_MATRIX_ROTATION | GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
    };
    for (const Case & c : cases) {
        GrMatrix4x3 m = Rows(start);
        GrMatrixNormalize(&m, c.what);
        SCOPED_TRACE(c.what);
        // The table-driven square roots are good to about 0.4 %.
        ExpectNear(m, c.expected, 0.02f);
        EXPECT_EQ(m.flags, c.flags);
    }
    GrMatrix4x3 m = Rows(start);
    EXPECT_NEAR(GrMatrixGetScale(m), 4.0f, 0.02f);
    m = Rows({{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}});
    EXPECT_NEAR(GrMatrixGetScale(m), 3.0f, 0.012f);
    // With no flags the answer is exactly 1, although the rows still have length 3.
    m.flags = 0;
    EXPECT_EQ(GrMatrixGetScale(m), 1.0f);
}

TEST(GrMatrix, FrameFromVectors) {
    GrMatrix4x3 m;
    GrMatrixFromVectors(&m, {1, 2, 3}, {0, 0, 2}, {0, 1, 0});
    // hint x axis = (2, 0, 0); axis x row 0 = (0, 2, 0); the axis stays as given.
    ExpectNear(m, {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 2, -6}}, 1e-6f);
    // The scale flag stays off even though the z row has length 2.
    EXPECT_EQ(m.flags, GR_MATRIX_ROTATION);
}

// Run by tools/matrix_check.py with its folder in OV_MATRIX_DIR: per input line the rows of A
// and B; per output line A's flags, A x B, A's inverse, fast inverse (zeros when refused), A
// without scale, A without rotation, and A's scale.
TEST(GrMatrixForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_MATRIX_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\in.txt");
    std::ofstream out(std::string(folder) + "\\out.txt");
    ASSERT_TRUE(in && out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        float a[3][4], b[3][4];
        for (auto * matrix : {&a, &b}) {
            for (auto & row : *matrix)
                for (float & value : row)
                    fields >> value;
        }
        // A line with fewer than 24 numbers, a blank one included, ends the test here.
        ASSERT_TRUE(fields);
        GrMatrix4x3 ma = Rows(a), mb = Rows(b);
        // The array order is the output order: flags, five matrices of 12 numbers and the scale
        // make 62 values a line.
        GrMatrix4x3 results[5];
        GrMatrixMultiply4x3(&results[0], ma, mb);
        results[1] = ma;
        GrMatrixInvert(&results[1]);
        results[2] = {};
        if (!(ma.flags & GR_MATRIX_NONUNIFORM)) {
            results[2] = ma;
            GrMatrixInvertFast(&results[2]);
        }
        results[3] = ma;
        GrMatrixNormalize(&results[3], GR_MATRIX_REMOVE_SCALE);
        results[4] = ma;
        GrMatrixNormalize(&results[4], GR_MATRIX_REMOVE_ROTATION);
        char text[32];
        out << ma.flags;
        for (const GrMatrix4x3 & result : results) {
            for (const auto & row : result.m)
                for (float value : row) {
                    // Nine significant digits are enough to read back the same float.
                    std::snprintf(text, sizeof(text), " %.9g", double(value));
                    out << text;
                }
        }
        std::snprintf(text, sizeof(text), " %.9g\n", double(GrMatrixGetScale(ma)));
        out << text;
    }
}
