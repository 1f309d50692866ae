/*
 * Checks the transform stacks: when an operation changes the top in place, when it writes a new
 * entry, and which arguments are refused. The stacks are global and outlive a test, so tests push
 * before changing one and pop back afterwards. Matrix values and flags are compared with
 * hand-derived results. A disabled test replays operations from a text file and writes the
 * resulting matrices for an outside numeric check.
 */
#include "Engine/Gr/GrTrans.h"
#include "Support/TestAssert.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr float PI = 3.14159265f;

// Balances a stack: pushes on entry, pops back on exit.
class CPushed {
public:
    // The pushed entry starts as the current top, so a test that needs known contents loads the
    // identity next.
    explicit CPushed(uint32_t stack) : m_stack(stack) { GrTransformPush(stack); }
    // Pops a single entry, so further pushes made within the scope must be popped before it ends.
    ~CPushed() { GrTransformPop(m_stack, 1); }

private:
    uint32_t m_stack;
};

// Returns the entry's address, because the tests tell a change in place from a new entry by
// comparing pointers.
const GrMatrix4x3 * Top(uint32_t stack) {
    return &GrTransformGetTop(stack);
}

} // namespace

TEST(GrTrans, PushPopAndInPlaceRules) {
    const GrMatrix4x3 * before = Top(GR_TRANSFORM_WORLD);
    GrMatrix4x3 saved = *before;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 2, 3});
    const GrMatrix4x3 * moved = Top(GR_TRANSFORM_WORLD);
    // A second translate after the load identity changes the same entry.
    GrTransformTranslate(GR_TRANSFORM_WORLD, {1, 0, 0});
    EXPECT_EQ(Top(GR_TRANSFORM_WORLD), moved);
    // Translation sits in the fourth column: 1 from the first call plus 1 from the second gives 2.
    EXPECT_EQ(moved->m[0][3], 2.0f);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(Top(GR_TRANSFORM_WORLD), before);
    // Compares the flags along with the elements, so nothing in the saved entry may have changed.
    EXPECT_EQ(std::memcmp(before, &saved, sizeof(saved)), 0);

    // A translate right after a push writes a new entry and keeps the pushed matrix.
    {
        CPushed pushed(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, {5, 0, 0});
        // Entries lie next to each other, so the new one directly follows the pushed one.
        EXPECT_EQ(Top(GR_TRANSFORM_WORLD), before + 1);
        EXPECT_EQ(std::memcmp(before, &saved, sizeof(saved)), 0);
    }

    // At depth 2: push-pop by one keeps the depth at the second push's matrix; pop by one
    // leaves depth 1 at the same matrix.
    CPushed first(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // The push alone leaves the top at the same address; the next change is what moves to a new
    // entry.
    GrTransformPush(GR_TRANSFORM_WORLD);
    const GrMatrix4x3 * second = Top(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 7, 0});
    // Drops the translated entry but keeps the depth, so the matrix at `second` is still protected
    // and the next translate has to write a new entry again.
    GrTransformPushPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(Top(GR_TRANSFORM_WORLD), second);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {0, 7, 0});
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    EXPECT_EQ(Top(GR_TRANSFORM_WORLD), second);
    // Neither translate by 7 reached the protected matrix.
    EXPECT_EQ(second->m[1][3], 0.0f);
}

TEST(GrTrans, DepthAndArgumentAssertions) {
    // A stack takes 29 pushes above its starting depth and refuses the 30th. The refused push must
    // not count: after popping 29, one more pop has to assert. This relies on the stack being at
    // its starting depth on entry.
    for (int i = 0; i < 29; ++i)
        GrTransformPush(GR_TRANSFORM_TEXTURE2);
    EXPECT_ASSERTS(GrTransformPush(GR_TRANSFORM_TEXTURE2));
    GrTransformPop(GR_TRANSFORM_TEXTURE2, 29);
    EXPECT_ASSERTS(GrTransformPop(GR_TRANSFORM_TEXTURE2, 1));
    EXPECT_ASSERTS(GrTransformGetTop(5));
    // A uniform scale of 10000 is refused on the world stack but accepted on a texture stack, as
    // the end of this test shows. The view stack refuses even 2.
    EXPECT_ASSERTS(GrTransformScaleUniform(GR_TRANSFORM_WORLD, 10000));
    EXPECT_ASSERTS(GrTransformScaleUniform(GR_TRANSFORM_VIEW, 2));
    // The axis has length 1.414, and a rotation wants a unit axis.
    EXPECT_ASSERTS(GrTransformRotate(GR_TRANSFORM_WORLD, {1, 1, 0}, 1));
    EXPECT_ASSERTS(GrTransformFrustum(GR_TRANSFORM_VIEW, {-1, -1, 1, 1}, 1));
    EXPECT_ASSERTS(GrTransformPerspective(GR_TRANSFORM_PROJECTION, 3, 1, 1, 1));
    CPushed pushed(GR_TRANSFORM_TEXTURE);
    GrTransformScaleUniform(GR_TRANSFORM_TEXTURE, 10000);
    EXPECT_EQ(Top(GR_TRANSFORM_TEXTURE)->m[0][0], 10000.0f);
}

TEST(GrTrans, ScaleFlags) {
    struct Case {
        Vec3     scale;
        uint32_t flags;
    };
    // A difference of 0.02 between the axes counts as nonuniform, while 0.005 is tolerated and
    // still marks the matrix as scaled.
    const Case cases[] = {
        {{1, 1, 1.02f}, GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM},
        {{1, 1, 1.005f}, GR_MATRIX_SCALE},
    };
    for (const Case & c : cases) {
        CPushed pushed(GR_TRANSFORM_WORLD);
        // Starting from the identity leaves just the flags that the scale itself sets, which the
        // exact comparison needs.
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, c.scale);
        EXPECT_EQ(Top(GR_TRANSFORM_WORLD)->flags, c.flags) << c.scale.z;
    }
}

TEST(GrTrans, PerspectiveAndFieldOfView) {
    CPushed pushed(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_DIAGONAL, PI / 2, 10, 2.0f);
    // Half-height from the clamped aspect, half-width from the real one.
    float halfHeight = 10 / std::sqrt(1.777778f * 1.777778f + 1);
    // The half-diagonal is 10 * tan(45 degrees) = 10. Dividing by sqrt(1.777778 squared + 1) =
    // 2.0397 gives a half-height of about 4.903, so this element is about 0.204. The real aspect
    // of 2 doubles the half-width and halves the other element to about 0.102.
    EXPECT_NEAR(Top(GR_TRANSFORM_PROJECTION)->m[1][1], 1 / halfHeight, 1e-5f);
    EXPECT_NEAR(Top(GR_TRANSFORM_PROJECTION)->m[0][0], 1 / (2 * halfHeight), 1e-5f);
    // At aspect 1 the vertical and horizontal angles are equal.
    EXPECT_NEAR(GrTransformConvertFov(GR_FOV_VERTICAL, GR_FOV_HORIZONTAL, PI / 3, 1), PI / 3, 1e-6f);
    // The horizontal half-angle has tangent 1; dividing by the aspect of 2 gives 0.5 for the
    // vertical one.
    EXPECT_NEAR(GrTransformConvertFov(GR_FOV_HORIZONTAL, GR_FOV_VERTICAL, PI / 2, 2), 2 * std::atan(0.5f), 1e-6f);
    EXPECT_ASSERTS(GrTransformConvertFov(3, 0, 1, 1));
}

TEST(GrTrans, FrustumKeepsItsInverse) {
    CPushed pushed(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    // The rectangle is off centre on both axes, so the inverse has to undo the shift as well as
    // the scale.
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-2, -1, 3, 2}, 50);
    EXPECT_EQ(Top(GR_TRANSFORM_PROJECTION)->flags, 0xEu);
    GrMatrix4x3 product;
    GrMatrixMultiply4x3(&product, GrTransformGetInverseProjection(), *Top(GR_TRANSFORM_PROJECTION));
    // The fourth column is included: no row index reaches 3, so it must come out as zero.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
}

// Run by tools/matrix_check.py --stacks with its folder in OV_MATRIX_DIR. Each input line is an
// operation (name, stack, arguments) or "end x y"; after each operation the stack's top and the
// inverse stack's top are written, after "end" the near and far view-to-world points and the pick ray.
TEST(GrTransForNumpy, DISABLED_Write) {
    const char * folder = std::getenv("OV_MATRIX_DIR");
    ASSERT_TRUE(folder);
    std::ifstream in(std::string(folder) + "\\stacks.txt");
    std::ofstream out(std::string(folder) + "\\stacks_out.txt");
    ASSERT_TRUE(in && out);
    std::string line;
    char text[32];
    auto write = [&](const float * values, int count) {
        for (int i = 0; i < count; ++i) {
            // Nine significant digits are enough to read a float back exactly.
            std::snprintf(text, sizeof(text), "%.9g ", double(values[i]));
            out << text;
        }
    };
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string op;
        uint32_t s = 0;
        float a[12] = {};
        f >> op;
        // Handled before the stack number is read, because an "end" line has none. It writes 9
        // numbers, where an operation writes 24.
        if (op == "end") {
            f >> a[0] >> a[1];
            Vec3 p[3];
            GrTransformViewToWorld(&p[0], false, a[0], a[1]);
            GrTransformViewToWorld(&p[1], true, a[0], a[1]);
            GrTransformPickRay(&p[2], a[0], a[1]);
            write(&p[0].x, 3);
            write(&p[1].x, 3);
            write(&p[2].x, 3);
            out << "\n";
            continue;
        }
        f >> s;
        // Arguments missing from a short line stay 0, so each operation needs just its own values
        // on the line.
        for (float & value : a)
            f >> value;
        // The stacks keep their state from line to line, so the order of the input matters. Counts
        // and field-of-view kinds arrive as floats and are cut to integers. For "mult" the twelve
        // values are three rows of four, starting at a, a + 4 and a + 8.
        if (op == "push")
            GrTransformPush(s);
        else if (op == "pop")
            GrTransformPop(s, uint32_t(a[0]));
        else if (op == "pushpop")
            GrTransformPushPop(s, uint32_t(a[0]));
        else if (op == "identity")
            GrTransformLoadIdentity(s);
        else if (op == "mult")
            GrTransformMultMatrix(s, *reinterpret_cast<const GrMatrixRow *>(a),
                                  *reinterpret_cast<const GrMatrixRow *>(a + 4),
                                  *reinterpret_cast<const GrMatrixRow *>(a + 8));
        else if (op == "translate")
            GrTransformTranslate(s, {a[0], a[1], a[2]});
        else if (op == "rotate")
            GrTransformRotate(s, {a[0], a[1], a[2]}, a[3]);
        else if (op == "uniform")
            GrTransformScaleUniform(s, a[0]);
        else if (op == "scale")
            GrTransformScale(s, {a[0], a[1], a[2]});
        else if (op == "scaletranslate")
            GrTransformScaleTranslate(s, {a[0], a[1], a[2]}, {a[3], a[4], a[5]});
        else if (op == "lookat")
            GrTransformLookAt(s, {a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]});
        else if (op == "frustum")
            GrTransformFrustum(s, {a[0], a[1], a[2], a[3]}, a[4]);
        else if (op == "perspective")
            GrTransformPerspective(s, uint32_t(a[0]), a[1], a[2], a[3]);
        else if (op == "ortho")
            GrTransformOrtho(s, {a[0], a[1], a[2], a[3]}, a[4]);
        else if (op == "invert")
            GrTransformInvert(s);
        else if (op == "multinverseview")
            GrTransformMultInverseView(s);
        else
            FAIL() << op;
        // Writes 3 rows of 4 in storage order. The inverse projection follows after each
        // operation, whichever stack was changed, so the output lines keep one shape.
        write(&GrTransformGetTop(s).m[0][0], 12);
        write(&GrTransformGetInverseProjection().m[0][0], 12);
        out << "\n";
    }
}
