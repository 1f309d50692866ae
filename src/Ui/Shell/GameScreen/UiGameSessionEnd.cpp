// The game-screen frame when a game session ends or its connection fails: the reconnect
// question, the way back to the pre-game or login screen, the error shown, the answers of its
// dialogs; and what an ended session gives back (the summary, the map, the glyph pages).
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "AgentView/Composite/Cps.h"
#include "AgentView/Composite/CpsData.h"
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliContext.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Friends/Friend.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Engine/Gr/GrFont.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuth.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Download/Dn.h"
#include "Text/Text.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiPregameFrame.h"
#include "Ui/Skill/UiSkill.h"
#include "Ui/Shell/Services/UiDistrictCounts.h"
#include "Ui/Shell/Errors/UiError.h"
#include "Ui/Shell/GameScreen/UiTravel.h"
#include "Ui/Shell/GameScreen/UiReconnect.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstring>

namespace IUiGame {
namespace {

// Two events arrive here: a running session ends, or a connection attempt fails. Both handlers
// remove the children that belonged to the old state and then choose between offering a reconnect,
// logging out, going back to the pre-game screen and showing an error. The answers of the boxes
// they open come back through one table of child, code and action. While a session is torn down,
// the live character is folded into the stored summary and sent to the account. The choices depend
// on the entering and log-out bits of s_state.flags and on the instance key held by the mission
// client.
constexpr uint32_t REASON_RESUMABLE = 7;
constexpr uint32_t FAILED_RESUMABLE_A = 5, FAILED_RESUMABLE_B = 187, FAILED_LOGGED_OUT = 1;
constexpr uint32_t FAILED_ACCOUNT_A = 106, FAILED_ACCOUNT_B = 116;
constexpr uint32_t ERROR_KIND_CONNECTION = 29, ERROR_KIND_SESSION = 31;
constexpr uint32_t CHILD_ACCOUNT_BOX = 14, CHILD_CONNECTION_ERROR = 16, CHILD_RESUME_FAILED = 17;
constexpr uint32_t STYLE_ACCOUNT_EDIT_TERRITORY = 0x4000;
constexpr TextId   TEXT_ENDED = 47342, TEXT_FAILED = 47343, TEXT_RESUME_FAILED = 47358, TEXT_ACCOUNT = 1260;
constexpr uint32_t PROFESSION_LAST = 10;
constexpr uint32_t MISSION_KIND_TEAM = 1;
constexpr uint32_t MAP_TYPE_GUILD_HALL = 4, GUILD_LEVEL_HALL = 40;
constexpr uint32_t LEVEL_UNKNOWN = 255;

// Key of the session that ended, copied before the teardown calls run, so that the resume check
// later in OnSessionEnded does not depend on what they leave in the mission client.
uint8_t s_endedInstance[16];

// Character creation is asked whether it holds the session (flag 1) or was entering one (0).
bool CreationAnswers(uint32_t message) {
    // The answer comes back through the pointer sent with the broadcast. It starts at 0, so a
    // broadcast that no frame answers counts as a no.
    uint32_t answer = 0;
    FrBroadcastMessage(message, nullptr, reinterpret_cast<uintptr_t>(&answer));
    return answer == 1;
}

void DestroyChild(uint32_t id) {
    if (const FrameId child = FrGetChild(s_state.frame, id))
        FrDestroy(child);
}

// The dialog only tests the countdown for non-zero: 0 leaves its yes button usable at once, 1
// holds it back for the dialog's own three seconds.
void AskReconnect(uint32_t countdown, TextId text) {
    LogPrintA(0, "trace ui game reconnect question countdown %u", countdown);
    const UiReconnectParam param{countdown, TextEncodeId(text)};
    FrCreate(s_state.frame, UI_RECONNECT_STYLE, UI_GAME_CHILD_RECONNECT, UiReconnectProc, reinterpret_cast<uintptr_t>(&param),
             nullptr);
}

void ResumeFailedBox() {
    UiMessageBox(s_state.frame, CHILD_RESUME_FAILED, TextEncodeId(TEXT_RESUME_FAILED), false, false);
}

void ReconnectAfterFailure(const FrNotify & notify) {
    FrDestroy(notify.frame);
    // On success the mission client carries on alone and no screen changes here. A refused resume
    // falls back to a logout, followed by the box that tells the player.
    if (MsCliResumeGame())
        return;
    UiGameLogout();
    ResumeFailedBox();
}

void ReconnectDeclined(const FrNotify &) {
    MsCliGameReset();
    UiGameLogout();
}

// The game this account left can be taken up: the account's current character plays it.
void ResumeFromLogin(const FrNotify & notify) {
    FrDestroy(notify.frame);
    // The key and the name have to be set before MsCliResumeGame below. If the account has no
    // entry of that name, the mission client keeps the values it already holds and the resume is
    // still tried.
    if (const GcCharacterEntry * character = GcFindCharacter(GcGetLoginCharacterName())) {
        MsCliSetInstanceKey(character->record);
        // One unit more than the entry's name, and zeroed: the copy takes GC_NAME_UNITS units
        // whether or not they hold a terminator, and the last unit supplies one.
        wchar_t name[GC_NAME_UNITS + 1] = {};
        std::copy_n(character->name, GC_NAME_UNITS, name);
        MsCliSetInstanceName(name);
    }
    const uint32_t session[2] = {1, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, session, 0);
    FriendSetStatus(1);
    if (!MsCliResumeGame())
        ResumeFailedBox();
}

// Declining at login only resets the mission client; unlike ReconnectDeclined, it does not log
// out.
void ResumeFromLoginDeclined(const FrNotify & notify) {
    FrDestroy(notify.frame);
    MsCliGameReset();
}

void ConnectionErrorDismissed(const FrNotify &) {
    UiGameLogout();
    FrBroadcastMessage(UI_MSG_TRAVEL_ABORTED, nullptr, 0);
}

// A retry repeats the steps of UiGameTravel: cancel box, screens disabled, then the redirect.
// OnConnectionFailed removed the earlier cancel box before it showed the error, so the child id is
// free again.
void ConnectionErrorRetried(const FrNotify &) {
    FrCreate(s_state.frame, 0, UI_GAME_CHILD_TRAVEL_CANCEL, DlgNetCancelProc, 0, nullptr);
    UiGameEnableScreens(false);
    MsCliRetryRedirect();
}

struct CSessionNotify {
    uint32_t child, code;
    void (*action)(const FrNotify &);
};

// Both reconnect questions use the same two codes, so the child id must be part of the match: a
// yes from UI_GAME_CHILD_RECONNECT runs ReconnectAfterFailure, a yes from
// UI_GAME_CHILD_RECONNECT_LOGIN runs ResumeFromLogin.
const CSessionNotify SESSION_NOTIFY[] = {
    {UI_GAME_CHILD_RECONNECT, UI_RECONNECT_YES, ReconnectAfterFailure},
    {UI_GAME_CHILD_RECONNECT, UI_RECONNECT_NO, ReconnectDeclined},
    {UI_GAME_CHILD_RECONNECT_LOGIN, UI_RECONNECT_YES, ResumeFromLogin},
    {UI_GAME_CHILD_RECONNECT_LOGIN, UI_RECONNECT_NO, ResumeFromLoginDeclined},
    {CHILD_CONNECTION_ERROR, UI_ERROR_DISMISSED, ConnectionErrorDismissed},
    {CHILD_CONNECTION_ERROR, UI_ERROR_ACCEPTED, ConnectionErrorRetried},
};

// What the live character's composite says; false (logged) for values no table here holds,
// which come from a server.
bool ReadComponents(uint32_t words[CPS_COMPONENT_WORDS], uint32_t * count) {
    if (!CpsPlayerGetComponents(nullptr, words))
        return false;
    // Field 3 of the appearance word is the profession. Values 0 to 10 pass; 11 or more fails the
    // whole read, and the stored summary stays as it was.
    const uint32_t profession = CharCliAppearanceGetField(3, words[0]);
    if (profession > PROFESSION_LAST) {
        LogPrintA(LOG_LEVEL_ERROR, "Character summary profession invalid: %u", profession);
        return false;
    }
    *count = std::min<uint32_t>(words[1], 5);
    // The count above is capped at 5 because the ids occupy words 2 to 6 and the next group starts
    // at word 7: a count of 8 is read as 5. One id without a record rejects them all.
    for (uint32_t i = 0; i < *count; ++i)
        if (!CpsDataGetRecord(words[2 + i])) {
            LogPrintA(LOG_LEVEL_ERROR, "Character summary item invalid: %u", words[2 + i]);
            return false;
        }
    return true;
}

// The own guild's hall is where its members stand in it.
void GuildHallLocation(uint32_t location[4]) {
    // The key is copied over the four words as one block, so the sizes must match. Without an own
    // guild the caller's words stay untouched.
    static_assert(GUCLI_KEY_BYTES == 4 * sizeof(uint32_t));
    if (const uint8_t * key = GuCliGetOwnGuildKey())
        std::memcpy(location, key, GUCLI_KEY_BYTES);
}

// What the character is now: level and secondary profession from its view while it has one (the
// summary's until then), its campaign and the flag of a character made only for fights between
// players.
void LiveCharacter(UiChSummaryValues * values, const UiChSummary & stored) {
    values->level = stored.level;
    values->secondaryProfession = stored.secondaryProfession;
    const AgentId agent = CharCliGetPlayerAgentId();
    if (agent && AvManagerFindCharView(agent)) {
        // A level of 255 means not known yet: the stored level then stays, while the secondary
        // profession is still taken from the live character.
        if (const uint32_t level = AvCharGetType(agent); level != LEVEL_UNKNOWN)
            values->level = level;
        values->secondaryProfession = CharCliProfessionGetSecondary(agent);
    }
    values->campaign = CharCliGetValue124();
    values->extra = CharCliPlayerHasCharacterFlag11() ? 1 : 0;
}

} // namespace

// Runs the first row that matches both child and code. False tells the caller that no row claimed
// the notify.
bool OnSessionNotify(const FrNotify & notify) {
    for (const CSessionNotify & entry : SESSION_NOTIFY)
        if (entry.child == notify.childId && entry.code == notify.code) {
            entry.action(notify);
            return true;
        }
    return false;
}

void OnSessionEnded(uint32_t reason) {
    std::memcpy(s_endedInstance, MsCliGetInstanceKey(), sizeof s_endedInstance);
    DestroyChild(UI_GAME_CHILD_VIEW);
    UiIconCacheTrim();
    UiDistrictCountsPurge();
    // Has to run before the branches below: it reads the entering flag and asks the creation
    // screen, and they clear the one and destroy the other.
    UiGameEndSession();
    // In these two cases the teardown is all that happens: no change of screen and no error.
    if (CreationAnswers(UI_MSG_CHAR_CREATE_QUERY_WAITING) || MsCliIsGameFlag220())
        return;
    LogPrintA(0, "trace ui game session ended reason %u", reason);
    if (CreationAnswers(UI_MSG_CHAR_CREATE_QUERY_LEAVING)) {
        const FrameId creation = FrGetChild(s_state.frame, UI_GAME_CHILD_CHAR_CREATE);
        const FrameId pregame = FrGetChild(s_state.frame, UI_GAME_CHILD_PREGAME);
        if (creation)
            FrDestroy(creation);
        if (pregame)
            FrSendMessage(pregame, UI_PREGAME_CREATION_ENDED, 0, 0);
        UiGameSetDownloadMode(UI_GAME_DOWNLOAD_PREGAME);
    } else if (reason == REASON_RESUMABLE && MsCliIsResumeInstance(s_endedInstance)) {
        // Returning here also skips the error at the end. A reason of 7 whose instance cannot be
        // resumed takes one of the other branches and does show that error.
        AskReconnect(0, TEXT_ENDED);
        return;
    } else if (s_state.flags & (UI_GAME_FLAG_ENTERING | UI_GAME_FLAG_LOG_OUT)) {
        // Both bits are used up here, so that they do not steer the handling of a later session
        // end or connection failure.
        s_state.flags &= ~(UI_GAME_FLAG_ENTERING | UI_GAME_FLAG_LOG_OUT);
        UiGameLogout();
    } else {
        UiGameReturnToPregame();
    }
    // Reasons 0 and 1 end quietly. A reason of 2, for example, opens the error box with 2 in its
    // record, after whichever branch changed the screen.
    if (reason != 0 && reason != 1) {
        const uint32_t record[1] = {reason};
        UiShowError(s_state.frame, CHILD_RESUME_FAILED, ERROR_KIND_SESSION, record);
    }
}

void OnConnectionFailed(const MsCliTravelAnswer & answer) {
    DestroyChild(UI_GAME_CHILD_TRAVEL_CANCEL);
    // Result 0 is no failure: only the travel cancel box goes, and the enter cancel box stays.
    if (answer.result == 0)
        return;
    DestroyChild(UI_GAME_CHILD_ENTER_CANCEL);
    LogPrintA(0, "trace ui game connection failed code %u", answer.result);
    // Codes 5 and 187 lead to the question only if the current instance can be resumed; otherwise
    // they end in the general connection error below.
    if ((answer.result == FAILED_RESUMABLE_A || answer.result == FAILED_RESUMABLE_B) &&
        MsCliIsResumeInstance(MsCliGetInstanceKey())) {
        // The return comes before MsCliGameReset, so the mission client is not reset while
        // ReconnectAfterFailure may still ask it to resume.
        AskReconnect(1, TEXT_FAILED);
        return;
    }
    MsCliGameReset();
    if (answer.result == FAILED_LOGGED_OUT) {
        // While the player is still entering, this result does no more than the reset above.
        if (!(s_state.flags & UI_GAME_FLAG_ENTERING))
            UiGameLogout();
    } else if (answer.result == FAILED_ACCOUNT_A || answer.result == FAILED_ACCOUNT_B) {
        UiGameOpenAccountEdit(STYLE_ACCOUNT_EDIT_TERRITORY);
        UiMessageBox(s_state.frame, CHILD_ACCOUNT_BOX, TextEncodeId(TEXT_ACCOUNT), false, false);
    } else {
        // The failure is repacked as a redirect payload for the error box: the answer's value
        // becomes the territory and its descriptor the address, byte for byte.
        GcRedirectPayload record{};
        record.result = answer.result;
        record.territory = int32_t(answer.value);
        static_assert(sizeof record.address == sizeof answer.descriptor);
        std::memcpy(record.address, answer.descriptor, sizeof record.address);
        UiShowError(s_state.frame, CHILD_CONNECTION_ERROR, ERROR_KIND_CONNECTION, &record);
    }
}

void OnSummaryChanged(const uint32_t words[3]) {
    UiGameUpdateSummary(words[0], words[1], words[2]);
}

} // namespace IUiGame

void UiGameEndSession() {
    using namespace IUiGame;
    // The summary reads the live character's composite, so it must be stored before the active
    // player is cleared below. A session still being entered, or one that creation is leaving,
    // stores none.
    if (!(s_state.flags & UI_GAME_FLAG_ENTERING) && !CreationAnswers(UI_MSG_CHAR_CREATE_QUERY_LEAVING))
        UiGameUpdateSummary(CONST_MAP_NONE, 2, 0);
    CpsSetActivePlayer(nullptr);
    CloseMap();
    GrFontFlushCache();
}

// Rebuilds the stored summary from the live character and sends it to the account. CONST_MAP_NONE
// as the map means that map, word, group and location come from the mission client. The second
// parameter is ignored, so the 2 passed by UiGameEndSession has no effect.
void UiGameUpdateSummary(uint32_t map, uint32_t, uint32_t word) {
    using namespace IUiGame;
    uint32_t words[CPS_COMPONENT_WORDS] = {};
    uint32_t count = 0;
    if (!ReadComponents(words, &count))
        return;
    UiChSummaryValues values{};
    values.storeLocation = true;
    values.group = 1;
    if (map == CONST_MAP_NONE) {
        map = MsCliGetMapId();
        // Without a valid current map the stored summary is left alone and nothing is sent.
        if (map >= CONST_MAP_NONE)
            return;
        word = MsCliGetValue432();
        if (MsCliGetInstanceKind() == MISSION_KIND_TEAM || MsCliGetMapType() == 0)
            values.group = 0;
        // The location is filled only on a map of type 4, for a guild of level 40 or more without
        // flag 4; at level 39 it is left as initialised.
        if (MsCliGetMapType() == MAP_TYPE_GUILD_HALL && GuCliGuildGetLevel(0) >= GUILD_LEVEL_HALL &&
            !GuCliGuildHasFlag4(0))
            GuildHallLocation(values.location);
    }
    values.map = map;
    values.code = word;
    values.appearance = words[0];
    values.count = count;
    // The component words hold groups of five: ids in words 2 to 6, values in 7 to 11, extras from
    // 12 on.
    values.ids = words + 2;
    values.values = words + 7;
    values.extras = words + 12;
    UiChSummary & summary = StoredSummary();
    // Reads the summary's old level and secondary profession as fallbacks, so it must come before
    // the update.
    LiveCharacter(&values, summary);
    if (!UiChSummaryUpdate(&summary, values))
        return;
    TArray<uint8_t> bytes(256u);
    UiChSummaryPublish(&summary, &bytes);
    // A summary too large for the account's character data is logged and dropped, not cut short.
    // The stored one has already been updated by then.
    if (bytes.Count() <= GC_CHARACTER_DATA_BYTES)
        GcPlayCharacter(MsCliGetInstanceName(), MsCliGetInstanceKey(), uint32_t(bytes.Count()), bytes.Data());
    else
        LogPrintA(LOG_LEVEL_ERROR, "Character summary of %u bytes not sent", uint32_t(bytes.Count()));
}
