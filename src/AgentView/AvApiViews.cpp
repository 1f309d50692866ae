// The agent-view API's entry points about the views as a whole: the observed agent, the target
// and selection, and the mannequins. Selection and mannequins are their own modules' to come;
// until then their entries check what the servers sent and change nothing.
#include "AgentView/Av.h"
#include "AgentView/AvApiEntry.h"
#include "AgentView/AvManager.h"
#include "AgentView/AvMannequin.h"
#include "Client/Character/CharCliMapModel.h"
#include "Engine/Frame/Frame.h"

#include <bit>

namespace IAvApiViews {

AgentId s_target;

} // namespace IAvApiViews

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
    AvManagerSetObservedAgent(agent);
    const AvObservedRecord record = {agent,
                                     {std::bit_cast<uint32_t>(marker->position.x),
                                      std::bit_cast<uint32_t>(marker->position.y), marker->position.plane,
                                      marker->position.reserved}};
    FrBroadcastMessage(UI_MSG_OBSERVED_AGENT_CHANGED, &record, 0);
}

void AvSetTargetAgent(uint32_t agent) {
    if (AvApiAgentValid("AvSetTargetAgent", agent))
        IAvApiViews::s_target = agent;
}

uint32_t AvGetTargetAgent() {
    return IAvApiViews::s_target;
}

void AvSelectAgent(uint32_t agent) {
    AvApiTrace("AvSelectAgent(%u)", agent);
    AvApiAgentValid("AvSelectAgent", agent);
}

void AvMannequinSet(uint32_t n, uint32_t a, uint32_t b, const uint32_t g1[5], const uint32_t g2[5],
                    const uint32_t g3[5]) {
    AvApiTrace("AvMannequinSet(%u, %u, %u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u, %u.%u.%u.%u.%u)", n, a, b, g1[0], g1[1],
               g1[2], g1[3], g1[4], g2[0], g2[1], g2[2], g2[3], g2[4], g3[0], g3[1], g3[2], g3[3], g3[4]);
}

void AvMannequinClear(uint32_t n) {
    AvApiTrace("AvMannequinClear(%u)", n);
}

void AvMannequinInit(uint32_t n, const uint32_t words[3], const float point[2]) {
    AvApiTrace("AvMannequinInit(%u, %u.%u.%u, %.2f, %.2f)", n, words[0], words[1], words[2], double(point[0]),
               double(point[1]));
}
