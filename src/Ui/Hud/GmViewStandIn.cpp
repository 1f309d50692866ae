// Stands in for the in-game view until it is built: while it exists it delivers whispers, does
// the root's per-frame upkeep, tells the customise page it has no movable windows, shows the
// mission status area and the blurb queue, and runs the agent view: one update and one draw pass
// per drawn frame, from a fixed camera, or looking at the first character shown.
#include "Ui/Hud/UiHud.h"
#include "Ui/Hud/GmViewHosts.h"
#include "AgentView/Av.h"
#include "AgentView/AvChar.h"
#include "Base/rtl/Handle.h"
#include "Client/Chat/Ct.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Ui/DlgCustomize.h"
#include "Ui/UiRoot.h"

#include <cmath>

namespace IGmView {
namespace {

constexpr Vec3  CAMERA_EYE = {0.0f, -900.0f, -600.0f};
constexpr Vec3  CAMERA_LOOK_AT = {0.0f, 0.0f, 0.0f};
// Near enough that a figure a few units tall still covers some pixels.
constexpr float CHARACTER_DISTANCE = 300.0f;
constexpr float FIELD_OF_VIEW = 0.8f;  // vertical, radians
constexpr float FAR_PLANE = 20000.0f;
constexpr uint32_t CLEAR_COLOUR = 0xFF000000;
// The view draws the world itself, on the frame's custom draw.
constexpr uint32_t STYLE_CUSTOM_DRAW = FR_STYLE_CLIP;

constexpr int32_t FIRST_PLACE_ID = 135;  // the place handles' first child id

float s_elapsed;  // seconds since the last draw pass

// The fixed camera, or the same direction from 300 units away onto the first character shown.
void Camera(Vec3 * eye, Vec3 * lookAt) {
    *eye = CAMERA_EYE;
    *lookAt = CAMERA_LOOK_AT;
    Vec3 target;
    if (!AvCharGetFirstViewPosition(&target))
        return;
    const Vec3 d = {CAMERA_EYE.x - CAMERA_LOOK_AT.x, CAMERA_EYE.y - CAMERA_LOOK_AT.y, CAMERA_EYE.z - CAMERA_LOOK_AT.z};
    const float scale = CHARACTER_DISTANCE / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    *lookAt = target;
    *eye = {target.x + d.x * scale, target.y + d.y * scale, target.z + d.z * scale};
}

void DrawAgents(const FrCacheDrawRecord & record) {
    // The world is the bottom of the picture: the screens above it fade out over this frame's
    // world, not over the back buffer's last frame.
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, CLEAR_COLOUR);
    Vec3 eye, lookAt;
    Camera(&eye, &lookAt);
    AvSetCamera(eye, lookAt);
    AvUpdate(s_elapsed);
    ModelRenderList list;
    uint32_t before = 0, added = 0;
    AvDraw(&list, &before, s_elapsed, &added);
    s_elapsed = 0.0f;
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    const float wide = float(width) * (record.viewport.x1 - record.viewport.x0);
    const float high = float(height) * (record.viewport.y1 - record.viewport.y0);
    if (!list.empty() && wide > 0.0f && high > 0.0f) {
        const float aspect = wide / high;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, FIELD_OF_VIEW, FAR_PLANE, aspect);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, {0, 0, -1});
        GrModelsBindView(uint32_t(list.size()), list.data());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        GrDeviceRenderModels(nullptr, uint32_t(list.size()), list.data(), 0);
    }
    // The views' entries carry a reference of their own; the projectiles' are the models' own.
    for (uint32_t i = before; i < before + added; ++i)
        HandleClose(list[i]);
}

} // namespace
} // namespace IGmView

void GmViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmView;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_CUSTOM_DRAW; break;
    case FR_MSG_CREATE:
        s_elapsed = 0.0f;
        // The world stays in sight while the rest of the interface is hidden.
        FrSetHiddenWithUi(msg->frame, 0);
        FrSubscribeMessage(msg->frame, FR_MSG_UPDATE);
        FrSubscribeMessage(msg->frame, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
        CtChatLogSetWhisperDelivery(1);
        GmViewCreateHosts(msg->frame);
        break;
    case FR_MSG_DESTROY: CtChatLogSetWhisperDelivery(0); break;
    case FR_MSG_UPDATE: {
        const auto & update = *reinterpret_cast<const FrUpdateRecord *>(data);
        s_elapsed += update.raw;
        UiRootUpkeep(update);
        break;
    }
    case UI_MSG_CUSTOMIZE_QUERY_WINDOWS: {
        // No movable windows yet: the page gets the frame and no place handles.
        auto & query = *reinterpret_cast<DlgCustomizeQuery *>(result);
        query = {msg->frame, 0, nullptr, nullptr, nullptr, FIRST_PLACE_ID};
        return;
    }
    case FR_MSG_CACHE_DRAW: DrawAgents(*reinterpret_cast<const FrCacheDrawRecord *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
