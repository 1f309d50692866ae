// Item views through the agent-view API: an item lying in the world, replacing whatever view its
// agent had, the holders that let items go and the characters that pick them up.
#include "AgentView/AvAgent.h"
#include "AgentView/Api/AvApiEntry.h"
#include "AgentView/Character/AvCharView.h"
#include "AgentView/Objects/AvItem.h"
#include "AgentView/Objects/AvItemView.h"
#include "AgentView/AvManager.h"
#include "AgentView/Selection/AvSelect.h"
#include "AgentView/Sound/AvSound.h"
#include "AgentView/AvUtil.h"
#include "Engine/Frame/Frame.h"

namespace IAvApiItem {

// Creates, hands over and removes the views of items, and records who holds or picks up an item. A
// pick-up has two stages: AvItemPickedUp pairs the item with its picker and flags the view, and
// AvItemCollect later takes the picker's pairs and destroys those views. While the flag is set,
// AvDestroyItemView leaves the view alone. Expected releases are kept in tables of their own,
// filled by AvItemExpectRelease.
CItemView * View(const char entry[], uint32_t agent) {
    return AvApiAgentValid(entry, agent) ? AvItemViewOf(AvManagerFindItemView(agent)) : nullptr;
}

} // namespace IAvApiItem

using IAvApiItem::View;

void AvCreateItemView(uint32_t agent, uint32_t item) {
    AvApiTrace("AvCreateItemView(%u, %u)", agent, item);
    if (!AvApiRunning() || !AvApiAgentGiven("AvCreateItemView", agent))
        return;
    if (CAgentView * old = AvManagerFindView(agent)) {
        AvLogPrintf(2, L"Agentview type %d replaced by item", int(old->kind));
        // A picked-up item view goes too: its pair leaves with it.
        AvManagerDestroyView(old);
    }
    auto * view = new CItemView(agent, item);
    if (!AvManagerRegisterView(view)) {
        delete view;
        return;
    }
    // Started only after registration succeeded, so AvItemStart works on a view the manager
    // already knows.
    AvItemStart(view);
}

void AvDestroyItemView(uint32_t agent) {
    AvApiTrace("AvDestroyItemView(%u)", agent);
    CItemView * view = View("AvDestroyItemView", agent);
    // A picked-up item lives until its picker's pick-up event.
    if (view && !(view->flags & AV_ITEM_PICKED_UP))
        AvManagerDestroyView(view);
}

void AvItemPickedUp(uint32_t agent, uint32_t picker) {
    AvApiTrace("AvItemPickedUp(%u, %u)", agent, picker);
    CItemView * view = View("AvItemPickedUp", agent);
    if (!view || !AvApiAgentValid("AvItemPickedUp", picker))
        return;
    // A repeated pick-up changes nothing: the first picker keeps the pair.
    if (view->flags & AV_ITEM_PICKED_UP)
        return;
    // Picker 0, or a picker without a character view, gets no pair; the item view is destroyed at
    // once.
    if (picker && AvCharFindView(picker)) {
        AvItemPickedUpPairs().Add(agent, picker);
        AvViewSetFlags(view, AV_ITEM_PICKED_UP, true);
    } else {
        AvManagerDestroyView(view);
    }
}

void AvItemCollect(uint32_t picker) {
    for (AgentId agent : AvItemPickedUpPairs().TakeHeldBy(picker)) {
        auto * view = AvItemViewOf(AvManagerFindItemView(agent));
        // A pair whose agent no longer has an item view is skipped, and the rest are still
        // collected.
        if (!view)
            continue;
        // Sound and message are for the player's own pick-ups only. The test for 0 matters because
        // the player agent is 0 while it has no view, and 0 would then match.
        if (picker && picker == AvManagerGetPlayerAgent()) {
            AvItemRecord record;
            AvItemRead(view->itemId, &record);
            // The item's record, position and itemId are read before the view is destroyed below.
            AvSoundPlayFile(AvItemPickUpSound(record.type), view->position, true);
            const AvItemPickedUpRecord message = {view->itemId, picker};
            FrBroadcastMessage(UI_MSG_ITEM_PICKED_UP, &message, 0);
        }
        AvViewSetFlags(view, AV_ITEM_PICKED_UP, false);
        AvManagerDestroyView(view);
    }
}

void AvItemRefresh(uint32_t agent) {
    AvApiTrace("AvItemRefresh(%u)", agent);
    if (CItemView * view = View("AvItemRefresh", agent))
        view->LoadModel();
}

void AvItemSetOwner(uint32_t agent, uint32_t owner) {
    AvApiTrace("AvItemSetOwner(%u, %u)", agent, owner);
    CItemView * view = View("AvItemSetOwner", agent);
    if (!view || view->owner == owner)
        return;
    // Stored before the refreshes, so selection, proximity and tag are brought up to date with the
    // new owner in place. An unchanged owner has already returned above.
    view->owner = owner;
    AvSelectRefresh(agent);
    if (view->flags & AV_ITEM_SHOWN)
        view->UpdateProximity();
    AvViewRefreshTag(view);
}

uint32_t AvItemGetItemId(uint32_t agent) {
    const CItemView * view = View("AvItemGetItemId", agent);
    return view ? view->itemId : 0;
}

void AvItemExpectRelease(uint32_t item, uint32_t holder) {
    AvApiTrace("AvItemExpectRelease(%u, %u)", item, holder);
    // Both values are held to the agent id limit: the item is named by its agent here, not by the
    // item number AvCreateItemView takes beside the agent.
    if (!AvApiAgentValid("AvItemExpectRelease", item) || !AvApiAgentValid("AvItemExpectRelease", holder))
        return;
    // A holder without a view would never let the item go: it shows at once.
    if (holder && AvCharFindView(holder)) {
        AvItemExpectedDrops().Add(item, holder);
        AvCharAddCarriedItem(item, holder);
    } else if (AvManagerFindGadgetView(holder)) {
        // A gadget holder gets the same expected drop as a character, but its held item goes into
        // the gadget table instead of the character's carried items. A holder with neither view
        // records nothing.
        AvItemExpectedDrops().Add(item, holder);
        AvGadgetHeldItems().Add(item, holder);
    }
}

void AvItemsRefresh() {
    // Walks the whole table by agent id; ids without an item view and items not flagged as shown
    // are passed over.
    for (size_t agent = 0; agent < AvManagerTableSize(); ++agent) {
        auto * view = AvItemViewOf(AvManagerFindItemView(AgentId(agent)));
        if (view && (view->flags & AV_ITEM_SHOWN))
            view->UpdateProximity();
    }
}
