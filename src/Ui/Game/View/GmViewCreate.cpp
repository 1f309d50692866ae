// The in-game view's creation and destruction: the shared state reset, the HUD built and placed,
// the notes of entering the map; on destroy the leave sound and the shared state released.
#include "Ui/Game/View/GmViewCreate.h"
#include "Ui/Game/GmHud.h"
#include "Ui/Game/Hud/GmLabel.h"
#include "Ui/Game/View/GmWindow.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Game/Labels/At.h"
#include "Ui/Game/View/GmViewPick.h"
#include "Ui/Game/View/GmViewHud.h"
#include "Ui/Game/View/GmViewLabels.h"
#include "Ui/Game/View/GmViewNotes.h"
#include "Ui/Game/View/GmViewNotify.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/View/GmViewKeys.h"
#include "Ui/Game/View/GmViewWalk.h"
#include "Ui/Game/Walk/GmWalk.h"
#include "AgentView/Av.h"
#include "App/PrApi.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Chat/Ct.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Const/ConstTypes.h"
#include "Engine/Sound/Snd.h"
#include "Base/rtl/Time.h"
#include "Ui/Npc/UiNpc.h"
#include "Ui/Shell/Services/UiIconCache.h"
#include "Ui/Skill/UiSkill.h"

namespace IGmViewCreate {
namespace {

constexpr uint32_t INSTANCE_OUTPOST = 0, INSTANCE_BATTLE = 1;
constexpr uint32_t TRADE_DELAY_MS = 60000;
constexpr PrefNumberId PREF_TARGET = 17, PREF_INTERACT = 21, PREF_INVERT_Y = 22, PREF_CLICK_WALK = 23,
                       PREF_OBSERVER_CAMERA = 24, PREF_SELECTION_A = 57, PREF_SELECTION_B = 58,
                       PREF_DOUBLE_TAP = 66, PREF_LABELS_A = 89, PREF_LABELS_B = 90;
constexpr uint32_t CAMERA_OBSERVER = 7, CAMERA_OBSERVER_FREE = 8, CAMERA_OUTPOST = 9;
constexpr uint32_t MAP_REFLECTIONS = 0x20000;
constexpr uint32_t MOUSE_FLAGS = 47;
constexpr uint32_t CREATE_NO_LOADING = 0x1;
constexpr uint32_t EFFECTS_STYLE = 0x80, EFFECTS_STYLE_LETTERBOX = 0x1080;
constexpr int32_t  EFFECTS_ORDER = 5;
constexpr uint32_t MAP_TYPE_NO_TITLE = 4, MAP_TYPE_NO_HELP_GUIDE = 14;
constexpr uint32_t LEAVE_SOUND_FLAGS = 65;

// The mission record of a map; maps without one read as zeros.
ConstMission MissionOf(uint32_t map) {
    // The record is returned by value so that the zero case needs no storage. Zeros mean type 0
    // and no flags, so GmViewCreate treats such a map as one with a title and a help guide note.
    if (map >= CONST_MAP_NONE)
        return {};
    return *ConstGetMission(map);
}

} // namespace
} // namespace IGmViewCreate

void GmViewResetState() {
    using namespace IGmViewCreate;
    const uint32_t kind = MsCliGetInstanceKind();
    const uint32_t mapFlags = MsCliGetMapRecordFlags();
    const bool observer = MsCliIsObserving();
    // Wipes the shared state, so everything written to s has to come after this call.
    GmViewClearState();
    GmViewState & s = GmViewGetState();
    s.observer = observer;
    // Set back by the whole delay, so that a wait of 60000 ms measured from it is already over on
    // entry. At clock 500000 it holds 440000.
    s.tradeTime = TimeGetMs() - TRADE_DELAY_MS;
    AvSetSelectionMode(PrefGetNumber(PREF_SELECTION_A));
    AvSetSelectionModeB(PrefGetNumber(PREF_SELECTION_B));
    AvSetTargetAgent(PrefGetNumber(PREF_TARGET));
    GmViewApplyPref59Flags();
    // The view can be created while the interface is hidden; the agent views are then suspended
    // from the start.
    if (!FrIsUiShown())
        AvSuspendViews();
    UiIconInit();
    AtInitialize();
    // An observer has no character of their own to walk.
    if (!observer)
        GmWalkEnable(MsCliGetPlayerNumber());
    // The reset forgets the followed agent: the player's view made before the view is followed
    // after it.
    GmCamReset();
    GmCamFollowPlayer();
    const bool observerCamera = PrefGetNumber(PREF_OBSERVER_CAMERA) != 0;
    // Each request is set to true or false explicitly, so none depends on what the previous map
    // asked for. An observer with preference 24 at zero gets mode 7 but not mode 8.
    GmCamSetModeRequest(CAMERA_OBSERVER, observer);
    GmCamSetModeRequest(CAMERA_OBSERVER_FREE, observer && observerCamera);
    GmCamSetModeRequest(CAMERA_OUTPOST, kind == INSTANCE_OUTPOST);
    if (observer && !observerCamera)
        CharCliSendRequest37(0);
    GmCamSetInvertY(PrefGetNumber(PREF_INVERT_Y) != 0);
    GmSkListContextStart();
    GmWalkShutdown();
    GmWalkSetDoubleTap(PrefGetNumber(PREF_DOUBLE_TAP));
    GmViewWalkEnableReady();
    // This flag and the next are stored inverted: a preference of 0 sets the off flag.
    s.flags.pref23Off = PrefGetNumber(PREF_CLICK_WALK) == 0;
    s.flags.interactOff = PrefGetNumber(PREF_INTERACT) == 0;
    // Needs both a battle instance and the map's own flag bit; an outpost never gets it.
    s.flags.reflections = kind == INSTANCE_BATTLE && (mapFlags & MAP_REFLECTIONS);
}

void GmViewCreate(FrameId view, uint32_t creationFlags) {
    using namespace IGmViewCreate;
    const uint32_t map = MsCliGetMapId();
    const uint32_t kind = MsCliGetInstanceKind();
    const ConstMission mission = MissionOf(map);
    CtChatEditEnable();
    FrSetHiddenWithUi(view, 0);
    // Must run before the HUD is built and before any flag is set below, because it clears the
    // shared state.
    GmViewResetState();
    GmViewState & s = GmViewGetState();
    GmViewCreatePartyMarkers(view);
    GmViewBuildHud(view);
    GmViewReopenWindows(view);
    // The HUD and the reopened windows exist by now, so the form can reach them. The player's
    // saved placements follow the form and go on top of it.
    FrApplyForm(view, L"GmView");
    GmViewRestoreHudPlacements(view);
    GmViewRegisterKeyActions(view);
    GmViewSubscribe(view);
    FrSetMouseFlags(view, MOUSE_FLAGS, 0);
    s.flags.noTitleLabel = mission.type == MAP_TYPE_NO_TITLE || mission.uiValues1[0] != 0;
    uint32_t effectsStyle = EFFECTS_STYLE;
    // With this flag the HUD starts held and hidden behind the letterbox, and the effects frame
    // takes style 0x1080, which is 0x80 plus 0x1000. Without it the HUD is free at once.
    if (creationFlags & CREATE_NO_LOADING) {
        s.flags.hudHeld = s.flags.letterbox = true;
        GmViewSetHudHidden(view, GM_HIDE_HUD, false);
        effectsStyle = EFFECTS_STYLE_LETTERBOX;
    } else {
        s.flags.hudHeld = false;
        // The flag keeps the panel from being shown twice. In the held case it stays unset, so the
        // panel can still be shown later.
        if (!s.flags.matchPanelShown) {
            GmMatchShow(view);
            s.flags.matchPanelShown = true;
        }
    }
    s.flags.labelsA = PrefGetNumber(PREF_LABELS_A) != 0;
    s.flags.labelsB = PrefGetNumber(PREF_LABELS_B) != 0;
    // Takes no arguments and works from the shared state, so both label flags are stored first.
    GmViewApplyLabelFlags();
    const FrameId effects = FrCreate(view, effectsStyle, GM_CHILD_CINEMATIC_EFFECTS, GmCinematicEffectsProc, 0, nullptr);
    FrSetOrderKey(effects, EFFECTS_ORDER);
    // While the HUD is held the title is not shown here, even on a map that has one.
    if (!s.flags.hudHeld && !s.flags.noTitleLabel)
        GmLabelShowMapTitle(view);
    GmViewPostGuildNotes(kind);
    GmViewPostHeroNotes(kind, mission.flags);
    if (mission.type != MAP_TYPE_NO_HELP_GUIDE)
        GmHelpGuideNoteMap(map, kind);
}

void GmViewDestroy() {
    using namespace IGmViewCreate;
    GmViewState & s = GmViewGetState();
    // Uses the observer flag noted at the reset, so the choice matches how the view was created.
    // Observers leave without the sound.
    if (!s.observer) {
        wchar_t name[FILE_NAME_CHARS];
        FileIdToName(GM_VIEW_LEAVE_SOUND, name);
        // Played without a handle (flag 0x40): nothing to release.
        SndPlay(name, LEAVE_SOUND_FLAGS);
#ifdef OV_DEV
        LogPrintA(0, "trace ui game view leave sound %u", GM_VIEW_LEAVE_SOUND);
#endif
    }
    // Undoes the creation: the chat edit was enabled by GmViewCreate, the labels and the icon
    // cache were started by GmViewResetState and are closed in reverse order. A service started
    // there needs its end here.
    CtChatEditDisable();
    GmWalkShutdown();
    GmCamReset();
    AtShutdown();
    UiIconShutdown();
    const uint32_t state[2] = {0, 0};
    FrBroadcastMessage(UI_MSG_MAP_CONNECTION_STATE, state, 0);
    // The state object outlives the view, so the old screen size is cleared now rather than left
    // until the next reset.
    s.screenWidth = s.screenHeight = 0.0f;
}
