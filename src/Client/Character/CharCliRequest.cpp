// The character client's requests to the server: each checks the local player's state first and
// then hands its fields to the request's sender.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstSkill.h"
#include "Engine/Agent/AgTimer.h"
#include "Engine/Map/MapNav.h"
#include "Net/Game/Protocol/CharMsg.h"

namespace ICharCliRequest {

// Stands between the client's callers and the message senders, deciding whether a request may go
// out. Some functions forward their arguments directly; others require a certain instance kind, an
// own character or a living one. Those that go through OwnActing also drop the character's current
// action before sending. A refused request is mostly silent, but the functions that return a
// number report a dead character with a nonzero value. The last functions send nothing themselves
// and read or change the own character's local state.
constexpr uint32_t HERO_LIMIT_35 = 37;
constexpr uint32_t HERO_LIMIT_36 = 38;

#ifdef OV_DEV
CharCliTestRequestHook s_requestHook;
#endif

CCharCliCharacter * Own() {
    return CharCliGetContext()->ownCharacter;
}

bool Alive(const CCharCliCharacter * own) {
    // A missing character counts as not alive, so callers that just want to send need no null
    // check of their own.
    return own && !(own->controlFlags & CHARCLI_CONTROL_DEAD);
}

// Answered instead of sending for a dead own character; never 0 (only bits 0-6 are used).
uint32_t Refusal(const CCharCliCharacter * own) {
    // Inverting leaves the high bits set, so the result differs from the 0 of the other outcomes.
    // Flags of 1 give 0xFFFFFFFE.
    return ~own->flags;
}

// The own character when present and alive, its action dropped; else null.
CCharCliCharacter * OwnActing() {
    CCharCliCharacter * own = Own();
    if (!Alive(own))
        return nullptr;
    // The action is dropped only after the check, so a dead character's state is left untouched,
    // and before the caller sends its request.
    own->ResetAction();
    return own;
}

// 0 without an own character, the refusal while it is dead; else 0 after sending.
template <class Send>
uint32_t SendIfAlive(Send send) {
    const CCharCliCharacter * own = Own();
    // The missing character is tested before Alive, since Refusal reads its flags. A caller cannot
    // tell this 0 from the 0 after sending.
    if (!own)
        return 0;
    if (!Alive(own))
        return Refusal(own);
    send();
    return 0;
}

bool InWorld() {
    // The hero requests 35 and 36 need kind 0 instead, so they and the requests behind this check
    // are not sent in the same kind of instance.
    return CharCliPeerInstanceKind() == 1;
}

} // namespace ICharCliRequest

using namespace ICharCliRequest;

bool CharCliInMapRect(float x, float y) {
    const MapRect rect = MapGetRect();
    // The lower edges belong to the map and the upper ones do not. With x from 0 to 100, 0 is
    // inside and 100 is outside. A NaN coordinate fails the comparisons and counts as outside.
    return x >= rect.minX && x < rect.maxX && y >= rect.minY && y < rect.maxY;
}

bool CharCliFindSkillByKeys(uint32_t key1, uint32_t key2, uint32_t * iterator, uint32_t * skill) {
    // The iterator holds the last id examined, so a walk starts with 0 and the first row looked at
    // is 1. It is stored before the test, so the next call resumes after a match instead of
    // finding it again. When nothing more matches, the skill output is left unchanged.
    for (uint32_t id = *iterator + 1; id < CONST_SKILL_NONE; ++id) {
        *iterator = id;
        const ConstSkill * row = ConstGetSkill(id);
        if (row->storeFlag == 1 && row->type == key1 && row->recharge == key2) {
            *skill = id;
            return true;
        }
    }
    return false;
}

uint32_t CharCliGetAgentCarriedItem(AgentId agent) {
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    // Slot 0 counts as a carried item just for this weapon type; an unknown agent or another type
    // gives 0.
    return record && record->weaponType == CHARCLI_WEAPON_CARRIED ? record->equipment[0] : 0;
}

void CharCliSendCommand23(uint32_t agent, uint32_t mode) {
    // The valid modes are 0, 1 and 2.
    ASSERT(mode <= 2);
    CharMsgSend23(agent, mode);
}

void CharCliSendCommand24(uint32_t agent, uint32_t second) {
    CharMsgSend24(agent, second);
}

void CharCliSendCommand25(uint32_t agent) {
    CharMsgSend25(agent);
}

void CharCliSendSkillBarRequest28(uint32_t value, uint32_t slot) {
    // Slots count from 0, so the eight valid ones are 0 to 7.
    ASSERT(slot <= 7);
    CharMsgSend28(value, slot);
}

void CharCliSendCompassRequest30(uint32_t value, const AgPosition * point) {
    if (InWorld())
        CharMsgSend30(value, point);
}

void CharCliSendCompassRequest31(const AgPosition * point) {
    if (InWorld())
        CharMsgSend31(point);
}

void CharCliSendHeroRequest35(uint32_t hero) {
    // Hero 0 is not valid, and the upper limit is one lower than for request 36: 38 is accepted
    // there but not here.
    ASSERT(hero && hero <= HERO_LIMIT_35);
    if (CharCliPeerInstanceKind() == 0)
        CharMsgSend35(hero);
}

void CharCliSendHeroRequest36(uint32_t hero) {
    ASSERT(hero && hero <= HERO_LIMIT_36);
    if (CharCliPeerInstanceKind() == 0)
        CharMsgSend36(hero);
}

void CharCliHeroClearAppearance(uint32_t hero) {
    // The local state is changed first, without waiting for an answer. Request 36 then goes out
    // only in instance kind 0, while request 92 goes out in any kind, so the two need not both be
    // sent.
    CharCliOnHeroDisable(hero);
    CharCliHeroStoreLook(hero, 0);
    CharCliSendHeroRequest36(hero);
    CharMsgSend92(hero, 0);
}

void CharCliSendRequest37(uint32_t value) {
    CharMsgSend37(value);
}

void CharCliSendEffectRequest38(uint32_t a, uint32_t b) {
    CharMsgSend38(a, b);
}

void CharCliSendEffectRequest39(uint32_t agent, uint32_t b) {
    CharMsgSend39(agent, b);
}

void CharCliSendAgentAction40(uint32_t mode, uint32_t agent) {
    CharMsgSend40(mode, agent);
}

void CharCliSendRequest42(uint32_t a, uint32_t b) {
    CharMsgSend42(a, b);
}

void CharCliSendWeaponRequest43(uint32_t agent, uint32_t a, uint32_t b) {
    CharMsgSend43(agent, a, b);
}

// Sent even while the own character is dead.
void CharCliOwnCharacterRequest44(uint32_t agent, uint32_t value) {
    CCharCliCharacter * own = Own();
    if (!InWorld() || !own)
        return;
    // OwnActing is not used here because it would turn a dead character away; the action is still
    // dropped before sending.
    own->ResetAction();
    CharMsgSend44(agent, value);
}

void CharCliOwnCharacterRequest46() {
    if (Alive(Own()))
        CharMsgSend46();
}

void CharCliOwnCharacterRequest47(uint32_t value) {
    // Presence is enough here, so a dead character can send this one, unlike request 46 above.
    if (Own())
        CharMsgSend47(value);
}

void CharCliSendCompassRequest49(uint32_t value, uint32_t count, const int32_t * pairs) {
    CharMsgSend49(value, count, pairs);
}

void CharCliSendRequest50(uint32_t value) {
    CharCliSendRequest50Ex(value, 1);
}

void CharCliSendRequest50Ex(uint32_t value, uint32_t b) {
    if (InWorld())
        CharMsgSend50(value, b);
}

void CharCliDropCarriedItem() {
    const CCharCliCharacter * own = Own();
    // Nothing is sent with empty hands, which the item lookup reports as 0.
    if (own && CharCliGetAgentCarriedItem(own->agent))
        CharMsgSend52();
}

void CharCliSendRequest53(uint32_t value) {
    CharMsgSend53(value);
}

void CharCliSendWeaponRequest56(uint32_t value) {
    CharMsgSend56(value);
}

void CharCliOwnCharacterRequest57(uint32_t agent) {
    if (OwnActing())
        CharMsgSend57(agent);
}

void CharCliSendGuildServiceRequest58(uint32_t a, uint32_t b, uint32_t count, const uint32_t * values) {
    if (Alive(Own()))
        CharMsgSend58(a, b, count, values);
}

uint32_t CharCliSendGuildFactionRequest59(uint32_t a, uint32_t b, uint32_t c) {
    return SendIfAlive([&] { CharMsgSend59(a, b, c); });
}

void CharCliSendGuildRegisterRequest60(uint32_t a, const wchar_t * name, const wchar_t * tag) {
    if (Alive(Own()))
        CharMsgSend60(a, name, tag);
}

void CharCliSendRequest62(uint32_t a, const uint32_t * record) {
    if (Alive(Own()))
        CharMsgSend62(a, record);
}

void CharCliOwnCharacterRequest63(uint32_t agent, uint32_t value) {
    if (OwnActing())
        CharMsgSend63(agent, value);
}

uint32_t CharCliSendVendorRequest65(uint32_t value) {
    return SendIfAlive([&] { CharMsgSend65(value); });
}

uint32_t CharCliSendSkillPlaceRequest66(uint32_t value) {
    return SendIfAlive([&] { CharMsgSend66(value); });
}

void CharCliOwnCharacterRequest69(uint32_t agent, uint32_t value) {
    if (OwnActing())
        CharMsgSend69(agent, value);
}

void CharCliSendRequest71(uint32_t agent, uint32_t value) {
    CharMsgSend71(agent, value);
}

void CharCliSendRequest72(uint32_t value) {
    CharMsgSend72(value);
}

void CharCliSendRequest74(uint32_t playerNumber) {
    CharMsgSend74(playerNumber);
}

void CharCliSendMapRequest73(uint32_t value) {
    CharMsgSend73(value);
}

void CharCliSendPropRequest75(uint32_t length, const void * bytes) {
    LogPrintA(0, "CharCliSendPropRequest75(%u)", length);
#ifdef OV_DEV
    // The test hook runs before the character check, so it sees the request even when no own
    // character exists and nothing is sent.
    if (s_requestHook)
        s_requestHook(length, bytes);
#endif
    if (Own())
        CharMsgSend75(length, static_cast<const uint8_t *>(bytes));
}

#ifdef OV_DEV
void CharCliTestSetPropRequestHook(CharCliTestRequestHook hook) {
    s_requestHook = hook;
}
#endif

void CharCliSendMapTravelRequest78(const AgPosition * point) {
    ASSERT(point);
    // A point outside the map and a dead or missing character are both dropped without a word to
    // the caller.
    if (CharCliInMapRect(point->x, point->y) && Alive(Own()))
        CharMsgSend78(point);
}

uint32_t CharCliOwnCharacterRequest79(uint32_t agent) {
    CCharCliCharacter * own = Own();
    if (!own)
        return 0;
    // These are the checks of SendIfAlive, written out because the action must also be dropped,
    // which needs a character that is not const.
    if (!Alive(own))
        return Refusal(own);
    own->ResetAction();
    CharMsgSend79(agent);
    return 0;
}

void CharCliSendVendorTransaction83(uint32_t a, uint32_t b, uint32_t itemCount, const uint32_t * items,
                                    const uint32_t * quantities, uint32_t c, uint32_t valueCount,
                                    const uint32_t * values, const uint32_t * flags) {
    if (!Alive(Own()))
        return;
    if (quantities) {
        // When every requested quantity equals what the item holds, the array is replaced by null.
        // Items holding 5 and 3 with quantities 5 and 3 send null; with 5 and 2 the array is sent.
        // The loop stops at the first difference, and an empty item list also ends in null.
        bool same = true;
        for (uint32_t i = 0; i < itemCount && same; ++i)
            same = ItCliItemGetQuantity(items[i]) == quantities[i];
        if (same)
            quantities = nullptr;
    }
    CharMsgSend80(a, b, itemCount, items, quantities, c, valueCount, values, flags);
}

uint32_t CharCliSendVendorQuote81(uint32_t value) {
    return SendIfAlive([&] { CharMsgSend81(value); });
}

void CharCliSendVendorRequest82(uint32_t a, uint32_t flag, uint32_t b, uint32_t itemCount, const uint32_t * items,
                                uint32_t c, uint32_t valueCount, const uint32_t * values) {
    // The flag is passed as a number but must be 0 or 1.
    ASSERT(flag <= 1);
    if (Alive(Own()))
        CharMsgSend82(a, flag, b, itemCount, items, c, valueCount, values);
}

uint32_t CharCliSendNameRequest84(uint32_t a, const wchar_t * name) {
    return SendIfAlive([&] { CharMsgSend84(a, name); });
}

void CharCliSendItemRequest85(uint32_t a, uint32_t b, uint32_t c) {
    CharMsgSend85(a, b, c);
}

void CharCliSendItemRequest86(uint32_t agent, uint32_t a, uint32_t b, uint32_t c) {
    CharMsgSend86(agent, a, b, c);
}

void CharCliOwnCharacterRequest87(uint32_t agent, uint32_t value) {
    if (OwnActing())
        CharMsgSend87(agent, value);
}

uint32_t CharCliOwnCharacterRequest88(uint32_t agent, uint32_t value) {
    CCharCliCharacter * own = Own();
    if (!own)
        return 0;
    if (!Alive(own))
        return Refusal(own);
    own->ResetAction();
    CharMsgSend88(agent, value);
    return 0;
}

void CharCliSendNpcRequest89(uint32_t value) {
    if (Alive(Own()))
        CharMsgSend89(value);
}

void CharCliSendHairStyleRequest91(uint32_t value) {
    CharMsgSend91(value);
}

void CharCliSendRequest93(uint32_t a, uint32_t b) {
    CharMsgSend93(a, b);
}

void CharCliSendTitleRequest94(uint32_t value) {
    CharMsgSend94(value);
}

void CharCliSendTitleRequest95() {
    CharMsgSend95();
}

void CharCliSendSkillCaptureRequest96() {
    CharMsgSend96();
}

void CharCliSendSkillCaptureRequest97(uint32_t value) {
    CharMsgSend97(value);
}

void CharCliSendCreateRequest102(uint32_t a, uint32_t b) {
    CharMsgSend102(a, b);
}

void CharCliSendVoteRequest199(const wchar_t * name, uint32_t choice) {
    // The valid choices are 0 to 5.
    ASSERT(choice <= 5);
    CharMsgSend199(name, choice);
}

void CharCliOwnCharacterSetSteerDirection(AgVector vector) {
    CCharCliCharacter * own = Own();
    // Steering needs a living character, while the auto-face and hidden settings below are applied
    // to a dead one too.
    if (Alive(own))
        own->SetSteerDirection(vector);
}

void CharCliOwnCharacterSetAutoFace(bool on) {
    if (CCharCliCharacter * own = Own())
        own->SetAutoFace(on);
}

void CharCliOwnCharacterSetHidden(bool hidden) {
    constexpr uint32_t HIDDEN = 0x4;
    // Only this one bit changes; the same word also carries the dead flag that Alive tests, so the
    // others must be kept. No request is sent.
    if (CCharCliCharacter * own = Own())
        own->controlFlags = hidden ? own->controlFlags | HIDDEN : own->controlFlags & ~HIDDEN;
}

AgVector CharCliGetOwnCharacterPair() {
    const CCharCliCharacter * own = Own();
    // Without an own character the result is a value-initialized vector, so the caller cannot tell
    // that case apart.
    return own ? own->steering : AgVector{};
}

bool CharCliOwnCharacterTimestampRecent() {
    const CCharCliCharacter * own = Own();
    // A focus time of 0 means none was set. Subtracting first and then reading the difference as
    // signed keeps the test right when the clock wraps: from 0xFFFFFF9C to 100 is 200, which is
    // recent. A difference of exactly 2500 is not.
    return own && own->focusTime && int32_t(AgGetTime() - own->focusTime) < 2500;
}

uint32_t CharCliOwnCharacterFlag0() {
    const CCharCliCharacter * own = Own();
    // The result is 0 or 1, and a missing character reads as 0.
    return own ? own->flags & 1 : 0;
}
