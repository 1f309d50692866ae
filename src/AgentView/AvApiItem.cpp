// Item views through the agent-view API: an item lying in the world, replacing whatever view its
// agent had. The item's model, its owner's marking and its carrying to a character come with the
// item view module; until then the view stands where its agent stands and draws nothing.
#include "AgentView/AvAgent.h"
#include "AgentView/AvApiEntry.h"
#include "AgentView/AvItem.h"
#include "AgentView/AvManager.h"

namespace IAvApiItem {

class CItemView : public CAgentView {
public:
    CItemView(AgentId id, uint32_t itemId) : CAgentView(id, AV_KIND_ITEM), item(itemId) {}
    bool Animate(bool, float, ModelRenderList *) override {
        AvViewUpdateFade(this);
        return false;
    }

    uint32_t item;
};

CItemView * View(const char entry[], uint32_t agent) {
    return AvApiAgentValid(entry, agent) ? static_cast<CItemView *>(AvManagerFindItemView(agent)) : nullptr;
}

} // namespace IAvApiItem

using IAvApiItem::View;

void AvCreateItemView(uint32_t agent, uint32_t item) {
    AvApiTrace("AvCreateItemView(%u, %u)", agent, item);
    if (!AvApiRunning() || !AvApiAgentGiven("AvCreateItemView", agent))
        return;
    if (CAgentView * old = AvManagerFindView(agent)) {
        AvLogPrintf(2, L"Agentview type %d replaced by item", int(old->kind));
        AvManagerDestroyView(old);
    }
    auto * view = new IAvApiItem::CItemView(agent, item);
    if (!AvManagerRegisterView(view))
        delete view;
}

void AvDestroyItemView(uint32_t agent) {
    AvApiTrace("AvDestroyItemView(%u)", agent);
    if (IAvApiItem::CItemView * view = View("AvDestroyItemView", agent))
        AvManagerDestroyView(view);
}

void AvItemPickedUp(uint32_t agent, uint32_t picker) {
    AvApiTrace("AvItemPickedUp(%u, %u)", agent, picker);
    // Nothing carries an item view to its picker yet: it is finished.
    if (IAvApiItem::CItemView * view = View("AvItemPickedUp", agent))
        AvManagerDestroyView(view);
}

void AvItemRefresh(uint32_t agent) {
    AvApiTrace("AvItemRefresh(%u)", agent);
    AvApiAgentValid("AvItemRefresh", agent);
}

void AvItemSetOwner(uint32_t agent, uint32_t owner) {
    AvApiTrace("AvItemSetOwner(%u, %u)", agent, owner);
    AvApiAgentValid("AvItemSetOwner", agent);
}

void AvItemExpectRelease(uint32_t item, uint32_t holder) {
    AvApiTrace("AvItemExpectRelease(%u, %u)", item, holder);
    AvApiAgentValid("AvItemExpectRelease", item);
    AvApiAgentValid("AvItemExpectRelease", holder);
}
