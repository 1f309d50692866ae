// The character client's neighbours: the mission client answers for the instance and its teams;
// the party client for the own party and minions, the item client for items; the others are still
// stand-ins that answer what the tests set.
#include "Client/Character/CharCliPeers.h"
#include "App/PrApi.h"
#include "App/PrConst.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

#ifdef OV_DEV
#include "AgentView/Objects/AvItem.h"
#endif

#include <string>

namespace ICharCliPeers {

#ifdef OV_DEV
CharCliDevPeers s_peers;
#endif

constexpr PrefValueId PREF_SKILL_VALUE = 34;
constexpr PrefValueId PREF_SKILL_VALUE2 = 35;
constexpr uint32_t    PREF_SKILL_VALUE2_SETTING = 20;
constexpr PrefNumberId PREF_SKILL_NUMBERS[] = {73, 74, 75, 76, 77};

// A server's value kept inside the preference's definition (setting one outside it asserts).
void SetValueClamped(PrefValueId id, uint32_t value) {
    const PrefValueDef & def = PrConstValue(id);
    if ((def.flags & PREF_VALUE_CHECKED) && def.clamp)
        value = def.clamp(def, value);
    PrefSetValue(id, value);
}

// `call` names the change for the log and the test seam.
bool PrefsReady(const std::string & call) {
#ifdef OV_DEV
    if (s_peers.recordPrefs) {
        AvDevCall(call);
        return false;
    }
#endif
    if (PrefIsLoaded())
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Character client: %s before the preferences are loaded, dropped", call.c_str());
    return false;
}

} // namespace ICharCliPeers

uint32_t CharCliPeerInstanceKind() {
    return MsCliGetInstanceKind();
}

uint32_t CharCliPeerPlayerNumber() {
    return MsCliGetPlayerNumber();
}

uint32_t CharCliPeerFindTeamOfAgent(uint32_t key, uint32_t n) {
    return MsCliFindTeamOfAgent(key, n);
}

void CharCliPeerAddMinion(uint32_t party, uint32_t agent) {
    PyCliAddMinion(party, agent);
}

void CharCliPeerRemoveMinion(uint32_t party, uint32_t agent) {
    PyCliRemoveMinion(party, agent);
}

bool CharCliPeerPartyHasPlayer(uint32_t player) {
    uint32_t index = 0;
    return PyCliPartyFindMember(0, player, &index);
}

bool CharCliPeerPartyHasAgent(uint32_t agent) {
    return PyCliPartyFindSlotByAgent(0, agent) != nullptr;
}

// Items the item client has not heard of read as type 0 without a model.
uint32_t CharCliPeerItemType(uint32_t item) {
    return ItCliItemExists(item) ? ItCliItemGetInfo(item)->type : 0;
}

uint32_t CharCliPeerItemModel(uint32_t item) {
    return ItCliItemExists(item) ? ItCliItemGetInfo(item)->file : 0;
}

void CharCliPeerSetSkillPrefs(uint32_t n) {
    if (!ICharCliPeers::PrefsReady("PrefSkillPrefs(" + std::to_string(n) + ")"))
        return;
    ICharCliPeers::SetValueClamped(ICharCliPeers::PREF_SKILL_VALUE, n);
    ICharCliPeers::SetValueClamped(ICharCliPeers::PREF_SKILL_VALUE2, ICharCliPeers::PREF_SKILL_VALUE2_SETTING);
    for (PrefNumberId id : ICharCliPeers::PREF_SKILL_NUMBERS)
        PrefSetNumber(id, 1);
}

void CharCliPeerImportPrefs(uint32_t length, const void * bytes) {
    if (!ICharCliPeers::PrefsReady("PrefImportCharacterData(" + std::to_string(length) + ")"))
        return;
    PrefImportCharacterData(length, bytes);
}

#ifdef OV_DEV
CharCliDevPeers & CharCliDevGetPeers() {
    return ICharCliPeers::s_peers;
}
#endif
