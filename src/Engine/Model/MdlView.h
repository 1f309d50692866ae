// The view stack: where the camera is and the two matrices that turn billboards towards it.
// Level of detail, billboards and impostors read the top entry.
#pragma once
#include "Base/rtl/RtlMath.h"

#include <cstdint>

struct ModelViewEntry {
    Vec3  camera;
    float facing[3][4];    // turns billboards to face the camera
    float vertical[3][4];  // turns them about the vertical axis only
};
static_assert(sizeof(ModelViewEntry) == 27 * 4);

const ModelViewEntry & ModelViewTop();
