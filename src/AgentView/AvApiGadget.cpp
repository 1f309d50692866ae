// Gadget views through the agent-view API: created for agents of kind 2, and the gadget
// operations, which the servers may send for an agent without a gadget view (refused then).
// The gadget's model, sequences and triggers come with the gadget view module; until then the
// view stands where its agent stands and draws nothing.
#include "AgentView/AvAgent.h"
#include "AgentView/AvApiEntry.h"
#include "AgentView/AvCharAction.h"
#include "AgentView/AvChar.h"
#include "AgentView/AvGadget.h"
#include "AgentView/AvManager.h"

namespace IAvApiGadget {

class CGadgetView : public CAgentView {
public:
    CGadgetView(AgentId id, uint32_t gadgetRecord) : CAgentView(id, AV_KIND_GADGET), gadget(gadgetRecord) {}
    bool Animate(bool, float, ModelRenderList *) override {
        AvViewUpdateFade(this);
        return false;
    }

    uint32_t gadget;
};

CAgentView * View(const char entry[], uint32_t agent) {
    return AvApiRequireView(entry, agent, AV_KIND_GADGET);
}

} // namespace IAvApiGadget

using IAvApiGadget::View;

void AvCreateGadgetView(uint32_t agent, uint32_t gadget) {
    AvApiTrace("AvCreateGadgetView(%u, %u)", agent, gadget);
    if (!AvApiRunning() || !AvApiAgentGiven("AvCreateGadgetView", agent))
        return;
    if (AvManagerFindView(agent)) {
        AvApiRefuse("AvCreateGadgetView", agent);
        return;
    }
    auto * view = new IAvApiGadget::CGadgetView(agent, gadget);
    if (!AvManagerRegisterView(view))
        delete view;
}

void AvDestroyGadgetView(uint32_t agent) {
    AvApiTrace("AvDestroyGadgetView(%u)", agent);
    if (CAgentView * view = View("AvDestroyGadgetView", agent))
        AvManagerDestroyView(view);
}

void AvGadgetPlayLaunch(uint32_t agent) {
    AvApiTrace("AvGadgetPlayLaunch(%u)", agent);
    AvApiAgentValid("AvGadgetPlayLaunch", agent);
}

void AvGadgetPlayActivate(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvGadgetPlayActivate(%u, %u)", agent, flags);
    View("AvGadgetPlayActivate", agent);
}

void AvGadgetPlayIdle(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvGadgetPlayIdle(%u, %u)", agent, flags);
    View("AvGadgetPlayIdle", agent);
}

void AvGadgetSetState(uint32_t agent, uint32_t on) {
    AvApiTrace("AvGadgetSetState(%u, %u)", agent, on);
    View("AvGadgetSetState", agent);
}

void AvGadgetSetColor(uint32_t agent, uint32_t value) {
    AvApiTrace("AvGadgetSetColor(%u, %u)", agent, value);
    View("AvGadgetSetColor", agent);
}

void AvGadgetSetEmblem(uint32_t agent, uint32_t teamKey) {
    AvApiTrace("AvGadgetSetEmblem(%u, %u)", agent, teamKey);
    View("AvGadgetSetEmblem", agent);
}

void AvGadgetTriggerA(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (point)
        AvApiTrace("AvGadgetTriggerA(%u, %g %g %u, %u, %u, %u, %u)", agent, double(point->x), double(point->y),
                   point->plane, a, b, c, d);
    else
        AvApiTrace("AvGadgetTriggerA(%u, null, %u, %u, %u, %u)", agent, a, b, c, d);
    AvApiAgentValid("AvGadgetTriggerA", agent);
}

void AvGadgetTriggerB(uint32_t agent, uint32_t a, uint32_t b) {
    AvApiTrace("AvGadgetTriggerB(%u, %u, %u)", agent, a, b);
    // The completion waits on the dummy view until the gadget's projectile arrives.
    if (AvApiAgentValid("AvGadgetTriggerB", agent) && AvManagerFindGadgetView(agent))
        AvCharQueueGadgetAction(a, b);
}
