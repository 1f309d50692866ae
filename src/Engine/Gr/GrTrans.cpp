// Transform stacks. Operations write their result into the entry after the top, so that every
// matrix produced since the last push stays valid until the stack is popped below it.
#include "Engine/Gr/GrTrans.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace IGrTrans {

// Keeps the current matrix of each transform stack and multiplies new transforms onto it. Most
// operations build a matrix and pass it to Apply, which writes the product into the next entry; a
// push records only the index of the top, and a pop moves the top back to a recorded index. The
// projection stack has a companion stack for its inverse, pushed and popped with it, from which
// the view-to-world and pick functions read. The stacks are shared static state, and changes to
// the projection or view stack also drop what was derived from them.
constexpr uint32_t MAX_DEPTH = 30;
constexpr uint32_t ENTRIES = 96;
// Index of the companion stack; Checked refuses it, so callers cannot address it as a stack of
// their own.
constexpr uint32_t INVERSE = 5;
constexpr uint32_t STACKS = 6;
constexpr float    ASPECT_LIMIT = 1.777778f;
// Depth of the near plane in projection space, as the back end places it.
constexpr float    NEAR_DEPTH = 1.0f / 1024.0f;

struct Stack {
    // saved[n] is the index of the top when level n was pushed; saved[0] stays 0, the base
    // identity.
    uint32_t    saved[MAX_DEPTH];
    uint32_t    depth;
    GrMatrix4x3 entries[ENTRIES];
    uint32_t    top;
};

constexpr GrMatrix4x3 IDENTITY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};

constexpr std::array<Stack, STACKS> Initial() {
    std::array<Stack, STACKS> stacks{};
    for (Stack & s : stacks)
        s.entries[0] = IDENTITY;
    return stacks;
}

// The initialiser is a constant expression, so the stacks are ready before any constructor of a
// static object runs.
std::array<Stack, STACKS> s_stacks = Initial();

Stack & Checked(uint32_t stack) {
    ASSERT(stack < INVERSE);
    return s_stacks[stack];
}

// Only the projection and view stacks feed the derived view state; the others skip the call.
void Changed(uint32_t stack) {
    if (stack <= GR_TRANSFORM_VIEW)
        GrTransformDropView();
}

// The entry after the top becomes the top.
GrMatrix4x3 & Advance(Stack & s) {
    // Entries are used up by operations as well as pushes, so a long run of multiplications under
    // one push can reach this limit.
    ASSERT(s.top + 1 < ENTRIES);
    return s.entries[++s.top];
}

// The top to change in place: a copy when the top is the matrix saved by the innermost push.
GrMatrix4x3 & InPlace(Stack & s) {
    // Writing to the saved entry itself would make a later pop restore the changed matrix. With
    // index 4 saved and on top, the copy goes to entry 5 and further changes stay there.
    if (s.top == s.saved[s.depth]) {
        GrMatrix4x3 & next = Advance(s);
        next = s.entries[s.top - 1];
        return next;
    }
    return s.entries[s.top];
}

// New top = top x R; on stack 0 the inverse stack gets R⁻¹ x its top. Only stack 0 keeps an
// inverse, so `makeInverse` (giving R⁻¹) runs only there: the other stacks, the world stack of
// every bone above all, skip its cost.
template <typename MakeInverse>
void Apply(uint32_t stack, const GrMatrix4x3 & r, MakeInverse makeInverse) {
    Stack & s = Checked(stack);
    GrMatrix4x3 inverse;
    if (stack == GR_TRANSFORM_PROJECTION)
        inverse = makeInverse();
    // The reference to the old top stays good while the product is written, because Advance moves
    // on to another entry.
    const GrMatrix4x3 & top = s.entries[s.top];
    GrMatrixMultiply4x3(&Advance(s), top, r);
    if (stack == GR_TRANSFORM_PROJECTION) {
        // The inverse of a product takes its factors in reverse order, so the new inverse goes on
        // the left.
        Stack & inv = s_stacks[INVERSE];
        const GrMatrix4x3 & invTop = inv.entries[inv.top];
        GrMatrixMultiply4x3(&Advance(inv), inverse, invTop);
    }
    Changed(stack);
}

GrMatrix4x3 Matrix(const GrMatrixRow & row0, const GrMatrixRow & row1, const GrMatrixRow & row2, uint32_t flags) {
    // Whole rows: the product that reads them next then loads each as it was stored.
    GrMatrix4x3 m;
    std::memcpy(m.m[0], row0, sizeof(row0));
    std::memcpy(m.m[1], row1, sizeof(row1));
    std::memcpy(m.m[2], row2, sizeof(row2));
    m.flags = flags;
    return m;
}

// Rᵀ and −Rᵀt of a rigid matrix.
GrMatrix4x3 RigidInverse(const GrMatrix4x3 & r) {
    GrMatrix4x3 out;
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            out.m[i][c] = r.m[c][i];
        out.m[i][3] = -(r.m[0][i] * r.m[0][3] + r.m[1][i] * r.m[1][3] + r.m[2][i] * r.m[2][3]);
    }
    out.flags = r.flags;
    return out;
}

uint32_t ScaleFlags(const Vec3 & s) {
    // The limit is on absolute differences: (1, 1, 1.005) gives 0.000025 and counts as uniform,
    // (1, 1, 1.02) gives 0.0004 and does not. The flag decides which inversion GrTransformInvert
    // uses.
    float dx = s.x - s.y, dy = s.y - s.z;
    return GR_MATRIX_SCALE | (dy * dy + dx * dx >= 0.0001f ? uint32_t(GR_MATRIX_NONUNIFORM) : 0u);
}

// diag(s) with translation t, and its inverse (the scales must then be non-zero).
void ScaleTranslate(uint32_t stack, const Vec3 & s, const Vec3 & t) {
    uint32_t flags = ScaleFlags(s);
    GrMatrix4x3 r = {{{s.x, 0, 0, t.x}, {0, s.y, 0, t.y}, {0, 0, s.z, t.z}}, flags};
    // Runs for the projection stack alone, so a zero scale on a texture stack neither asserts nor
    // divides here.
    Apply(stack, r, [&] {
        ASSERT(s.x != 0.0f && s.y != 0.0f && s.z != 0.0f);
        // Undoes the translation before the scale: with scale 2 and translation 6, x = 2 becomes
        // 10, and 10 / 2 - 6 / 2 is 2 again.
        return GrMatrix4x3{{{1 / s.x, 0, 0, -t.x / s.x}, {0, 1 / s.y, 0, -t.y / s.y}, {0, 0, 1 / s.z, -t.z / s.z}},
                           flags};
    });
}

void Transform(uint32_t stack, bool inverse, uint32_t count, float values[], bool translate) {
    // A copy, so that inverting it leaves the stack untouched.
    GrMatrix4x3 m = GrTransformGetTop(stack);
    if (inverse) {
        if (stack == GR_TRANSFORM_PROJECTION)
            m = s_stacks[INVERSE].entries[s_stacks[INVERSE].top];
        else
            GrMatrixInvertFast(&m);
    }
    // Values are packed triples, overwritten in place; each is read whole before its first
    // component is written.
    for (uint32_t i = 0; i < count; ++i) {
        float * v = values + 3 * i;
        const Vec3 in = {v[0], v[1], v[2]};
        const Vec3 out = translate ? GrMatrixApplyPoint(m, in) : GrMatrixApplyDirection(m, in);
        v[0] = out.x, v[1] = out.y, v[2] = out.z;
    }
}

} // namespace IGrTrans

using namespace IGrTrans;

void GrTransformPush(uint32_t stack) {
    // The second pass, for the inverse stack, is reached only for the projection stack; the loops
    // in the pop and identity functions work the same way.
    for (uint32_t i : {stack, INVERSE}) {
        Stack & s = i == INVERSE ? s_stacks[INVERSE] : Checked(stack);
        // Level 0 is the base, so at most MAX_DEPTH - 1 pushes can be open.
        ASSERT(s.depth + 1 < MAX_DEPTH);
        s.saved[++s.depth] = s.top;
        if (stack != GR_TRANSFORM_PROJECTION)
            break;
    }
    Changed(stack);
}

void GrTransformPop(uint32_t stack, uint32_t levels) {
    for (uint32_t i : {stack, INVERSE}) {
        Stack & s = i == INVERSE ? s_stacks[INVERSE] : Checked(stack);
        ASSERT(levels >= 1 && levels <= s.depth);
        s.depth -= levels;
        // The outermost of the popped levels holds the index to go back to: popping 2 from depth 3
        // leaves depth 1 and restores saved[2].
        s.top = s.saved[s.depth + 1];
        if (stack != GR_TRANSFORM_PROJECTION)
            break;
    }
    Changed(stack);
}

// With one level this returns to the matrix saved by the innermost push and keeps that level open:
// from depth 3 the push makes 4, the subtraction 3, and the top becomes saved[3]. With zero levels
// it is a plain push.
void GrTransformPushPop(uint32_t stack, uint32_t levels) {
    GrTransformPush(stack);
    for (uint32_t i : {stack, INVERSE}) {
        Stack & s = i == INVERSE ? s_stacks[INVERSE] : Checked(stack);
        ASSERT(levels <= s.depth);
        s.depth -= levels;
        s.top = s.saved[s.depth];
        if (stack != GR_TRANSFORM_PROJECTION)
            break;
    }
    Changed(stack);
}

void GrTransformLoadIdentity(uint32_t stack) {
    for (uint32_t i : {stack, INVERSE}) {
        Stack & s = i == INVERSE ? s_stacks[INVERSE] : Checked(stack);
        // Takes the entry just above the saved one instead of the next free one, so reloading
        // never uses up entries: with index 4 saved and the top at 9, the top becomes 5.
        s.top = s.saved[s.depth] + 1;
        ASSERT(s.top < ENTRIES);
        s.entries[s.top] = IDENTITY;
        if (stack != GR_TRANSFORM_PROJECTION)
            break;
    }
    Changed(stack);
}

// The rows must form a rotation with a translation, without scale: the matrix is flagged as a
// rotation and its inverse is made by transposing.
void GrTransformMultMatrix(uint32_t stack, const GrMatrixRow & row0, const GrMatrixRow & row1,
                           const GrMatrixRow & row2) {
    GrMatrix4x3 r = Matrix(row0, row1, row2, GR_MATRIX_ROTATION);
    Apply(stack, r, [&] { return RigidInverse(r); });
}

void GrTransformTranslate(uint32_t stack, const Vec3 & v) {
    // Changed in place, so a run of translations takes one entry rather than one each.
    GrMatrix4x3 & top = InPlace(Checked(stack));
    GrMatrixTranslate(&top, top, v);
    if (stack == GR_TRANSFORM_PROJECTION) {
        GrMatrix4x3 & inverse = InPlace(s_stacks[INVERSE]);
        // The opposite step goes on the other side of the inverse, again because a product inverts
        // in reverse order.
        GrMatrixPreTranslate(&inverse, Vec3MulScalar(v, -1.0f), inverse);
    }
    Changed(stack);
}

// The angle is in radians and the axis must be of unit length. A quarter turn about z takes (1, 0,
// 0) to (0, -1, 0).
void GrTransformRotate(uint32_t stack, const Vec3 & axis, float angle) {
    ASSERT(std::fabs(Vec3Dot(axis, axis) - 1.0f) <= 0.02f);
    float c = std::cos(angle), s = std::sin(angle), u = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    GrMatrix4x3 r = {{{c + x * x * u, x * y * u + z * s, x * z * u - y * s, 0},
                      {x * y * u - z * s, c + y * y * u, y * z * u + x * s, 0},
                      {x * z * u + y * s, y * z * u - x * s, c + z * z * u, 0}},
                     GR_MATRIX_ROTATION};
    Apply(stack, r, [&] { return RigidInverse(r); });
}

void GrTransformScaleUniform(uint32_t stack, float s) {
    ASSERT(stack != GR_TRANSFORM_VIEW);
    // Texture coordinates may be mirrored or collapsed, so only the other stacks insist on a
    // positive scale.
    if (stack != GR_TRANSFORM_TEXTURE)
        ASSERT(s > 0.0f && s < 10000.0f);
    GrMatrix4x3 r = {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}}, GR_MATRIX_SCALE};
    Apply(stack, r, [&] { return GrMatrix4x3{{{1 / s, 0, 0, 0}, {0, 1 / s, 0, 0}, {0, 0, 1 / s, 0}}, GR_MATRIX_SCALE}; });
}

void GrTransformScale(uint32_t stack, const Vec3 & s) {
    ASSERT(stack != GR_TRANSFORM_VIEW);
    if (stack != GR_TRANSFORM_TEXTURE && stack != GR_TRANSFORM_TEXTURE2)
        ASSERT(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f);
    ScaleTranslate(stack, s, {0, 0, 0});
}

// Points are scaled first and then moved, so t is not multiplied by s.
void GrTransformScaleTranslate(uint32_t stack, const Vec3 & s, const Vec3 & t) {
    ASSERT(stack != GR_TRANSFORM_VIEW);
    if (stack != GR_TRANSFORM_TEXTURE)
        ASSERT(s.x > 0.0f && s.y > 0.0f && s.z > 0.0f);
    ScaleTranslate(stack, s, t);
}

// Builds a view with z pointing from the eye to the target. The two must differ, and up must not
// lie along that direction, or a zero vector would be normalised. With the eye at (0, 0, -5), the
// target at the origin and up along y, the target lands at (0, 0, 5).
void GrTransformLookAt(uint32_t stack, const Vec3 & eye, const Vec3 & target, const Vec3 & up) {
    ASSERT(std::fabs(std::sqrt(Vec3Dot(up, up)) - 1.0f) <= 0.01f);
    Vec3 f, s, u;
    MathVec3Normalize(&f, Vec3Sub(target, eye));
    Vec3Cross(&s, up, f);
    MathVec3Normalize(&s, s);
    Vec3Cross(&u, f, s);
    MathVec3Normalize(&u, u);
    GrMatrix4x3 r = {{{s.x, s.y, s.z, -Vec3Dot(s, eye)},
                      {u.x, u.y, u.z, -Vec3Dot(u, eye)},
                      {f.x, f.y, f.z, -Vec3Dot(f, eye)}},
                     GR_MATRIX_ROTATION};
    Apply(stack, r, [&] {
        // The axes are perpendicular unit vectors, so the inverse is their transpose with the eye
        // as translation.
        return GrMatrix4x3{{{s.x, u.x, f.x, eye.x}, {s.y, u.y, f.y, eye.y}, {s.z, u.z, f.z, eye.z}},
                           GR_MATRIX_ROTATION};
    });
}

// The rectangle is the window at distance d. Its edges land on -1 and 1 after division by the
// third component, which is depth / d and so 1 at distance d. For left 0, right 4 and d 10, the
// point x = 4 at depth 10 gives 4 / 2 - 10 / 10 = 1.
void GrTransformFrustum(uint32_t stack, const GrRect4 & rc, float d) {
    ASSERT(stack != GR_TRANSFORM_VIEW);
    float w = rc.right - rc.left, h = rc.top - rc.bottom;
    float cx = rc.right + rc.left, cy = rc.top + rc.bottom;
    // An off-centre window puts a shear in the depth column, which the fast inversion must not be
    // given.
    uint32_t flags = GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM | (cx != 0.0f || cy != 0.0f ? uint32_t(GR_MATRIX_NO_FAST_INV) : 0u);
    GrMatrix4x3 r = {{{2 / w, 0, -cx / (w * d), 0}, {0, 2 / h, -cy / (h * d), 0}, {0, 0, 1 / d, 0}}, flags};
    Apply(stack, r, [&] { return GrMatrix4x3{{{w / 2, 0, cx / 2, 0}, {0, h / 2, cy / 2, 0}, {0, 0, d, 0}}, flags}; });
}

void GrTransformPerspective(uint32_t stack, uint32_t kind, float angle, float d, float aspect) {
    float t = std::tan(angle / 2), halfWidth, halfHeight;
    if (kind == GR_FOV_DIAGONAL) {
        // The diagonal angle fixes the height, using an aspect capped at 16:9; wider windows keep
        // that height and gain width. At 4:3 the root is 5/3, so the half height is 0.6 and the
        // half width 0.8 of t * d.
        float m = std::min(aspect, ASPECT_LIMIT);
        halfHeight = t * d / std::sqrt(m * m + 1);
        halfWidth = halfHeight * aspect;
    } else if (kind == GR_FOV_HORIZONTAL) {
        halfWidth = t * d;
        halfHeight = halfWidth / aspect;
    } else {
        ASSERT(kind == GR_FOV_VERTICAL);
        halfHeight = t * d;
        halfWidth = halfHeight * aspect;
    }
    GrTransformFrustum(stack, {-halfWidth, -halfHeight, halfWidth, halfHeight}, d);
}

void GrTransformPerspectiveViewport(uint32_t kind, float angle, float distance) {
    uint32_t mode = GrDeviceGetDisplayMode(nullptr);
    uint32_t width = GrDeviceGetModeOption(nullptr, mode, GR_OPT_WIDTH);
    uint32_t height = GrDeviceGetModeOption(nullptr, mode, GR_OPT_HEIGHT);
    // A mode without a width or height is treated as square, which avoids dividing by zero.
    float aspect = width && height ? float(width) / float(height) : 1.0f;
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, kind, angle, distance, aspect);
}

// The offsets sit in the translation column, so x and y do not depend on depth; depths 0 to d map
// to 0 to 1. The flag sends GrTransformConvertProjection down its plain path.
void GrTransformOrtho(uint32_t stack, const GrRect4 & rc, float d) {
    float w = rc.right - rc.left, h = rc.top - rc.bottom;
    float cx = rc.right + rc.left, cy = rc.top + rc.bottom;
    uint32_t flags = GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM | GR_MATRIX_ORTHO;
    GrMatrix4x3 r = {{{2 / w, 0, 0, -cx / w}, {0, 2 / h, 0, -cy / h}, {0, 0, 1 / d, 0}}, flags};
    Apply(stack, r, [&] { return GrMatrix4x3{{{w / 2, 0, 0, cx / 2}, {0, h / 2, 0, cy / 2}, {0, 0, d, 0}}, flags}; });
}

void GrTransformTextureProjection(uint32_t stack, const GrRect4 & a, const GrRect4 & b, const float offset[2],
                                  const float scale[2], bool projective) {
    ASSERT(stack != GR_TRANSFORM_VIEW);
    float sx = (b.right - b.left) / (a.right - a.left) * scale[0];
    float sy = (b.top - b.bottom) / (a.top - a.bottom) * scale[1];
    // The shift is the distance between the two centres plus the offset: for a from 0 to 2 and b
    // from 1 to 5 it is 3 - 1 = 2.
    float tx = ((b.left + b.right) - (a.left + a.right)) / 2 + offset[0];
    float ty = ((b.bottom + b.top) - (a.bottom + a.top)) / 2 + offset[1];
    uint32_t flags = sx == 1.0f && sy == 1.0f ? 0 : sx != sy ? GR_MATRIX_SCALE | GR_MATRIX_NONUNIFORM : GR_MATRIX_SCALE;
    GrMatrix4x3 r;
    if (projective) {
        // In the depth column the shift grows with depth, so it becomes a constant offset once the
        // result is divided by depth.
        r = {{{sx, 0, tx, 0}, {0, sy, ty, 0}, {0, 0, 1, 0}}, flags};
        if (tx != 0.0f || ty != 0.0f)
            r.flags |= GR_MATRIX_NO_FAST_INV;
    } else {
        r = {{{sx, 0, 0, tx}, {0, sy, 0, ty}, {0, 0, 1, 0}}, flags};
    }
    Apply(stack, r, [&] {
        // Unequal scales and the depth column rule out the fast inversion, so the general one is
        // used.
        GrMatrix4x3 inverse = r;
        GrMatrixInvert(&inverse);
        return inverse;
    });
}

void GrTransformInvert(uint32_t stack) {
    Stack & s = Checked(stack);
    // One push must be open, because the inverse is multiplied with the matrix that push saved.
    ASSERT(s.depth >= 1);
    Stack & inv = s_stacks[INVERSE];
    GrMatrix4x3 c = s.entries[s.top];
    GrMatrix4x3 cInverse = c;
    if (stack == GR_TRANSFORM_PROJECTION)
        cInverse = inv.entries[inv.top];
    else if (c.flags & (GR_MATRIX_NONUNIFORM | GR_MATRIX_NO_FAST_INV))
        GrMatrixInvert(&cInverse);
    else
        GrMatrixInvertFast(&cInverse);
    s.depth -= 1;
    s.top = s.saved[s.depth + 1];
    const GrMatrix4x3 & restored = s.entries[s.top];
    // If P was saved and M multiplied on since, the current matrix is P x M and this leaves M⁻¹:
    // the pop and the inversion cancel P.
    GrMatrixMultiply4x3(&Advance(s), cInverse, restored);
    if (stack == GR_TRANSFORM_PROJECTION) {
        inv.depth -= 1;
        inv.top = inv.saved[inv.depth + 1];
        const GrMatrix4x3 & invRestored = inv.entries[inv.top];
        GrMatrixMultiply4x3(&Advance(inv), c, invRestored);
    }
    Changed(stack);
}

// The view must not carry a non-uniform scale, as the fast inversion is used. The view itself
// serves as the inverse of the new factor.
void GrTransformMultInverseView(uint32_t stack) {
    GrMatrix4x3 view = GrTransformGetTop(GR_TRANSFORM_VIEW);
    GrMatrix4x3 inverse = view;
    GrMatrixInvertFast(&inverse);
    Apply(stack, inverse, [&] { return view; });
}

void GrTransformNormalize(uint32_t stack, uint32_t what) {
    GrMatrix4x3 & top = InPlace(Checked(stack));
    GrMatrixNormalize(&top, what);
    if (stack == GR_TRANSFORM_PROJECTION) {
        GrMatrix4x3 & inverse = InPlace(s_stacks[INVERSE]);
        // Normalising is not a multiplication by a known matrix, so the inverse is worked out
        // afresh from the changed top.
        inverse = top;
        GrMatrixInvert(&inverse);
    }
    Changed(stack);
}

// The reference is to the live entry, which a translation or normalisation may still change in
// place; copy it to keep the value.
const GrMatrix4x3 & GrTransformGetTop(uint32_t stack) {
    const Stack & s = Checked(stack);
    return s.entries[s.top];
}

const GrMatrix4x3 & GrTransformGetInverseProjection() {
    return s_stacks[INVERSE].entries[s_stacks[INVERSE].top];
}

void GrTransformVectors(uint32_t stack, bool inverse, uint32_t count, float points[]) {
    Transform(stack, inverse, count, points, true);
}

void GrTransformVectorsEx(uint32_t stack, bool inverse, uint32_t count, float directions[]) {
    Transform(stack, inverse, count, directions, false);
}

// x and y run from -1 to 1 across the window. Before the perspective division a point carries its
// depth as a factor, hence e * x and e * y: on the near plane all three components are scaled by
// 1/1024.
void GrTransformViewToWorld(Vec3 * out, bool farPlane, float x, float y) {
    float e = farPlane ? 1.0f : NEAR_DEPTH;
    const GrMatrix4x3 & inverse = GrTransformGetInverseProjection();
    Vec3 p = GrMatrixApplyDirection(inverse, {e * x, e * y, e});
    // Adding the translation column turns the direction product above into that of a point.
    p = Vec3Add(p, {inverse.m[0][3], inverse.m[1][3], inverse.m[2][3]});
    *out = GrMatrixApplyInversePoint(GrTransformGetTop(GR_TRANSFORM_VIEW), p);
}

// Gives the unit direction in world space through (x, y); both steps leave translation out, so the
// eye position has no effect.
void GrTransformPickRay(Vec3 * out, float x, float y) {
    Vec3 d = GrMatrixApplyDirection(GrTransformGetInverseProjection(), {x, y, 1});
    d = GrMatrixApplyInverseDirection(GrTransformGetTop(GR_TRANSFORM_VIEW), d);
    MathVec3Normalize(out, d);
}

void GrTransformGetProjectionScale(float out[2]) {
    const GrMatrix4x3 & p = GrTransformGetTop(GR_TRANSFORM_PROJECTION);
    // For a centred perspective these are the tangents of the half angles: a vertical angle of 90
    // degrees at aspect 2 gives 2 and 1.
    out[0] = p.m[2][2] / p.m[0][0];
    out[1] = p.m[2][2] / p.m[1][1];
}

// Converts through the tangent of the half angle, with half width : half height : half diagonal as
// a : 1 : k. At 4:3, k is 5/3, so a vertical tangent of 0.6 becomes a diagonal one of 1, which is
// 90 degrees. The aspect is used as given, without ASPECT_LIMIT.
float GrTransformConvertFov(uint32_t from, uint32_t to, float angle, float aspect) {
    ASSERT(from <= GR_FOV_VERTICAL && to <= GR_FOV_VERTICAL);
    if (from == to)
        return angle;
    float t = std::tan(angle / 2), a = aspect, k = std::sqrt(a * a + 1);
    float result = 0.0f;
    if (from == GR_FOV_DIAGONAL)
        result = to == GR_FOV_HORIZONTAL ? a * t / k : t / k;
    else if (from == GR_FOV_HORIZONTAL)
        result = to == GR_FOV_DIAGONAL ? t * k / a : t / a;
    else
        result = to == GR_FOV_DIAGONAL ? t * k : a * t;
    return 2 * std::atan(result);
}

// Transposes the matrix for row vectors, which puts the translation in the last row, and adds the
// column 0, 0, 0, 1.
void GrTransformToRowVector(const GrMatrix4x3 & matrix, float out[16]) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            out[4 * i + j] = matrix.m[j][i];
        out[4 * i + 3] = i == 3 ? 1.0f : 0.0f;
    }
}

void GrTransformConvertProjection(const GrMatrix4x3 & p, float out[16]) {
    if (p.flags & GR_MATRIX_ORTHO) {
        GrTransformToRowVector(p, out);
        return;
    }
    // 1024/1023: the near plane at w = 1/1024 gets depth 0, w = 1 depth 1.
    constexpr float K = 1.0009775f;
    for (int i = 0; i < 4; ++i) {
        out[4 * i + 0] = p.m[0][i];
        out[4 * i + 1] = p.m[1][i];
        out[4 * i + 2] = K * (p.m[2][i] - (i == 3 ? NEAR_DEPTH : 0.0f));
        out[4 * i + 3] = p.m[2][i];
    }
    // Scaling all 16 values alike does not change the result after division by w; it makes the
    // output w equal the view depth instead of depth / d.
    const float w = p.m[2][2];
    ASSERT(w != 0.0f);
    if (w != 1.0f) {
        for (int i = 0; i < 16; ++i)
            out[i] /= w;
    }
    // Holds only if the third row of p has nothing but its depth term, so a projection tilted by a
    // rotation fails here.
    ASSERT(out[3] == 0.0f && out[7] == 0.0f && out[11] == 1.0f && out[15] == 0.0f);
}

// Points are packed x, y, z, w and are left undivided by w.
void GrTransformPoints(uint32_t count, float points[]) {
    float m[16];
    GrTransformConvertProjection(GrTransformGetTop(GR_TRANSFORM_PROJECTION), m);
    for (uint32_t n = 0; n < count; ++n) {
        float * p = points + 4 * size_t(n);
        float out[4];
        // Each output needs all four inputs, so the result is collected apart before it replaces
        // the point.
        for (int j = 0; j < 4; ++j)
            out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + p[3] * m[12 + j];
        std::copy(out, out + 4, p);
    }
}

void GrTransformLoad(uint32_t stack, const GrMatrix4x3 & matrix) {
    // The projection stack keeps its inverse beside it: not loadable.
    ASSERT(stack != GR_TRANSFORM_PROJECTION);
    Stack & s = Checked(stack);
    // Goes into a new entry rather than over the top, which may be the matrix a push has saved.
    Advance(s) = matrix;
    Changed(stack);
}
