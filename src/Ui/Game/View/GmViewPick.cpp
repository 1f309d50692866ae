// The view preferences of selection: the automatic candidate's two modes, the view manager's
// target word and the views' second tag mask follow their preferences. In development builds a
// click at a pixel on a given draw enters the world click as a left click does.
#include "Ui/Game/View/GmViewPick.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#ifdef OV_DEV
#include "App/MainDev.h"
#endif
#include "Client/Mission/MsCli.h"
#include "Engine/Gr/GrDevice.h"

namespace IGmView {
namespace {

// The numeric preferences the view applies: the skill text of floating values (the view manager's
// target word), the automatic candidate's modes A and B, and the target highlight (the views'
// second tag mask).
constexpr PrefNumberId PREF_SKILL_TEXT = 17, PREF_SELECTION_MODE = 57, PREF_SELECTION_MODE_B = 58,
                       PREF_TARGET_HIGHLIGHT = 59;
// The target highlight's class masks: always, and with the preference on in a battle instance of
// a map with team colours.
constexpr uint32_t HIGHLIGHT_MASK = 0x404, HIGHLIGHT_MASK_TEAMS = 0xA00249F;
constexpr uint32_t INSTANCE_BATTLE = 1, MAP_TEAM_COLOURS = 0x40000;

#ifdef OV_DEV
struct DevClick {
    Vec2     pixel;
    uint32_t draw;  // the draw that clicks; 0 none
};
DevClick s_devClick;
uint32_t s_draws;

void DevClick(FrameId view, float width, float height) {
    if (s_devClick.draw && ++s_draws == s_devClick.draw)
        GmViewClickWorld(view, {2.0f * s_devClick.pixel.x / width - 1.0f, 1.0f - 2.0f * s_devClick.pixel.y / height},
                         false, 0);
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

void GmViewPickRender([[maybe_unused]] FrameId view) {
#ifdef OV_DEV
    IGmView::DevClick(view, float(GrDeviceGetOption(nullptr, GR_OPT_WIDTH)),
                      float(GrDeviceGetOption(nullptr, GR_OPT_HEIGHT)));
#endif
}

void GmViewPickMessage(const FrameMsg * msg, uintptr_t data) {
    if (msg->message == UI_MSG_PREF_NUMBER_CHANGED) {
        const auto * change = reinterpret_cast<const uintptr_t *>(data);
        IGmView::ApplyPreference(uint32_t(change[0]), uint32_t(change[1]));
    }
}
