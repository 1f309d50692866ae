// The previews' camera and their drawing into render targets.
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/Shell/ModelViews/UiCharModel.h"
#include "Ui/Shell/Services/UiServices.h"

void UiCharModelPushCamera(Vec2 size, float fieldOfView, float farPlane, const Vec3 & eye, const Vec3 & target) {
    constexpr Vec3 UP{0, 0, -1};
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    UiSetModelProjection(size.x, size.y, fieldOfView, farPlane);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, UP);
    Vec3 forward = Vec3Sub(target, eye);
    Vec3NormalizeSelf(&forward);
    ModelViewChanged(eye.x, eye.y, eye.z, forward.x, forward.y, forward.z);
}

void UiCharModelPopCamera() {
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

void UiCharModelDrawInto(HandleRec * target, uint32_t clear, uint32_t bound, uint32_t count, const HGrModel models[]) {
    // The scene's queued drawing goes out first: a model may be bound to a view only once no
    // queue holds it.
    GrDeviceEndScene(nullptr);
    GrModelsBindView(bound, models);
    GrDeviceSetRenderTarget(nullptr, target, true);
    GrDeviceClear(nullptr, clear, 0);
    if (count)
        GrDeviceRenderModels(nullptr, count, models, 0);
    GrDeviceSetRenderTarget(nullptr, nullptr, true);
    GrDeviceEndScene(nullptr);
}
