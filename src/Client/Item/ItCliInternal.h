// What the item client's files share with each other: the context-taking forms used while a
// context is emptied (it need not be the thread's current one then) and the notification post.
#pragma once
#include "Client/Item/ItCliModel.h"
#include "Engine/Frame/Frame.h"

void ItCliItemFreeIn(ItCliContext * context, ItCliItem * item);
void ItCliBagFreeIn(ItCliContext * context, ItCliBag * bag);
void ItCliInvClearIn(ItCliContext * context, ItCliInventory * inventory);
// Drops every reference the bags and inventories hold to an item that is freed, without notifications.
void ItCliInvForgetItem(ItCliContext * context, ItCliItem * item);
// Whether an equipped item shows (a held item or a two-handed primary hides slots 0 and 1).
uint32_t ItCliInvItemVisible(const ItCliInventory * inventory, const ItCliItem * item);
// Ends the item's assignment, if any; its world view is told it has no owner.
void ItCliAssignmentDrop(ItCliContext * context, ItCliItem * item);

// An item's assignment to one agent; leaves the context's table when deleted.
class ItemClient::CAssignment : public ItemTimer {
public:
    CAssignment(ItCliContext * context, uint32_t item) : m_context(context), m_item(item) {}
    ~CAssignment() override { m_context->assignments.erase(m_item); }

    void OnDue(uint32_t, uint32_t) override;
    void OnWithdrawn(uint32_t, uint32_t) override {}

    AgentId agent = 0;

private:
    ItCliContext * m_context;
    uint32_t       m_item;
};

template <class T>
void ItCliPost(uint32_t message, const T & payload) {
    FrBroadcastMessage(message, &payload, 0);
}
