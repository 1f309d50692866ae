// Transform stacks for drawing a frame: an orthographic projection of the drawn area onto -1..1
// and the frame's client origin, or a perspective projection over its clip rectangle.
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProjection.h"
#include "Engine/Frame/FrRect.h"
#include "Base/rtl/EdError.h"
#include "Engine/Gr/GrTrans.h"

namespace IFrame {
namespace {

constexpr float REFERENCE_ASPECT = 4.0f / 3.0f;

GrRect4 ToGr(const FrRect & r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

} // namespace

bool DrawTransforms(const CFrame * frame, DrawArea area) {
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    const FrRect r = area == DrawArea::Children ? SnapOutwards(frame->rect.clip) : VisibleRegion(frame);
    if (RectIsEmpty(r))
        return false;
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, ToGr(r), 1);
    const FrRect & client = frame->rect.client;
    GrTransformTranslate(GR_TRANSFORM_VIEW, {client.x0 + SnapOffset(client.x0), client.y0 + SnapOffset(client.y0), 0});
    return true;
}

} // namespace IFrame

void FrSetProjection(FrameId id, float fieldOfView, float nearDistance, float farDistance) {
    FrSetProjectionKind(id, GR_FOV_DIAGONAL, fieldOfView, nearDistance, farDistance);
}

void FrSetProjectionKind(FrameId id, uint32_t kind, float fieldOfView, float nearDistance, float farDistance) {
    ASSERT(nearDistance > 0);
    ASSERT(farDistance > 0);
    const FrRect clip = FrMsgGetFrame(id)->rect.clip;
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    // A zero angle has no frustum: the stack stays at identity.
    if (IFrame::RectIsEmpty(clip) || fieldOfView == 0)
        return;
    const float aspect = (clip.x1 - clip.x0) / (clip.y1 - clip.y0);
    // A diagonal angle spans a 4:3 view's diagonal; other shapes keep its vertical extent.
    const float angle = kind == GR_FOV_DIAGONAL
                            ? GrTransformConvertFov(GR_FOV_DIAGONAL, GR_FOV_VERTICAL, fieldOfView, IFrame::REFERENCE_ASPECT)
                            : fieldOfView;
    // The frustum's distance is the far end of its depth range.
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, kind == GR_FOV_DIAGONAL ? uint32_t(GR_FOV_VERTICAL) : kind, angle,
                           farDistance, aspect);
}
