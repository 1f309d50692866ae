/*
 * Loads a projection frustum whose half width at the given distance comes from the field of view,
 * and whose half height is that over the aspect ratio.
 */
#include "Engine/Gr/GrTrans.h"
#include "Ui/Shell/Services/UiServices.h"

#include <cmath>

void UiSetModelProjection(float width, float height, float fieldOfView, float distance) {
    // A target without width or height counts as square, which avoids dividing by zero.
    const float aspect = width != 0 && height != 0 ? width / height : 1;
    const float d = distance * std::tan(fieldOfView / 2);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformFrustum(GR_TRANSFORM_PROJECTION, {-d, -d / aspect, d, d / aspect}, distance);
}
