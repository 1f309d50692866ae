// Queries of inventories: the own gold, bags and weapon sets, and any agent's equipment and template.
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliInternal.h"
#include "Client/Item/ItCliQueryInternal.h"
#include "Base/rtl/EdError.h"

namespace IItCliQueryInv {

// Reads inventories without changing their contents. Queries about the own inventory go through
// ItCliQueryOwn, which asserts, so ItCliHasInventory should be true before they are called. Those
// about another agent go through ItCliQueryAgentInventory, which asserts as well; only
// ItCliAgentHasEquipmentTemplate accepts an agent without one. Bags are addressed by position, and
// a missing bag or empty slot shows up as 0.
constexpr uint32_t POSITION_FIRST_FREE = UINT32_MAX;
constexpr uint32_t EQUIPMENT_SLOTS = 9;

// The bag at a position of the own inventory, null when none.
const ItCliBag * OwnBag(uint32_t position) {
    return ItCliInvGetBag(ItCliQueryOwn(), position);
}

} // namespace IItCliQueryInv

using namespace IItCliQueryInv;

ItCliInventory * ItCliQueryAgentInventory(AgentId agent) {
    ItCliInventory * inventory = ItCliInvGet(agent);
    ASSERT(inventory);
    return inventory;
}

bool ItCliHasInventory() {
    return ItCliGetContext()->own != nullptr;
}

AgentId ItCliInvGetOwnerAgent() {
    return ItCliQueryOwn()->owner;
}

uint32_t ItCliGetGold() {
    return ItCliQueryOwn()->gold;
}

uint32_t ItCliGetStorageGold() {
    return ItCliQueryOwn()->storageGold;
}

uint32_t ItCliGetStoragePaneCount() {
    return ItCliQueryOwn()->storagePanes;
}

uint32_t ItCliInvGetActiveWeaponSet() {
    return ItCliQueryOwn()->activeSet;
}

void ItCliInvGetWeaponSet(uint32_t set, uint32_t pair[2]) {
    ASSERT(set < ITCLI_WEAPON_SETS && pair);
    const ItemClient::WeaponSet & stored = ItCliQueryOwn()->weaponSets[set];
    pair[0] = stored.primary ? stored.primary->id : 0;
    // Assumed empty until the test below. A two-handed primary 10 with secondary 11 gives 10, 0; a
    // one-handed primary gives 10, 11; no primary gives 0, 11.
    pair[1] = 0;
    // A two-handed primary leaves no room for the secondary the set may still name.
    if (stored.secondary && !(stored.primary && (stored.primary->info.itemFlags & ITCLI_FLAG_TWO_HANDED)))
        pair[1] = stored.secondary->id;
}

bool ItCliIsCarriedBagPosition(uint32_t position) {
    return position <= 4;
}

uint32_t ItCliGetBagWireId(uint32_t position) {
    // Answered before the own inventory is touched, so this position works even when there is
    // none.
    if (position == POSITION_FIRST_FREE)
        return 0;
    return ItCliInvGetBagWireId(ItCliQueryOwn(), position);
}

uint32_t ItCliBagGetUsedSlots(uint32_t position) {
    const ItCliBag * bag = OwnBag(position);
    // 0 can mean an empty bag or no bag at all; ItCliBagGetSize has the same double meaning.
    return bag ? bag->usedSlots : 0;
}

uint32_t ItCliBagGetSize(uint32_t position) {
    const ItCliBag * bag = OwnBag(position);
    return bag ? uint32_t(bag->slots.size()) : 0;
}

uint32_t ItCliBagGetItemId(uint32_t position) {
    const ItCliBag * bag = OwnBag(position);
    return bag && bag->providingItem ? bag->providingItem->id : 0;
}

uint32_t ItCliBagGetItems(uint32_t position, std::vector<uint32_t> * items) {
    ASSERT(items);
    const ItCliBag * bag = OwnBag(position);
    // Returns before the clear, so for a missing bag the vector keeps what the caller had in it;
    // the return value of 0 tells.
    if (!bag)
        return 0;
    items->clear();
    // Empty slots are kept as 0 so that the index stays the slot number: item 5, empty, item 9
    // gives 5, 0, 9 and returns 3.
    for (const ItCliItem * item : bag->slots)
        items->push_back(item ? item->id : 0);
    return uint32_t(bag->slots.size());
}

uint32_t ItCliInvFindItemByKey(uint32_t key, uint32_t after) {
    // With 0 the search has no starting item. To walk through further matches, pass the last
    // returned id back in until 0 comes back; that item must still exist.
    const ItCliItem * from = after ? ItCliQueryExisting(after) : nullptr;
    const ItCliItem * found = ItCliInvFindItemByValue(ItCliQueryOwn(), ITCLI_BAG_CARRIED, key, from);
    return found ? found->id : 0;
}

uint32_t ItCliAgentGetEquippedItem(AgentId agent, uint32_t slot, uint32_t * visible) {
    ASSERT(slot < EQUIPMENT_SLOTS && visible);
    const ItCliInventory * inventory = ItCliQueryAgentInventory(agent);
    const ItCliItem * item = ItCliInvGetEquippedAt(inventory, slot);
    *visible = 0;
    // The visibility was zeroed above, so an empty slot returns 0 for both. An id with visibility
    // 0 is an item that is worn but not shown.
    if (!item)
        return 0;
    *visible = ItCliInvItemVisible(inventory, item);
    return item->id;
}

void ItCliAgentGetItemIds(AgentId agent, uint32_t capacity, uint32_t ids[], uint32_t * count) {
    ASSERT(count);
    const ItCliInventory * inventory = ItCliQueryAgentInventory(agent);
    *count = 0;
    // Both calls share the array and the count, which is zeroed once before them. Resetting it in
    // between would lose the first call's result.
    ItCliInvCollectItems(inventory, 1, capacity, ids, count);
    ItCliInvCollectItems(inventory, 2, capacity, ids, count);
}

bool ItCliAgentHasEquipmentTemplate(AgentId agent) {
    const ItCliInventory * inventory = ItCliInvGet(agent);
    return inventory && inventory->equipTemplate && inventory->equipTemplate->ready;
}

bool ItCliAgentGetEquipmentTemplate(AgentId agent, ItemClient::EquipTemplate * out) {
    ASSERT(out);
    const ItCliInventory * inventory = ItCliQueryAgentInventory(agent);
    *out = {};
    // The output is cleared before this test, so a false answer leaves an empty template rather
    // than old data.
    if (!inventory->equipTemplate || !inventory->equipTemplate->ready)
        return false;
    *out = *inventory->equipTemplate;
    // Cleared in the caller's copy only; the stored template stays ready.
    out->ready = 0;
    return true;
}

void ItCliAgentRequestTemplate(AgentId agent) {
    // The agent must already have an inventory. ItCliOnMsg352 stores a template when one is
    // received, and ItCliAgentHasEquipmentTemplate tells whether it is ready.
    ItCliInvRequestTemplate(ItCliQueryAgentInventory(agent));
}
