// Inventories: the table by owner, bags in their positions, gold and the equipment template.
#include "Client/Item/ItCliInternal.h"
#include "Base/rtl/EdError.h"
#include "Net/Game/Protocol/ItMsgSend.h"

namespace IItCliInv {

// Keeps the inventories of the thread's context by owner, files bags in their positions and
// broadcasts what changed. A bag enters through ItCliInvAddBag or ItCliInvAttachBag and leaves
// through ItCliInvRemoveBag or ItCliInvDetachBag, which unlink it but do not free it; clearing an
// inventory frees its bags without posting. The equipment bag has a pointer of its own outside the
// position array, so code that walks positions does not meet it. A bag's bagIndex must match its
// position, because removal and the kind search rely on it.
void PostBagAdded(ItCliInventory * inventory, ItCliBag * bag) {
    if (bag->kind != ITCLI_BAG_CARRIED)
        return;
    ItCliPost(UI_MSG_ITEM_BAG_ADDED, ItCliNotifyBagAdded{inventory->owner, bag->bagIndex,
                                                         bag->providingItem ? bag->providingItem->id : 0});
    for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
        if (bag->slots[slot])
            ItCliPost(UI_MSG_ITEM_ADDED, ItCliNotifyItem{inventory->owner, bag->slots[slot]->id, bag->bagIndex, slot});
    }
}

// Reverses the order of PostBagAdded: the items are reported first and the bag last, so a listener
// still knows the bag while its items go. It reads the slots, so it has to run before the bag is
// emptied.
void PostBagRemoved(ItCliInventory * inventory, ItCliBag * bag) {
    if (bag->kind != ITCLI_BAG_CARRIED)
        return;
    for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
        if (bag->slots[slot])
            ItCliPost(UI_MSG_ITEM_REMOVED, ItCliNotifyItem{inventory->owner, bag->slots[slot]->id, bag->bagIndex, slot});
    }
    ItCliPost(UI_MSG_ITEM_BAG_REMOVED, ItCliNotifyOwnerValue{inventory->owner, bag->bagIndex});
}

// The inventory holds its bags by raw pointer, so they must be released before the delete;
// deleting alone would leave them allocated and unreachable from here.
void FreeInventory(ItCliContext * context, ItCliInventory * inventory) {
    ItCliInvClearIn(context, inventory);
    delete inventory;
}

} // namespace IItCliInv

using namespace IItCliInv;

// An owner may have one inventory at a time. The table keeps the record until ItCliInvRemove or
// ItCliInvTableClear deletes it. A non-passive inventory also becomes the context's own one,
// replacing whatever was recorded there.
ItCliInventory * ItCliInvCreate(AgentId owner, bool passive) {
    ItCliContext * context = ItCliGetContext();
    ASSERT(!context->inventories.count(owner));
    auto * inventory = new ItCliInventory;
    inventory->owner = owner;
    inventory->passive = passive;
    context->inventories[owner] = inventory;
    if (!passive)
        context->own = inventory;
    return inventory;
}

ItCliInventory * ItCliInvGet(AgentId owner) {
    const auto & table = ItCliGetContext()->inventories;
    auto found = table.find(owner);
    return found == table.end() ? nullptr : found->second;
}

// The owner must have an inventory. The table entry and the own pointer are dropped before the
// record is freed, so that neither can lead to deleted memory.
void ItCliInvRemove(AgentId owner) {
    ItCliContext * context = ItCliGetContext();
    auto found = context->inventories.find(owner);
    ASSERT(found != context->inventories.end());
    ItCliInventory * inventory = found->second;
    context->inventories.erase(found);
    if (context->own == inventory)
        context->own = nullptr;
    FreeInventory(context, inventory);
}

void ItCliInvTableClear(ItCliContext * context) {
    // The table is moved aside first, so anything that walks the context's inventories while bags
    // are being freed finds none instead of records already deleted.
    auto table = std::move(context->inventories);
    // A moved-from map is valid but its contents are unspecified; this assignment makes it
    // certainly empty.
    context->inventories = {};
    context->own = nullptr;
    for (auto & [owner, inventory] : table)
        FreeInventory(context, inventory);
}

void ItCliInvClearIn(ItCliContext * context, ItCliInventory * inventory) {
    ASSERT(inventory);
    // Takes the pointer by reference so that it can null the very field it was given. Items are
    // detached before the bag goes, because the bag's slots are the way to reach them.
    auto release = [context](ItCliBag *& bag) {
        if (!bag)
            return;
        ItCliBagDetachItems(bag);
        ItCliBagFreeIn(context, bag);
        bag = nullptr;
    };
    for (ItCliBag *& bag : inventory->bags)
        release(bag);
    release(inventory->equipment);
    // Weapon-set masks describe the own inventory's sets, which go now.
    for (ItemClient::WeaponSet & set : inventory->weaponSets) {
        // An item can sit in several sets. Its whole mask is zeroed at once, which is right only
        // because this loop empties all the sets.
        for (ItCliItem * item : {set.primary, set.secondary}) {
            if (item)
                item->weaponSetMask = 0;
        }
        set = {};
    }
    inventory->heldItem = nullptr;
    inventory->storagePanes = 0;
    inventory->activeSet = 0;
    inventory->passive = false;
    inventory->gold = 0;
    inventory->storageGold = 0;
    inventory->equipTemplate.reset();
}

// The bag links are undone through the item's own pointers. Nothing in the item names the
// inventory whose weapon set or hand refers to it, so all inventories are searched.
void ItCliInvForgetItem(ItCliContext * context, ItCliItem * item) {
    // A freed record must not stay reachable from a bag, a weapon set or a hand.
    if (ItCliBag * bag = item->holdingBag; bag && item->slot < bag->slots.size() && bag->slots[item->slot] == item)
        ItCliBagSetSlot(bag, item->slot, nullptr);
    // Only the link is cut: a bag this item provides stays in its position with its contents.
    if (item->ownBag && item->ownBag->providingItem == item)
        item->ownBag->providingItem = nullptr;
    for (auto & [owner, inventory] : context->inventories) {
        for (ItemClient::WeaponSet & set : inventory->weaponSets) {
            if (set.primary == item)
                set.primary = nullptr;
            if (set.secondary == item)
                set.secondary = nullptr;
        }
        if (inventory->heldItem == item)
            inventory->heldItem = nullptr;
    }
}

void ItCliInvClear(ItCliInventory * inventory) {
    ItCliInvClearIn(ItCliGetContext(), inventory);
}

// Files the bag under its own kind and bagIndex, so both must be set before the call.
void ItCliInvAddBag(ItCliInventory * inventory, ItCliBag * bag) {
    ASSERT(inventory && bag);
    if (bag->kind == ITCLI_BAG_EQUIPMENT) {
        ASSERT(!inventory->equipment);
        inventory->equipment = bag;
    } else {
        // Position 20 is the last one. An index of 21, ITCLI_BAG_NONE, or more leaves the bag
        // unattached, and nothing is posted.
        if (bag->bagIndex >= ITCLI_BAG_POSITIONS)
            return;
        ASSERT(!inventory->bags[bag->bagIndex]);
        inventory->bags[bag->bagIndex] = bag;
        if (bag->kind == ITCLI_BAG_STORAGE)
            ++inventory->storagePanes;
    }
    // A bag may arrive already filled; its items count as placed from the moment the bag belongs
    // to an inventory.
    for (ItCliItem * item : bag->slots) {
        if (item)
            item->clientFlags |= ITCLI_CLIENT_PLACED;
    }
    bag->inventory = inventory;
    PostBagAdded(inventory, bag);
}

// Writes the position array but not bag->bagIndex. The caller must already have set that to the
// same position, since the post reports it and ItCliInvRemoveBag looks the bag up by it.
void ItCliInvAttachBag(ItCliInventory * inventory, ItCliBag * bag, uint32_t position) {
    ASSERT(inventory && bag && position < ITCLI_BAG_POSITIONS && !inventory->bags[position]);
    bag->inventory = inventory;
    // The providing item now stands for the bag instead of lying in a slot. With holdingBag null,
    // ItCliItemGetInventory finds the inventory through ownBag.
    if (ItCliItem * item = bag->providingItem) {
        item->ownBag = bag;
        item->holdingBag = nullptr;
        item->clientFlags |= ITCLI_CLIENT_PLACED;
    }
    inventory->bags[position] = bag;
    PostBagAdded(inventory, bag);
}

void ItCliInvRemoveBag(ItCliInventory * inventory, ItCliBag * bag) {
    ASSERT(inventory && bag);
    // Items stay in their slots. They only stop counting as placed and leave the weapon sets,
    // which would otherwise keep pointing at items outside the inventory.
    for (ItCliItem * item : bag->slots) {
        if (!item)
            continue;
        item->clientFlags &= ~ITCLI_CLIENT_PLACED;
        if (item->weaponSetMask)
            ItCliInvLeaveWeaponSets(inventory, item);
    }
    if (bag->kind == ITCLI_BAG_EQUIPMENT) {
        ASSERT(inventory->equipment == bag);
        inventory->equipment = nullptr;
    } else {
        ASSERT(bag->bagIndex < ITCLI_BAG_POSITIONS && inventory->bags[bag->bagIndex] == bag);
        inventory->bags[bag->bagIndex] = nullptr;
        if (bag->kind == ITCLI_BAG_STORAGE)
            --inventory->storagePanes;
    }
    PostBagRemoved(inventory, bag);
}

// Lighter than ItCliInvRemoveBag: it empties one of positions 0 to 4 and leaves the items' placed
// flags and weapon sets as they are.
void ItCliInvDetachBag(ItCliInventory * inventory, ItCliBag * bag) {
    ASSERT(inventory && bag && bag->bagIndex <= 4);
    inventory->bags[bag->bagIndex] = nullptr;
    PostBagRemoved(inventory, bag);
}

// The first position must hold a bag, the second may be empty, which makes the swap a move. With a
// bag at 1 and nothing at 3, bags[3] ends up with the bag, its bagIndex becomes 3 and bags[1] is
// null.
void ItCliInvSwapBags(ItCliInventory * inventory, uint32_t first, uint32_t second) {
    ASSERT(inventory && first <= 4 && second <= 4);
    ItCliBag * a = inventory->bags[first];
    ItCliBag * b = inventory->bags[second];
    ASSERT(a);
    inventory->bags[first] = b;
    inventory->bags[second] = a;
    a->bagIndex = second;
    if (b)
        b->bagIndex = first;
    ItCliPost(UI_MSG_ITEM_0E3, ItCliNotifyOwnerPair{inventory->owner, first, second});
}

// Any bag can be compacted, but only a carried bag that belongs to an inventory is reported.
void ItCliInvCompactBag(ItCliBag * bag) {
    ItCliBagCompact(bag);
    if (bag->kind == ITCLI_BAG_CARRIED && bag->inventory)
        ItCliPost(UI_MSG_ITEM_0E2, ItCliNotifyOwnerValue{bag->inventory->owner, bag->bagIndex});
}

void ItCliInvResizeBag(ItCliBag * bag, uint32_t slots) {
    ItCliBagResize(bag, slots);
    if (bag->inventory)
        ItCliPost(UI_MSG_ITEM_BAG_RESIZED, ItCliNotifyOwnerPair{bag->inventory->owner, bag->bagIndex, slots});
}

// The signed delta is added modulo 2^32: with 100 gold, a delta of -30 becomes 4294967266 and the
// sum wraps to 70. The caller must keep the total from falling below zero, as it would wrap to a
// very large number.
void ItCliInvAddGold(ItCliInventory * inventory, int32_t delta) {
    ASSERT(inventory);
    inventory->gold += uint32_t(delta);
    ItCliPost(UI_MSG_ITEM_GOLD_CHANGED, ItCliNotifyOwnerValue{inventory->owner, inventory->gold});
}

void ItCliInvAddStorageGold(ItCliInventory * inventory, int32_t delta) {
    ASSERT(inventory);
    inventory->storageGold += uint32_t(delta);
    ItCliPost(UI_MSG_ITEM_STORAGE_GOLD_CHANGED, ItCliNotifyOwnerValue{inventory->owner, inventory->storageGold});
}

void ItCliInvRequestTemplate(ItCliInventory * inventory) {
    ASSERT(inventory);
    // The storage must exist before the answer comes, because ItCliInvStoreTemplate drops a
    // template when there is none. A repeated request reuses it, and ready stays 0 until the new
    // contents are in.
    if (!inventory->equipTemplate)
        inventory->equipTemplate = std::make_unique<ItemClient::EquipTemplate>();
    inventory->equipTemplate->ready = 0;
    ItCliSendRequest139(inventory->owner);
}

void ItCliInvStoreTemplate(ItCliInventory * inventory, const ItemClient::EquipTemplate * received) {
    ASSERT(inventory && received);
    ItemClient::EquipTemplate * stored = inventory->equipTemplate.get();
    if (!stored)
        return;
    // The limits of 7 entries here and 3 values below are the sizes of the fixed arrays copied
    // into.
    ASSERT(received->count <= 7);
    stored->count = received->count;
    for (uint32_t i = 0; i < received->count; ++i) {
        const ItemClient::EquipEntry & from = received->entries[i];
        ItemClient::EquipEntry & to = stored->entries[i];
        ASSERT(from.count <= 3);
        to.first = from.first;
        to.second = from.second;
        to.count = from.count;
        // Only the values in use are copied; those past count may be left from an earlier template
        // and must not be read.
        for (uint32_t v = 0; v < from.count; ++v)
            to.values[v] = from.values[v];
        to.last = from.last;
    }
    stored->ready = 1;
    FrBroadcastMessage(UI_MSG_ITEM_S352, reinterpret_cast<const void *>(uintptr_t(inventory->owner)), 0);
}

ItCliBag * ItCliInvGetBag(const ItCliInventory * inventory, uint32_t position) {
    ASSERT(inventory && position < ITCLI_BAG_POSITIONS);
    return inventory->bags[position];
}

// Answers 0 for an empty position.
uint32_t ItCliInvGetBagWireId(const ItCliInventory * inventory, uint32_t position) {
    ASSERT(inventory && position < ITCLI_BAG_POSITIONS);
    return inventory->bags[position] ? inventory->bags[position]->wireId : 0;
}

// Takes the first bag with space, judged by its usedSlots counter rather than by looking at the
// slots, so that counter must be kept current.
uint32_t ItCliInvFindBagWithRoom(const ItCliInventory * inventory) {
    ASSERT(inventory);
    // Players own fewer than five bags: empty positions are passed over.
    for (uint32_t position = 0; position <= 4; ++position) {
        const ItCliBag * bag = inventory->bags[position];
        if (bag && bag->usedSlots < bag->slots.size())
            return position;
    }
    return ITCLI_BAG_NONE;
}

// Null can mean no equipment bag, a slot beyond its size or an empty slot.
ItCliItem * ItCliInvGetEquippedAt(const ItCliInventory * inventory, uint32_t slot) {
    ASSERT(inventory);
    const ItCliBag * bag = inventory->equipment;
    return bag && slot < bag->slots.size() ? bag->slots[slot] : nullptr;
}

// Pass null to start and the last result to go on; the search resumes one position after that
// bag's bagIndex.
ItCliBag * ItCliInvNextBagOfKind(const ItCliInventory * inventory, uint32_t kind, const ItCliBag * after) {
    ASSERT(inventory);
    uint32_t position = 0;
    if (after) {
        ASSERT(after->inventory == inventory && after->bagIndex < ITCLI_BAG_POSITIONS);
        position = after->bagIndex + 1;
    }
    for (; position < ITCLI_BAG_POSITIONS; ++position) {
        ItCliBag * bag = inventory->bags[position];
        if (!bag)
            continue;
        if (bag->kind == kind)
            return bag;
        if (bag->kind > kind)
            return nullptr;
    }
    return nullptr;
}

// Pass the previous hit as after to get the next one. If that hit is in slot 3, the search goes on
// at slot 4 of the same bag and then at slot 0 of the next bag of this kind.
ItCliItem * ItCliInvFindItemByValue(const ItCliInventory * inventory, uint32_t kind, uint32_t value,
                                    const ItCliItem * after) {
    ASSERT(inventory);
    const ItCliBag * bag = nullptr;
    uint32_t slot = 0;
    if (after) {
        bag = after->holdingBag;
        // An item that has since left its bag, this inventory or this kind ends the search instead
        // of restarting it.
        if (!bag || bag->inventory != inventory || bag->kind != kind)
            return nullptr;
        slot = after->slot + 1u;
    } else {
        bag = ItCliInvNextBagOfKind(inventory, kind, nullptr);
    }
    // The slot is reset only when stepping to another bag, so just the first bag is entered
    // midway.
    for (; bag; bag = ItCliInvNextBagOfKind(inventory, kind, bag), slot = 0) {
        for (; slot < bag->slots.size(); ++slot) {
            if (bag->slots[slot] && bag->slots[slot]->info.value == value)
                return bag->slots[slot];
        }
    }
    return nullptr;
}

void ItCliInvCollectItems(const ItCliInventory * inventory, uint32_t group, uint32_t capacity, uint32_t ids[],
                          uint32_t * count) {
    // The count is read as well as written: ids are appended after those already there, so the
    // caller sets it beforehand. Collecting stops at capacity without any sign that items were
    // left out.
    ASSERT(inventory && ids && count);
    auto collect = [&](const ItCliBag * bag) {
        if (!bag)
            return;
        for (const ItCliItem * item : bag->slots) {
            if (*count >= capacity)
                return;
            if (item)
                ids[(*count)++] = item->id;
        }
    };
    // Groups go by position, not by bag kind: 1 is positions 0 to 4, 2 the equipment bag, 3
    // position 6, 4 positions 7 to 20 and 5 position 5.
    switch (group) {
    case 1:
        for (uint32_t position = 0; position <= 4; ++position)
            collect(inventory->bags[position]);
        break;
    case 2:
        collect(inventory->equipment);
        break;
    case 3:
        collect(inventory->bags[6]);
        break;
    case 4:
        for (uint32_t position = 7; position < ITCLI_BAG_POSITIONS; ++position)
            collect(inventory->bags[position]);
        break;
    case 5:
        collect(inventory->bags[5]);
        break;
    default:
        ASSERT(!"item group");
    }
}
