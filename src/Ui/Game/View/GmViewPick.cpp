// The in-game view's click picking until the mouse handling is built: a left click selects the
// agent under it at the next render, where the view's matrices are set; a click on the ground
// puts the selection marker there, as walking there would (while clicks walk). The pointer's
// place over the view is stored for the hover pick. The automatic candidate's two modes, the
// view manager's target word and the views' second tag mask follow their preferences.
#include "Ui/Game/View/GmViewPick.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewState.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/Log.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#endif
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"

namespace IGmView {
namespace {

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

// A left click waiting for the next render, where the camera's matrices are set.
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

// Under the camera's matrices: the click's pick.
void Pick() {
    if (!s_clicked)
        return;
    s_clicked = false;
    const uint32_t agent = AvPickAgent(PICK_MASK, s_click.x, s_click.y);
    LogPrintA(0, "Game view click (%.3f, %.3f): agent %u", s_click.x, s_click.y, agent);
    AvSelectAgent(agent);
    if (!agent)
        MarkGround(s_click);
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

void GmViewPickReset() {
    IGmView::s_clicked = false;
}

void GmViewPickRender() {
    using namespace IGmView;
#ifdef OV_DEV
    DevClick(float(GrDeviceGetOption(nullptr, GR_OPT_WIDTH)), float(GrDeviceGetOption(nullptr, GR_OPT_HEIGHT)));
#endif
    Pick();
}

void GmViewPickMessage(const FrameMsg * msg, uintptr_t data) {
    using namespace IGmView;
    switch (msg->message) {
    case UI_MSG_PREF_NUMBER_CHANGED: {
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        ApplyPreference(uint32_t(change[0]), uint32_t(change[1]));
        break;
    }
    case FR_MSG_MOUSE_MOVE: {
        const auto & mouse = *reinterpret_cast<const FrMouseRecord *>(data);
        GmViewState & state = GmViewGetState();
        state.mousePosition = {mouse.x, mouse.y};
        state.flags.hoverPick = mouse.inside != 0;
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
    default: break;
    }
}
