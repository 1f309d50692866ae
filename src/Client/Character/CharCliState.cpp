// Per-agent state entries with their three pools and control flags, morale and professions.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <algorithm>

namespace ICharCliState {

// Keeps what the server reports about agents: pools and control flags in a table indexed by agent
// id, morale in a map, and professions in a vector sorted by agent id. Pool 0 is health and pool 2
// is energy; pool 1 shares its maximum with health. The Apply functions are driven by the handlers
// in CharCliTypedValue.cpp, which check the id first. Morale and profession setters store before
// they broadcast, so a listener that calls a getter reads the new value.
constexpr uint32_t CONTROL_DEAD = CHARCLI_CONTROL_DEAD;

// Fractions and maximums from the server outside what a pool holds are refused (logged).
bool FractionOk(const char operation[], float fraction) {
    // A NaN fails this comparison as well and is refused.
    if (fraction <= 1.0f)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s: fraction %g above 1, ignored", operation, double(fraction));
    return false;
}

void SetMax(CharCliAgentState * state, uint32_t pool, uint32_t maximum) {
    // A zero leaves the earlier maximum in place. The other functions here multiply fractions by
    // the maximum, so with zero each of those amounts would come out as 0.
    if (!maximum) {
        LogPrintA(LOG_LEVEL_ERROR, "Agent state: maximum 0 for pool %u, ignored", pool);
        return;
    }
    CharPoolSetMax(&state->pools[pool], AgGetTime(), maximum, !(state->controlFlags & CONTROL_DEAD));
}

// The caller supplies the starting value instead of letting the pool supply it, because types 52
// and 62 start from the lower of two pools.
void Gain(CharPool * pool, float base, float delta) {
    CharPoolAdd(pool, AgGetTime(), base, delta, true);
}

std::vector<CharCliProfession>::iterator FindProfession(CharCliContext * context, AgentId agent) {
    // Gives the insertion point when the agent is absent, so callers must test both for the end
    // and for a matching agent. The search relies on the vector staying sorted by agent id.
    return std::lower_bound(context->professions.begin(), context->professions.end(), agent,
                            [](const CharCliProfession & entry, AgentId id) { return entry.agent < id; });
}

const CharCliProfession * Profession(AgentId agent) {
    CharCliContext * context = CharCliGetContext();
    auto it = FindProfession(context, agent);
    // Points into the vector, so it must not be kept across an insert or erase; the getters below
    // read it at once.
    return it != context->professions.end() && it->agent == agent ? &*it : nullptr;
}

} // namespace ICharCliState

using namespace ICharCliState;

// Growing the table in CharCliGetAgentState creates entries through this constructor, so ids that
// were skipped over have initialised pools too.
CharCliAgentState::CharCliAgentState() {
    for (CharPool & pool : pools)
        CharPoolInit(&pool);
}

CharCliAgentState * CharCliGetAgentState(AgentId agent) {
    ASSERT(agent < AG_AGENT_ID_LIMIT);
    CharCliContext * context = CharCliGetContext();
    // The table grows on first use: asking for agent 7 in an empty table makes entries 0 to 7. The
    // id therefore has to be bounded beforehand, and ids taken from messages are tested in
    // CharCliTypedValue.cpp before they get here.
    if (agent >= context->agentStates.size())
        context->agentStates.resize(size_t(agent) + 1);
    return &context->agentStates[agent];
}

void CharCliAgentStateApply158(CharCliAgentState * state, float value, float rate) {
    CharPool & pool = state->pools[1];
    const uint32_t now = AgGetTime();
    // Value and rate arrive as fractions of the maximum: 0.5 with a maximum of 480 sets 240. One
    // time stamp serves both calls.
    CharPoolSetValue(&pool, now, value * pool.maximum);
    CharPoolSetRate(&pool, now, rate * pool.maximum);
}

void CharCliAgentStateApplyValue(CharCliAgentState * state, uint32_t type, uint32_t value) {
    switch (type) {
    case 32:
        // Type 32 fills the energy pool and stops its rate.
        CharPoolSetFraction(&state->pools[2], AgGetTime(), 1.0f);
        CharPoolSetRate(&state->pools[2], AgGetTime(), 0.0f);
        break;
    case 41:
        // One value sets the maximum of both pool 0 and pool 1, which keeps the two comparable for
        // types 52 and 62.
        SetMax(state, 0, value);
        SetMax(state, 1, value);
        break;
    case 42: SetMax(state, 2, value); break;
    default: break;
    }
}

void CharCliAgentStateApplyState(CharCliAgentState * state, uint32_t type, float value) {
    const uint32_t now = AgGetTime();
    CharPool & health = state->pools[0];
    CharPool & energy = state->pools[2];
    switch (type) {
    case 16:
    // The value is a share of the maximum, added to what the pool holds now: 0.25 with a maximum
    // of 40 is a gain of 10.
    case 55: Gain(&energy, CharPoolValueAt(&energy, now), value * energy.maximum); break;
    case 33:
        if (FractionOk("Agent state 33", value))
            CharPoolSetFraction(&health, now, value);
        break;
    case 34:
        if (FractionOk("Agent state 34", value))
            CharPoolSetFraction(&energy, now, value);
        break;
    case 43: CharPoolSetRate(&health, now, value * health.maximum); break;
    case 44: CharPoolSetRate(&energy, now, value * energy.maximum); break;
    case 52:
    case 62: {
        // The change starts from the lower of health and pool 1. With health at 300, pool 1 at
        // 280, a maximum of 480 and a value of -0.1, the pool is given base 280 and delta -48.
        const float base = std::min(CharPoolValueAt(&health, now), CharPoolValueAt(&state->pools[1], now));
        Gain(&health, base, value * health.maximum);
        break;
    }
    default: break;
    }
}

void CharCliAgentStateSetFlags(CharCliAgentState * state, uint32_t flags) {
    // The flags are stored in either case. Without the dead bit the pools stay untouched, so
    // clearing the bit does not refill them; that takes later values.
    state->controlFlags = flags;
    if (!(flags & CONTROL_DEAD))
        return;
    const uint32_t now = AgGetTime();
    // Death empties all three pools and also zeroes their rates, so that no earlier rate goes on
    // changing them.
    for (CharPool & pool : state->pools) {
        CharPoolSetFraction(&pool, now, 0.0f);
        CharPoolSetRate(&pool, now, 0.0f);
    }
}

void CharCliMoraleSet(AgentId agent, int32_t value) {
    CharCliGetContext()->morale[agent] = value;
    // A negative morale travels as its two's complement word: -15 becomes 0xFFFFFFF1, and the
    // receiver has to cast it back.
    const uint32_t payload[] = {agent, uint32_t(value)};
    FrBroadcastMessage(UI_MSG_MORALE_CHANGED, payload, 0);
}

int32_t CharCliMoraleGet(AgentId agent) {
    const CharCliContext * context = CharCliGetContext();
    // find is used because operator[] would add an entry for each agent merely asked about. An
    // unknown agent reads as 0.
    auto it = context->morale.find(agent);
    return it != context->morale.end() ? it->second : 0;
}

void CharCliProfessionSet(AgentId agent, uint32_t primary, uint32_t secondary, uint32_t flag) {
    CharCliContext * context = CharCliGetContext();
    auto it = FindProfession(context, agent);
    // A new entry goes in at the search position, which keeps the order: agent 5 lands between 3
    // and 9. The insert invalidates the old iterator, hence the reassignment. An existing entry
    // keeps its secondaryBits, as only the three fields below are overwritten.
    if (it == context->professions.end() || it->agent != agent)
        it = context->professions.insert(it, {agent, 0, 0, 0, 0});
    it->primary = primary;
    it->secondary = secondary;
    it->flag = flag;
    const uint32_t payload[] = {agent, primary, secondary};
    FrBroadcastMessage(UI_MSG_PROFESSION_CHANGED, payload, 0);
}

void OnProfessionSecondaryBits(AgentId agent, uint32_t bits) {
    CharCliContext * context = CharCliGetContext();
    auto it = FindProfession(context, agent);
    // The bits never create an entry: CharCliProfessionSet must have run for the agent, or they
    // are logged and dropped.
    if (it == context->professions.end() || it->agent != agent) {
        LogPrintA(LOG_LEVEL_ERROR,
                  "OnProfessionSecondaryBits (agent %d, secondaryBits %d): Agent not found in sort array",
                  int(agent), int(bits));
        return;
    }
    it->secondaryBits = bits;
    const uint32_t payload[] = {agent, bits};
    FrBroadcastMessage(UI_MSG_PROFESSION_SECONDARY_BITS, payload, 0);
}

uint32_t CharCliProfessionGetPrimary(AgentId agent) {
    const CharCliProfession * entry = Profession(agent);
    return entry ? entry->primary : CHARCLI_PROFESSION_NONE;
}

uint32_t CharCliProfessionGetSecondary(AgentId agent) {
    const CharCliProfession * entry = Profession(agent);
    return entry ? entry->secondary : CHARCLI_PROFESSION_NONE;
}

uint32_t CharCliProfessionGetSecondaryBits(AgentId agent) {
    const CharCliProfession * entry = Profession(agent);
    return entry ? entry->secondaryBits : 0;
}

uint32_t CharCliProfessionGetFlag(AgentId agent) {
    const CharCliProfession * entry = Profession(agent);
    return entry ? entry->flag : 0;
}

bool CharCliProfessionHas(AgentId agent, uint32_t profession) {
    const CharCliProfession * entry = Profession(agent);
    // An agent without an entry has no profession at all, so even a query for
    // CHARCLI_PROFESSION_NONE gives false.
    return entry && (entry->primary == profession || entry->secondary == profession);
}

void CharCliProfessionRemove(AgentId agent) {
    CharCliContext * context = CharCliGetContext();
    auto it = FindProfession(context, agent);
    // Removing an agent that has no entry does nothing.
    if (it != context->professions.end() && it->agent == agent)
        context->professions.erase(it);
}

void CharCliOnMorale(uint32_t agent, uint32_t value) {
    CCliCall("CharCliOnMorale").U(agent).U(value);
    CharCliMoraleSet(agent, int32_t(value));
}

void CharCliOnProfessionSecondaryBits(uint32_t agent, uint32_t bits) {
    CCliCall("CharCliOnProfessionSecondaryBits").U(agent).U(bits);
    OnProfessionSecondaryBits(agent, bits);
}

void CharCliOnProfessionSet(uint32_t agent, uint32_t primary, uint32_t secondary, uint32_t flag) {
    CCliCall("CharCliOnProfessionSet").U(agent).U(primary).U(secondary).U(flag);
    CharCliProfessionSet(agent, primary, secondary, flag);
    // Runs after the professions are stored, so the recomputation finds the new ones.
    // CharCliProfessionSet does not do this itself, so a direct caller has to see to it.
    CharCliAttribRecompute(agent);
}
