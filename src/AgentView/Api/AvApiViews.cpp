// The agent-view API's entry points about the views as a whole: the observed agent, the
// manager's target word, the selected agent, and the views' positions and heights.
#include "AgentView/Av.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/AvAgent.h"
#include "AgentView/AvManager.h"
#include "AgentView/Selection/AvSelect.h"
#include "Base/rtl/EdError.h"
#include "Client/Character/CharCliMapModel.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Frame/Frame.h"

#include <bit>

// The value is the number of the map marker the observer watches (the character client's observed
// marker), never an agent id.
void AvSetObservedAgent(uint32_t agent) {
    AvApiTrace("AvSetObservedAgent(%u)", agent);
    // The observer's server names its map marker; one the map does not have is refused.
    const CharCliMapMarker * marker = nullptr;
    if (!AvApiAgentValid("AvSetObservedAgent", agent))
        return;
    if (!CharCliMapMarkerGet(agent, &marker)) {
        AvApiRefuse("AvSetObservedAgent", agent);
        return;
    }
    AvManagerSetObservedAgent(agent, marker->position);
    const AvObservedRecord record = {agent,
                                     {std::bit_cast<uint32_t>(marker->position.x),
                                      std::bit_cast<uint32_t>(marker->position.y), marker->position.plane,
                                      marker->position.reserved}};
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &record, 0);
}

void AvSetTargetAgent(uint32_t agent) {
    if (AvApiAgentValid("AvSetTargetAgent", agent))
        AvManagerSetTargetAgent(agent);
}

uint32_t AvGetTargetAgent() {
    return AvSelectGetSelected();
}

void AvSetTagMaskA(uint32_t mask) {
    AvApiTrace("AvSetTagMaskA(0x%x)", mask);
    AvManagerSetTagMaskA(mask);
}

void AvSetTagMaskB(uint32_t mask) {
    AvApiTrace("AvSetTagMaskB(0x%x)", mask);
    AvManagerSetTagMaskB(mask);
}

bool AvAgentExists(uint32_t agent) {
    return agent < AG_AGENT_ID_LIMIT && AvManagerFindView(agent) && AgIsAgentPresent(agent);
}

Vec3 AvGetViewPosition(uint32_t agent) {
    const CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr;
    ASSERT(view);
    return view->position;
}

float AvGetViewHeight(uint32_t agent) {
    const CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr;
    ASSERT(view);
    return view->Height();
}

Vec2 AvGetViewFacing(uint32_t agent) {
    const CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr;
    ASSERT(view);
    return view->facing;
}

uint32_t AvGetPlayerAgent() {
    return AvManagerGetPlayerAgent();
}

void AvSetViewAlphaLimit(uint32_t agent, uint8_t value) {
    if (CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr)
        AvViewSetAlphaLimit(view, value);
}

void AvCollectViews(uint32_t mask, std::vector<uint32_t> * out) {
    AvManagerCollectViews(mask, out);
}

uint32_t AvGetViewKind(uint32_t agent) {
    const CAgentView * view = agent < AG_AGENT_ID_LIMIT ? AvManagerFindView(agent) : nullptr;
    return view ? view->kind : 0;
}
