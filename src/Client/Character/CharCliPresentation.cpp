// How agents look and what they show: look overrides and custom names (messages 155, 156), the
// agent effect list (148) and the removal of an agent's character data (249).
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/CliRecord.h"

#include <algorithm>

namespace ICharCliPresentation {

// Stores what agents show beyond their basic record, in two tables of the character context. Look
// overrides and custom names sit in a table indexed by agent id, which CharCliGetExtra grows on
// demand. Effect values sit in a short unordered list with one entry per agent, searched from the
// front. CharCliOnAgentCharacterRemove clears the effect entry after calling the other modules'
// removal functions.
std::vector<CharCliEffectEntry>::iterator FindEffect(AgentId agent) {
    std::vector<CharCliEffectEntry> & list = CharCliGetContext()->effectList;
    return std::find_if(list.begin(), list.end(), [agent](const CharCliEffectEntry & e) { return e.agent == agent; });
}

} // namespace ICharCliPresentation

using namespace ICharCliPresentation;

// The limit is checked before growing, so a bad id cannot ask for a huge table. Agent 40 in a
// table of 10 grows it to 41 entries. Growth can move the entries, so do not keep the pointer
// across another call.
CharCliAgentExtra * CharCliGetExtra(const char operation[], AgentId agent) {
    if (agent >= AG_AGENT_ID_LIMIT) {
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u): no such agent, ignored", operation, agent);
        return nullptr;
    }
    std::vector<CharCliAgentExtra> & extras = CharCliGetContext()->agentExtras;
    if (agent >= extras.size())
        extras.resize(size_t(agent) + 1);
    return &extras[agent];
}

void CharCliOnAgentAppearanceOverride(uint32_t agent, uint32_t value) {
    CCliCall("CharCliOnAgentAppearanceOverride").U(agent).U(value);
    if (CharCliAgentExtra * extra = CharCliGetExtra("AgentLookOverride", agent))
        extra->lookOverride = value;
}

void CharCliOnAgentNameSet(uint32_t agent, const wchar_t * name) {
    CCliCall("CharCliOnAgentNameSet").U(agent).Text(name);
    CharCliAgentExtra * extra = CharCliGetExtra("AgentNameSet", agent);
    if (!extra)
        return;
    // An empty name, or one for which CharCliEncoded gives null, ends up as the empty string and
    // so clears the custom name.
    const uint16_t * text = name && *name ? CharCliEncoded("AgentNameSet", name) : nullptr;
    const std::wstring copy = text ? reinterpret_cast<const wchar_t *>(text) : L"";
    // A repeated name causes no second broadcast.
    if (copy == extra->customName)
        return;
    extra->customName = copy;
    // The name is kept for every agent but announced only for minions.
    if (!CharCliIsMinionAgent(agent))
        return;
    // Points into the stored name, so it must be assigned first.
    const uintptr_t payload[] = {agent, reinterpret_cast<uintptr_t>(extra->customName.c_str())};
    FrBroadcastMessage(UI_MSG_AGENT_NAME_CHANGED, payload, 0);
}

void CharCliOnEffectListSet(uint32_t agent, uint32_t value) {
    CCliCall("CharCliOnEffectListSet").U(agent).U(value);
    std::vector<CharCliEffectEntry> & list = CharCliGetContext()->effectList;
    const auto it = FindEffect(agent);
    if (it != list.end())
        it->value = value;
    else
        list.push_back({agent, value});
    // Sent even when the value is unchanged.
    const uint32_t payload[] = {agent, value};
    FrBroadcastMessage(UI_MSG_EFFECT_LIST148, payload, 0);
}

// 0 can mean no entry or a stored 0.
uint32_t CharCliEffectListFind(uint32_t agent) {
    const auto it = FindEffect(agent);
    return it != CharCliGetContext()->effectList.end() ? it->value : 0;
}

void CharCliOnAgentCharacterRemove(uint32_t agent) {
    CCliCall("CharCliOnAgentCharacterRemove").U(agent);
    CharCliAttribRemoveAgent(agent);
    CharCliBuffRemoveAgent(agent);
    CharCliHeroRemoveAgent(agent);
    CharCliPetRemoveAgent(agent);
    CharCliProfessionRemove(agent);
    CharCliSkillBarRemoveAgent(agent);
    std::vector<CharCliEffectEntry> & list = CharCliGetContext()->effectList;
    const auto it = FindEffect(agent);
    if (it == list.end())
        return;
    *it = list.back();
    // The last entry has taken the freed place, so nothing is shifted but the order changes:
    // removing A from A, B, C leaves C, B.
    list.pop_back();
}
