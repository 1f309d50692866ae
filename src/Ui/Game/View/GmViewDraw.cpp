// The in-game view's world drawing until the per-frame update is built: one agent-view update and
// one draw pass per drawn frame, from the game camera. It picks the agent under the pointer each
// frame (hover) and selects the one under a left click; a click on the ground puts the selection
// marker there, as walking there would (while clicks walk). The automatic candidate's two modes,
// the view manager's target word and the views' second tag mask follow their preferences. The map under the agents is drawn only on
// request (-devground): the view's checks find figures on its clear colour.
#include "Ui/Game/View/GmViewDraw.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#endif
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Ui/Shell/Root/UiRoot.h"

namespace IGmView {
namespace {

constexpr Vec3  CAMERA_UP = {0.0f, 0.0f, -1.0f};
constexpr float FAR_PLANE = 20000.0f;
constexpr uint32_t CLEAR_COLOUR = 0xFF000000;
// Characters of every class, gadgets and items.
constexpr uint32_t PICK_MASK = 0x7FF;
// The numeric preferences the view applies: the skill text of floating values (the view manager's
// target word), the automatic candidate's modes A and B, and the target highlight (the views'
// second tag mask).
constexpr PrefNumberId PREF_SKILL_TEXT = 17, PREF_SELECTION_MODE = 57, PREF_SELECTION_MODE_B = 58,
                       PREF_TARGET_HIGHLIGHT = 59;
// The target highlight's class masks: always, and with the preference on in a battle instance of
// a map with team colours.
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

void DrawAgents(const FrCacheDrawRecord & record) {
    // A frame without a new camera keeps the last one.
    Vec3 eye, lookAt;
    float fov = 0.0f;
    GmCamGetCurrent(&eye, &lookAt, &fov);
    GmCamUpdate(s_elapsed, &eye, &lookAt, &fov);
#ifdef OV_DEV
    // Every frame's camera, for the checks that project the world as the view does.
    LogPrintA(0, "trace view camera eye (%.3f, %.3f, %.3f) look-at (%.3f, %.3f, %.3f) fov %.6f", double(eye.x),
              double(eye.y), double(eye.z), double(lookAt.x), double(lookAt.y), double(lookAt.z), double(fov));
#endif
    GmViewState & state = GmViewGetState();
    state.eye = eye;
    state.target = lookAt;
    state.fieldOfView = fov;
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

void GmViewApplyPref59Flags() {
    IGmView::ApplyPreference(IGmView::PREF_TARGET_HIGHLIGHT, PrefGetNumber(IGmView::PREF_TARGET_HIGHLIGHT));
}

void GmViewDrawReset() {
    using namespace IGmView;
    s_elapsed = 0.0f;
    s_pointerIn = s_clicked = false;
}

void GmViewDrawMessage(const FrameMsg * msg, uintptr_t data) {
    using namespace IGmView;
    switch (msg->message) {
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
}
