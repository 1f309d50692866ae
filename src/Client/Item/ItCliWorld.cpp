// Items lying in the world (agents of kind 4) and their assignments to one agent for a time.
#include "Client/Item/ItCliInternal.h"
#include "AgentView/Objects/AvItem.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"

namespace IItCliWorld {

// Ties items to the agents that show them in the world and assigns an item to one agent for a
// limited time. The factory makes a record per agent, and KindEvent uses it to link item and view
// on creation and to undo both on removal. An assignment is a flag on the item plus a CAssignment
// kept in the context by item id. It ends through OnDue or, earlier, through ItCliAssignmentDrop,
// and both reset the view's owner and clear the flag.
constexpr AgentKind ITEM_KIND = 4;

struct ItemAgent {
    AgentId  worldAgent;
    uint32_t item;
    // Stays false for an unknown item, so that removal does not destroy a view that was never
    // made.
    bool     hasView;
};

} // namespace IItCliWorld

using ItemClient::CAssignment;
using namespace IItCliWorld;

void CAssignment::OnDue(uint32_t key, uint32_t) {
    ItCliItem * item = ItCliItemGet(m_item);
    ASSERT(item && (item->clientFlags & ITCLI_CLIENT_ASSIGNED));
    if (item->worldAgent)
        AvItemSetOwner(item->worldAgent, 0);
    item->clientFlags &= ~ITCLI_CLIENT_ASSIGNED;
    ItemTimerRemove(this, key);
    // Has to stay last: the object gives itself up for destruction here, so no member may be
    // touched afterwards.
    ItemTimerDestroy(this);
}

namespace IItCliWorld {

// The item is the server's word: an unknown one gets no view. The items may also be gone
// before their agents when a session ends.
void KindEvent(const AgEvent * event) {
    auto * record = static_cast<ItemAgent *>(event->record);
    if (event->type == AG_EVENT_CREATED) {
        record->worldAgent = event->agent;
        ItCliItem * item = ItCliItemGet(record->item);
        if (!item) {
            LogPrintA(LOG_LEVEL_ERROR, "Agent %u lies as item %u, which is unknown: no view", event->agent,
                      record->item);
            return;
        }
        item->worldAgent = event->agent;
        AvCreateItemView(event->agent, record->item);
        record->hasView = true;
        // An assignment can be older than the agent. The new view then takes its owner from the
        // map entry that must exist while the flag is set.
        if (item->clientFlags & ITCLI_CLIENT_ASSIGNED) {
            ItCliContext * context = ItCliGetContext();
            auto found = context->assignments.find(record->item);
            ASSERT(found != context->assignments.end());
            AvItemSetOwner(event->agent, found->second->agent);
        }
    } else if (event->type == AG_EVENT_REMOVED) {
        ItCliItem * item = ItCliItemGet(record->item);
        // The item may be linked to another agent by now; that newer link must survive the removal
        // of this one.
        if (item && item->worldAgent == event->agent)
            item->worldAgent = 0;
        if (record->hasView)
            AvDestroyItemView(event->agent);
        delete record;
    }
}

} // namespace IItCliWorld

void ItCliRegisterItemKind() {
    AgRegisterKind(ITEM_KIND, ItCliItemKindFactory);
}

// Hands back a record that KindEvent deletes on removal. The agent id is left at 0 here and is
// filled in by the created event.
void ItCliItemKindFactory(AgentId, uint32_t identity, uint32_t reserved, AgKindEventFn * callback, void ** record) {
    ASSERT(!reserved && callback && record);
    *record = new ItemAgent{0, identity, false};
    *callback = KindEvent;
}

void ItCliAssignmentDrop(ItCliContext * context, ItCliItem * item) {
    // Without the flag there is nothing to undo, which makes a repeated drop harmless.
    if (!(item->clientFlags & ITCLI_CLIENT_ASSIGNED))
        return;
    auto found = context->assignments.find(item->id);
    if (found != context->assignments.end())
        ItemTimerDestroy(found->second);
    if (item->worldAgent)
        AvItemSetOwner(item->worldAgent, 0);
    item->clientFlags &= ~ITCLI_CLIENT_ASSIGNED;
}

void ItCliAssign(uint32_t id, AgentId agent, uint32_t durationMs) {
    ItCliContext * context = ItCliGetContext();
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    // Must come before the flag is set: dropping an older assignment clears that same flag.
    ItCliUnassign(id);
    item->clientFlags |= ITCLI_CLIENT_ASSIGNED;
    // A reference into the map: an absent id yields a null entry, and the new object is stored by
    // writing through it.
    CAssignment *& assignment = context->assignments[id];
    if (!assignment)
        assignment = new CAssignment(context, id);
    assignment->agent = agent;
    // A duration of 0 ends the assignment here.
    ItemTimerAdd(assignment, 0, durationMs, 0);
}

void ItCliUnassign(uint32_t id) {
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    ItCliAssignmentDrop(ItCliGetContext(), item);
}

void ItCliPickUp(uint32_t id, AgentId picker) {
    // Also asserts that the item exists, which is why the lookup after it is not checked again.
    ItCliUnassign(id);
    ItCliItem * item = ItCliItemGet(id);
    item->info.itemFlags &= ~ITCLI_FLAG_PICKUP;
    if (item->worldAgent)
        AvItemPickedUp(item->worldAgent, picker);
}
