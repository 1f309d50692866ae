// Travel and redirect: the pending travel (and one deferred behind it), the pending redirect, and
// the connection layer's answers 29 (redirect), 30 (travel) and 31 (game connection closed).
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Guild/GuCli.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Mission/MsnMapRules.h"
#include "Const/ConstMission.h"
#include "Engine/Events/Evt.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Map/Map.h"
#include "Net/Game/Auth/GcAccount.h"
#include "Net/Game/Auth/GcAuthPayloads.h"
#include "Net/Game/Session/GcGame.h"

#include <cstring>

using MissionClient::CContext;
using MissionClient::Redirect;
using MissionClient::Travel;
using namespace MissionClient;

namespace IMsCliTravel {

constexpr int32_t  TERRITORY_CURRENT = -3;
constexpr uint32_t TARGET_NONE = 0xFFFFFFFF;
constexpr uint32_t VALUE_NONE = 0xFFFFFFFF;
// Only the low five bits of a slot are range checked; higher bits are passed on unchanged. Slot
// 0x30 has 16 there and is accepted, 0x31 has 17 and is refused.
constexpr uint32_t SLOT_BITS = 31;
constexpr uint32_t SLOT_LAST = 16;
constexpr uint32_t KIND_DEFAULT = 1, KIND_DISTRICT = 2, KIND_MAP = 3;
constexpr uint32_t RESULT_SILENT = 1, RESULT_RETRY = 20;
constexpr uint32_t CANCEL_REDIRECT = 15, CANCEL_TRAVEL = 16;

struct Msg406 {
    uint32_t code, map;
};

struct Msg426 {
    uint32_t code;
    uint8_t  descriptor[24];
    uint32_t value, territory, map, resumable, valueE;
};
// The handler casts the received record straight to this struct, so its layout must match the
// message: 4 + 24 + 5 * 4 = 48.
static_assert(sizeof(Msg426) == 48);

#pragma pack(push, 1)
struct TravelPayload {  // 30
    uint32_t result;
    uint32_t value, map;
    uint8_t  descriptor[24];
    uint32_t valueE, guild, valueF;
};
#pragma pack(pop)
static_assert(sizeof(TravelPayload) == 48);

// The travel's guild word is the guild client's at the time the travel was asked for.
void Start(CContext * c, const Travel & travel, uint32_t notify) {
    // Tells listeners whether the travel leads back to the map already open; a resumable value
    // other than 1 counts as a different one.
    const bool same = MapIsOpen() && travel.map == c->mapId && c->instanceKind == 0 && travel.resumable == 1;
    const uint32_t notice[] = {travel.map, same ? 1u : 0u, notify};
    FrBroadcastMessage(UI_MSG_MISSION_S426, notice, 0);
    // The record and the flag are set before the connection is asked, so the pending state is
    // complete when the request goes out. The broadcast above comes while the context still holds
    // the previous travel.
    c->travel = travel;
    c->gameFlags |= GAME_FLAG_TRAVEL;
    EvtSetContextMapId(travel.map);
    MsCliConnTravel(c->travel);
}

// Clears the record and marks the redirect pending.
Redirect & Begin(CContext * c, uint32_t kind) {
    c->gameFlags |= GAME_FLAG_REDIRECT;
    c->redirect = {};
    c->redirect.kind = kind;
    // The reference goes into the context. Callers fill it before they call the connection,
    // because MsCliRetryRedirect and the answer handler read the request back from there.
    return c->redirect;
}

void RedirectToMap(uint32_t slot, uint32_t map, int32_t territory, uint32_t target, uint32_t value) {
    // A refused slot returns before Begin, so the earlier redirect record and the pending flag
    // stay as they were.
    if ((slot & SLOT_BITS) > SLOT_LAST) {
        LogPrintA(LOG_LEVEL_ERROR, "RedirectMission: %d %08x", int32_t(map), slot);
        return;
    }
    Redirect & r = Begin(MsCliGetContext(), KIND_MAP);
    r.slot = slot;
    r.map = map;
    r.territory = territory;
    r.target = target;
    r.value = value;
    const uint8_t zero[16] = {};
    MsCliConnRedirect(int32_t(slot), map, target, territory, zero, value);
}

// Success turns the redirect into a travel at once, using the address from the answer. Result 1
// ends without a word, 20 may try a fallback, and any other result is broadcast with its code.
void OnRedirectAnswer(CContext * c, const GcRedirectPayload & answer) {
    // Cleared before the branches, since the fallback sets the redirect flag again; clearing it
    // afterwards would lose the new request.
    c->gameFlags &= ~(GAME_FLAG_REDIR_CANCELLED | GAME_FLAG_REDIRECT);
    if (answer.result == 0) {
        Travel travel;
        travel.value = answer.value;
        travel.map = answer.map;
        travel.resumable = MsCliIsOutpostMap(answer.map) ? 1 : 0;
        std::memcpy(travel.descriptor, answer.address, sizeof travel.descriptor);
        travel.valueE = answer.valueE;
        // Carries the flag given to MsCliRedirectDefault over into the travel; the answer doesn't
        // supply it.
        travel.valueF = c->redirect.defaultFlag;
        travel.guild = GuCliGetOwnGuildId();
        Start(c, travel, 1);
    } else if (answer.result == RESULT_RETRY) {
        // The fallback asks for slot 1 with map 0. It is itself stored as a map redirect with map
        // 0, so a second answer 20 fails this test and the retries end there.
        if (c->redirect.kind == KIND_DISTRICT || c->redirect.map)
            RedirectToMap(1, 0, TERRITORY_CURRENT, TARGET_NONE, VALUE_NONE);
    } else if (answer.result != RESULT_SILENT) {
        MsCliTravelAnswer notice{answer.result, {}, answer.value};
        std::memcpy(notice.descriptor, answer.address, sizeof notice.descriptor);
        FrBroadcastMessage(UI_MSG_MISSION_110, &notice, 0);
    }
}

void OnTravelAnswer(CContext * c, const TravelPayload & answer) {
    // The travel flag must go first, because starting the deferred travel below sets it again.
    c->gameFlags &= ~(GAME_FLAG_TRAVEL_CANCELLED | GAME_FLAG_TRAVEL);
    if (answer.result == 0) {
        if (c->mapFlags & MSCLI_MAP_FLAG_SESSION) {
            // A new map's answer before the old connection's close: the old session ends first.
            LogPrintA(LOG_LEVEL_ERROR, "Mission: a session starts while one runs; the running one ends");
            // A travel stored meanwhile and a pending redirect belong to the new session.
            const uint32_t kept = c->gameFlags & (GAME_FLAG_DEFERRED | GAME_FLAG_REDIRECT);
            // The session flag is still set here and is set again for the new session just below,
            // so the old one is ended before the new one's state is filled in.
            MsCliEndSession();
            c->gameFlags |= kept;
        }
        c->mapFlags |= MSCLI_MAP_FLAG_SESSION;
        GuCliForgetOwnGuild();
        MsCliManFillSkillSet();
    }
    // Sent for success and failure alike, and before a deferred travel starts, so listeners hear
    // the end of one travel before the start of the next.
    MsCliTravelAnswer notice{answer.result, {}, 0};
    std::memcpy(notice.descriptor, answer.descriptor, sizeof notice.descriptor);
    FrBroadcastMessage(UI_MSG_MISSION_110, &notice, 0);
    if (c->gameFlags & GAME_FLAG_DEFERRED) {
        // Cleared before the start so that the stored travel runs once. The return skips the
        // answered flag and the languages, which then wait for the answer to this next travel.
        c->gameFlags &= ~GAME_FLAG_DEFERRED;
        Start(c, c->deferred, 1);
        return;
    }
    c->gameFlags |= GAME_FLAG_ANSWERED;
    MsCliSendLanguages();
}

} // namespace IMsCliTravel

using namespace IMsCliTravel;

// Starts at once, without the deferral that MsCliOnTerritory applies. The descriptor parameter is
// a plain pointer despite its [24], so the copy takes its size from the field.
void MsCliTravel(uint32_t value, uint32_t map, uint32_t resumable, const uint8_t descriptor[24], uint32_t valueE,
                 uint32_t valueF, uint32_t notify) {
    ASSERT(descriptor);
    Travel travel;
    travel.value = value;
    travel.map = map;
    travel.resumable = resumable;
    std::memcpy(travel.descriptor, descriptor, sizeof travel.descriptor);
    travel.valueE = valueE;
    travel.valueF = valueF;
    travel.guild = GuCliGetOwnGuildId();
    Start(MsCliGetContext(), travel, notify);
}

// The flag is kept in the record for two readers: a retry passes it again, and a successful answer
// copies it into the travel's valueF.
void MsCliRedirectDefault(uint32_t defaultFlag) {
    Begin(MsCliGetContext(), KIND_DEFAULT).defaultFlag = defaultFlag;
    MsCliConnRedirectDefault();
}

// No map is involved: this is the default redirect with the bool turned into 1 or 0.
void MsCliRedirectToMap(bool withCharacter) {
    MsCliRedirectDefault(withCharacter ? 1 : 0);
}

void MsCliRedirectToDistrict(uint32_t slot, const uint8_t district[16]) {
    ASSERT(district);
    Redirect & r = Begin(MsCliGetContext(), KIND_DISTRICT);
    r.slot = slot;
    // The district is copied into the record, so the caller's buffer isn't needed for a later
    // retry.
    std::memcpy(r.district, district, sizeof r.district);
    MsCliConnRedirect(int32_t(slot), 0, TARGET_NONE, TERRITORY_CURRENT, r.district, VALUE_NONE);
}

void MsCliRedirect(uint32_t slot, uint32_t map, int32_t territory, uint32_t target, uint32_t value) {
    RedirectToMap(slot, map, territory, target, value);
}

void MsCliRetryRedirect() {
    // A copy, not a reference: each request below clears the context's record in Begin before it
    // stores its arguments. With a reference, the district pointer would then point at the bytes
    // just wiped.
    const Redirect r = MsCliGetContext()->redirect;
    switch (r.kind) {
    case KIND_DEFAULT: MsCliRedirectDefault(r.defaultFlag); break;
    case KIND_DISTRICT: MsCliRedirectToDistrict(r.slot, r.district); break;
    case KIND_MAP: MsCliRedirect(r.slot, r.map, r.territory, r.target, r.value); break;
    default: break;
    }
}

// Sends the cancel at most once per pending travel, guarded by the cancelled flag, and then leaves
// in either case. The travel flag itself stays set until the answer arrives and OnTravelAnswer
// clears both.
void MsCliCancelTravelAndLeave() {
    CContext * c = MsCliGetContext();
    if ((c->gameFlags & GAME_FLAG_TRAVEL) && !(c->gameFlags & GAME_FLAG_TRAVEL_CANCELLED)) {
        c->gameFlags |= GAME_FLAG_TRAVEL_CANCELLED;
        MsCliConnCancel(CANCEL_TRAVEL);
    }
    MsCliConnLeave();
}

// Cancels the redirect first and the travel second, each only if pending and not yet cancelled.
// Unlike MsCliCancelTravelAndLeave it doesn't leave the connection.
void MsCliCancelPendingRequests() {
    CContext * c = MsCliGetContext();
    if ((c->gameFlags & GAME_FLAG_REDIRECT) && !(c->gameFlags & GAME_FLAG_REDIR_CANCELLED)) {
        c->gameFlags |= GAME_FLAG_REDIR_CANCELLED;
        MsCliConnCancel(CANCEL_REDIRECT);
    }
    MsCliFlushPendingGameEvent16();
}

void MsCliFlushPendingGameEvent16() {
    CContext * c = MsCliGetContext();
    if ((c->gameFlags & GAME_FLAG_TRAVEL) && !(c->gameFlags & GAME_FLAG_TRAVEL_CANCELLED)) {
        c->gameFlags |= GAME_FLAG_TRAVEL_CANCELLED;
        MsCliConnCancel(CANCEL_TRAVEL);
    }
}

bool MsCliIsOutpostMap(uint32_t map) {
    // Keeps out-of-range ids away from the mission table; they count as not an outpost.
    if (map >= MSCLI_MAP_NONE)
        return false;
    const uint32_t type = ConstGetMission(map)->type;
    return type == 2 || type == 14 || type == 18;
}

bool MsCliIsGameFlag0() {
    return MsCliGetContext()->gameFlags & GAME_FLAG_NO_RESUME;
}

// Stays true after a cancel too, since cancelling leaves the pending flags set until the answer
// comes.
bool MsCliIsGameFlag220() {
    return MsCliGetContext()->gameFlags & (GAME_FLAG_TRAVEL | GAME_FLAG_REDIRECT);
}

// Gives the descriptor of the travel started last; one that is still deferred isn't visible here.
// The buffer must hold 24 bytes.
void MsCliGetTravelDescriptor(uint8_t out[24]) {
    ASSERT(out);
    std::memcpy(out, MsCliGetContext()->travel.descriptor, 24);
}

// Each payload is checked for its minimum size and copied into a local, so data needs no
// alignment. Longer messages are accepted and the rest ignored. A short one breaks out to the log
// line at the end, while an unknown message returns without logging.
void MsCliOnAppMessage(uint32_t message, uint32_t bytes, const void * data) {
    CContext * c = MsCliGetContext();
    switch (message) {
    case 29:
        if (bytes < sizeof(GcRedirectPayload))
            break;
        GcRedirectPayload redirect;
        std::memcpy(&redirect, data, sizeof redirect);
        OnRedirectAnswer(c, redirect);
        return;
    case 30:
        if (bytes < sizeof(TravelPayload))
            break;
        TravelPayload travel;
        std::memcpy(&travel, data, sizeof travel);
        OnTravelAnswer(c, travel);
        return;
    case 31: {
        if (bytes < 4)
            break;
        uint32_t reason;
        std::memcpy(&reason, data, sizeof reason);
        MsCliOnGameClosed(reason);
        return;
    }
    default:
        return;
    }
    LogPrintA(LOG_LEVEL_ERROR, "Mission: application message %u of %u bytes ignored", message, bytes);
}

int OnErrorRedirect(const void * record, void *) {
    const uint32_t map = static_cast<const Msg406 *>(record)->map;
    const uint32_t flag = MsCliIsOutpostMap(map) ? 1 : 0;
    const uint32_t slot = MsCliMapToRegionSlot(map, flag);
    // Without a region slot for the map no redirect is sent. The handler returns 1 on both paths.
    if (slot == MSN_REGION_SLOT_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "OnErrorRedirect: ms%d mp%d", int32_t(map), int32_t(flag));
        return 1;
    }
    RedirectToMap(slot, map, TERRITORY_CURRENT, TARGET_NONE, VALUE_NONE);
    return 1;
}

int MsCliOnTerritory(const void * record, void *) {
    const auto * msg = static_cast<const Msg426 *>(record);
    // Only the low byte counts, read as signed: 0xFD becomes -3. The territory is set even when
    // the travel itself is deferred.
    GcSetTerritory(int32_t(int8_t(uint8_t(msg->territory))));
    Travel travel;
    travel.value = msg->value;
    travel.map = msg->map;
    travel.resumable = msg->resumable;
    std::memcpy(travel.descriptor, msg->descriptor, sizeof travel.descriptor);
    travel.valueE = msg->valueE;
    // Read now rather than at the start of the travel: if this one is deferred, OnTravelAnswer may
    // have made the guild client forget its guild by then.
    travel.guild = GuCliGetOwnGuildId();
    CContext * c = MsCliGetContext();
    if (c->gameFlags & GAME_FLAG_TRAVEL) {
        // There is room for one deferred travel, so a later message replaces an earlier one.
        // OnTravelAnswer starts it once the running travel is answered.
        c->deferred = travel;
        c->gameFlags |= GAME_FLAG_DEFERRED;
        return 1;
    }
    Start(c, travel, 1);
    return 1;
}
