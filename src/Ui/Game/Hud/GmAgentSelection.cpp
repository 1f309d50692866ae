// The target frame (HUD element "Target"): status bars, tinted backdrop and clear button, refreshed
// whenever the agent view's selection changes.
#include "Ui/Game/Hud/GmAgentSelection.h"
#include "AgentView/Av.h"
#include "AgentView/AvAgent.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Selection/AvSelect.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstChar.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Controls/Buttons/CtlBtn.h"
#include "Engine/Controls/Ctl.h"
#include "Base/rtl/Log.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Controls/Text/UiCtlTip.h"
#include "Ui/Controls/UiArt.h"
#include "Ui/Skill/UiSkill.h"

namespace IGmAgentSelection {
namespace {

constexpr uint32_t BARS_CHILD = 0, BACKDROP_CHILD = 1, CLEAR_CHILD = 2;
constexpr uint32_t BARS_STYLE = 0x20100, BACKDROP_STYLE = FR_STYLE_FILL, CLEAR_STYLE = FR_STYLE_SIZE_LAYOUT;
// The bars get no order key of their own; only the backdrop and the clear button are given one, on
// either side of 0.
constexpr int32_t  BACKDROP_ORDER = -1, CLEAR_ORDER = 1;
constexpr uint32_t BARS_SHOW_AGENT = 70;
constexpr float    FLASH_FROM = 0.65f, FLASH_SECONDS = 0.25f;
constexpr uint32_t FADE_FROM_START = 4;
constexpr float    INSET_SIDES = 7.0f, INSET_ENDS = 9.0f;
constexpr uint32_t PLACE_CLEAR = FR_DOCK_RIGHT | FR_DOCK_CENTER | FR_DOCK_CUT_WIDTH;
constexpr uint32_t PLACE_BARS = FR_DOCK_FILL_WIDTH | FR_DOCK_FILL_HEIGHT;
constexpr float    HEIGHT_PER_WIDTH = 0.2f;
constexpr FrMargins MARGINS = {0, 1.0f, 0, 2.0f};

constexpr uint32_t CHAPTER_TEAM_STATUS = 0x20000, STATUS_TEAMED = 3, HALF_ALPHA = 128;

// The clear button's shared images: normal, hovered, pressed.
constexpr uint32_t ART_CLEAR = 293019;
constexpr UiArtList CLEAR_IMAGES{IMG_ARGB_8888, 7, 18, {16, 16}, {64, 16}, ART_CLEAR, 3};
constexpr uint32_t CLEAR_NORMAL = 0, CLEAR_HOVERED = 1, CLEAR_PRESSED = 2;
constexpr float    CLEAR_SIDE = 16;
// Shared by the clear buttons: made on FR_MSG_PROC_INIT and closed on FR_MSG_PROC_SHUTDOWN, not
// with each button.
HFrameImageList    s_clearImages = nullptr;

void Create(FrameId frame) {
    FrSetMouseFlags(frame, 0, ~0u);
    FrCreate(frame, BARS_STYLE, BARS_CHILD, GmAgentStatusProc, 0, nullptr);
    FrSetOrderKey(FrCreate(frame, BACKDROP_STYLE, BACKDROP_CHILD, UiCtlTipProc, 0, nullptr), BACKDROP_ORDER);
    const FrameId clear = FrCreate(frame, CLEAR_STYLE, CLEAR_CHILD, GmTargetClearButtonProc, 0, nullptr);
    FrSetOrderKey(clear, CLEAR_ORDER);
    ActLoginDevName("GmView", L"TargetClear", clear);
    // Needs the three children, which it looks up by id, so it runs after they are made. It gives
    // the frame its first state, as the subscription reports only later changes.
    GmTargetRefresh(frame);
    FrSubscribeMessage(frame, UI_MSG_SELECTION_CHANGED);
}

// The backdrop is not placed here, as it is created with the fill style.
void Layout(FrameId frame, const FrLayoutRecord & layout) {
    FrRect rect = {0, 0, layout.clientWidth, layout.clientHeight};
    FrInsetRect(FR_DOCK_LEFT | FR_DOCK_RIGHT, &rect, INSET_SIDES);
    FrInsetRect(FR_DOCK_BOTTOM | FR_DOCK_TOP, &rect, INSET_ENDS);
    // Placed first, with the flag that cuts its width off the rectangle, so the bars fill only
    // what is left. In the other order the bars would be given the whole width.
    FrPlaceInRect(FrGetChild(frame, CLEAR_CHILD), PLACE_CLEAR, &rect, nullptr);
    FrPlaceInRect(FrGetChild(frame, BARS_CHILD), PLACE_BARS, &rect, nullptr);
}

// The height is a fifth of the width, capped by the offered height if there is one: a width of 200
// gives 40, an offered height of 30 cuts that to 30, and an offered height of 0 counts as no
// limit. The width is kept even when the height is cut.
void Measure(const FrMeasureRecord & record) {
    float height = record.width * HEIGHT_PER_WIDTH;
    if (record.height > 0 && height > record.height)
        height = record.height;
    *record.result = {record.width, height};
}

} // namespace
} // namespace IGmAgentSelection

void GmAgentSelectionProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmAgentSelection;
    switch (msg->message) {
    case FR_MSG_CREATE: Create(msg->frame); break;
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = MARGINS; return;
    case FR_MSG_CHILD_NOTIFY: {
        const auto & notify = *reinterpret_cast<const FrNotify *>(data);
        // Selecting agent 0 clears the selection. The frame is not refreshed here; that happens
        // when UI_MSG_SELECTION_CHANGED arrives.
        if (notify.childId == CLEAR_CHILD && notify.code == CTL_BTN_CLICKED)
            AvSelectAgent(0);
        return;
    }
    case FR_MSG_LAYOUT: Layout(msg->frame, *reinterpret_cast<const FrLayoutRecord *>(data)); return;
    case FR_MSG_MEASURE: Measure(*reinterpret_cast<const FrMeasureRecord *>(data)); return;
    case UI_MSG_SELECTION_CHANGED: GmTargetRefresh(msg->frame); return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

// Can be called at any time once the children exist, since it reads the selection and the target
// afresh. The bars are sent the shown agent even when it is 0.
void GmTargetRefresh(FrameId frame) {
    using namespace IGmAgentSelection;
    const uint32_t shown = AvGetSelection(), target = AvGetTargetAgent();
    const FrameId bars = FrGetChild(frame, BARS_CHILD);
    FrSendMessage(bars, BARS_SHOW_AGENT, shown, 0);
    const bool on = shown && target;
    // The bars' enabled state still tells whether the previous refresh had a target, so it must be
    // read before the loop at the end changes it. The flash runs from 0.65 to full over a quarter
    // of a second.
    if (on) {
        // A target replacing another flashes the bars; the first one shows them at once.
        if (FrIsEnabled(bars))
            FrFadeContent(bars, FADE_FROM_START, FLASH_FROM, 1.0f, FLASH_SECONDS);
        else
            FrFadeContent(bars, 0, 1.0f, 1.0f, 0);
        // A tint of 0 is sent as well, so that a target without a team colour does not keep the
        // colour of the one before.
        const uint32_t tint = GmTargetTeamColour(shown);
        FrSendMessage(FrGetChild(frame, BACKDROP_CHILD), UI_TIP_SET_TINT, reinterpret_cast<uintptr_t>(&tint), 0);
    }
    // Runs with or without a target, since this is also what turns the three children off.
    for (const uint32_t child : {BARS_CHILD, BACKDROP_CHILD, CLEAR_CHILD})
        FrEnable(FrGetChild(frame, child), on);
#ifdef OV_DEV
    LogPrintA(0, "trace ui target %u shown %u enabled %d", target, shown, int(on));
#endif
}

// Returns 0 for no tint. A real tint is never 0, because its alpha byte is always set.
uint32_t GmTargetTeamColour(uint32_t agent) {
    using namespace IGmAgentSelection;
    // Existence and kind are checked before the character calls below, which are made only for an
    // agent that has a character view.
    if (MsCliGetInstanceKind() == 0 || !AvAgentExists(agent) || AvGetViewKind(agent) != AV_KIND_CHAR)
        return 0;
    // The status counts only on maps whose flags carry this bit; on others it is not looked at.
    if ((MsCliGetMapRecordFlags() & CHAPTER_TEAM_STATUS) && AvCharGetStatus(agent) != STATUS_TEAMED)
        return 0;
    if (ConstIsNoneTag(AgGetAgentTeam(agent)))
        return 0;
    // The colour's own alpha is replaced by 128: 0xFF3366CC becomes 0x803366CC. The shift binds
    // tighter than the OR, so only HALF_ALPHA is moved up.
    return (AvCharGetColor(agent) & 0x00FFFFFF) | HALF_ALPHA << 24;
}

void GmTargetClearButtonProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IGmAgentSelection;
    switch (msg->message) {
    case FR_MSG_PRECREATE: reinterpret_cast<FrPrecreate *>(data)->baseProc = CtlBtnProc; return;
    case FR_MSG_PROC_INIT: UiArtCreateList(&s_clearImages, CLEAR_IMAGES); return;
    case FR_MSG_PROC_SHUTDOWN: UiArtCloseList(&s_clearImages); return;
    case FR_MSG_DRAW_BACKGROUND: {
        // The image in place of the engine button's own background.
        const auto & record = *reinterpret_cast<const FrBackgroundRecord *>(data);
        // Only this kind of background is replaced; the others go on to the default procedure.
        if (record.kind == 0) {
            // Pressed is tested before hovered, because a button being pressed is usually under
            // the pointer too and would otherwise show the hovered image.
            const uint32_t entry = CtlQueryValue73(msg->frame) ? CLEAR_PRESSED
                                   : FrIsHovered(msg->frame)   ? CLEAR_HOVERED
                                                               : CLEAR_NORMAL;
            UiArtDrawCell(msg->frame, record, s_clearImages, entry);
            return;
        }
        break;
    }
    case FR_MSG_GET_MARGINS: *reinterpret_cast<FrMargins *>(result) = {0, 0, 0, 0}; return;
    // The size is fixed at 16 by 16 whatever space is offered.
    case FR_MSG_MEASURE:
        *reinterpret_cast<const FrMeasureRecord *>(data)->result = {CLEAR_SIDE, CLEAR_SIDE};
        return;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}
