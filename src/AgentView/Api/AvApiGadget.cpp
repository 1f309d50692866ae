// Gadget views through the agent-view API: created for agents of kind 2, and the gadget
// operations, which the servers may send for an agent without a gadget view (refused then).
#include "AgentView/AvAgent.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Actions/AvCharAction.h"
#include "AgentView/Character/AvChar.h"
#include "AgentView/Objects/AvGadget.h"
#include "AgentView/Objects/AvGadgetView.h"
#include "AgentView/AvManager.h"
#include "Client/Gadget/GdCli.h"
#include "Client/Mission/MsCli.h"

#include <bit>

namespace IAvApiGadget {

// Resolves agent ids to gadget views and hands each operation on to the view found. View treats a
// missing gadget view as a refused call, while ViewIfAny lets it pass in silence; both turn away
// ids at or above the limit. Creation requires a running agent view and a nonzero agent that has
// no view yet, and the manager takes the view over once it is registered. The two trigger entries
// don't act at once: they add sub-records to the view's pending trigger.
CGadgetView * View(const char entry[], uint32_t agent) {
    return AvGadgetViewOf(AvApiRequireView(entry, agent, AV_KIND_GADGET));
}

// The entries that ignore a missing view.
CGadgetView * ViewIfAny(const char entry[], uint32_t agent) {
    return AvApiAgentValid(entry, agent) ? AvGadgetViewOf(AvManagerFindGadgetView(agent)) : nullptr;
}

} // namespace IAvApiGadget

using IAvApiGadget::View;
using IAvApiGadget::ViewIfAny;

void AvCreateGadgetView(uint32_t agent, uint32_t gadget) {
    AvApiTrace("AvCreateGadgetView(%u, %u)", agent, gadget);
    if (!AvApiRunning() || !AvApiAgentGiven("AvCreateGadgetView", agent))
        return;
    // A view of any kind blocks the creation and stays as it is, unlike AvCreateItemView, which
    // replaces it.
    if (AvManagerFindView(agent)) {
        AvApiRefuse("AvCreateGadgetView", agent);
        return;
    }
    // The view belongs to this function until the manager registers it; a failed registration must
    // delete it here.
    auto * view = new CGadgetView(agent, gadget);
    if (!AvManagerRegisterView(view))
        delete view;
}

void AvDestroyGadgetView(uint32_t agent) {
    AvApiTrace("AvDestroyGadgetView(%u)", agent);
    if (CGadgetView * view = View("AvDestroyGadgetView", agent))
        AvManagerDestroyView(view);
}

void AvGadgetPlayLaunch(uint32_t agent) {
    AvApiTrace("AvGadgetPlayLaunch(%u)", agent);
    if (CGadgetView * view = ViewIfAny("AvGadgetPlayLaunch", agent))
        view->PlayLaunch();
}

void AvGadgetPlayActivate(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvGadgetPlayActivate(%u, %u)", agent, flags);
    if (CGadgetView * view = View("AvGadgetPlayActivate", agent))
        view->PlayActivate(flags);
}

void AvGadgetPlayIdle(uint32_t agent, uint32_t flags) {
    AvApiTrace("AvGadgetPlayIdle(%u, %u)", agent, flags);
    if (CGadgetView * view = View("AvGadgetPlayIdle", agent))
        view->PlayIdle(flags);
}

void AvGadgetSetState(uint32_t agent, uint32_t on) {
    AvApiTrace("AvGadgetSetState(%u, %u)", agent, on);
    if (CGadgetView * view = View("AvGadgetSetState", agent))
        view->SetState(on != 0);
}

void AvGadgetSetColor(uint32_t agent, uint32_t value) {
    AvApiTrace("AvGadgetSetColor(%u, %u)", agent, value);
    if (CGadgetView * view = View("AvGadgetSetColor", agent))
        view->SetColor(value);
}

void AvGadgetSetEmblem(uint32_t agent, uint32_t teamKey) {
    AvApiTrace("AvGadgetSetEmblem(%u, %u)", agent, teamKey);
    CGadgetView * view = View("AvGadgetSetEmblem", agent);
    if (!view)
        return;
    // Teams exist only in a team battle.
    if (MsCliGetInstanceKind() != 1 || !MsCliHasTeamKey(teamKey)) {
        AvApiRefuse("AvGadgetSetEmblem", agent);
        return;
    }
    view->SetEmblem(teamKey);
}

uint32_t AvGadgetGetFlags(uint32_t agent) {
    const CGadgetView * view = View("AvGadgetGetFlags", agent);
    // The flags come from the gadget's record, found through the view's gadgetId. A result of 0
    // can mean no view, no record or a record with no flags set.
    const GdCliGadget * record = view ? AvGadgetRecord(view->gadgetId) : nullptr;
    return record ? record->flags : 0;
}

void AvGadgetTriggerA(uint32_t agent, const AgPosition * point, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The trace runs before the checks, so it has to cope with a null point itself.
    if (point)
        AvApiTrace("AvGadgetTriggerA(%u, %g %g %u, %u, %u, %u, %u)", agent, double(point->x), double(point->y),
                   point->plane, a, b, c, d);
    else
        AvApiTrace("AvGadgetTriggerA(%u, null, %u, %u, %u, %u)", agent, a, b, c, d);
    // a the word kept, b the flight time, c the effect; d is not used.
    CGadgetView * view = ViewIfAny("AvGadgetTriggerA", agent);
    if (!view)
        return;
    // Checked before anything is queued, so a refused call leaves no half-filled sub-record
    // behind. The lines below read the point without another null test.
    if (!AvApiProjectileValid(point, b, c)) {
        AvApiRefuse("AvGadgetTriggerA", agent);
        return;
    }
    AvGadgetSubRecord * sub = view->AddSubRecord(view->PendingTrigger(15), 11);
    sub->key = a;
    // The flight time travels as the bits of a float: 0x3F800000 becomes 1.0 second, where a
    // numeric conversion would give 1065353216.
    sub->flight = std::bit_cast<float>(b);
    sub->effect = c;
    sub->x = point->x;
    sub->y = point->y;
    sub->plane = point->plane;
}

void AvGadgetTriggerB(uint32_t agent, uint32_t a, uint32_t b) {
    AvApiTrace("AvGadgetTriggerB(%u, %u, %u)", agent, a, b);
    CGadgetView * view = ViewIfAny("AvGadgetTriggerB", agent);
    if (!view)
        return;
    // The same key goes into the sub-record and into the queued character action. Without a gadget
    // view neither is made.
    view->AddSubRecord(view->PendingTrigger(14), 12)->key = a;
    // The completion waits on the dummy view until the gadget's projectile arrives.
    AvCharQueueGadgetAction(a, b);
}
