// The mission client's context: its life in property slot 17, its reset, queries and setters,
// and the forwarders to the team table, the score entries and the character summary.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Mission/MsnCharSummary.h"
#include "Client/Mission/MsnMapRules.h"
#include "Const/ConstMission.h"
#include "Engine/Events/Evt.h"
#include "Net/Game/Auth/GcAccount.h"

#include <cstring>

using MissionClient::CContext;

// Keeps the mission client's one CContext in a property slot and gives the rest of the client its
// queries and setters. A static initialiser registers the create and destroy functions, and later
// access goes through MsCliGetContext, which asserts that the slot is filled. Queries about the
// current map share Mission, whose null result they turn into 0 or false. Most team queries share
// Teams, which insists on instance kind 1. MsCliGameEnter and MsCliGameLeave bracket the time in
// which application messages reach the mission client.
bool MsCliRegisterContextSlot() {
    PropRegisterSlotCreate(MSCLI_PROP_SLOT, MsCliContextCreate);
    PropRegisterSlotDestroy(MSCLI_PROP_SLOT, MsCliContextDestroy);
    return true;
}

namespace IMsCliApi {

// Before the program starts; linked in with MsCliGetContext, which every operation calls.
const bool s_registered = MsCliRegisterContextSlot();

// The mission record of the current map; null for none (877 and above are stored, never looked up).
const ConstMission * Mission() {
    const uint32_t map = MsCliGetContext()->mapId;
    return map < MSCLI_MAP_NONE ? ConstGetMission(map) : nullptr;
}

// Passes on messages 29 to 31 and ignores the rest. The payload begins directly behind the header,
// hence header + 1.
void OnAppMessage(const EvtDispatch *, const void * data) {
    const auto * header = static_cast<const EvtAppMessage *>(data);
    switch (header->messageId) {
    case 29:
    case 30:
    case 31:
        MsCliOnAppMessage(header->messageId, header->bytes, header + 1);
        break;
    default:
        break;
    }
}

const CContext & Context() {
    return *MsCliGetContext();
}

} // namespace IMsCliApi

using IMsCliApi::Context;

// The team table must be initialised before the reset, because the reset clears that table.
void * MsCliContextCreate() {
    auto * context = new CContext;
    MsnTeamTableInit(&context->teams);
    MsCliContextReset(context);
    return context;
}

// Accepts null. The team table is torn down by its own function while the context that holds it
// still exists.
void MsCliContextDestroy(void * value) {
    auto * context = static_cast<CContext *>(value);
    if (!context)
        return;
    MsnTeamTableDestroy(&context->teams);
    delete context;
}

// The slot keeps ownership; callers borrow the pointer and must not delete it.
CContext * MsCliGetContext() {
    auto * context = static_cast<CContext *>(PropGetSlot(MSCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void MsCliReset() {
    MsCliContextReset(MsCliGetContext());
}

// Brings the context back to the state of no map and no instance. It serves both a new context and
// MsCliReset, so it may only rely on what MsCliContextCreate has set up before. The last outpost,
// the player number, the instance key and the pregame text are not assigned in this body.
void MsCliContextReset(CContext * c) {
    ASSERT(c);
    MsCliClockReset(c);
    MsCliManWorkReset(c);
    c->gameFlags = 0;
    // With this value Mission returns null, so the map type, region, flags and chapter all read as
    // 0 after a reset.
    c->mapId = MSCLI_MAP_NONE;
    c->observing = false;
    c->district = -1;
    c->districtRegion = MSCLI_REGION_UNKNOWN;
    c->instanceKind = MSCLI_INSTANCE_NONE;
    c->mapFlags = 0;
    c->timeOffset = 0;
    c->value432 = 0;
    // Ending the string at its first unit is enough to empty it; the units behind it keep their
    // old content.
    c->instanceName[0] = 0;
    c->text = {};
    MsCliTournReset(&c->tourn);
    c->feats.clear();
    MsnTeamTableClear(&c->teams);
    MsCliObserveReset(&c->observe);
    MsnScoreTableClear(&c->scores);
    MsCliProgressReset(c);
}

uint32_t MsCliGetInstanceKind() {
    return Context().instanceKind;
}

uint32_t MsCliGetMapId() {
    return Context().mapId;
}

uint32_t MsCliGetLastOutpostMapId() {
    return Context().lastOutpostMapId;
}

uint32_t MsCliGetLastOutpostKind() {
    return Context().lastOutpostKind;
}

int32_t MsCliGetDistrict() {
    return Context().district;
}

uint32_t MsCliGetDistrictRegion() {
    return Context().districtRegion;
}

uint32_t MsCliGetPlayerNumber() {
    return Context().playerNumber;
}

uint32_t MsCliGetValue432() {
    return Context().value432;
}

uint32_t MsCliGetAnnouncementNumber() {
    return Context().announcement;
}

// Adds the stored offset to the local file time. A reset sets the offset to 0, which leaves the
// plain local value until a new offset is stored.
int64_t MsCliGetInstanceTime() {
    return int64_t(TimeGetFileTime()) + Context().timeOffset;
}

bool MsCliIsExplorable() {
    return Context().mapFlags & MSCLI_MAP_FLAG_EXPLORABLE;
}

bool MsCliIsMapFlag1() {
    return Context().mapFlags & MSCLI_MAP_FLAG_SESSION;
}

bool MsCliIsMapFlag2() {
    return Context().mapFlags & MSCLI_MAP_FLAG_B;
}

bool MsCliIsMapFlag3() {
    return Context().mapFlags & MSCLI_MAP_FLAG_C;
}

uint32_t MsCliGetMapFlags() {
    return Context().mapFlags;
}

uint32_t MsCliGetGameFlags() {
    return Context().gameFlags;
}

// Changes the session bit alone; the explorable bit and the other map flags keep their values.
void MsCliSetSessionRunning(bool running) {
    CContext * c = MsCliGetContext();
    c->mapFlags = running ? c->mapFlags | MSCLI_MAP_FLAG_SESSION : c->mapFlags & ~MSCLI_MAP_FLAG_SESSION;
}

// A result of 0 also stands for having no current map, so callers cannot tell the two apart by the
// value.
uint32_t MsCliGetMapType() {
    const ConstMission * mission = IMsCliApi::Mission();
    return mission ? mission->type : 0;
}

// The value returned is the region member of the mission record, or 0 without a map.
uint32_t MsCliGetMapField4() {
    const ConstMission * mission = IMsCliApi::Mission();
    return mission ? mission->region : 0;
}

uint32_t MsCliGetMapRecordFlags() {
    const ConstMission * mission = IMsCliApi::Mission();
    return mission ? mission->flags : 0;
}

uint32_t MsCliGetMapChapterIndex() {
    const ConstMission * mission = IMsCliApi::Mission();
    return mission ? mission->chapter : 0;
}

bool MsCliIsObserving() {
    return IMsCliApi::Context().observing;
}

bool MsCliIsMapChapter5() {
    const ConstMission * mission = IMsCliApi::Mission();
    return mission && mission->chapter == 5;
}

// Without a current map the rule is still asked, with 0 for both the map type and the record
// flags.
bool MsCliCheckMapTypeRule() {
    return MsnCheckMapTypeRule(GcGetTerritory(), Context().instanceKind, MsCliGetMapType(), MsCliGetMapRecordFlags());
}

// Chat lines of every script: the map type 4, the international territory, or an explorable
// instance whose map allows them.
bool MsCliIsAnyScriptAllowed() {
    constexpr uint32_t ANY_SCRIPT_TYPE = 4, ANY_SCRIPT_EXPLORABLE_TYPE = 6, ANY_SCRIPT_FLAG = 0x40000;
    constexpr int32_t  INTERNATIONAL = -2;
    const uint32_t type = MsCliGetMapType();
    if (type == ANY_SCRIPT_TYPE || GcGetTerritory() == INTERNATIONAL)
        return true;
    // Both map conditions count only in instance kind 1. A type 6 map passes there without the
    // flag, while in another instance kind it fails even with the flag set, unless the territory
    // is international.
    return MsCliGetInstanceKind() == 1 && ((MsCliGetMapRecordFlags() & ANY_SCRIPT_FLAG) || type == ANY_SCRIPT_EXPLORABLE_TYPE);
}

// Looks at the account's territory, not at the one GcGetTerritory returns for the script and map
// type rules.
bool MsCliIsAccountTerritory56() {
    const int32_t territory = GcGetAccountTerritory();
    return territory == 5 || territory == 6;
}

// Works for a given map, not the current one. The range check must stay ahead of the lookup, whose
// result is dereferenced without a null test.
uint32_t MsCliMapToRegionSlot(uint32_t map, uint32_t flag) {
    if (map >= MSCLI_MAP_NONE)
        return MSN_REGION_SLOT_NONE;
    return MsnRegionSlotLookup(flag, ConstGetMission(map)->type);
}

// Points into the context, so the bytes behind it change with the next MsCliSetInstanceKey.
const uint8_t * MsCliGetInstanceKey() {
    return MsCliGetContext()->instanceKey;
}

// The array parameter is really a pointer, so the size comes from the context's field; the caller
// must supply at least that many bytes.
void MsCliSetInstanceKey(const uint8_t key[16]) {
    ASSERT(key);
    std::memcpy(MsCliGetContext()->instanceKey, key, sizeof(CContext::instanceKey));
}

// Points into the context: a later MsCliSetInstanceName or a reset changes the text under the
// caller.
const wchar_t * MsCliGetInstanceName() {
    return MsCliGetContext()->instanceName;
}

// The name must not be null. The unit count passed along is the limit for the copy into the
// context's fixed array.
void MsCliSetInstanceName(const wchar_t * name) {
    ASSERT(name);
    StrCopyW(MsCliGetContext()->instanceName, name, MSCLI_INSTANCE_NAME_UNITS);
}

const wchar_t * MsCliGetPregameParams() {
    return MsCliGetContext()->pregame;
}

void MsCliSetPregameParams(const wchar_t * text) {
    ASSERT(text);
    StrCopyW(MsCliGetContext()->pregame, text, MSCLI_PREGAME_UNITS);
}

// Pairs with MsCliGameLeave, which removes the same handler again.
void MsCliGameEnter() {
    EvtRegisterHandler(EVT_APP_MESSAGE, IMsCliApi::OnAppMessage, 0);
}

// The handler goes first, so no application message arrives through it once the session is being
// ended. The resume record is deleted last, after MsCliEndSession.
void MsCliGameLeave() {
    EvtUnregisterHandler(EVT_APP_MESSAGE, IMsCliApi::OnAppMessage);
    MsCliEndSession();
    MsCliDeleteResumeRecord();
}

namespace IMsCliApi {

// The common gate of the team queries below: they are meant for instance kind 1 only, and the
// assertion catches a call made in another kind.
const MsnTeamTable * Teams() {
    const CContext & c = Context();
    ASSERT(c.instanceKind == 1);
    return &c.teams;
}

} // namespace IMsCliApi

using IMsCliApi::Teams;

const uint16_t * MsCliTeamGetName(uint32_t index) {
    return MsnTeamGetName(Teams(), index);
}

uint32_t MsCliTeamGetColorIndex(uint32_t index) {
    return MsnTeamGetColorIndex(Teams(), index);
}

uint32_t MsCliTeamGetTerritory(uint32_t index) {
    return MsnTeamGetTerritory(Teams(), index);
}

uint32_t MsCliTeamGetStanding(uint32_t index) {
    return MsnTeamGetStanding(Teams(), index);
}

uint32_t MsCliTeamGetRating(uint32_t index) {
    return MsnTeamGetRating(Teams(), index);
}

const uint32_t * MsCliTeamGetEmblem(uint32_t index) {
    return MsnTeamGetEmblem(Teams(), index);
}

uint32_t MsCliGetTeamCount() {
    return MsnTeamGetCount(Teams());
}

uint32_t MsCliFindTeamOfAgent(uint32_t key, uint32_t n) {
    return MsnTeamFindOfAgent(Teams(), key, n);
}

void MsCliCollectTeamKeys(TArray<uint32_t> * keys) {
    MsnTeamCollectKeys(Teams(), keys);
}

// Reads the table directly instead of through Teams, so it may be asked in any instance kind.
bool MsCliHasTeamKey(uint32_t key) {
    return MsnTeamHasKey(&Context().teams, key);
}

uint32_t MsCliScoreLookup(uint32_t index) {
    return MsnScoreLookup(&Context().scores, index);
}

// Uses no context, so decoding a summary does not depend on the mission client's state; the same
// holds for the encoder.
bool MsCliDecodeCharSummary(size_t size, const void * record, MsnCharSummary * summary, bool * upgraded) {
    return MsnCharSummaryDecode(size, record, summary, upgraded);
}

void MsCliEncodeCharSummary(const MsnCharSummary * summary, TArray<uint8_t> * bytes) {
    MsnCharSummaryEncode(summary, bytes);
}
