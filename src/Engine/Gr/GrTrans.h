// The transform stacks: projection, view, world and the two texture stacks, used like a
// fixed-function pipeline. Stack 5 is internal and always holds the inverse of stack 0's top.
#pragma once
#include "Engine/Gr/GrMatrix.h"

#include <cstdint>

enum GrTransformStack : uint32_t {
    GR_TRANSFORM_PROJECTION = 0,
    GR_TRANSFORM_VIEW = 1,
    GR_TRANSFORM_WORLD = 2,
    GR_TRANSFORM_TEXTURE = 3,
    GR_TRANSFORM_TEXTURE2 = 4,
};

// Beyond the core's matrix flags: a projection of parallel rays.
constexpr uint32_t GR_MATRIX_ORTHO = 0x10;

// How a field of view is measured.
enum GrFovKind : uint32_t {
    GR_FOV_DIAGONAL = 0,
    GR_FOV_HORIZONTAL = 1,
    GR_FOV_VERTICAL = 2,
};

// Rectangles are left, bottom, right, top.
struct GrRect4 {
    float left;
    float bottom;
    float right;
    float top;
};

void GrTransformPush(uint32_t stack);
void GrTransformPop(uint32_t stack, uint32_t levels);
// A push, then a climb of `levels` saved matrices keeping the new depth minus `levels`.
void GrTransformPushPop(uint32_t stack, uint32_t levels);
void GrTransformLoadIdentity(uint32_t stack);
// R is taken as rigid for the inverse of stack 0.
void GrTransformMultMatrix(uint32_t stack, const GrMatrixRow & row0, const GrMatrixRow & row1,
                           const GrMatrixRow & row2);
void GrTransformTranslate(uint32_t stack, const Vec3 & v);
void GrTransformRotate(uint32_t stack, const Vec3 & axis, float angle);
void GrTransformScaleUniform(uint32_t stack, float s);
void GrTransformScale(uint32_t stack, const Vec3 & s);
void GrTransformScaleTranslate(uint32_t stack, const Vec3 & s, const Vec3 & t);
void GrTransformLookAt(uint32_t stack, const Vec3 & eye, const Vec3 & target, const Vec3 & up);
void GrTransformFrustum(uint32_t stack, const GrRect4 & rect, float distance);
void GrTransformPerspective(uint32_t stack, uint32_t kind, float angle, float distance, float aspect);
// On stack 0 with the aspect of the default device's display mode.
void GrTransformPerspectiveViewport(uint32_t kind, float angle, float distance);
void GrTransformOrtho(uint32_t stack, const GrRect4 & rect, float depth);
void GrTransformTextureProjection(uint32_t stack, const GrRect4 & a, const GrRect4 & b, const float offset[2],
                                  const float scale[2], bool projective);
// Pops one level and applies the inverse of what was built in it.
void GrTransformInvert(uint32_t stack);
void GrTransformMultInverseView(uint32_t stack);
// `what`: GR_MATRIX_REMOVE_* bits.
void GrTransformNormalize(uint32_t stack, uint32_t what);

const GrMatrix4x3 & GrTransformGetTop(uint32_t stack);
// Points (3 floats each) in place; `inverse` uses the rigid inverse (stack 0: the inverse projection).
void  GrTransformVectors(uint32_t stack, bool inverse, uint32_t count, float points[]);
// The same without translation.
void  GrTransformVectorsEx(uint32_t stack, bool inverse, uint32_t count, float directions[]);
// The world point under projection coordinates (x, y) on the near plane, or on the far plane.
void  GrTransformViewToWorld(Vec3 * out, bool farPlane, float x, float y);
// The unit world direction of the view ray through projection coordinates (x, y).
void  GrTransformPickRay(Vec3 * out, float x, float y);
void  GrTransformGetProjectionScale(float out[2]);
float GrTransformConvertFov(uint32_t from, uint32_t to, float angle, float aspect);

// Points (4 floats each) in place through the projection's converted form (as the back end gets it).
void  GrTransformPoints(uint32_t count, float points[]);
// A projection in the back end's row-vector form: depth 0 at w = 1/1024, depth 1 at w = 1.
void  GrTransformConvertProjection(const GrMatrix4x3 & projection, float out[16]);
// The row-vector 4x4 form of a matrix (translation in the fourth row).
void  GrTransformToRowVector(const GrMatrix4x3 & matrix, float out[16]);
// A matrix made the top of a stack, in the entry after the top.
void  GrTransformLoad(uint32_t stack, const GrMatrix4x3 & matrix);

// The top of the internal inverse stack.
const GrMatrix4x3 & GrTransformGetInverseProjection();

// View states (GrView): dropped by every change of stacks 0 and 1.
void GrTransformDropView();
// Drops the current view state and frees the pooled ones (the last device is gone).
void GrTransformReleaseView();
