// The character doll's drawing on its frame's cache draw: smoothing, the pending anchor once the
// model is ready, the camera, the two lights, the model's animation and its render.
#include "Ui/Skill/GmDollState.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Model/MdlMatSet.h"

#include <cmath>

// Renders the doll from the state the camera code keeps. GmDollDraw first settles the camera:
// smoothing, then a pending anchor, then the zoom framing or the followed anchor, each working on
// what the step before left. Only then does it take the eye, aim the lights by the view direction,
// animate the model into doll->models and render that list. The transform, model view and fog
// pushes are undone before it returns.
const GmDollLightRow GmDollLightTable[2] = {
    {0xD1A486, 0.347f, 0x626270, 1.0f, 0.2538659870624542f, 0.5077319741249084f},
    {0x7DCDFF, 0.323232f, 0, 0, 0, 0},
};

namespace IGmDoll {
namespace {

constexpr Vec3     UP{0, 0, -1};
constexpr uint32_t FOLLOWED_ANCHOR = 3;
constexpr float    NEAR_PLANE = 1.0f, FAR_PLANE = 250.0f;
constexpr float    INTENSITY_BOOST = 1.5f;
constexpr uint32_t HIDE_ALL = 0xFFFFFFFF;
constexpr uint32_t CLEAR_ARGB = 0xFF000000;

void Bgr(uint32_t rgb, uint8_t out[3]) {
    out[0] = uint8_t(rgb);
    out[1] = uint8_t(rgb >> 8);
    out[2] = uint8_t(rgb >> 16);
}

void SetLights(const GmDoll * d, const Vec3 & view) {
    const float factor = ModelGetMaterialMode() ? 0.5f : 1.0f;
    for (uint32_t i = 0; i < 2; ++i) {
        const GmDollLightRow & row = GmDollLightTable[i];
        uint8_t colour[3], second[3];
        Bgr(row.colour, colour);
        Bgr(row.secondColour, second);
        // INTENSITY_BOOST lifts the main colour alone: the first light gets 0.347 * 1.5 = 0.5205,
        // or 0.26025 when a nonzero material mode halves both colours.
        GrLightSetColor(d->lights[i], colour, factor * row.intensity * INTENSITY_BOOST);
        GrLightSetSecondaryColor(d->lights[i], second, factor * row.secondIntensity);
        Vec3 turned, axis, direction;
        Vec3RotateAxis(&turned, view, UP, row.turn);
        // The view from GmDollEye is horizontal, so turned is never parallel to UP and the cross
        // product has a length to normalise.
        Vec3Cross(&axis, turned, UP);
        Vec3NormalizeSelf(&axis);
        Vec3RotateAxis(&direction, turned, axis, row.tilt);
        GrLightSetDirection(d->lights[i], direction, false);
    }
}

void FollowAnchor(GmDoll * d) {
    GmDollAnchor a;
    if (!GmDollComputeAnchor(d, FOLLOWED_ANCHOR, &a))
        return;
    // Setting both current and target keeps the camera on the moving key point without lag; the
    // field of view is left to the smoothing.
    const float values[3] = {a.position.x, a.position.y, a.position.z};
    for (uint32_t i = 0; i < 3; ++i)
        d->target[i].current = d->target[i].target = values[i];
}

} // namespace
} // namespace IGmDoll

void GmDollDraw(GmDoll * d, float dt) {
    using namespace IGmDoll;
    if (!d->model)
        return;
    GmDollSmooth(d, dt);
    // Setting ready makes this run once until the flag is cleared. It comes after the smoothing,
    // so an immediate anchor shows in this same draw without a first smoothed step.
    if (!d->ready && ModelIsLoaded(d->model) && ModelIsPrepared(d->model)) {
        d->ready = true;
        if (d->pendingAnchor != GM_DOLL_NO_ANCHOR)
            GmDollSetViewAnchor(d, d->pendingAnchor, d->pendingImmediate);
    }
    if (d->zoomAnchor != GM_DOLL_NO_ANCHOR)
        GmDollApplyZoomFraming(d);
    else if (d->viewAnchor == FOLLOWED_ANCHOR)
        FollowAnchor(d);

    Vec3 view;
    const Vec3 eye = GmDollEye(d, &view);
    const Vec3 target{d->target[0].current, d->target[1].current, d->target[2].current};
    SetLights(d, view);

    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, UP);
    FrSetProjection(d->frame, d->fieldOfView.current, NEAR_PLANE, FAR_PLANE);
#ifdef OV_DEV
    d->camera = {eye, target, d->fieldOfView.current, d->zoom.current, d->yaw.current, dt, d->camera.drawn + 1};
#endif

    d->models.clear();
    ModelViewPushTop();
    Vec3 forward = Vec3Sub(target, eye);
    Vec3NormalizeSelf(&forward);
    ModelViewChanged(eye.x, eye.y, eye.z, forward.x, forward.y, forward.z);
    // With the mask at HIDE_ALL the list stays empty: binding and rendering are skipped, but the
    // depth is still cleared.
    if (d->hideMask != HIDE_ALL)
        ModelAnimate(d->model, &d->models, dt, 0);
    ModelViewPop();
    const auto count = uint32_t(d->models.size());
    if (count) {
        GrModelsBindView(count, d->models.data());
        GrModelsSetLightZone(count, d->models.data(), d->lightZone);
    }

    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0, 0, 0);
    GrDeviceSetFogRange(nullptr, 0, 0);
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, CLEAR_ARGB);
    if (count)
        GrDeviceRenderModels(nullptr, count, d->models.data(), 0);
    GrDevicePopFog(nullptr);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}
