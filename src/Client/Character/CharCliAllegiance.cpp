// Allegiance of character agents to the local player and the target classes of skills and actions.
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Const/ConstChar.h"

// Sorts an agent into a numbered allegiance and tests agents against the target classes of skills
// and actions. An agent outside the player's team is judged by its team tag alone; one inside it
// is judged by its identity and then its info flags, where the first matching flag decides.
// CharCliIsValidTarget builds on that number for the classes that care about friendliness and
// combines it with alive, own and player tests. The allegiance query asserts that the agent has a
// character record, whereas the target test answers false without one.
uint32_t CharCliGetAgentAllegiance(AgentId agent) {
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    ASSERT(record);
    CharCliContext * context = CharCliGetContext();
    if (agent >= context->agentExtras.size())
        context->agentExtras.resize(size_t(agent) + 1);
    const uint32_t team = AgGetAgentTeam(agent);
    if (team != context->ownTeam) {
        if (team == CHARCLI_TEAM_ANIMAL)
            return 2;
        return ConstIsNoneTag(team) ? 6 : 3;
    }
    if (CharCliIsPlayerIdentity(record->identity))
        return 1;
    const uint32_t flags = CharCliFindInfo(record->identity)->Flags();
    if (flags & 0x30)
        return 1;
    if (flags & CHARCLI_INFO_6)
        return 6;
    return flags & CHARCLI_INFO_5 ? 5 : 4;
}

// Of the values CharCliGetAgentAllegiance returns, 3 alone is unfriendly: another team that is
// neither the animal one nor a none tag.
bool CharCliIsAllegianceFriendly(uint32_t allegiance) {
    return allegiance == 1 || allegiance == 2 || allegiance == 4 || allegiance == 5 || allegiance == 6;
}

bool CharCliIsValidTarget(uint32_t targetClass, AgentId agent) {
    ASSERT(agent);
    ASSERT(targetClass < 20 && targetClass != 17);
    const CCharCliCharacter * record = CharCliFindCharacter(agent);
    if (!record)
        return false;
    // Asked before the own character exists, nothing is a valid target yet.
    const AgentId ownAgent = CharCliGetPlayerAgentId();
    if (!ownAgent)
        return false;
    const bool alive = !(record->controlFlags & CHARCLI_CONTROL_DEAD);
    const bool own = agent == ownAgent;
    const bool player = CharCliIsPlayerIdentity(record->identity);
    const uint32_t info = CharCliFindInfo(record->identity)->Flags();
    // Kept as a lambda so that the allegiance is worked out just for the classes that ask for it;
    // the record check above already satisfies its assertion.
    const auto friendly = [agent] { return CharCliIsAllegianceFriendly(CharCliGetAgentAllegiance(agent)); };
    switch (targetClass) {
    case 0: return alive && own;
    case 1: return alive;
    case 2: return alive && !own;
    case 3: return alive && friendly();
    case 4: return alive && !own && friendly();
    case 5:
    case 16: return alive && !friendly();
    // A dead party member other than the player: players are looked up by the number in their
    // identity, everyone else by agent id.
    case 6:
        if (alive || own)
            return false;
        return player ? CharCliPeerPartyHasPlayer(record->identity & CHARCLI_IDENTITY_INDEX)
                      : CharCliPeerPartyHasAgent(agent);
    case 9: return alive && (info & CHARCLI_INFO_6);
    // Asked for dead targets only; a living one never qualifies.
    case 11: return !alive && !(record->controlFlags & 0x4) && (info & CHARCLI_INFO_PLAYER);
    case 12: return alive && player;
    case 13: return alive && player && !own;
    case 14: return alive && (info & CHARCLI_INFO_5) && friendly();
    case 15: return !alive && !own && friendly();
    case 18: return alive && (info & CHARCLI_INFO_4000) && friendly();
    case 19: return alive && (info & CHARCLI_INFO_4000);
    case 7: {
        CharCliPetEntry pet;
        // The owner is read after a successful lookup, so the order of these conditions matters.
        return !alive && CharCliPetGetEntry(agent, &pet) && pet.owner == ownAgent;
    }
    // 8 and 10 never qualify.
    default: return false;
    }
}
