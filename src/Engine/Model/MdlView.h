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

namespace IMdlView {
inline uint32_t g_stamp = 1;  // defined here, so that frames read it without an indirection
}
// Changes with every change of the top entry's camera or of the high-detail counter, so that an
// instance that has not moved keeps its level of detail without measuring again. Never 0.
inline uint32_t ModelViewStamp() {
    return IMdlView::g_stamp;
}
void ModelViewTouch();
