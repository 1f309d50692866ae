// Graphics geometry and effects: what the graphics core calls of models and transforms.
#pragma once
#include "Engine/Gr/GrMatrix.h"

#include <cstdint>

struct GrSphere {
    Vec3  centre;
    float radius;
};

constexpr uint32_t GR_TRANSFORM_WORLD = 2;

// Drops the references the render queue holds on models for a device.
void GrModelReleaseQueue(uint32_t deviceId);
// Releases the shared view state of the transform stacks (the last device is gone).
void GrTransformReleaseView();
// The top matrix of a transform stack.
const GrMatrix4x3 & GrTransformGetTop(uint32_t stack);
// Whether a bounding sphere reaches into the box between two corners.
bool GrBoundTest(const GrSphere & sphere, const Vec3 & boxMin, const Vec3 & boxMax);

#ifdef OV_DEV
// Test seam of the stand-in: the matrix GrTransformGetTop answers for a stack.
void GrTransformTestSetTop(uint32_t stack, const GrMatrix4x3 & matrix);
#endif
