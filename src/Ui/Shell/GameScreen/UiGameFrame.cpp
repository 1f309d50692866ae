// The game-screen frame: its module state, the screen it answers for, the switch back to the
// pre-game screen and the download mode that follows the screen.
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "App/Main.h"
#include "App/MainStartParams.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/EdMail.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Chat/Ct.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Download/Dn.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiGame {
namespace {

// Runs the life of the game-screen frame and hands its messages to the handlers of the whole
// folder. All of them share s_state, and its count holds them to one frame at a time. Which screen
// shows is not stored but worked out from the live children at each question. A download mode is
// stored first and applied by Tick on the second tick. Every way back to the login screen goes
// through NewPregame, which clears the flags and destroys the children before it makes the new
// screen.
constexpr uint32_t SUBSCRIBED[] = {0x10000013, 0x1000006F, 0x10000075, 0x10000093, 0x10000096, 0x10000099,
                                   0x1000009B, 0x1000010E, 0x10000110, 0x1000010F, 0x10000111, 0x1000013C,
                                   0x100000A8, 0x10000170, 0x10000176, 0x10000177, 0x10000178, 0x10000179,
                                   0x1000017A};

} // namespace

CState s_state;

// A child on its way out can still be found by id, so its state is asked as well.
FrameId Live(uint32_t childId) {
    const FrameId child = FrGetChild(s_state.frame, childId);
    return child && !FrIsDestroying(child) ? child : 0;
}

namespace {

// The order of the tests is the answer when several children live. Creation and the store lie over
// a living pre-game screen, so they come first; the view comes before the loading screen, which
// UiGameStartView leaves in place. Account creation has no answer of its own, so the pre-game
// state is given.
uint32_t ScreenState() {
    if (Live(UI_GAME_CHILD_CHAR_CREATE))
        return UI_SCREEN_CHAR_CREATE;
    if (Live(UI_GAME_CHILD_STORE))
        return UI_SCREEN_STORE;
    if (Live(UI_GAME_CHILD_VIEW))
        return (s_state.flags & UI_GAME_FLAG_LEAVING) ? UI_SCREEN_LEAVING : UI_SCREEN_IN_GAME;
    if (Live(UI_GAME_CHILD_LOADING))
        return UI_SCREEN_LOADING;
    if (Live(UI_GAME_CHILD_ACCOUNT_EDIT))
        return UI_SCREEN_ACCOUNT_EDIT;
    if (const FrameId pregame = Live(UI_GAME_CHILD_PREGAME)) {
        // Stands as the answer if the pre-game screen writes none.
        uint32_t state = UI_PREGAME_STATE_NONE;
        FrSendMessage(pregame, UI_PREGAME_GET_STATE, 0, reinterpret_cast<uintptr_t>(&state));
        return state;
    }
    return UI_SCREEN_NONE;
}

void Tick() {
    ASSERT(s_state.ticks <= 1);
    // The count goes 0 to 1 on the first tick, which only waits. The second applies the mode and
    // unsubscribes, so a third tick without a new UiGameSetDownloadMode would fail the assert
    // above.
    if (s_state.ticks++ == 0)
        return;
    DnSetMode(s_state.downloadMode);
#ifdef OV_DEV
    LogPrintA(0, "trace ui game download mode %u screen %u", s_state.downloadMode, ScreenState());
#endif
    if (s_state.downloadMode == UI_GAME_DOWNLOAD_PREGAME)
        DnCancelPrimaryAndReset();
    FrUnsubscribeMessage(s_state.frame, FR_MSG_TICK);
}

// A first word of 0 is ignored, as in CreationCancelled's broadcast. With {1, 0} the flags gain
// 0x8 and 0x4; a following {1, 1} takes 0x4 away again. Any other second word leaves the log-out
// flag as it was.
void LeaveGame(const uint32_t words[2]) {
    if (!words[0])
        return;
    s_state.flags |= UI_GAME_FLAG_LEAVING;
    if (words[1] == 0)
        s_state.flags |= UI_GAME_FLAG_LOG_OUT;
    else if (words[1] == 1)
        s_state.flags &= ~UI_GAME_FLAG_LOG_OUT;
}

// A null list is accepted only with a count of 0. The ids go into the cache that OnCreate acquired
// and OnDestroy releases.
void PreloadIcons(const MsCliSkillFiles & files) {
    ASSERT(files.count == 0 || files.ids);
    for (uint32_t i = 0; i < files.count; ++i)
        GmCtlTextureCacheAdd(s_state.icons, files.ids[i]);
}

void OnCreate(FrameId frame) {
    ASSERT(s_state.count == 0);
    s_state.count = 1;
    // Set before anything below, since the helpers subscribe and create children on s_state.frame.
    s_state.frame = frame;
    FriendInit();
    MsCliGameEnter();
    for (const uint32_t message : SUBSCRIBED)
        FrSubscribeMessage(frame, message);
    // Comes before UiGameShowPregame, which reads the pre-game parameters back for the login
    // screen.
    UiGameSetAccountName(MainGetStartRecord()->email);
    s_state.icons = UiIconCacheAcquire();
    if (!s_state.withoutScreen)
        UiGameShowPregame();
}

void OnDestroy() {
    ASSERT(s_state.count == 1);
    // The session ends first, while the mission and friend clients are still up.
    UiGameEndSession();
    MsCliGameLeave();
    FriendShutdown();
    GmCtlTextureCacheRelease(s_state.icons);
    // The reset sets count back to 0, so a new frame may be created. Only the development switch
    // is carried over.
    const CState kept = s_state;
    s_state = {};
    s_state.withoutScreen = kept.withoutScreen;
}

// Every child goes and the pre-game screen comes, in the pre-game download mode.
FrameId NewPregame(uintptr_t param) {
    // Entering, leaving and log-out marks belong to the session that ends here.
    s_state.flags = 0;
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_PREGAME);
    FrDestroyChildren(s_state.frame);
    return FrCreate(s_state.frame, FR_STYLE_FILL, UI_GAME_CHILD_PREGAME, UiPregameProc, param, nullptr);
}

// The counterpart of the {1, 0} that UiGameEnterGame broadcasts.
void BroadcastSessionEnded() {
    const uint32_t session[2] = {0, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, session, 0);
}

} // namespace
} // namespace IUiGame

// Each message also goes on to FrDefaultProc after its own handler, so a case must break and not
// return.
void UiGameProc(const FrameMsg * msg, uintptr_t data, uintptr_t result) {
    using namespace IUiGame;
    switch (msg->message) {
    case FR_MSG_CREATE: OnCreate(msg->frame); break;
    case FR_MSG_DESTROY: OnDestroy(); break;
    case FR_MSG_TICK: Tick(); break;
    case UI_MSG_LEAVE_GAME: LeaveGame(reinterpret_cast<const uint32_t *>(data)); break;
    case UI_MSG_GET_SCREEN_STATE:
        ASSERT(result);
        *reinterpret_cast<uint32_t *>(result) = ScreenState();
        break;
    case UI_MSG_MISSION_111: PreloadIcons(*reinterpret_cast<const MsCliSkillFiles *>(data)); break;
    case FR_MSG_CHILD_NOTIFY: OnChildNotify(*reinterpret_cast<const FrNotify *>(data)); break;
    case UI_MSG_AGENT_INIT_REPORTING: UiGameStartView(); break;
    case UI_MSG_OBSERVED_AGENT_CHANGED:
        // Tested here because a repeat is normal for this message, while UiGameStartView logs an
        // error when the view exists.
        if (!FrGetChild(s_state.frame, UI_GAME_CHILD_VIEW))
            UiGameStartView();
        break;
    case UI_MSG_CINEMATIC_BEGIN: OnCinematicBegin(); break;
    case UI_MSG_MISSION_S399: OnCharacterCreation(); break;
    case UI_MSG_PARTY_S473: OnPartyNotice(reinterpret_cast<const void *>(data)); break;
    case UI_MSG_PARTY_S491: OnPartyQuestion(*reinterpret_cast<const PyCliReasonNotice *>(data)); break;
    case UI_MSG_TRAVEL_MAP549:
    case UI_MSG_TRAVEL_RECORD:
    case UI_MSG_TRAVEL_LAST_OUTPOST:
    case UI_MSG_TRAVEL_KIND2:
    case UI_MSG_TRAVEL_TO_DISTRICT: OnTravelMessage(msg->message, data); break;
    case UI_MSG_MISSION_S426: OnTravelStarts(reinterpret_cast<const uint32_t *>(data)); break;
    case UI_MSG_MISSION_096: OnMapLoad(*reinterpret_cast<const MsCliLoadNoticeRecord *>(data)); break;
    case UI_MSG_MISSION_S438: OnSummaryChanged(reinterpret_cast<const uint32_t *>(data)); break;
    case UI_MSG_MISSION_10E: OnSessionEnded(*reinterpret_cast<const uint32_t *>(data)); break;
    case UI_MSG_MISSION_110: OnConnectionFailed(*reinterpret_cast<const MsCliTravelAnswer *>(data)); break;
    default: break;
    }
    FrDefaultProc(msg, data, result);
}

#ifdef OV_DEV
// Must be called before the frame is created, because OnCreate is where the switch is read.
void UiGameDevStartWithoutScreen() {
    IUiGame::s_state.withoutScreen = true;
}
#endif

uint32_t UiGameGetFlags() {
    return IUiGame::s_state.flags;
}

// Replaces the whole word; to change one flag, start from UiGameGetFlags.
void UiGameSetFlags(uint32_t flags) {
    IUiGame::s_state.flags = flags;
}

uint32_t UiGameGetConnectFlags() {
    return IUiGame::s_state.connectFlags;
}

void UiGameSetConnectFlags(uint32_t flags) {
    IUiGame::s_state.connectFlags = flags;
}

// Children that do not exist are skipped. Dialog boxes, the store and the account screens are not
// touched.
void UiGameEnableScreens(bool enable) {
    using namespace IUiGame;
    for (const uint32_t id : {UI_GAME_CHILD_CHAR_CREATE, UI_GAME_CHILD_PREGAME, UI_GAME_CHILD_VIEW})
        if (const FrameId child = FrGetChild(s_state.frame, id))
            FrEnable(child, enable);
}

void UiGameShowPregame() {
    using namespace IUiGame;
    const wchar_t * block = MsCliGetPregameParams();
    const FrameId pregame = NewPregame(reinterpret_cast<uintptr_t>(block));
    const MainStartParams * start = MainGetStartRecord();
    // The automatic login needs an account name, a password and a character name, none of them
    // empty. If one is missing the screen just waits for the player.
    if (block && block[0] && start->password[0] && start->characterName[0]) {
        const UiPregameLogin login{block, start->password, start->characterName};
        FrSendMessage(pregame, UI_PREGAME_LOGIN_NOW, reinterpret_cast<uintptr_t>(&login), 0);
        // Without this a later UiGameLogout, which ends here too, would log straight in again.
        MainClearStartPassword();
    }
    FrBroadcastMessage(UI_MSG_RATING_TIMER_STOP, nullptr, 0);
}

// Unlike UiGameLogout this leaves the account logged in, and it passes no login parameters to the
// new screen.
void UiGameReturnToPregame() {
    FriendSetStatus(0);
    IUiGame::BroadcastSessionEnded();
    IUiGame::NewPregame(0);
}

// The logout comes before the new pre-game screen, so that screen starts without the old account
// session.
void UiGameLogout() {
    CtShutdown();
    FriendSetStatus(0);
    GcLogout();
    IUiGame::BroadcastSessionEnded();
    UiGameShowPregame();
}

void UiGameSetAccountName(const wchar_t name[]) {
    MsCliSetPregameParams(name);
    EdSetMailSender(name);
}

// Each call restarts the count. A second call before the mode was applied replaces it, and the
// wait of two ticks begins anew.
void UiGameSetDownloadMode(uint32_t mode) {
    using namespace IUiGame;
    s_state.downloadMode = mode;
    s_state.ticks = 0;
    FrSubscribeMessage(s_state.frame, FR_MSG_TICK);
}
