// The game-screen frame's travel: destinations, the party's requests inside a party outpost, the
// mission client's redirects behind the cancel box elsewhere, and the messages that ask for it.
#include "Ui/Shell/GameScreen/UiTravel.h"
#include "Ui/Shell/GameScreen/UiGame.h"
#include "Ui/Shell/GameScreen/UiGameParts.h"
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"
#include "Net/Game/Protocol/PyMsgSend.h"
#include "Ui/Controls/District/UiCtlDistrict.h"
#include "Ui/Shell/Dialogs/DlgNetCancel.h"

#include <cstring>

namespace IUiGame {
namespace {

// Turns requests to travel into a target and carries the target out in one of two ways. The travel
// messages and an accepted travel question end in UiGameTravel, which remembers the target in
// s_state.lastTravel. Inside a party outpost it then sends a party request; elsewhere it opens the
// cancel box, disables the screens and redirects the mission client. In both ways the target's
// kind selects the call and the fields that count. A cancelled box and a declined question end in
// the same broadcast.
constexpr uint32_t MAP_549 = 549;
constexpr uint32_t FLAG_PARTY_0 = 0, FLAG_PARTY_1 = 1;
// The return journey's redirect: region slot 1, map 0, the current territory, any district.
constexpr uint32_t RETURN_SLOT = 1, RETURN_MAP = 0;
// An instance is rejoined through region slot 2.
constexpr uint32_t INSTANCE_SLOT = 2;
constexpr uint32_t NOTIFY_DECLINED = 9, NOTIFY_ACCEPTED = 11, NOTIFY_CANCELLED = 7;

// Inside a party outpost the party travels together.
bool InPartyOutpost() {
    return MsCliIsMapFlag1() && !MsCliIsExplorable() && !MsCliIsGameFlag0();
}

// The flag matters only here: Redirect does not take it, so outside a party outpost FLAG_PARTY_0
// and FLAG_PARTY_1 travel alike.
void TravelWithParty(const UiTravelTarget & t, uint32_t flag) {
    switch (t.kind) {
    case UI_TRAVEL_KIND_MAP: PyCliRequest184(t.map, uint32_t(t.territory), t.district, uint32_t(t.language), flag); break;
    case UI_TRAVEL_KIND_INSTANCE: PyCliSendRequest183(t.instanceKey, flag); break;
    case UI_TRAVEL_KIND_RETURN: PyCliSendRequest185(flag); break;
    default: break;
    }
}

void Redirect(const UiTravelTarget & t) {
    switch (t.kind) {
    case UI_TRAVEL_KIND_MAP:
        // An outpost map asks for its region slot with 1, other maps with 0.
        MsCliRedirect(MsCliMapToRegionSlot(t.map, UiTravelIsOutpost(t) ? 1 : 0), t.map, t.territory, t.district,
                      uint32_t(t.language));
        break;
    case UI_TRAVEL_KIND_INSTANCE: MsCliRedirectToDistrict(INSTANCE_SLOT, t.instanceKey); break;
    case UI_TRAVEL_KIND_RETURN: MsCliRedirect(RETURN_SLOT, RETURN_MAP, -3, 0, uint32_t(-1)); break;
    default: break;
    }
}

void BroadcastAborted() {
    FrBroadcastMessage(UI_MSG_TRAVEL_ABORTED, nullptr, 0);
}

} // namespace

void OnTravelMessage(uint32_t message, uintptr_t data) {
    switch (message) {
    case UI_MSG_TRAVEL_MAP549: UiGameTravel(s_state.frame, UiTravelTargetMap(MAP_549), FLAG_PARTY_1); break;
    case UI_MSG_TRAVEL_RECORD:
        // The data is a 16-byte instance key. It is copied into the target, so it need not outlive
        // the message.
        ASSERT(data);
        UiGameTravel(s_state.frame, UiTravelTargetInstance(reinterpret_cast<const uint8_t *>(data)), FLAG_PARTY_1);
        break;
    case UI_MSG_TRAVEL_LAST_OUTPOST: {
        const uint32_t map = MsCliGetLastOutpostMapId();
        // Without a known last outpost the message does nothing; no abort is broadcast either.
        if (map != MSCLI_MAP_NONE)
            UiGameTravel(s_state.frame, UiTravelTargetMap(map), FLAG_PARTY_0);
        break;
    }
    case UI_MSG_TRAVEL_KIND2: UiGameTravel(s_state.frame, UiTravelTargetReturn(), FLAG_PARTY_1); break;
    case UI_MSG_TRAVEL_TO_DISTRICT:
        ASSERT(data);
        UiGameTravel(s_state.frame, UiTravelTargetDistrict(*reinterpret_cast<const DistrictTarget *>(data)), FLAG_PARTY_1);
        break;
    default: break;
    }
}

void OnTravelQuestion(const FrNotify & notify) {
    // Accepting travels to s_state.lastTravel, so the target must have been stored there before
    // the question is answered.
    if (notify.code == NOTIFY_ACCEPTED)
        UiGameTravel(s_state.frame, s_state.lastTravel, FLAG_PARTY_0);
    else if (notify.code == NOTIFY_DECLINED)
        BroadcastAborted();
}

void OnTravelCancelled(const FrNotify & notify) {
    // The box's own handling runs for each code; the broadcast follows only on a cancel.
    OnCancelBox(notify);
    if (notify.code == NOTIFY_CANCELLED)
        BroadcastAborted();
}

} // namespace IUiGame

// Sets only the map and the kind; district, language and territory stay as UiTravelTarget
// constructs them until UiTravelTargetDistrict fills them in.
UiTravelTarget UiTravelTargetMap(uint32_t map) {
    UiTravelTarget target;
    target.map = map;
    target.kind = UI_TRAVEL_KIND_MAP;
    return target;
}

UiTravelTarget UiTravelTargetDistrict(const DistrictTarget & district) {
    UiTravelTarget target = UiTravelTargetMap(district.mapId);
    target.district = district.number;
    target.language = district.language;
    target.territory = district.territory;
    return target;
}

UiTravelTarget UiTravelTargetInstance(const uint8_t key[16]) {
    ASSERT(key);
    UiTravelTarget target;
    std::memcpy(target.instanceKey, key, sizeof target.instanceKey);
    target.kind = UI_TRAVEL_KIND_INSTANCE;
    return target;
}

UiTravelTarget UiTravelTargetReturn() {
    UiTravelTarget target;
    target.kind = UI_TRAVEL_KIND_RETURN;
    return target;
}

// The kind is tested first because only a map target has its map field filled in by the builders
// above.
bool UiTravelIsOutpost(const UiTravelTarget & target) {
    return target.kind == UI_TRAVEL_KIND_MAP && MsCliIsOutpostMap(target.map);
}

void UiGameTravel(FrameId frame, const UiTravelTarget & target, uint32_t flag) {
    using namespace IUiGame;
    if (FrGetChild(frame, UI_GAME_CHILD_PREGAME))
        FrFlushModelCache();
    // Stored before the branch, so party requests are remembered too. OnTravelQuestion passes this
    // very object, and the assignment then leaves it unchanged.
    s_state.lastTravel = target;
    if (InPartyOutpost()) {
        TravelWithParty(target, flag);
        return;
    }
    // Nothing to wait for: no box that only a cancel would take away.
    if (target.kind == UI_TRAVEL_KIND_NONE)
        return;
    // A travel asked for again replaces the box of the one before.
    if (const FrameId box = Live(UI_GAME_CHILD_TRAVEL_CANCEL))
        FrDestroy(box);
    // The box comes before the redirect, so that OnConnectionFailed finds it when an answer
    // arrives.
    FrCreate(frame, 0, UI_GAME_CHILD_TRAVEL_CANCEL, DlgNetCancelProc, 0, nullptr);
    UiGameEnableScreens(false);
    Redirect(target);
}
