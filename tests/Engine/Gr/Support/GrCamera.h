// Binds models to a test camera: the view identity (looking down +z from the origin) and a
// frustum of 90 degrees reaching 1,000 units, or a parallel box of x and y within +-4,096 whose
// depth range 0..1,000 starts 500 units in front of z = 0.
#pragma once
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

inline void GrTestBindCamera(uint32_t count, const HGrModel models[], bool parallel = false) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    if (parallel) {
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-4096, -4096, 4096, 4096}, 1000);
        GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, 500});
    } else {
        GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-1000, -1000, 1000, 1000}, 1000);
    }
    GrModelsBindView(count, models);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}
