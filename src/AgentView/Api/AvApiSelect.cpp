// The agent-view API's entry points of picking and selection: agents the servers and the windows
// name are checked here, before the selection sees them.
#include "AgentView/Av.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Selection/AvSelect.h"

namespace IAvApiSelect {

// Ids from outside: an agent without a view is refused and the selection stays.
bool HasView(const char entry[], uint32_t agent) {
    if (!AvApiAgentValid(entry, agent))
        return false;
    // Agent 0 stands for none and passes without a view, so callers can use it to deselect or to
    // unlock.
    if (!agent || AvManagerFindView(agent))
        return true;
    // Reached only by an id within the limit that has no view; AvApiAgentValid has already written
    // the line for the others.
    AvApiRefuse(entry, agent);
    return false;
}

uint32_t Cycle(AvCycleClass cycle, uint32_t mask) {
    const AgentId agent = AvSelectCycle(cycle, mask);
    // The choice is selected even when it is 0, so a cycle that finds nothing clears the
    // selection. The current hover candidate is passed back unchanged.
    AvSelectSet(agent, AvSelectGetCandidate());
    return agent;
}

} // namespace IAvApiSelect

void AvSelectAgent(uint32_t agent) {
    AvApiTrace("AvSelectAgent(%u)", agent);
    // Only the selected agent changes; the candidate under the pointer is handed over as it
    // stands.
    if (IAvApiSelect::HasView("AvSelectAgent", agent))
        AvSelectSet(agent, AvSelectGetCandidate());
}

uint32_t AvGetSelection() {
    return AvSelectGetEffective();
}

uint32_t AvGetHoverAgent() {
    return AvSelectGetCandidate();
}

uint32_t AvGetLockedAgent() {
    return AvSelectGetLocked();
}

void AvSetLockedAgent(uint32_t agent) {
    AvApiTrace("AvSetLockedAgent(%u)", agent);
    if (IAvApiSelect::HasView("AvSetLockedAgent", agent))
        AvSelectSetLocked(agent);
}

void AvSelectClear() {
    AvSelectReset();
}

uint32_t AvPickAgent(uint32_t mask, float x, float y) {
    // The manager returns a view and the caller gets its agent, with 0 when nothing under the
    // point answers to the mask.
    const CAgentView * view = AvManagerPick(mask, {x, y});
    return view ? view->agent : 0;
}

uint32_t AvSelectNext(uint32_t mask) {
    // The five cycling entries differ only in the class they pass; Cycle does the choosing and
    // selecting for them.
    return IAvApiSelect::Cycle(AvCycleClass::A, mask);
}

uint32_t AvSelectNextB(uint32_t mask) {
    return IAvApiSelect::Cycle(AvCycleClass::B, mask);
}

uint32_t AvSelectNextC(uint32_t mask) {
    return IAvApiSelect::Cycle(AvCycleClass::C, mask);
}

uint32_t AvSelectNextD(uint32_t mask) {
    return IAvApiSelect::Cycle(AvCycleClass::D, mask);
}

uint32_t AvSelectNextE(uint32_t mask) {
    return IAvApiSelect::Cycle(AvCycleClass::E, mask);
}

void AvSetSelectionMode(uint32_t on) {
    AvApiTrace("AvSetSelectionMode(%u)", on);
    AvSelectSetModeA(on != 0);
}

void AvSetSelectionModeB(uint32_t on) {
    AvApiTrace("AvSetSelectionModeB(%u)", on);
    AvSelectSetModeB(on != 0);
}

void AvCreateSelectionMarker(float x, float y, uint32_t plane) {
    AvApiTrace("AvCreateSelectionMarker(%.1f, %.1f, %u)", x, y, plane);
    // Only x, y and plane come from the caller; the last member of the position is filled with 0.
    AvSelectCreateMarker({x, y, plane, 0});
}

void AvSetFlag(uint32_t index, float x, float y, uint32_t plane) {
    AvApiTrace("AvSetFlag(%u, %.1f, %.1f, %u)", index, x, y, plane);
    AvFlagSet(index, {x, y, plane, 0});
}

void AvClearFlag(uint32_t index) {
    AvApiTrace("AvClearFlag(%u)", index);
    AvFlagClear(index);
}
