// The character entry points of the agent-view API that are not queued on a view: model and look
// changes forwarded to the agent's character view, the values kept in the character records, the
// queries answered from the view or the record.
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Character/AvCharData.h"
#include "AgentView/Actions/AvCharEffect.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvUtil.h"

#include <algorithm>
#include <cmath>

namespace IAvApiChar {

// Stands for "no view to ask": both allegiance queries below return it when the agent has no
// character view.
constexpr uint32_t NO_ALLEGIANCE = 7;

// The record a table setter writes; null (refused) for agent 0 when the setter asks for an agent.
IAgentView::CCharData * Record(const char entry[], uint32_t agent, bool agentRequired) {
    // Both checks log a refused id, so callers can simply stop on null. They differ for agent 0:
    // AvApiAgentValid lets it pass, AvApiAgentGiven refuses it. The record is asked for only after
    // the id has passed.
    const bool valid = agentRequired ? AvApiAgentGiven(entry, agent) : AvApiAgentValid(entry, agent);
    return valid ? AvCharGetCharData(agent) : nullptr;
}

// A bar of the record for a setter that takes a bar and a value from the server.
CharBar * Bar(const char entry[], uint32_t agent, bool agentRequired, uint32_t bar, float value) {
    // The bar is checked before it indexes data->bars, so only 0 and 1 get through. The finite
    // test keeps NaN and infinity out of the record. Both tests come before the record is asked
    // for, so bar 2, or a NaN for bar 0, logs one line and touches no record.
    if (bar >= 2 || !std::isfinite(value)) {
        AvLogPrintf(2, L"%hs: agent %u bar %u value %g refused", entry, agent, bar, double(value));
        return nullptr;
    }
    // A refused agent is logged inside Record, so the null passed on here needs no second line.
    IAgentView::CCharData * data = Record(entry, agent, agentRequired);
    return data ? &data->bars[bar] : nullptr;
}

// Writes the bar at once, without the queue that the delta setters below go through. The record is
// written first and the view, if there is one, gets the stored value, so both hold the same
// number.
void SetBarNow(const char entry[], uint32_t agent, uint32_t bar, float value) {
    CharBar * b = Bar(entry, agent, true, bar, value);
    if (!b)
        return;
    // Caps the value at a full bar: 1.3 is stored as 1.0, while 0.4 stays 0.4. The view is then
    // given b->value and not the raw argument, otherwise it could show more than the record holds.
    b->value = std::min(value, 1.0f);
    if (CCharView * view = AvCharFindView(agent))
        view->data.bars[bar].value = b->value;
}

} // namespace IAvApiChar

void AvCharRefreshModel(uint32_t agent) {
    AvApiTrace("AvCharRefreshModel(%u)", agent);
    if (CCharView * view = AvApiCharView("AvCharRefreshModel", agent))
        view->BuildModel();
}

// Does the same work as AvCharRefreshModel; only the name in the trace and in a refusal differs,
// which tells the two callers apart in the log.
void AvCharRefreshModelFor(uint32_t agent) {
    AvApiTrace("AvCharRefreshModelFor(%u)", agent);
    if (CCharView * view = AvApiCharView("AvCharRefreshModelFor", agent))
        view->BuildModel();
}

void AvCharPlaySound(uint32_t agent, const wchar_t name[], uint32_t flags) {
    // An empty name is treated like a null one: it is traced as null and nothing is played. The
    // agent id is not checked on this path.
    if (!name || !name[0]) {
        AvApiTrace("AvCharPlaySound(%u, null, %u)", agent, flags);
        return;
    }
    // Traces the first two characters as hex codes because the name is a wide string and the trace
    // line is narrow. Reading name[1] is within bounds since name[0] is not zero: for a
    // one-character name it is the terminator and prints as 0000.
    AvApiTrace("AvCharPlaySound(%u, %04x.%04x, %u)", agent, unsigned(name[0]), unsigned(name[1]), flags);
    if (CCharView * view = AvApiCharView("AvCharPlaySound", agent))
        view->PlayNamedSound(name, flags);
}

void AvCharSetGlow(uint32_t agent, uint32_t glow) {
    AvApiTrace("AvCharSetGlow(%u, %u)", agent, glow);
    if (CCharView * view = AvApiCharView("AvCharSetGlow", agent))
        view->SetGlow(glow);
}

void AvCharShowNpcMarker(uint32_t agent, uint32_t marker) {
    AvApiTrace("AvCharShowNpcMarker(%u, %u)", agent, marker);
    if (CCharView * view = AvApiCharView("AvCharShowNpcMarker", agent))
        view->ShowNpcMarker(marker);
}

void AvCharHideNpcMarker(uint32_t agent) {
    AvApiTrace("AvCharHideNpcMarker(%u)", agent);
    if (CCharView * view = AvApiCharView("AvCharHideNpcMarker", agent))
        view->ClearNpcMarker();
}

void AvCharSetVisible(uint32_t agent, uint32_t flag) {
    AvApiTrace("AvCharSetVisible(%u, %u)", agent, flag);
    // Any nonzero flag means fully opaque. The second argument is the fade time in milliseconds,
    // as AvCharSetOpacity passes it, so 0 makes the change without a fade.
    if (CCharView * view = AvApiCharView("AvCharSetVisible", agent))
        view->SetOpacity(flag ? 1.0f : 0.0f, 0);
}

// Values of the character's look and model that belong to the animation, attachment and effect
// modules: the view takes them once those modules are built.
void AvCharSetScale(uint32_t agent, uint32_t s1, uint32_t s2) {
    AvApiTrace("AvCharSetScale(%u, %u, %u)", agent, s1, s2);
    AvApiAgentValid("AvCharSetScale", agent);
}

void AvCharSetNpcLook(uint32_t agent, uint32_t npc) {
    AvApiTrace("AvCharSetNpcLook(%u, %u)", agent, npc);
    AvApiAgentValid("AvCharSetNpcLook", agent);
}

void AvCharSetFlags(uint32_t agent) {
    AvApiTrace("AvCharSetFlags(%u)", agent);
    AvApiAgentValid("AvCharSetFlags", agent);
}

void AvCharMarkDirty(uint32_t agent) {
    AvApiTrace("AvCharMarkDirty(%u)", agent);
    AvApiAgentValid("AvCharMarkDirty", agent);
}

void AvCharSetAttribute(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharSetAttribute(%u, %u)", agent, value);
    AvApiAgentValid("AvCharSetAttribute", agent);
}

void AvCharSetModelValue(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharSetModelValue(%u, %u)", agent, value);
    AvApiAgentValid("AvCharSetModelValue", agent);
}

void AvCharSetTableValue(uint32_t agent, uint32_t index, uint32_t value) {
    AvApiTrace("AvCharSetTableValue(%u, %u, %u)", agent, index, value);
    AvApiAgentValid("AvCharSetTableValue", agent);
}

void AvCharSetEffectTimes(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharSetEffectTimes(%u, %u)", agent, value);
    AvApiAgentValid("AvCharSetEffectTimes", agent);
}

void AvCharSetEffectRange(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharSetEffectRange(%u, %u)", agent, value);
    AvApiAgentValid("AvCharSetEffectRange", agent);
}

void AvCharUpdatePartyMark(uint32_t agent) {
    AvApiTrace("AvCharUpdatePartyMark(%u)", agent);
    // The id is tested first, so a bad id is logged on every map, while a good one is quietly
    // ignored outside explorable maps.
    if (!AvApiAgentValid("AvCharUpdatePartyMark", agent) || !AvMapIsExplorable())
        return;
    if (CCharView * view = AvCharFindView(agent))
        view->UpdateAlly();
}

// Does for every character view what AvCharUpdatePartyMark does for one agent. The map test comes
// first, so no list is built when there is nothing to update.
void AvCharUpdatePartyMarks() {
    AvApiTrace("AvCharUpdatePartyMarks()");
    if (!AvMapIsExplorable())
        return;
    std::vector<AgentId> agents;
    AvManagerCollectViews(AV_KIND_CHAR, &agents);
    // The list holds ids and not views, so each view is looked up just before use and an id that
    // no longer yields one is skipped.
    for (AgentId agent : agents)
        if (CCharView * view = AvCharFindView(agent))
            view->UpdateAlly();
}

// Looks the record up with AvCharFindCharData and not through Record, so an agent without a record
// is left alone, and agent 0 is not refused.
void AvCharResetData(uint32_t agent) {
    AvApiTrace("AvCharResetData(%u)", agent);
    if (!AvApiAgentValid("AvCharResetData", agent))
        return;
    if (IAgentView::CCharData * data = AvCharFindCharData(agent))
        AvCharResetCharData(data);
}

void AvCharSetTableByte(uint32_t agent, uint32_t value) {
    AvApiTrace("AvCharSetTableByte(%u, %u)", agent, value);
    if (IAgentView::CCharData * data = IAvApiChar::Record("AvCharSetTableByte", agent, true)) {
        // Only the low eight bits are kept: 300 is stored as 44. The view below copies the stored
        // byte and not the argument, so both agree.
        data->spare = uint8_t(value);
        if (CCharView * view = AvCharFindView(agent))
            view->data.spare = data->spare;
    }
}

// Despite the name, the value is a change and not a new level: it is handed to AvCharQueueDamage
// with its source and skill. Agent 0 is refused.
void AvCharSetBarValue(uint32_t agent, uint32_t source, float delta, uint32_t skill, uint32_t flags) {
    AvApiTrace("AvCharSetBarValue(%u, %u, %g, %u, %u)", agent, source, double(delta), skill, flags);
    if (AvApiAgentGiven("AvCharSetBarValue", agent))
        AvCharQueueDamage(agent, source, delta, skill, flags);
}

void AvCharQueueBarChange(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags) {
    AvApiTrace("AvCharQueueBarChange(%u, %u, %u, %g, %u, %u)", agent, source, bar, double(delta), skill, flags);
    if (AvApiAgentGiven("AvCharQueueBarChange", agent))
        AvCharQueueBarDelta(agent, source, bar, delta, skill, flags);
}

// Ends in the same AvCharQueueBarDelta call as AvCharQueueBarChange, with the same arguments in
// the same order, so a change to that function affects both entries.
void AvCharSetMorale(uint32_t agent, uint32_t source, uint32_t bar, float delta, uint32_t skill, uint32_t flags) {
    AvApiTrace("AvCharSetMorale(%u, %u, %u, %g, %u, %u)", agent, source, bar, double(delta), skill, flags);
    if (AvApiAgentGiven("AvCharSetMorale", agent))
        AvCharQueueBarDelta(agent, source, bar, delta, skill, flags);
}

// Unlike the two bar-delta entries above, this one accepts agent 0, because it uses
// AvApiAgentValid.
void AvCharQueueEnergyDelta(uint32_t agent, uint32_t bar, float delta) {
    AvApiTrace("AvCharQueueEnergyDelta(%u, %u, %g)", agent, bar, double(delta));
    if (AvApiAgentValid("AvCharQueueEnergyDelta", agent))
        AvCharQueueEnergy(agent, bar, delta);
}

// Shares AvCharQueueEnergy with AvCharQueueEnergyDelta: index takes the place of the bar and value
// that of the delta.
void AvCharSetEffectValue(uint32_t agent, uint32_t index, float value) {
    AvApiTrace("AvCharSetEffectValue(%u, %u, %g)", agent, index, double(value));
    if (AvApiAgentValid("AvCharSetEffectValue", agent))
        AvCharQueueEnergy(agent, index, value);
}

void AvCharSetBarNow(uint32_t agent, uint32_t bar, float value) {
    AvApiTrace("AvCharSetBarNow(%u, %u, %g)", agent, bar, double(value));
    IAvApiChar::SetBarNow("AvCharSetBarNow", agent, bar, value);
}

// The same immediate write as AvCharSetBarNow, so index is a bar and must be 0 or 1, and value is
// capped at 1.
void AvCharSetEffectPair(uint32_t agent, uint32_t index, float value) {
    AvApiTrace("AvCharSetEffectPair(%u, %u, %g)", agent, index, double(value));
    IAvApiChar::SetBarNow("AvCharSetEffectPair", agent, index, value);
}

uint32_t AvCharGetAllegiance(uint32_t agent) {
    const CCharView * view = AvApiCharView("AvCharGetAllegiance", agent);
    return view ? view->allegiance : IAvApiChar::NO_ALLEGIANCE;
}

// Returns the same field as AvCharGetAllegiance. The difference is that the view is looked up
// directly, so this query writes no refusal line of its own.
uint32_t AvCharGetStatus(uint32_t agent) {
    const CCharView * view = AvCharFindView(agent);
    return view ? view->allegiance : IAvApiChar::NO_ALLEGIANCE;
}

// A result of 0 also stands for an agent without a view.
uint32_t AvCharGetColor(uint32_t agent) {
    const CCharView * view = AvCharFindView(agent);
    return view ? view->GetNameColour(false) : 0;
}

// The view's copy wins over the record when there is a view; the record answers for an agent
// without one, and 0 is returned when there is neither.
uint32_t AvCharGetTableValue(uint32_t agent) {
    if (const CCharView * view = AvCharFindView(agent))
        return view->data.stateFlags;
    const IAgentView::CCharData * data = AvCharFindCharData(agent);
    return data ? data->stateFlags : 0;
}

// Asks about the record only. An agent can have a record and no view, so this may be true while
// AvCharHasCharacter is false.
bool AvCharHasData(uint32_t agent) {
    return AvCharFindCharData(agent) != nullptr;
}

bool AvCharHasCharacter(uint32_t agent) {
    return AvCharFindView(agent) != nullptr;
}

// Gives the view's player value, or 0 when the agent has no character view.
uint32_t AvCharGetLinkedView(uint32_t agent) {
    const CCharView * view = AvCharFindView(agent);
    return view ? view->player : 0;
}

// Same order as AvCharGetTableValue, view first and then record, but the lookup goes through
// AvApiCharView, so an id out of range is logged. AV_CHAR_TYPE_UNSET means that neither source was
// found.
uint32_t AvCharGetType(uint32_t agent) {
    if (const CCharView * view = AvApiCharView("AvCharGetType", agent))
        return view->data.type;
    const IAgentView::CCharData * data = AvCharFindCharData(agent);
    return data ? data->type : AV_CHAR_TYPE_UNSET;
}
