// Party selection and the heroes' skills from the keys. Selection goes out as the broadcasts the
// mouse uses, with the select-only flag, so every listener sees one kind of selection.
#include "Ui/Game/View/GmViewParty.h"
#include "Ui/Game/View/GmViewMouse.h"
#include "Ui/Game/View/GmViewState.h"
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/Labels/At.h"
#include "AgentView/Av.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

namespace IGmViewParty {
namespace {

constexpr uint32_t OWN_PARTY = 0;
constexpr uint32_t ENTRY_PLAYER = 0, ENTRY_AGENT = 1;
constexpr uint32_t SELECT_ONLY = 4;
constexpr uint32_t NO_HERO = 38;
constexpr uint32_t INSTANCE_EXPLORABLE = 1;

void Select(const PartyClient::MemberSlot & slot) {
    // The key is a player's number for ENTRY_PLAYER and otherwise an agent id, so the message must
    // be chosen by the slot's kind.
    const uint32_t record[2] = {SELECT_ONLY, slot.key};
    FrBroadcastMessage(slot.kind == ENTRY_PLAYER ? UI_MSG_SELECT_PLAYER : UI_MSG_SELECT_AGENT, record, 0);
}

// Gives the agent behind a slot. A player's key is first turned into a member index and then into
// the member, and 0 comes back if either step finds nothing.
uint32_t AgentOf(const PartyClient::MemberSlot & slot) {
    if (slot.kind != ENTRY_PLAYER)
        return slot.key;
    uint32_t index = 0;
    if (!PyCliPartyFindMember(OWN_PARTY, slot.key, &index))
        return 0;
    const PartyClient::Member * member = PyCliPartyGetMember(OWN_PARTY, index);
    return member ? member->agent : 0;
}

// The entries of the order: a hero whose owner the server never listed is counted by the party
// but has no entry, so the order itself is the length.
uint32_t Length() {
    // Counts up to the first position without a slot, so every index below the result has one.
    // GmViewCycleParty's assertion relies on this.
    uint32_t length = 0;
    while (PyCliPartyGetSlot(OWN_PARTY, length))
        ++length;
    return length;
}

// The reference agent's place in the order, the length when it has none.
uint32_t StartOf(uint32_t agent, uint32_t length) {
    // The direct search comes first. If it finds nothing, the members are searched for the agent
    // and the slot is found by player instead. For agent 0 the count is 0 and that search is
    // skipped.
    if (const PartyClient::MemberSlot * slot = PyCliPartyFindSlotByAgent(OWN_PARTY, agent))
        return slot->position;
    for (uint32_t i = 0, n = agent ? PyCliPartyGetMemberCount(OWN_PARTY) : 0; i < n; ++i) {
        const PartyClient::Member * member = PyCliPartyGetMember(OWN_PARTY, i);
        const PartyClient::MemberSlot * slot =
            member && member->agent == agent ? PyCliPartyFindSlotByPlayer(OWN_PARTY, member->player) : nullptr;
        if (slot)
            return slot->position;
    }
    // One past the last place stands for no place; Step turns it into the first or last entry.
    return length;
}

// Moves one place and wraps round. With length 4, forward goes from 3 to 0 and back goes from 0 to
// 3; from 4, which means no place, forward gives 0 and back gives 3. The length must not be 0, or
// length - 1 would wrap.
uint32_t Step(uint32_t index, uint32_t length, bool forward) {
    if (forward)
        return index + 1 >= length ? 0 : index + 1;
    return index == 0 || index > length ? length - 1 : index - 1;
}

} // namespace
} // namespace IGmViewParty

void GmViewSelectPartyMember(uint32_t n) {
    using namespace IGmViewParty;
    const PartyClient::MemberSlot * slot = PyCliPartyGetSlot(OWN_PARTY, n);
    // A position past the end has no slot and selects nothing, and neither does a slot of another
    // kind.
    if (slot && (slot->kind == ENTRY_PLAYER || slot->kind == ENTRY_AGENT))
        Select(*slot);
}

void GmViewCycleParty(bool forward) {
    using namespace IGmViewParty;
    const bool passive = GmViewPlayerPassive();
    // A passive player steps from their own agent, so the selection does not move the starting
    // point; otherwise each call goes on from the current selection.
    const uint32_t reference = passive ? CharCliGetPlayerAgentId() : AvGetSelection();
    const uint32_t length = Length();
    if (!length)
        return;
    // The first candidate is remembered so that the loop ends after one round. With three entries
    // and the reference at 0, forward tries 1, 2 and then 0, so the reference comes last.
    const uint32_t first = Step(StartOf(reference, length), length, forward);
    uint32_t index = first;
    do {
        const PartyClient::MemberSlot * slot = PyCliPartyGetSlot(OWN_PARTY, index);
        ASSERT(slot);
        // Entries whose agent is not in the view are passed over, unless the player is passive,
        // when the first candidate is taken as it is.
        if (passive || AvAgentExists(AgentOf(*slot))) {
            Select(*slot);
            return;
        }
        index = Step(index, length, forward);
    } while (index != first);
}

void GmViewUseHeroSkill(uint32_t hero, uint32_t slot) {
    using namespace IGmViewParty;
    const GmHeroCmdRecord * record = GmHeroCmdFromSlot(hero);
    if (!record || record->hero == NO_HERO)
        return;
    uint32_t agent = 0, iterator = 0;
    // Finds the agent of the record's hero among the active heroes. The search stops at the first
    // match with an agent, and agent stays 0 if the hero is not active.
    for (const CharCliHeroEntry * entry; !agent && (entry = CharCliHeroEnumActive(&iterator));)
        if (entry->hero == record->hero)
            agent = entry->agent;
    uint32_t copy = 0;
    // The skill copied out is not used; the call serves to check that the slot holds one.
    if (!agent || !CharCliSkillBarGetSkill(agent, slot, &copy))
        return;
    // Alt is tested before the kind of instance, so its request goes out anywhere, while using a
    // skill needs an explorable one.
    if (GmViewGetState().flags.altHeld)
        CharCliSendSkillBarRequest28(agent, slot);
    else if (MsCliGetInstanceKind() == INSTANCE_EXPLORABLE) {
        // A slot that is already active gets a request without a target; otherwise the current
        // selection goes along as the target.
        if (CharCliSkillBarIsActiveSlot(agent, slot))
            CharCliSkillRequest33(agent, slot);
        else
            CharCliSkillRequest32(agent, slot, AvGetSelection());
    }
}
