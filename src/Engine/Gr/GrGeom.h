// Graphics geometry and effects: what the graphics core calls of models and transforms.
#pragma once
#include <cstdint>

// Drops the references the render queue holds on models for a device.
void GrModelReleaseQueue(uint32_t deviceId);
// Releases the shared view state of the transform stacks (the last device is gone).
void GrTransformReleaseView();
