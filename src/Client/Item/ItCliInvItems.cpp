// Items in inventories: placing, taking, moving and swapping, the held item, the equipment
// display and the weapon sets.
#include "Client/Item/ItCliInternal.h"
#include "Base/rtl/EdError.h"

namespace IItCliInvItems {

// Puts items into bag slots and takes them out, keeping the item's links, the shown equipment and
// the weapon sets in step. ItCliInvPlaceItem and ItCliInvTakeItem do the work; moving, removing
// and swapping are built from them. A change in equipment slot 0 or 1 posts the other slot's
// visibility again and copies both slots into the active weapon set. Passive inventories skip all
// weapon-set work.
constexpr uint32_t TYPE_HELD_SHOWN = 6;

// Looks at the slot number but not at the bag, so the answer has meaning only for an item in the
// equipment bag. Slots from 2 up show whenever the item is placed.
uint32_t Visible(const ItCliInventory * inventory, const ItCliItem * item) {
    if (!(item->clientFlags & ITCLI_CLIENT_PLACED))
        return 0;
    if (item->slot == 0)
        return inventory->heldItem ? 0 : 1;
    if (item->slot != 1)
        return 1;
    if (inventory->heldItem)
        return 0;
    const ItCliItem * primary = ItCliInvGetEquippedAt(inventory, 0);
    return primary && (primary->info.itemFlags & ITCLI_FLAG_TWO_HANDED) ? 0 : 1;
}

// A held item of this type shows over equipment slot 0.
void PostHeldShown(const ItCliInventory * inventory) {
    const ItCliItem * held = inventory->heldItem;
    if (held && held->info.type == TYPE_HELD_SHOWN)
        ItCliPost(UI_MSG_ITEM_EQUIPPED, ItCliNotifyEquip{inventory->owner, held->id, 0, 1});
}

// Posts the slot's item again with its present visibility. An empty slot posts nothing of its own,
// yet slot 0 still announces the held item, and does so last because both posts name slot 0.
void RefreshEquipmentDisplay(ItCliInventory * inventory, uint32_t slot) {
    if (ItCliItem * item = ItCliInvGetEquippedAt(inventory, slot))
        ItCliPost(UI_MSG_ITEM_EQUIPPED, ItCliNotifyEquip{inventory->owner, item->id, slot, Visible(inventory, item)});
    if (slot == 0)
        PostHeldShown(inventory);
}

// The active set mirrors what is worn, so it is rewritten from equipment slots 0 and 1; an empty
// slot clears that half of the set.
void RefreshActiveWeaponSet(ItCliInventory * inventory) {
    if (inventory->passive)
        return;
    const ItCliBag * equipment = inventory->equipment;
    ASSERT(equipment && equipment->slots.size() >= 2);
    ItCliInvSetWeaponSet(inventory, inventory->activeSet, equipment->slots[0], equipment->slots[1]);
}

void PostMask(const ItCliInventory * inventory, const ItCliItem * item) {
    ItCliPost(UI_MSG_ITEM_0EE, ItCliNotifyEquip{inventory->owner, item->id, item->weaponSetMask, 0});
}

// Takes the set's own pointer by reference and keeps it in line with the masks, one bit per set.
// An item in sets 0 and 2 has mask 5; leaving set 2 clears bit 4 and leaves 1. An unchanged item
// causes no post.
void ReplaceInSet(ItCliInventory * inventory, uint32_t set, ItCliItem *& current, ItCliItem * wanted) {
    if (current == wanted)
        return;
    if (current) {
        current->weaponSetMask &= uint8_t(~(1u << set));
        PostMask(inventory, current);
    }
    if (wanted) {
        wanted->weaponSetMask |= uint8_t(1u << set);
        PostMask(inventory, wanted);
    }
    current = wanted;
}

} // namespace IItCliInvItems

using namespace IItCliInvItems;

uint32_t ItCliInvItemVisible(const ItCliInventory * inventory, const ItCliItem * item) {
    ASSERT(inventory && item);
    return Visible(inventory, item);
}

// The slot must be empty: an item already there has to be taken out first.
void ItCliInvPlaceItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot) {
    ASSERT(inventory && item && bag && slot < bag->slots.size() && !bag->slots[slot]);
    ItCliBagSetSlot(bag, slot, item);
    // The flag and the slot are written before the posts below, because Visible reads both.
    item->clientFlags |= ITCLI_CLIENT_PLACED;
    item->holdingBag = bag;
    item->slot = uint8_t(slot);
    if (bag->kind == ITCLI_BAG_EQUIPMENT) {
        ItCliPost(UI_MSG_ITEM_EQUIPPED, ItCliNotifyEquip{inventory->owner, item->id, slot, Visible(inventory, item)});
        // The exclusive or turns 0 into 1 and 1 into 0, giving the other hand. Its visibility can
        // change too, for example when a two-handed item enters slot 0.
        if (slot <= 1)
            RefreshEquipmentDisplay(inventory, slot ^ 1);
        // The new item in slot 0 hid the held item: show it again over it.
        if (slot == 0)
            PostHeldShown(inventory);
    } else {
        ItCliPost(UI_MSG_ITEM_ADDED, ItCliNotifyItem{inventory->owner, item->id, bag->bagIndex, slot});
    }
    if (item->info.itemFlags & ITCLI_FLAG_COMPOSITE)
        ItCliFileTablePreloadComposite(&ItCliGetContext()->files, item->info.file);
    // Comes last, as it reads both equipment slots as they now stand.
    if (bag == inventory->equipment && slot <= 1)
        RefreshActiveWeaponSet(inventory);
}

// Undoes ItCliInvPlaceItem, but posts both UNEQUIPPED and REMOVED for equipment, where placing
// posts no ADDED. Memberships in sets other than the active one survive; callers end those with
// ItCliInvLeaveWeaponSets.
void ItCliInvTakeItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot) {
    ASSERT(inventory && item && bag && slot < bag->slots.size() && bag->slots[slot] == item);
    ItCliBagSetSlot(bag, slot, nullptr);
    item->clientFlags &= ~ITCLI_CLIENT_PLACED;
    item->holdingBag = nullptr;
    item->slot = 0;
    if (bag->kind == ITCLI_BAG_EQUIPMENT) {
        ItCliPost(UI_MSG_ITEM_UNEQUIPPED, ItCliNotifyEquip{inventory->owner, item->id, slot, 0});
        if (slot <= 1)
            RefreshEquipmentDisplay(inventory, slot ^ 1);
    }
    ItCliPost(UI_MSG_ITEM_REMOVED, ItCliNotifyItem{inventory->owner, item->id, bag->bagIndex, slot});
    if (bag == inventory->equipment && slot <= 1)
        RefreshActiveWeaponSet(inventory);
}

void ItCliInvMoveItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot) {
    ASSERT(item);
    // Taking first also frees the old slot, so an item can be moved onto the slot it already has.
    if (item->holdingBag)
        ItCliInvTakeItem(inventory, item, item->holdingBag, item->slot);
    ItCliInvPlaceItem(inventory, item, bag, slot);
    // Items in storage bags belong to no weapon set.
    if (bag->kind == ITCLI_BAG_STORAGE)
        ItCliInvLeaveWeaponSets(inventory, item);
}

void ItCliInvRemoveItem(ItCliInventory * inventory, ItCliItem * item) {
    ASSERT(item);
    if (item->holdingBag)
        ItCliInvTakeItem(inventory, item, item->holdingBag, item->slot);
    if (item->weaponSetMask)
        ItCliInvLeaveWeaponSets(inventory, item);
}

void ItCliInvSwapItems(ItCliInventory * inventory, ItCliItem * first, ItCliItem * second) {
    ASSERT(first && second && first->holdingBag && second->holdingBag);
    ItCliBag * firstBag = first->holdingBag;
    ItCliBag * secondBag = second->holdingBag;
    // Both places are noted now because taking an item resets its bag and slot.
    const uint32_t firstSlot = first->slot;
    const uint32_t secondSlot = second->slot;
    // The bags are crossed on purpose: the second item is the one going to the first bag.
    if (firstBag->kind == ITCLI_BAG_STORAGE)
        ItCliInvLeaveWeaponSets(inventory, second);
    if (secondBag->kind == ITCLI_BAG_STORAGE)
        ItCliInvLeaveWeaponSets(inventory, first);
    // Both items leave before either is placed, since placing demands an empty slot.
    ItCliInvTakeItem(inventory, first, firstBag, firstSlot);
    ItCliInvTakeItem(inventory, second, secondBag, secondSlot);
    ItCliInvPlaceItem(inventory, first, secondBag, secondSlot);
    ItCliInvPlaceItem(inventory, second, firstBag, firstSlot);
}

// The pointer is set before the refreshes, which read it: a held item hides slots 0 and 1, and
// null lets them show again. The item's bag and slot are not touched.
void ItCliInvSetHeldItem(ItCliInventory * inventory, ItCliItem * item) {
    ASSERT(inventory);
    inventory->heldItem = item;
    RefreshEquipmentDisplay(inventory, 0);
    RefreshEquipmentDisplay(inventory, 1);
}

void ItCliInvSetWeaponSet(ItCliInventory * inventory, uint32_t set, ItCliItem * primary, ItCliItem * secondary) {
    ASSERT(inventory);
    if (inventory->passive)
        return;
    ASSERT(set < ITCLI_WEAPON_SETS);
    ItemClient::WeaponSet & pair = inventory->weaponSets[set];
    ReplaceInSet(inventory, set, pair.primary, primary);
    ReplaceInSet(inventory, set, pair.secondary, secondary);
    // Posted even when neither item changed.
    ItCliPost(UI_MSG_ITEM_0E9, ItCliNotifyOwnerValue{inventory->owner, set});
}

// Only the index changes and nothing is equipped here. Later changes in equipment slots 0 and 1
// are recorded in the set chosen now.
void ItCliInvSetActiveWeaponSet(ItCliInventory * inventory, uint32_t set) {
    ASSERT(inventory);
    if (inventory->passive)
        return;
    ASSERT(set < ITCLI_WEAPON_SETS);
    if (set == inventory->activeSet)
        return;
    inventory->activeSet = set;
    ItCliPost(UI_MSG_ITEM_ACTIVE_WEAPON_SET, ItCliNotifyOwnerValue{inventory->owner, set});
}

void ItCliInvLeaveWeaponSets(ItCliInventory * inventory, ItCliItem * item) {
    ASSERT(inventory && item);
    if (inventory->passive)
        return;
    const uint32_t hand = ItCliItemWeaponHand(item);
    // Hand 2 means the item's type fits neither half of a set.
    if (hand == 2)
        return;
    ASSERT(item->weaponSetMask < 16);
    for (uint32_t set = 0; set < ITCLI_WEAPON_SETS; ++set) {
        // The shift binds before the and, so this tests bit number set. A mask of 5 visits sets 0
        // and 2.
        if (!(item->weaponSetMask & 1u << set))
            continue;
        const ItemClient::WeaponSet & pair = inventory->weaponSets[set];
        // The other half is passed back unchanged, so only this item's half is cleared.
        if (hand == 0)
            ItCliInvSetWeaponSet(inventory, set, nullptr, pair.secondary);
        else
            ItCliInvSetWeaponSet(inventory, set, pair.primary, nullptr);
    }
}
