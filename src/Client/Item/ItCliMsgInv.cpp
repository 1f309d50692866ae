// The item messages about inventories: bags, items in bags, weapon sets, the held item and gold.
// The server's ids are checked first: a message naming what is not there is logged and changes nothing.
#include "Client/Item/ItCliMsgInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCli.h"

namespace IItCliMsgInv {

// Inclusive bound: the bag handlers compare with >, so position 20 is accepted and 21 is refused.
constexpr uint32_t LAST_POSITION = 20;
// Also inclusive. Positions 0 to 4 can be swapped, and only a bag there can be turned back into an
// item in a slot.
constexpr uint32_t LAST_SWAP_POSITION = 4;

// Each record type here is laid over the decoded message by a cast in ItCliRecord, so the order
// and number of fields must match the message exactly. Fields are all 32 bits wide, which leaves
// no padding.
struct Owner {
    uint32_t code, owner;
};
struct OwnerValue {
    uint32_t code, owner, value;
};
struct OwnerPair {
    uint32_t code, owner, first, second;
};
struct ItemAt {
    uint32_t code, owner, item, bag, slot;
};
struct BagCreated {
    uint32_t code, owner, kind, position, bag, slots, item;
};
// Carries no kind, unlike BagCreated: the handler sets up this bag as a carried one.
struct BagAdded {
    uint32_t code, owner, position, bag, slots, item;
};
struct WeaponSetChanged {
    uint32_t code, owner, set, primary, secondary;
};
struct BagResized {
    uint32_t code, owner, bag, slots;
};
// A field added or dropped by mistake changes the size and stops the build: five fields of 4 bytes
// make 20, seven make 28. Two fields in swapped order would still pass.
static_assert(sizeof(ItemAt) == 20 && sizeof(BagCreated) == 28 && sizeof(BagAdded) == 24);
static_assert(sizeof(WeaponSetChanged) == 20 && sizeof(BagResized) == 16);

// The bag's own inventory pointer is not enough: the inventory must point back at the bag.
// Equipment is matched through its dedicated pointer, other kinds through the table at bagIndex.
// The range is tested before the table is read, so an index outside it yields false.
bool IsPositioned(const ItCliBag * bag) {
    const ItCliInventory * inventory = bag->inventory;
    if (!inventory)
        return false;
    if (bag->kind == ITCLI_BAG_EQUIPMENT)
        return inventory->equipment == bag;
    return bag->bagIndex < ITCLI_BAG_POSITIONS && inventory->bags[bag->bagIndex] == bag;
}

// An active inventory refreshes its weapon set from equipment slots 0 and 1: its equipment bag has both.
bool EquipmentFits(const ItCliInventory * inventory, uint32_t kind, uint32_t slots) {
    return kind != ITCLI_BAG_EQUIPMENT || inventory->passive || slots >= 2;
}

// The bag at the index a bag of this kind takes; null when it takes none.
ItCliBag * Occupant(const ItCliInventory * inventory, uint32_t kind, uint32_t bagIndex) {
    // Kind is looked at first because equipment has no table index. A null result means either an
    // empty position or an index outside the table.
    if (kind == ITCLI_BAG_EQUIPMENT)
        return inventory->equipment;
    return bagIndex < ITCLI_BAG_POSITIONS ? inventory->bags[bagIndex] : nullptr;
}

// The message's position counts only for carried and storage bags. A special kind has a fixed
// index, so ITCLI_BAG_SPECIAL6 sent with position 3 still gets 6. Equipment falls to the default
// and gets ITCLI_BAG_NONE.
uint32_t BagIndexOf(uint32_t kind, uint32_t position) {
    switch (kind) {
    case ITCLI_BAG_CARRIED:
    case ITCLI_BAG_STORAGE: return position;
    case ITCLI_BAG_SPECIAL6: return 6;
    case ITCLI_BAG_SPECIAL5: return 5;
    default: return ITCLI_BAG_NONE;
    }
}

// An item provides one bag: a bag it provided before lets go of it.
void ReleaseOwnBag(ItCliItem * item) {
    // The bag is changed only if it still names this item, so a bag since provided by another item
    // keeps its provider. A null item is accepted, and item->ownBag itself is left as it is.
    if (item && item->ownBag && item->ownBag->providingItem == item)
        item->ownBag->providingItem = nullptr;
}

int GoldDelta(const void * record, int32_t sign, bool storage) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    ItCliInventory * inventory = ItCliMsgInventory(storage ? "storage gold" : "gold", r.owner);
    if (!inventory)
        return 1;
    // The message carries an amount and the handler supplies the direction: a value of 30 with
    // sign -1 becomes a delta of -30.
    const int32_t delta = int32_t(r.value) * sign;
    if (storage)
        ItCliInvAddStorageGold(inventory, delta);
    else
        ItCliInvAddGold(inventory, delta);
    return 1;
}

int RemoveInventory(const void * record) {
    const auto & r = ItCliRecord<Owner>(record);
    // The lookup serves only to log and refuse an unknown owner; the removal itself goes by owner
    // id.
    if (ItCliMsgInventory("remove inventory", r.owner))
        ItCliInvRemove(r.owner);
    return 1;
}

} // namespace IItCliMsgInv

using namespace IItCliMsgInv;

ItCliInventory * ItCliMsgInventory(const char what[], uint32_t owner) {
    ItCliInventory * inventory = ItCliInvGet(owner);
    if (!inventory)
        LogPrintA(LOG_LEVEL_ERROR, "Item %s: owner=%u refused: no inventory", what, owner);
    return inventory;
}

// The inventory must not be null, since the refusal log reads its owner. A bag that exists but
// belongs to another inventory, or has lost its position, is refused like an unknown one.
ItCliBag * ItCliMsgBag(const char what[], ItCliInventory * inventory, uint32_t wire) {
    ItCliBag * bag = ItCliBagFindByWireId(wire);
    if (!bag || bag->inventory != inventory || !IsPositioned(bag)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item %s: owner=%u bag=%u refused: not a bag of the inventory", what,
                  inventory->owner, wire);
        return nullptr;
    }
    return bag;
}

ItCliItem * ItCliMsgItem(const char what[], uint32_t id) {
    ItCliItem * item = ItCliItemGet(id);
    if (!item)
        LogPrintA(LOG_LEVEL_ERROR, "Item %s: item=%u refused: unknown item", what, id);
    return item;
}

// The range test comes first and guards the slot reads: a bag of 10 slots accepts 0 to 9. An item
// already lying in the slot passes, so a repeated message is not refused.
bool ItCliMsgSlotFree(const char what[], const ItCliBag * bag, uint32_t slot, const ItCliItem * item) {
    if (slot < bag->slots.size() && (!bag->slots[slot] || bag->slots[slot] == item))
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Item %s: item=%u bag=%u slot=%u refused: no free slot", what, item->id, bag->wireId,
              slot);
    return false;
}

// A bag in position gives the item up through its inventory. For a bag out of position the links
// are undone here by hand, on both the bag's and the item's side. An item in no bag is left alone,
// so calling this twice does no harm.
void ItCliMsgTakeOut(ItCliItem * item) {
    ItCliBag * bag = item->holdingBag;
    if (!bag)
        return;
    if (IsPositioned(bag)) {
        ItCliInvTakeItem(bag->inventory, item, bag, item->slot);
        return;
    }
    // The slot is emptied while item->slot still says which one it is; resetting the item first
    // would clear slot 0 instead.
    ItCliBagSetSlot(bag, item->slot, nullptr);
    item->holdingBag = nullptr;
    item->slot = 0;
    item->clientFlags &= ~ITCLI_CLIENT_PLACED;
}

void ItCliMsgTakeAway(ItCliItem * item) {
    ItCliMsgTakeOut(item);
    // A held or set item need not lie in a bag of the inventory that holds it.
    for (auto & [owner, inventory] : ItCliGetContext()->inventories) {
        // The weapon set mask is acted on only for the context's own inventory, while the held
        // item below is checked in every inventory.
        if (item->weaponSetMask && inventory == ItCliGetContext()->own)
            ItCliInvLeaveWeaponSets(inventory, item);
        if (inventory->heldItem == item)
            ItCliInvSetHeldItem(inventory, nullptr);
    }
    // The bag loses its position but is not freed. It must still name this item as its provider,
    // so a bag that has passed to another item stays in place.
    if (ItCliBag * own = item->ownBag; own && own->providingItem == item && IsPositioned(own))
        ItCliMsgUnpositionBag(own, false);
}

// The bag must be in position. Its inventory pointer is needed for the call and is cleared only
// afterwards; from then on IsPositioned is false for it.
void ItCliMsgUnpositionBag(ItCliBag * bag, bool detach) {
    ASSERT(IsPositioned(bag));
    if (detach)
        ItCliInvDetachBag(bag->inventory, bag);
    else
        ItCliInvRemoveBag(bag->inventory, bag);
    // Out of its position the bag belongs to no inventory: nothing reaches the inventory through it.
    bag->inventory = nullptr;
}

void ItCliMsgDropBag(ItCliBag * bag) {
    // Giving up the position first clears bag->inventory, so the items below leave through the
    // direct branch of ItCliMsgTakeOut and not through the inventory.
    if (IsPositioned(bag))
        ItCliMsgUnpositionBag(bag, false);
    for (ItCliItem * item : bag->slots) {
        if (item)
            ItCliMsgTakeOut(item);
    }
    // Freed last, once the items have been taken out, so that none keeps a holdingBag pointing at
    // released memory.
    ItCliBagFree(bag);
}

// Returns 1 whether the message was applied or refused, as the other handlers here do; a refusal
// shows only in the log.
int ItCliOnItemPlaced(const void * record, void *) {
    const auto & r = ItCliRecord<ItemAt>(record);
    ItCliInventory * inventory = ItCliMsgInventory("place", r.owner);
    // Both lookups run before either result is tested, so a message wrong in both owner and item
    // logs both.
    ItCliItem * item = ItCliMsgItem("place", r.item);
    if (!inventory || !item)
        return 1;
    ItCliBag * bag = ItCliMsgBag("place", inventory, r.bag);
    if (!bag || !ItCliMsgSlotFree("place", bag, r.slot, item))
        return 1;
    // The item leaves its old slot only after all the checks, so a refused message leaves it where
    // it was. Without this step the old slot would go on pointing at it.
    ItCliMsgTakeOut(item);
    // Placing preloads the composite files of items that have them.
    ItCliInvPlaceItem(inventory, item, bag, r.slot);
    return 1;
}

int ItCliOnBagCreated(const void * record, void *) {
    const auto & r = ItCliRecord<BagCreated>(record);
    ItCliInventory * inventory = ItCliMsgInventory("create bag", r.owner);
    if (!inventory)
        return 1;
    const uint32_t bagIndex = BagIndexOf(r.kind, r.position);
    ItCliBag * existing = ItCliBagFindByWireId(r.bag);
    ItCliBag * occupant = Occupant(inventory, r.kind, bagIndex);
    // A position may be reused only by the bag that already has it: the same wire id replaces that
    // bag, a different one is refused. ITCLI_BAG_NONE skips the position limit, which lets
    // equipment through to the occupant and size tests.
    if ((bagIndex != ITCLI_BAG_NONE && bagIndex > LAST_POSITION) || (occupant && occupant != existing) ||
        !EquipmentFits(inventory, r.kind, r.slots)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item create bag: owner=%u kind=%u position=%u bag=%u slots=%u refused", r.owner,
                  r.kind, r.position, r.bag, r.slots);
        return 1;
    }
    // Waits until the message is accepted, since it frees the old bag. Neither existing nor
    // occupant may be used after this.
    if (existing)
        ItCliMsgDropBag(existing);
    // An item id of 0 means no provider. An unknown id also ends as null and the bag is still
    // created, whereas ItCliOnBagAdded refuses it.
    ItCliItem * providing = r.item ? ItCliItemGet(r.item) : nullptr;
    // Runs before the setup, while item->ownBag still names the earlier bag.
    ReleaseOwnBag(providing);
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, r.kind, bagIndex, r.bag, r.slots, providing);
    // The provider counts as placed even though it may lie in no slot; ItCliOnItemRemoved refuses
    // items without this flag.
    if (providing)
        providing->clientFlags |= ITCLI_CLIENT_PLACED;
    ItCliInvAddBag(inventory, bag);
    return 1;
}

int ItCliOnGoldDelta(const void * record, void *) {
    return GoldDelta(record, 1, false);
}

int ItCliOnStorageGoldDelta(const void * record, void *) {
    return GoldDelta(record, 1, true);
}

int ItCliOnGoldDeltaB(const void * record, void *) {
    return GoldDelta(record, -1, false);
}

int ItCliOnStorageGoldDeltaB(const void * record, void *) {
    return GoldDelta(record, -1, true);
}

int ItCliOnInventoryRemoved(const void * record, void *) {
    return RemoveInventory(record);
}

int ItCliOnInventoryRemovedB(const void * record, void *) {
    return RemoveInventory(record);
}

int ItCliOnMsg326(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    ItCliInventory * inventory = ItCliMsgInventory("compact", r.owner);
    // The value is the bag's wire id. With no inventory the bag lookup is skipped, because it
    // would read the owner from a null pointer.
    if (ItCliBag * bag = inventory ? ItCliMsgBag("compact", inventory, r.value) : nullptr)
        ItCliInvCompactBag(bag);
    return 1;
}

int ItCliOnInventoryCreated(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    // A second creation for the same owner is refused, so the inventory already there keeps its
    // contents.
    if (ItCliInvGet(r.owner)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item create inventory: owner=%u refused: it exists", r.owner);
        return 1;
    }
    ItCliInvCreate(r.owner, r.value != 0);
    return 1;
}

// Turns an item lying in a bag into a carried bag: the item leaves its slot and becomes the
// provider of a new bag at the given position. ItCliOnContainerPlaced goes the other way.
int ItCliOnBagAdded(const void * record, void *) {
    const auto & r = ItCliRecord<BagAdded>(record);
    ItCliInventory * inventory = ItCliMsgInventory("add bag", r.owner);
    ItCliItem * item = ItCliMsgItem("add bag", r.item);
    if (!inventory || !item)
        return 1;
    ItCliBag * existing = ItCliBagFindByWireId(r.bag);
    // The position is tested first so that the table is not read beyond index 20. The item must
    // lie in some bag, because its holdingBag is followed right after.
    if (r.position > LAST_POSITION || !item->holdingBag ||
        (inventory->bags[r.position] && inventory->bags[r.position] != existing)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item add bag: owner=%u position=%u bag=%u item=%u refused", r.owner, r.position,
                  r.bag, r.item);
        return 1;
    }
    // The item may lie in another inventory than the message's owner, so it is removed from the
    // one that really holds it.
    ItCliInventory * home = item->holdingBag->inventory;
    if (home && IsPositioned(item->holdingBag))
        ItCliInvRemoveItem(home, item);
    else
        ItCliMsgTakeOut(item);
    // Comes after the item has left its slot, as the item could have been lying in this very bag.
    if (existing)
        ItCliMsgDropBag(existing);
    ReleaseOwnBag(item);
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, r.position, r.bag, r.slots, item);
    ItCliInvAttachBag(inventory, bag, r.position);
    return 1;
}

int ItCliOnWeaponSetChanged(const void * record, void *) {
    const auto & r = ItCliRecord<WeaponSetChanged>(record);
    ItCliInventory * inventory = ItCliMsgInventory("weapon set", r.owner);
    if (!inventory)
        return 1;
    // Unknown ids are not refused here: they give null, which stands for an empty hand, and two
    // nulls pass the test below.
    ItCliItem * primary = ItCliItemGet(r.primary);
    ItCliItem * secondary = ItCliItemGet(r.secondary);
    // One item in both hands would keep the set's bit in its mask for only one of them.
    if (r.set >= ITCLI_WEAPON_SETS || (primary && primary == secondary)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item weapon set: owner=%u set=%u primary=%u secondary=%u refused", r.owner, r.set,
                  r.primary, r.secondary);
        return 1;
    }
    ItCliInvSetWeaponSet(inventory, r.set, primary, secondary);
    return 1;
}

int ItCliOnActiveWeaponSet(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    ItCliInventory * inventory = ItCliMsgInventory("active weapon set", r.owner);
    if (!inventory)
        return 1;
    // Sets count from 0, so ITCLI_WEAPON_SETS itself is already out of range.
    if (r.value >= ITCLI_WEAPON_SETS) {
        LogPrintA(LOG_LEVEL_ERROR, "Item active weapon set: owner=%u set=%u refused: no such set", r.owner, r.value);
        return 1;
    }
    ItCliInvSetActiveWeaponSet(inventory, r.value);
    return 1;
}

int ItCliOnBagResized(const void * record, void *) {
    const auto & r = ItCliRecord<BagResized>(record);
    ItCliInventory * inventory = ItCliMsgInventory("resize bag", r.owner);
    ItCliBag * bag = inventory ? ItCliMsgBag("resize bag", inventory, r.bag) : nullptr;
    if (!bag)
        return 1;
    // The kind comes from the bag, not the message. An active inventory's equipment bag can go
    // down to 2 slots but not to 1.
    if (!EquipmentFits(inventory, bag->kind, r.slots)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item resize bag: owner=%u bag=%u slots=%u refused: equipment too small", r.owner,
                  r.bag, r.slots);
        return 1;
    }
    // Items beyond the new size leave the bag rather than point at a slot it no longer has.
    for (size_t slot = r.slots; slot < bag->slots.size(); ++slot) {
        // Shrinking from 10 slots to 6 empties slots 6 to 9; growing never enters the loop. This
        // must precede the resize, while those slots still exist.
        if (bag->slots[slot])
            ItCliMsgTakeOut(bag->slots[slot]);
    }
    ItCliInvResizeBag(bag, r.slots);
    return 1;
}

int ItCliOnItemMoved(const void * record, void *) {
    const auto & r = ItCliRecord<ItemAt>(record);
    ItCliInventory * inventory = ItCliMsgInventory("move", r.owner);
    ItCliItem * item = ItCliMsgItem("move", r.item);
    if (!inventory || !item)
        return 1;
    ItCliBag * bag = ItCliMsgBag("move", inventory, r.bag);
    if (!bag || !ItCliMsgSlotFree("move", bag, r.slot, item))
        return 1;
    // Same checks and order as placing; only the final call differs.
    ItCliMsgTakeOut(item);
    ItCliInvMoveItem(inventory, item, bag, r.slot);
    return 1;
}

int ItCliOnBagsSwapped(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerPair>(record);
    // Swapping a position with itself is ignored without a log entry, even for an unknown owner.
    if (r.first == r.second)
        return 1;
    ItCliInventory * inventory = ItCliMsgInventory("swap bags", r.owner);
    if (!inventory)
        return 1;
    // Only the first position must hold a bag; the second may be empty, so a swap can also move a
    // bag to a free position.
    if (r.first > LAST_SWAP_POSITION || r.second > LAST_SWAP_POSITION || !inventory->bags[r.first]) {
        LogPrintA(LOG_LEVEL_ERROR, "Item swap bags: owner=%u first=%u second=%u refused", r.owner, r.first, r.second);
        return 1;
    }
    ItCliInvSwapBags(inventory, r.first, r.second);
    return 1;
}

int ItCliOnItemRemoved(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    ItCliItem * item = ItCliItemGet(r.value);
    // An unknown item is passed over without logging, unlike in the other handlers that require
    // one.
    if (!item)
        return 1;
    ItCliInventory * inventory = ItCliMsgInventory("remove", r.owner);
    if (!inventory)
        return 1;
    if (!(item->clientFlags & ITCLI_CLIENT_PLACED)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item remove: owner=%u item=%u refused: not placed", r.owner, r.value);
        return 1;
    }
    // Found before the item is taken out, since that can clear holdingBag. An item in no
    // positioned bag, such as one that only provides a bag, is removed from the message owner's
    // inventory.
    ItCliInventory * home = item->holdingBag && IsPositioned(item->holdingBag) ? item->holdingBag->inventory : inventory;
    ItCliMsgTakeOut(item);
    ItCliInvRemoveItem(home, item);
    return 1;
}

int ItCliOnMsg337(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    ItCliInventory * inventory = ItCliMsgInventory("remove bag", r.owner);
    ItCliBag * bag = inventory ? ItCliMsgBag("remove bag", inventory, r.value) : nullptr;
    if (!bag)
        return 1;
    // The link between item and bag is cut on both sides, but the item's side only if it still
    // names this bag. The bag then loses its position without being freed or emptied.
    if (bag->providingItem && bag->providingItem->ownBag == bag)
        bag->providingItem->ownBag = nullptr;
    bag->providingItem = nullptr;
    ItCliMsgUnpositionBag(bag, false);
    return 1;
}

int ItCliOnMsg340(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerValue>(record);
    // An id that matches no item passes null, the same argument ItCliMsgTakeAway uses to clear the
    // held item.
    if (ItCliInventory * inventory = ItCliMsgInventory("held item", r.owner))
        ItCliInvSetHeldItem(inventory, ItCliItemGet(r.value));
    return 1;
}

int ItCliOnItemsSwapped(const void * record, void *) {
    const auto & r = ItCliRecord<OwnerPair>(record);
    ItCliInventory * inventory = ItCliMsgInventory("swap", r.owner);
    ItCliItem * first = ItCliMsgItem("swap", r.first);
    ItCliItem * second = ItCliMsgItem("swap", r.second);
    if (!inventory || !first || !second)
        return 1;
    // Both items must lie in positioned bags of this inventory; an item that is merely held or
    // provides a bag does not qualify.
    auto inside = [inventory](const ItCliItem * item) {
        return item->holdingBag && item->holdingBag->inventory == inventory && IsPositioned(item->holdingBag);
    };
    if (first == second || !inside(first) || !inside(second)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item swap: owner=%u first=%u second=%u refused: not two items of the inventory",
                  r.owner, r.first, r.second);
        return 1;
    }
    ItCliInvSwapItems(inventory, first, second);
    return 1;
}

int ItCliOnContainerPlaced(const void * record, void *) {
    const auto & r = ItCliRecord<ItemAt>(record);
    ItCliInventory * inventory = ItCliMsgInventory("bag to slot", r.owner);
    ItCliItem * item = ItCliMsgItem("bag to slot", r.item);
    if (!inventory || !item)
        return 1;
    ItCliBag * own = item->ownBag;
    ItCliBag * bag = ItCliMsgBag("bag to slot", inventory, r.bag);
    if (!bag || !ItCliMsgSlotFree("bag to slot", bag, r.slot, item))
        return 1;
    // The target may not be the item's own bag, which is about to lose its position. That bag must
    // also sit at position 0 to 4 of this same inventory.
    if (!own || own == bag || own->inventory != inventory || !IsPositioned(own) || own->bagIndex > LAST_SWAP_POSITION) {
        LogPrintA(LOG_LEVEL_ERROR, "Item bag to slot: owner=%u item=%u refused: it provides no carried bag", r.owner,
                  r.item);
        return 1;
    }
    // All checks are done by now, so the bag can come down. It is detached first, then the item
    // and bag forget each other, and only then is the item put in the slot. The bag is not freed
    // here.
    ItCliMsgUnpositionBag(own, true);
    item->ownBag = nullptr;
    own->providingItem = nullptr;
    ItCliMsgTakeOut(item);
    ItCliInvPlaceItem(inventory, item, bag, r.slot);
    return 1;
}
