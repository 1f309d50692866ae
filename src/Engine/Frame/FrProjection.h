// Frame projections with the angle's kind chosen by the caller.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// FrSetProjection with the angle's kind (GR_FOV_*) given: a vertical or horizontal angle is taken
// as it stands for the clip rectangle's shape; a diagonal one spans a 4:3 view's diagonal.
void FrSetProjectionKind(FrameId frame, uint32_t kind, float fieldOfView, float nearDistance, float farDistance);
