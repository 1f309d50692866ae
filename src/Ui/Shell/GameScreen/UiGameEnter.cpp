// The game-screen frame sends a character into the game: the destination of its entry, the
// pre-game screen's own entry, the loading screen and the first frame of the loaded map.
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "AgentView/Av.h"
#include "App/Param.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Friends/Friend.h"
#include "Client/Mission/MsCli.h"
#include "Const/ConstMission.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/MdlMatSet.h"
#include "Engine/Sound/Snd.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Download/Dn.h"
#include "Net/Msg/GcIdentity.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"
#include "Ui/Game/UiGame.h"
#include "Ui/Shell/Loading/LdFrame.h"
#include "Ui/Pregame/Login/ActLoginDev.h"
#include "Ui/Pregame/Characters/UiChSelect.h"
#include "Ui/Pregame/Characters/UiChSummary.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Shell/GameScreen/UiTravel.h"
#include "Ui/Shell/Root/UiRoot.h"
#include "Ui/Shell/Services/UiServices.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace IUiGame {
namespace {

// Takes a character from its choice on a screen to the first drawn frame of its map. The play
// notifications meet in EnterWith and then UiGameEnterGame, which parses the summary into
// s_summary, chooses a travel target and hands it to UiGameTravel. Two messages carry on from
// there: OnTravelStarts swaps the frame's children for the loading screen, and OnMapLoad closes
// the last map, opens the new one and draws it once. The pre-game screen's own entry instead puts
// up a cancel box and sets UI_GAME_FLAG_ENTERING, which makes OnTravelStarts ignore its message.
constexpr uint32_t MAP_TYPE_NO_ENTRY = 21;
constexpr uint32_t DOWNLOAD_MAP_LOAD = 4;
constexpr uint32_t SOUND_FADE_MS = 500;
constexpr uint32_t LOADING_STYLE = 0x80;
constexpr float START_FIELD_OF_VIEW = 0.8f, START_FAR_PLANE = 40000.0f;
constexpr Vec3  START_UP = {0, 0, -1};

UiChSummary s_summary;
// Result of the last UiChSummarySet. ChooseTarget reads s_summary only when this is true.
bool        s_summaryFilled;

bool IsZero(const uint8_t key[16]) {
    return std::all_of(key, key + 16, [](uint8_t b) { return b == 0; });
}

// The summary's place: its instance, else its map in the district travel would choose when the
// account may play there.
UiTravelTarget SummaryTarget(const UiChSummary & summary) {
    uint8_t key[16];
    static_assert(sizeof key == sizeof summary.location);
    std::memcpy(key, summary.location, sizeof key);
    // An instance key that is not all zero wins over the summary's map.
    if (!IsZero(key))
        return UiTravelTargetInstance(key);
    UiTravelTarget target = UiTravelTargetMap(summary.map);
    // A map number outside the table must not be asked for its district. UiGameEnterGame checks
    // the range again and falls back to map 0.
    if (summary.map >= CONST_MAP_NONE)
        return target;
    int32_t territory = 0;
    uint32_t language = 0;
    UiGetDistrict(summary.map, &territory, &language);
    // When the territories do not fit, the target keeps the territory and language
    // UiTravelTargetMap gave it.
    if (GcTerritoriesCompatible(uint32_t(GcGetAccountTerritory()), territory)) {
        target.territory = territory;
        target.language = int32_t(language);
    }
    return target;
}

// The order is the rule: an explicit map, the start's instance, the reset flag, the summary, then
// map 0. EnterWith leaves start.instanceKey zero, so a character played from the selection (map
// 877) passes the first two steps and goes by the flag or its summary.
UiTravelTarget ChooseTarget(uint32_t map, const UiCharacterStart & start) {
    if (map != CONST_MAP_NONE)
        return UiTravelTargetMap(map);
    if (!IsZero(start.instanceKey))
        return UiTravelTargetInstance(start.instanceKey);
    if (ParamGetFlag(PARAM_RESETMAP))
        return UiTravelTargetMap(0);
    if (s_summaryFilled)
        return SummaryTarget(s_summary);
    return UiTravelTargetMap(0);
}

// The key goes to the mission client and not into the start record, whose own key stays zero.
void EnterWith(const uint8_t key[GC_RECORD_BYTES], const wchar_t characterName[GC_NAME_UNITS], uint32_t length,
               const uint8_t data[], uint32_t map, uint32_t status) {
    MsCliSetInstanceKey(key);
    // One unit more than the record's name field, so the copy is terminated even when the name
    // fills all GC_NAME_UNITS.
    wchar_t name[GC_NAME_UNITS + 1] = {};
    std::copy_n(characterName, GC_NAME_UNITS, name);
    MsCliSetInstanceName(name);
    // The length comes with the record and is cut to the data field's size, so the summary parser
    // is never given more than GC_CHARACTER_DATA_BYTES.
    UiCharacterStart start{{}, status, std::min<uint32_t>(length, GC_CHARACTER_DATA_BYTES), data};
    UiGameEnterGame(s_state.frame, map, start);
}

// The map's first frame, drawn without waiting for its textures.
void DrawFirstFrame(const Vec3 & eye, const Vec3 & target) {
    ModelSkipTextureWait(1);
    const uint32_t width = GrDeviceGetOption(nullptr, GR_OPT_WIDTH);
    const uint32_t height = GrDeviceGetOption(nullptr, GR_OPT_HEIGHT);
    // A zero height would be divided by in the aspect ratio; 1600 by 1200 gives 1.33. Without a
    // size the drawing is left out, but the texture wait is still restored and the scene ended.
    if (width && height) {
        // Both transforms are pushed here and popped after MapDraw, so the start camera does not
        // stay in the device.
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        GrTransformPerspective(GR_TRANSFORM_PROJECTION, GR_FOV_VERTICAL, START_FIELD_OF_VIEW, START_FAR_PLANE,
                               float(width) / float(height));
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, START_UP);
        // The list MapDraw is given is rendered after the pops, in one call, and only when it
        // holds something.
        std::vector<HandleRec *> models;
        MapDraw(&models, nullptr, {0.0f, nullptr, nullptr});
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        if (!models.empty())
            GrDeviceRenderModels(nullptr, uint32_t(models.size()), models.data(), 0);
    }
    ModelSkipTextureWait(0);
    GrDeviceEndScene(nullptr);
}

} // namespace

// Hands out the module's one summary itself, not a copy; the next UiGameEnterGame resets and
// refills it.
UiChSummary & StoredSummary() {
    return s_summary;
}

void OnPlayCharacter(const FrNotify & notify) {
    // The selection's enter-game record, its online status chosen there.
    if (const auto * play = reinterpret_cast<const CharPlayRecord *>(notify.data))
        EnterWith(reinterpret_cast<const uint8_t *>(play->map), play->name, play->length, play->data, CONST_MAP_NONE,
                  play->status);
}

void OnPlayNewCharacter(const FrNotify & notify) {
    const auto * record = reinterpret_cast<const CharCreatePlayRecord *>(notify.data);
    if (!record || !record->character)
        return;
    // Without this OnTravelStarts would still see an entry under way and return before it makes
    // the loading screen.
    s_state.flags &= ~UI_GAME_FLAG_ENTERING;
    const GcCharacterEntry & c = *record->character;
    EnterWith(c.record, c.name, c.length, c.data, record->map, FRIEND_STATUS_UNKNOWN);
}

void OnEnterFromPregame(const FrNotify & notify) {
    const FrameId box = FrCreate(s_state.frame, 0, UI_GAME_CHILD_ENTER_CANCEL, DlgNetCancelProc, 0, nullptr);
    ActLoginDevName("UiGame", L"EnterCancel", box);
    // The cancel box is not among the screens this disables, so it can still be answered;
    // OnCancelBox enables them again.
    UiGameEnableScreens(false);
    s_state.flags |= UI_GAME_FLAG_ENTERING;
    // Only whether there is data counts here. OnCharacterCreation later passes the flag on to the
    // creation screen as 1 or 0.
    if (notify.data)
        s_state.flags |= UI_GAME_FLAG_WITH_CHARACTER;
    else
        s_state.flags &= ~UI_GAME_FLAG_WITH_CHARACTER;
    // The request goes out last, because OnTravelStarts and OnCharacterCreation act by the flags
    // set above.
    MsCliRedirectToMap(notify.data != 0);
}

void OnTravelStarts(const uint32_t words[3]) {
    if (s_state.flags & UI_GAME_FLAG_ENTERING)
        return;
    // Clears leaving and log-out too, so the marks of the last session do not reach the next one.
    s_state.flags = 0;
    // Stays off until UiGameStartView turns it on again.
    DnStatEnable(false);
    FrDestroyChildren(s_state.frame);
    const LdFrameParam param{words[0], words[1], words[2]};
    const FrameId loading = FrCreate(s_state.frame, LOADING_STYLE, UI_GAME_CHILD_LOADING, LdFrameProc,
                                     reinterpret_cast<uintptr_t>(&param), nullptr);
    FrSetOrderKey(loading, 0);
    UiGameSetDownloadMode(UI_GAME_DOWNLOAD_LOADING);
}

void OnMapLoad(const MsCliLoadNoticeRecord & record) {
    ASSERT(record.name && record.result);
    // A download mode still waiting for its second tick would otherwise replace the map-load mode
    // set next.
    FrUnsubscribeMessage(s_state.frame, FR_MSG_TICK);
    DnSetMode(DOWNLOAD_MAP_LOAD);
    SndFadeOutAll(SOUND_FADE_MS);
    // A load notice that no session end preceded: the last map goes first.
    CloseMap();
    *record.result = MapOpenWithProgress(record.name, nullptr, nullptr) ? 1 : 0;
    // On failure the caller reads 0 in record.result. The last map is already closed by then, and
    // the connect flags keep their old value.
    if (!*record.result)
        return;
    // Kept for UiGameStartView, which hands them to the view; bit 0 also decides what ends the
    // loading screen.
    s_state.connectFlags = record.d;
    MapSetId(record.map);
    SndSetMusicMode(record.map);
    SndSetMusicState(record.kind == 0 ? 1 : 0, 0);
    const MapRect rect = MapGetRect();
    // The bounds are those of the map just opened, so this cannot move above the open.
    AgSetWorldBounds(rect.minX, rect.minY, rect.maxX, rect.maxY);
    AvInitialize();
    // The in-game camera's opening view of the start position, the start angle its yaw.
    Vec3 eye, target;
    UiCamComputeStartView({record.x, record.y, 0}, &eye, record.angle, &target);
    LogPrintA(0, "trace ui game start view eye %.2f %.2f %.2f target %.2f %.2f %.2f", double(eye.x), double(eye.y),
              double(eye.z), double(target.x), double(target.y), double(target.z));
    Vec3 direction;
    MapUpdate(eye, target, 0.0f, START_UP, &direction);
    DrawFirstFrame(eye, target);
}

// Shuts down in the reverse order of OnMapLoad: the agent view goes before the map it was started
// on.
void CloseMap() {
    if (!MapIsOpen())
        return;
    AvShutdown();
    MapClose();
}

} // namespace IUiGame

// The summary must be parsed before ChooseTarget, which may take the destination from it.
void UiGameEnterGame(FrameId frame, uint32_t map, const UiCharacterStart & start) {
    using namespace IUiGame;
    const uint32_t session[2] = {1, 0};
    FrBroadcastMessage(UI_MSG_GAME_SESSION, session, 0);
    FriendSetStatus(start.friendStatus == FRIEND_STATUS_UNKNOWN ? 1 : start.friendStatus);
    bool converted = false;
    UiChSummaryInit(&s_summary);
    s_summaryFilled = UiChSummarySet(&s_summary, start.summaryLength, start.summary, &converted);
    UiTravelTarget target = ChooseTarget(map, start);
    // The range test comes first because ConstGetMission is asked only for numbers below
    // CONST_MAP_NONE. Map 877 or a map of type 21 becomes map 0; a target of another kind passes
    // unchecked.
    if (target.kind == UI_TRAVEL_KIND_MAP &&
        (target.map >= CONST_MAP_NONE || ConstGetMission(target.map)->type == MAP_TYPE_NO_ENTRY))
        target = UiTravelTargetMap(0);
#ifdef OV_DEV
    LogPrintA(0, "trace ui game enter target %u kind %u screen %u", target.map, target.kind, UiGetScreenState());
#endif
    UiGameTravel(frame, target, 0);
}
