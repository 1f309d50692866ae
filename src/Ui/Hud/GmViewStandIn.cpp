// Stands in for the in-game view until it is built: while it exists it delivers whispers, does
// the root's per-frame upkeep, tells the customise page it has no movable windows, shows the
// mission status area and the blurb queue, and runs the agent view: one update and one draw pass
// per drawn frame, from a fixed camera, or looking at the first character shown, or from the
// cinematic's camera while one runs. It picks the agent under the pointer each frame (hover) and
// selects the one under a left click; a click on the ground puts the selection marker there, as
// walking there would (while clicks walk). The automatic candidate's two modes, the view
// manager's target word and the views' second tag mask follow their preferences; the party's and
// the heroes' points stand on the ground as flags.
// The map under the agents is drawn only on request (-devground): the view's checks find figures
// on its clear colour.
#include "Ui/Hud/UiHud.h"
#include "Ui/Hud/GmViewCinematic.h"
#include "Ui/Hud/GmViewFlags.h"
#include "Ui/Hud/GmViewHosts.h"
#include "AgentView/Av.h"
#include "AgentView/Character/AvChar.h"
#include "App/PrApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#endif
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Ui/Shell/Options/DlgCustomize.h"
#include "Ui/Shell/Root/UiRoot.h"

#include <cmath>

namespace IGmView {
namespace {

constexpr Vec3  CAMERA_EYE = {0.0f, -900.0f, -600.0f};
constexpr Vec3  CAMERA_LOOK_AT = {0.0f, 0.0f, 0.0f};
constexpr Vec3  CAMERA_UP = {0.0f, 0.0f, -1.0f};
// Near enough that a figure a few units tall still covers some pixels.
constexpr float CHARACTER_DISTANCE = 300.0f;
constexpr float FIELD_OF_VIEW = 0.8f;  // vertical, radians
constexpr float FAR_PLANE = 20000.0f;
constexpr uint32_t CLEAR_COLOUR = 0xFF000000;
// The view draws the world itself, on the frame's custom draw.
constexpr uint32_t STYLE_CUSTOM_DRAW = FR_STYLE_CLIP;

constexpr int32_t FIRST_PLACE_ID = 135;  // the place handles' first child id
// Characters of every class, gadgets and items.
constexpr uint32_t PICK_MASK = 0x7FF;
// The numeric preferences the view applies: the skill text of floating values (the view manager's
// target word), the automatic candidate's modes A and B, and the target highlight (the views'
// second tag mask).
constexpr PrefNumberId PREF_SKILL_TEXT = 17, PREF_SELECTION_MODE = 57, PREF_SELECTION_MODE_B = 58,
                       PREF_TARGET_HIGHLIGHT = 59;
constexpr PrefNumberId PREFERENCES[] = {PREF_SKILL_TEXT, PREF_SELECTION_MODE, PREF_SELECTION_MODE_B,
                                        PREF_TARGET_HIGHLIGHT};
// The target highlight's class masks: always, and with the preference on in a battle instance of
// a map with team colours (play mode: the stand-in has no observer mode).
constexpr uint32_t HIGHLIGHT_MASK = 0x404, HIGHLIGHT_MASK_TEAMS = 0xA00249F;
constexpr uint32_t INSTANCE_BATTLE = 1, MAP_TEAM_COLOURS = 0x40000;
// Clicks on the ground walk there unless numeric preference 23 is 0.
constexpr PrefNumberId PREF_CLICK_WALK = 23;

float s_elapsed;  // seconds since the last draw pass
// The pointer in the view's client space (-1..1 each way), while it is over the view.
Vec2  s_pointer;
bool  s_pointerIn;
// A left click waiting for the next draw, where the camera's matrices are set.
Vec2  s_click;
bool  s_clicked;
#ifdef OV_DEV
// The point the camera looked at last: each new one goes to the log (the checks click once the
// camera stands where they expect it).
Vec3     s_lookAt;
struct DevClick {
    Vec2     pixel;
    uint32_t draw;  // the draw that clicks; 0 none
};
DevClick s_devClick;
uint32_t s_draws;
#endif

#ifdef OV_DEV
// The development click of its draw, at its pixel of the view.
void DevClick(float width, float height) {
    if (s_devClick.draw && ++s_draws == s_devClick.draw) {
        s_click = {2.0f * s_devClick.pixel.x / width - 1.0f, 1.0f - 2.0f * s_devClick.pixel.y / height};
        s_clicked = true;
    }
}
#endif

uint32_t HighlightMask(uint32_t value) {
    const bool teams = value && MsCliGetInstanceKind() == INSTANCE_BATTLE &&
                       (MsCliGetMapRecordFlags() & MAP_TEAM_COLOURS);
    return teams ? HIGHLIGHT_MASK_TEAMS : HIGHLIGHT_MASK;
}

void ApplyPreference(uint32_t preference, uint32_t value) {
    switch (preference) {
    case PREF_SKILL_TEXT: AvSetTargetAgent(value); break;
    case PREF_SELECTION_MODE: AvSetSelectionMode(value); break;
    case PREF_SELECTION_MODE_B: AvSetSelectionModeB(value); break;
    case PREF_TARGET_HIGHLIGHT: AvSetTagMaskB(HighlightMask(value)); break;
    default: break;
    }
}

// The selection marker where the ray through the point meets the ground.
void MarkGround(const Vec2 & point) {
    if (!PrefGetNumber(PREF_CLICK_WALK))
        return;
    Vec3 origin, direction, hit;
    uint32_t plane = 0;
    GrTransformViewToWorld(&origin, false, point.x, point.y);
    GrTransformPickRay(&direction, point.x, point.y);
    if (MapIntersectRay(origin, direction, &hit, &plane))
        AvCreateSelectionMarker(hit.x, hit.y, plane);
}

// Under the camera's matrices: the hover pick, then the click's.
void Pick() {
    if (s_pointerIn)
        AvPickAgent(PICK_MASK, s_pointer.x, s_pointer.y);
    if (!s_clicked)
        return;
    s_clicked = false;
    const uint32_t agent = AvPickAgent(PICK_MASK, s_click.x, s_click.y);
    LogPrintA(0, "Game view click (%.3f, %.3f): agent %u", s_click.x, s_click.y, agent);
    AvSelectAgent(agent);
    if (!agent)
        MarkGround(s_click);
}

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
#ifdef OV_DEV
    if (target.x != s_lookAt.x || target.y != s_lookAt.y || target.z != s_lookAt.z) {
        s_lookAt = target;
        LogPrintA(0, "Game view camera on (%.1f, %.1f, %.1f)", double(target.x), double(target.y), double(target.z));
    }
#endif
}

void DrawAgents(const FrCacheDrawRecord & record) {
    Vec3 eye, lookAt;
    Camera(&eye, &lookAt);
    float fov = FIELD_OF_VIEW;
    GmViewCinematicCamera(&eye, &lookAt, &fov, s_elapsed);
    AvSetCamera(eye, lookAt);
    AvUpdate(s_elapsed);
    ModelRenderList list;
    uint32_t before = 0, added = 0;
    AvDraw(&list, &before, s_elapsed, &added);
    // The world is the bottom of the picture: the screens above it fade out over this frame's
    // world, not over the back buffer's last frame. Cleared after the views' update, whose shadow
    // silhouettes use the back buffer's depth surface for their targets.
    GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, CLEAR_COLOUR);
    const float elapsed = s_elapsed;
    s_elapsed = 0.0f;
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    const float wide = float(width) * (record.viewport.x1 - record.viewport.x0);
    const float high = float(height) * (record.viewport.y1 - record.viewport.y0);
    if (wide > 0.0f && high > 0.0f) {
        const float aspect = wide / high;
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, fov, FAR_PLANE, aspect);
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, lookAt, CAMERA_UP);
#ifdef OV_DEV
        DevClick(wide, high);
#endif
        Pick();
        // The map's models go first, under the agents'.
        ModelRenderList world;
#ifdef OV_DEV
        if (MainDevGround()) {
            Vec3 direction;
            MapUpdate(eye, lookAt, elapsed, CAMERA_UP, &direction);
            MapDrawReflection(0, nullptr, elapsed);
            MapDraw(&world, nullptr, {elapsed, nullptr, nullptr});
        }
#else
        (void)elapsed;
#endif
        if (!list.empty())
            GrModelsBindView(uint32_t(list.size()), list.data());
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        if (!world.empty())
            GrDeviceRenderModels(nullptr, uint32_t(world.size()), world.data(), 0);
        if (!list.empty())
            GrDeviceRenderModels(nullptr, uint32_t(list.size()), list.data(), 0);
    }
    // The views' entries carry a reference of their own; the projectiles' are the models' own.
    for (uint32_t i = before; i < before + added; ++i)
        HandleClose(list[i]);
}

} // namespace
} // namespace IGmView

#ifdef OV_DEV
void GmViewDevClick(float x, float y, uint32_t draw) {
    IGmView::s_devClick = {{x, y}, draw};
    IGmView::s_draws = 0;
}
#endif

void GmViewProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmView;
    if (GmViewCinematicMessage(msg->message, data) || GmViewFlagsMessage(msg->message, data))
        return;
    switch (msg->message) {
    case FR_MSG_PRECREATE: *reinterpret_cast<FrPrecreate *>(data)->style |= STYLE_CUSTOM_DRAW; break;
    case FR_MSG_CREATE:
        s_elapsed = 0.0f;
        s_pointerIn = s_clicked = false;
#ifdef OV_DEV
        s_lookAt = {};
#endif
        // The world stays in sight while the rest of the interface is hidden.
        FrSetHiddenWithUi(msg->frame, 0);
        FrSubscribeMessage(msg->frame, FR_MSG_UPDATE);
        FrSubscribeMessage(msg->frame, UI_MSG_CUSTOMIZE_QUERY_WINDOWS);
        GmViewCinematicSubscribe(msg->frame);
        GmViewFlagsSubscribe(msg->frame);
        FrSubscribeMessage(msg->frame, UI_MSG_PREF_NUMBER_CHANGED);
        for (PrefNumberId preference : PREFERENCES)
            ApplyPreference(preference, PrefGetNumber(preference));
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
    case UI_MSG_PREF_NUMBER_CHANGED: {
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        ApplyPreference(uint32_t(change[0]), uint32_t(change[1]));
        break;
    }
    case UI_MSG_CUSTOMIZE_QUERY_WINDOWS: {
        // No movable windows yet: the page gets the frame and no place handles.
        auto & query = *reinterpret_cast<DlgCustomizeQuery *>(result);
        query = {msg->frame, 0, nullptr, nullptr, nullptr, FIRST_PLACE_ID};
        return;
    }
    case FR_MSG_MOUSE_MOVE: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        s_pointer = {mouse.x, mouse.y};
        s_pointerIn = mouse.inside != 0;
        break;
    }
    case FR_MSG_MOUSE_DOWN: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        if (mouse.button == 0) {
            s_click = {mouse.x, mouse.y};
            s_clicked = true;
        }
        break;
    }
    case FR_MSG_CACHE_DRAW: DrawAgents(*reinterpret_cast<const FrCacheDrawRecord *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
