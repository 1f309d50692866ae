// The game-screen frame's switches between screens: its children's notifications, account
// creation and editing, the store, character creation and the in-game view.
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/InText.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCli.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Download/Dn.h"
#include "Text/TextDecode.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Shell/Loading/LdFrame.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Store/UiStore.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"

namespace IUiGame {
namespace {

// Switches the frame between its screens on what its children report and on messages from the game
// server. A child's notification goes to OnSessionNotify first and then to the table, whose rows
// call actions here or in the folder's other files. The pre-game screen stays alive under the
// account screens, the store and character creation, so it can be shown again when one of the
// first two closes. The in-game view destroys it instead. Creation and the view are each built
// once, and a repeated report is logged and dropped.
constexpr uint32_t NOTIFY_6 = 6, NOTIFY_7 = 7, NOTIFY_8 = 8, NOTIFY_9 = 9, NOTIFY_10 = 10, NOTIFY_11 = 11, NOTIFY_12 = 12, NOTIFY_13 = 13,
                   NOTIFY_14 = 14;
constexpr uint32_t PAGE_ACCOUNT_EDIT = 48, PAGE_ACCOUNT_CREATE = 26;
constexpr uint32_t TEXT_LANGUAGE_OF_WEB_ACCOUNTS = 7;
constexpr uint32_t STYLE_ACCOUNT_CREATE_PLAIN = 0x8000, STYLE_ACCOUNT_EDIT_PLAIN = 0x2000;
constexpr int32_t  TERRITORY_INTERNATIONAL = -2;
constexpr uint32_t LANGUAGE_COUNT = 18, TERRITORY_COUNT = 7;
constexpr uint32_t MAP_TYPE_NO_REGION_A = 4, MAP_TYPE_NO_REGION_B = 19;
// Named preferences of the last district visited: language and territory, then the same of
// the last one not international.
constexpr PrefValueId PREF_DISTRICT_LANGUAGE = 3, PREF_DISTRICT_TERRITORY = 4;
constexpr PrefValueId PREF_NATIONAL_LANGUAGE = 5, PREF_NATIONAL_TERRITORY = 6;

FrameId Pregame() {
    return FrGetChild(s_state.frame, UI_GAME_CHILD_PREGAME);
}

// Without a pre-game screen the message is dropped, so callers need no test of their own.
void SendPregame(uint32_t message, uintptr_t data) {
    if (const FrameId pregame = Pregame())
        FrSendMessage(pregame, message, data, 0);
}

void ShowPregame(const FrNotify &) {
    // 1 shows the pre-game screen's current page; the openers below send 0 to hide it.
    SendPregame(UI_PREGAME_SHOW_CURRENT, 1);
}

// Undoes OpenStore: cached drawing is switched off before the page shows again.
void StoreClosed(const FrNotify &) {
    if (const FrameId pregame = Pregame())
        FrSetCacheDraw(pregame, 0);
    ShowPregame({});
    SendPregame(UI_PREGAME_SELECT_73, 0);
}

void OpenStore(const FrNotify & notify) {
    ASSERT(notify.data);
    // Running downloads are dropped at once, while the new mode waits for its second tick.
    DnCancelAll();
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_CREATION);
    if (const FrameId pregame = Pregame())
        FrSetCacheDraw(pregame, 1);
    SendPregame(UI_PREGAME_SHOW_CURRENT, 0);
    // Exactly three words are read from the notification, so its data must hold that many.
    StoreCreateRecord record;
    const auto * words = reinterpret_cast<const uint32_t *>(notify.data);
    for (uint32_t i = 0; i < 3; ++i)
        record.words[i] = words[i];
    // The record is a local, so StoreProc can use its address only while FrCreate runs.
    FrCreate(s_state.frame, FR_STYLE_CLIP, UI_GAME_CHILD_STORE, StoreProc, reinterpret_cast<uintptr_t>(&record), nullptr);
}

void CreationCancelled(const FrNotify &) {
    // The entry is over, so a later OnTravelStarts is no longer ignored.
    s_state.flags &= ~UI_GAME_FLAG_ENTERING;
    // The first word is 0, so LeaveGame in this frame does nothing and no leaving flag is set.
    const uint32_t words[2] = {0, 0};
    FrBroadcastMessage(UI_MSG_LEAVE_GAME, words, 0);
}

// A code means nothing without its child: 6 from character creation logs out, 6 from the pre-game
// screen opens account creation. The action is a plain function pointer, so a lambda in the table
// cannot capture anything.
struct CNotifyEntry {
    uint32_t child, code;
    void (*action)(const FrNotify &);
};

// Who tells what, and what it makes the frame do.
const CNotifyEntry NOTIFY_TABLE[] = {
    {UI_GAME_CHILD_ACCOUNT_CREATE, NOTIFY_6, ShowPregame},
    {UI_GAME_CHILD_ACCOUNT_EDIT, NOTIFY_6, ShowPregame},
    {UI_GAME_CHILD_ACCOUNT_EDIT, NOTIFY_7, [](const FrNotify &) { UiOpenUrlById(PAGE_ACCOUNT_EDIT); }},
    {UI_GAME_CHILD_CHAR_CREATE, NOTIFY_6, [](const FrNotify &) { UiGameLogout(); }},
    {UI_GAME_CHILD_CHAR_CREATE, NOTIFY_7, CreationCancelled},
    {UI_GAME_CHILD_STORE, STORE_NOTIFY_CLOSED, StoreClosed},
    {UI_GAME_CHILD_PREGAME, NOTIFY_6, [](const FrNotify & n) { UiGameOpenAccountCreate(0, n.data); }},
    {UI_GAME_CHILD_PREGAME, NOTIFY_7, [](const FrNotify &) { UiGameOpenAccountEdit(0); }},
    {UI_GAME_CHILD_PREGAME, NOTIFY_8, [](const FrNotify &) { UiGameOpenAccountCreate(STYLE_ACCOUNT_CREATE_PLAIN, 0); }},
    {UI_GAME_CHILD_PREGAME, NOTIFY_9, [](const FrNotify &) { UiGameOpenAccountEdit(STYLE_ACCOUNT_EDIT_PLAIN); }},
    {UI_GAME_CHILD_PREGAME, NOTIFY_10, OpenStore},
    {UI_GAME_CHILD_PREGAME, NOTIFY_11, [](const FrNotify & n) { OnLoginReply(*reinterpret_cast<const GcLoginResult *>(n.data)); }},
    {UI_GAME_CHILD_PREGAME, NOTIFY_12, OnPlayCharacter},
    {UI_GAME_CHILD_PREGAME, NOTIFY_14, OnEnterFromPregame},
    {UI_GAME_CHILD_CHAR_CREATE, NOTIFY_8, OnPlayNewCharacter},
    {UI_GAME_CHILD_PREGAME, NOTIFY_13,
     [](const FrNotify & n) { UiGameSetAccountName(reinterpret_cast<const wchar_t *>(n.data)); }},
    {UI_GAME_CHILD_ENTER_CANCEL, NOTIFY_7, OnCancelBox},
    {UI_GAME_CHILD_ENTER_CANCEL, FR_NOTIFY_DESTROYED, OnCancelBox},
    {UI_GAME_CHILD_QUESTION, NOTIFY_9, OnTravelQuestion},
    {UI_GAME_CHILD_QUESTION, NOTIFY_11, OnTravelQuestion},
    {UI_GAME_CHILD_TRAVEL_CANCEL, NOTIFY_7, OnTravelCancelled},
    {UI_GAME_CHILD_TRAVEL_CANCEL, FR_NOTIFY_DESTROYED, OnCancelBox},
    {UI_GAME_CHILD_OTHER_DIALOG, NOTIFY_6, [](const FrNotify &) { UiGameLogout(); }},
    {UI_GAME_CHILD_OTHER_DIALOG, NOTIFY_7, [](const FrNotify &) { UiGameReturnToPregame(); }},
};

// The district the view starts in, remembered for the next login; values no table holds come
// from a server and leave the preferences alone.
void RememberDistrict() {
    if (MsCliGetInstanceKind() != 0)
        return;
    // The two map types left out here keep the district remembered before them.
    const uint32_t mapType = MsCliGetMapType();
    if (mapType == MAP_TYPE_NO_REGION_A || mapType == MAP_TYPE_NO_REGION_B)
        return;
    const uint32_t language = MsCliGetDistrictRegion();
    const int32_t territory = GcGetTerritory();
    // Language 17 passes and 18 does not. Territory 6 passes, 7 does not, and -1 becomes
    // 4294967295 in the cast and fails too. International is -2, which the cast would also refuse,
    // so it is tested by itself.
    if (language >= LANGUAGE_COUNT || (territory != TERRITORY_INTERNATIONAL && uint32_t(territory) >= TERRITORY_COUNT)) {
        LogPrintA(2, "District language %u or territory %d out of range", language, territory);
        return;
    }
    PrefSetValue(PREF_DISTRICT_LANGUAGE, language);
    PrefSetValue(PREF_DISTRICT_TERRITORY, uint32_t(territory));
    // The second pair keeps the last national district. After territory 2 and then -2, preference
    // 4 holds -2 while 6 still holds 2.
    if (territory == TERRITORY_INTERNATIONAL)
        return;
    PrefSetValue(PREF_NATIONAL_LANGUAGE, language);
    PrefSetValue(PREF_NATIONAL_TERRITORY, uint32_t(territory));
}

} // namespace

// The first row that matches both child and code acts, and a pair without a row is ignored.
void OnChildNotify(const FrNotify & notify) {
    ActLoginDevTraceNotify("UiGame", s_state.frame, notify);
    // A true result means the reconnect or connection-error handling took the notification, so the
    // table must not act on it as well.
    if (OnSessionNotify(notify))
        return;
    for (const CNotifyEntry & entry : NOTIFY_TABLE)
        if (entry.child == notify.childId && entry.code == notify.code) {
            entry.action(notify);
            // Nothing may read the notification after the action, which can destroy the child that
            // sent it, as a logout does.
            return;
        }
}

// Serves two codes. With 7 the pending request is cancelled, the screens come back and the box is
// destroyed; with FR_NOTIFY_DESTROYED the box is already going, so only the screens are enabled.
// That second way also covers a box taken down by other code, such as OnCharacterCreation.
void OnCancelBox(const FrNotify & notify) {
    if (notify.code == NOTIFY_7)
        MsCliCancelPendingRequests();
    UiGameEnableScreens(true);
    if (notify.code == NOTIFY_7)
        FrDestroy(notify.frame);
}

// With bit 0 of the connect flags set, UiGameStartView leaves the loading screen up, and this is
// where it is told to end. Without the bit the view has done so itself.
void OnCinematicBegin() {
    if (!(s_state.connectFlags & 1))
        return;
    if (const FrameId loading = Live(UI_GAME_CHILD_LOADING))
        FrSendMessage(loading, LD_MSG_END, 0, 0);
}

void OnCharacterCreation() {
    // The cancel box goes even when the report is then ignored, because the entry can no longer be
    // cancelled from it.
    if (const FrameId box = FrGetChild(s_state.frame, UI_GAME_CHILD_ENTER_CANCEL))
        FrDestroy(box);
    // Only an entry begun by OnEnterFromPregame may open character creation.
    if (!(s_state.flags & UI_GAME_FLAG_ENTERING))
        return;
    // The report comes from the game server: a second one keeps the creation there is.
    if (FrGetChild(s_state.frame, UI_GAME_CHILD_CHAR_CREATE)) {
        LogPrintA(LOG_LEVEL_ERROR, "UI_MSG_MISSION_S399 was received while character creation exists");
        return;
    }
    DnCancelAll();
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_CREATION);
    SendPregame(UI_PREGAME_CREATION_START, 0);
    // Checks that the message above has moved the pre-game screen on. It has to come before the
    // creation child exists, since ScreenState answers UI_SCREEN_CHAR_CREATE from then on.
    ASSERT(UiGetScreenState() == UI_SCREEN_PLAY_MODE);
    // Creation is given the pre-game frame, which therefore has to stay alive here.
    const CharCreateParam record{(s_state.flags & UI_GAME_FLAG_WITH_CHARACTER) ? 1u : 0u, Pregame()};
    const FrameId creation = FrCreate(s_state.frame, FR_STYLE_FILL, UI_GAME_CHILD_CHAR_CREATE, CharCreateProc,
                                      reinterpret_cast<uintptr_t>(&record), nullptr);
    FrSetOrderKey(creation, 1);
}

} // namespace IUiGame

void UiGameStartView() {
    using namespace IUiGame;
    // The report comes from the game server: a second one keeps the view there is.
    if (FrGetChild(s_state.frame, UI_GAME_CHILD_VIEW)) {
        LogPrintA(LOG_LEVEL_ERROR, "UI_MSG_AGENT_INIT_REPORTING was received while the in-game view exists");
        return;
    }
    // Starts at 1 to spare the loading screen, child 0, which is told to end below or in
    // OnCinematicBegin.
    for (uint32_t id = UI_GAME_CHILD_ACCOUNT_CREATE; id <= UI_GAME_CHILD_LAST; ++id)
        if (const FrameId child = FrGetChild(s_state.frame, id))
            FrDestroy(child);
    // The connect flags themselves are the view's parameter, so OnMapLoad must have stored them
    // before this.
    const FrameId view = FrCreate(s_state.frame, FR_STYLE_FILL, UI_GAME_CHILD_VIEW, GmViewProc, s_state.connectFlags, nullptr);
    FrSetOrderKey(view, -1);
    // Bit 0 means a cinematic opens the map: the loading screen then waits for OnCinematicBegin.
    // Otherwise it ends now, and its absence is only logged.
    if (!(s_state.connectFlags & 1)) {
        if (const FrameId loading = FrGetChild(s_state.frame, UI_GAME_CHILD_LOADING))
            FrSendMessage(loading, LD_MSG_END, 0, 0);
        else
            LogPrintA(2,
                      "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = %u) "
                      "(s_missionConnectFlags = %u)",
                      s_state.flags, s_state.connectFlags);
    }
    // Turned off by OnTravelStarts for the time of loading.
    DnStatEnable(true);
    RememberDistrict();
#ifdef OV_DEV
    LogPrintA(0, "trace ui game view screen %u", UiGetScreenState());
#endif
}

void UiGameOpenAccountCreate(uint32_t style, uintptr_t record) {
    const int32_t territory = InGetTerritory();
    // Both conditions must hold: language 7 with territory 5 opens the web page and leaves the
    // pre-game screen as it is, while language 7 with territory 2 goes on to the screen below.
    if (TextGetLanguage() == IUiGame::TEXT_LANGUAGE_OF_WEB_ACCOUNTS && (territory == 5 || territory == 6)) {
        UiOpenUrlById(IUiGame::PAGE_ACCOUNT_CREATE);
        return;
    }
    // Hidden and not destroyed, so that code 6 from the new child can bring it back through
    // ShowPregame.
    IUiGame::SendPregame(UI_PREGAME_SHOW_CURRENT, 0);
    FrCreate(IUiGame::s_state.frame, style, UI_GAME_CHILD_ACCOUNT_CREATE, ActCreateProc, record, nullptr);
}

// The style alone tells the callers apart: OnLoginReply passes one for choosing a territory, the
// pre-game screen's codes pass 0 or STYLE_ACCOUNT_EDIT_PLAIN. The pre-game page is hidden until
// the child sends code 6.
void UiGameOpenAccountEdit(uint32_t style) {
    IUiGame::SendPregame(UI_PREGAME_SHOW_CURRENT, 0);
    FrCreate(IUiGame::s_state.frame, style, UI_GAME_CHILD_ACCOUNT_EDIT, ActEditProc, 0, nullptr);
}
