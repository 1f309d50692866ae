// A model bound to a view straight onto the screen: an orthographic projection over
// width x height units from the bottom-left corner, depth units deep, the model halfway in.
#pragma once
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"

inline void GrTestBindScreenView(HandleRec * model, float width, float height, float depth) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, width, height}, depth);
    GrTransformTranslate(GR_TRANSFORM_VIEW, {0, 0, depth / 2});
    GrModelBindView(model);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}
