// The world map overlay fades in over 0.3 s, then hides the HUD; hiding it fades it out and the
// framework destroys it. Showing it again while it fades out takes it back up from where it is.
#include "Ui/Game/View/GmViewWorldMap.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Map/UiMapPanels.h"
#include "Ui/Controls/Dialogs/UiCtlDlg.h"
#include "Ui/Controls/Dialogs/UiCtlMsgBox.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"
#include "Engine/Controls/Dialogs/DlgMsg.h"
#include "Text/Text.h"

namespace IGmViewWorldMap {
namespace {

constexpr uint32_t OVERLAY_STYLE = 0xA0;
constexpr uint32_t FADE_KEEP = 0, FADE_DESTROY = 1;
constexpr uint32_t PROMPT_STYLE = 0x254000;
constexpr TextId   TEXT_LEAVE_OBSERVER = 830, TEXT_YES = 25, TEXT_NO = 26;
// Passed to the overlay when there is no last outpost to take a region from.
constexpr uint32_t REGION_NONE = 9;

// The fade state lives in the overlay's own user data, so it disappears with the frame and a new
// overlay cannot inherit an old state.
uint32_t StateOf(FrameId overlay) {
    const uintptr_t state = FrGetUserData(overlay);
    ASSERT(state <= GM_WORLD_MAP_SHOWN);
    return uint32_t(state);
}

uint32_t LastOutpostRegion() {
    const uint32_t map = MsCliGetLastOutpostMapId();
    // The map id is checked before the lookup, because CONST_MAP_NONE and above name no mission
    // record.
    return map < CONST_MAP_NONE ? ConstGetMission(map)->region : REGION_NONE;
}

// The overlay's message takes its word by address.
void Show(FrameId overlay, bool show) {
    const uintptr_t word = show;
    FrSendMessage(overlay, GM_MAP_WORLD_SHOW, reinterpret_cast<uintptr_t>(&word), 0);
}

} // namespace
} // namespace IGmViewWorldMap

void GmViewToggleWorldMap(FrameId view) {
    using namespace IGmViewWorldMap;
    const FrameId overlay = FrGetChild(view, GM_CHILD_WORLD_MAP);
    // An overlay on its way out counts as hidden, so toggling during the fade-out shows it again.
    GmViewShowWorldMap(view, !overlay || StateOf(overlay) == GM_WORLD_MAP_FADING_OUT);
}

void GmViewShowWorldMap(FrameId view, bool show) {
    using namespace IGmViewWorldMap;
    FrameId overlay = FrGetChild(view, GM_CHILD_WORLD_MAP);
    if (show) {
        // Already fading in or fully shown: starting again would restart the fade and its timer.
        if (overlay && StateOf(overlay) != GM_WORLD_MAP_FADING_OUT)
            return;
        if (!overlay) {
            overlay = FrCreate(view, OVERLAY_STYLE, GM_CHILD_WORLD_MAP, GmMapWorldProc, LastOutpostRegion(), nullptr);
            // A new overlay starts transparent, so it does not appear at full strength before the
            // fade begins.
            FrSetAlpha(overlay, 0.0f);
        }
        FrSetUserData(overlay, GM_WORLD_MAP_FADING_IN);
        FrFadeContent(overlay, FADE_KEEP, 0.0f, 1.0f, GM_WORLD_MAP_FADE_SECONDS);
        // The timer runs on the view for as long as the fade; when it fires, GmViewOnWorldMapShown
        // hides the HUD. Until then the HUD stays visible beneath the overlay.
        FrSetTimer(view, GM_VIEW_TIMER_WORLD_MAP, GM_WORLD_MAP_FADE_SECONDS);
        Show(overlay, true);
        return;
    }
    if (!overlay)
        return;
    const uint32_t state = StateOf(overlay);
    // The HUD is not hidden yet in this state, so only the timer has to go. Left running, it would
    // mark the departing overlay as shown and hide the HUD.
    if (state == GM_WORLD_MAP_FADING_IN)
        FrKillTimer(view, GM_VIEW_TIMER_WORLD_MAP);
    else if (state == GM_WORLD_MAP_SHOWN) {
        GmViewGetState().flags.worldMapShown = false;
        // The last argument means show: true clears the world map reason, and a child held by
        // another reason stays hidden. This happens before the fade-out, so the HUD is back while
        // the map fades.
        GmViewSetHudHidden(view, GM_HIDE_WORLD_MAP, true);
        LogPrintA(0, "GmView: the world map uncovers the HUD");
    }
    Show(overlay, false);
    // The state is set along with the fade so that a show request during it reuses this overlay
    // and does not create a second child with the same id.
    FrSetUserData(overlay, GM_WORLD_MAP_FADING_OUT);
    FrFadeContent(overlay, FADE_DESTROY, 1.0f, 0.0f, GM_WORLD_MAP_FADE_SECONDS);
}

// Runs when the fade-in timer fires. The overlay may be gone by then, in which case the HUD must
// stay as it is.
void GmViewOnWorldMapShown(FrameId view) {
    const FrameId overlay = FrGetChild(view, GM_CHILD_WORLD_MAP);
    if (!overlay)
        return;
    FrSetUserData(overlay, GM_WORLD_MAP_SHOWN);
    GmViewGetState().flags.worldMapShown = true;
    GmViewSetHudHidden(view, GM_HIDE_WORLD_MAP, false);
    LogPrintA(0, "GmView: the world map covers the HUD");
}

// True only between the end of the fade-in and the start of the fade-out; during either fade the
// map does not count as covering.
bool GmViewWorldMapCovers(FrameId view) {
    const FrameId overlay = FrGetChild(view, GM_CHILD_WORLD_MAP);
    return overlay && IGmViewWorldMap::StateOf(overlay) == GM_WORLD_MAP_SHOWN;
}

void GmViewOpenLeaveObserverPrompt(FrameId view) {
    using namespace IGmViewWorldMap;
    // The child id doubles as the guard against a second prompt while one is open.
    if (FrGetChild(view, GM_CHILD_LEAVE_OBSERVER))
        return;
    const FrameId box = FrCreate(view, PROMPT_STYLE, GM_CHILD_LEAVE_OBSERVER, UiCtlMsgBoxProc,
                                 reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_LEAVE_OBSERVER)), nullptr);
    FrAttachProc(box, UiCtlDlgProc, 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_6, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_YES)), 0);
    FrSendMessage(box, DLG_MSG_SET_CAPTION_4, reinterpret_cast<uintptr_t>(TextEncodeId(TEXT_NO)), 0);
}
