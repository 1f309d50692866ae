// Queries of single items: their fields, modifiers, equipment slots and where they lie.
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCliQueryInternal.h"
#include "Base/rtl/EdError.h"
#include "Client/Item/ItemType.h"
#include "Const/ConstItem.h"

namespace IItCliQuery {

// Answers questions about a single item from its client record and changes nothing. An id is first
// turned into a record by ItCliQueryExisting, or by ItCliQueryKnown where the answer depends on
// the details; both assert, so callers must pass an id that qualifies. The value queries and
// ItCliItemGetOwnerAgent use the plain lookup instead and answer false or 0 for an unknown id.
// Modifier queries search the item's list of packed words.
constexpr uint32_t FLAG_PLAIN = 0x80;
constexpr uint32_t FLAG_SPECIAL_VALUE = 0x40;
constexpr uint32_t FLAG_UNLOCKS_PVP = 0x10000000;
constexpr uint32_t TYPE_CONTAINER = 3;
constexpr uint32_t TYPE_UPGRADE = 8;
constexpr uint32_t MOD_UPGRADE_FIT = 603;
constexpr uint32_t MOD_PVP_UNLOCK = 630;
constexpr uint32_t SPECIAL_BAG = 6;

// Serves two public queries that split items by one flag. An item with 0x40 set and value 100
// gives 100 through ItCliItemGetValueFlagged, but false and 0 through ItCliItemGetValue.
bool GetValue(uint32_t id, uint32_t * value, bool flagged) {
    ASSERT(value);
    *value = 0;
    const ItCliItem * item = ItCliItemGet(id);
    if (!item || !(item->clientFlags & ITCLI_CLIENT_DETAILS))
        return false;
    if (((item->info.itemFlags & FLAG_SPECIAL_VALUE) != 0) != flagged)
        return false;
    *value = item->info.value;
    return true;
}

} // namespace IItCliQuery

using namespace IItCliQuery;

// Callers dereference the result without a check of their own, so an id that may have no record
// needs ItCliItemGet instead.
ItCliItem * ItCliQueryExisting(uint32_t id) {
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    return item;
}

ItCliItem * ItCliQueryKnown(uint32_t id) {
    ItCliItem * item = ItCliQueryExisting(id);
    ASSERT(item->clientFlags & ITCLI_CLIENT_DETAILS);
    return item;
}

bool ItCliItemHasCustomName(const ItCliItem * item) {
    const uint16_t * name = item->customName.Get();
    return name && name[0];
}

ItCliInventory * ItCliQueryOwn() {
    ItCliInventory * own = ItCliGetContext()->own;
    ASSERT(own);
    return own;
}

// The pointer leads into the record itself and must not be kept: a replacing update frees the
// record.
const ItemClient::ItemInfo * ItCliItemGetInfo(uint32_t item) {
    return &ItCliQueryExisting(item)->info;
}

uint32_t ItCliItemGetQuantity(uint32_t item) {
    return ItCliQueryExisting(item)->quantity;
}

uint32_t ItCliItemGetProfession(uint32_t item) {
    return ItCliQueryKnown(item)->profession;
}

uint32_t ItCliItemGetVariant(uint32_t item) {
    return ItCliQueryExisting(item)->variant;
}

uint32_t ItCliItemGetVariantByte(uint32_t id) {
    const ItCliItem * item = ItCliQueryExisting(id);
    // The byte counts only while a variant is set; without one the answer is 0, whatever the byte
    // holds.
    return item->variant == ITCLI_VARIANT_NONE ? 0 : item->variantByte;
}

uint32_t ItCliItemGetWeaponSetMask(uint32_t item) {
    return ItCliQueryExisting(item)->weaponSetMask;
}

bool ItCliItemIsPlaced(uint32_t item) {
    return (ItCliQueryExisting(item)->clientFlags & ITCLI_CLIENT_PLACED) != 0;
}

bool ItCliItemIsCustomised(uint32_t item) {
    return ItCliItemHasCustomName(ItCliQueryKnown(item));
}

bool ItCliItemIsPlainSingle(uint32_t id) {
    const ItCliItem * item = ItCliQueryExisting(id);
    // A quantity of 0 passes as single too. A custom name or flag 0x80 is enough to make the
    // answer false.
    return item->quantity <= 1 && !ItCliItemHasCustomName(item) && !(item->info.itemFlags & FLAG_PLAIN);
}

bool ItCliItemGetValue(uint32_t item, uint32_t * value) {
    return GetValue(item, value, false);
}

bool ItCliItemGetValueFlagged(uint32_t item, uint32_t * value) {
    return GetValue(item, value, true);
}

uint32_t ItCliItemGetDye(uint32_t item, uint32_t * copy) {
    // The cast picks the overload that takes a record; this one only adds the check of the id.
    return ItCliItemGetDye(static_cast<const ItCliItem *>(ItCliQueryKnown(item)), copy);
}

uint32_t ItCliItemGetMod587(uint32_t item) {
    return ItCliItemFindModArg(ItCliQueryKnown(item), 587, 14);
}

uint32_t ItCliItemGetMod592(uint32_t item) {
    return ItCliItemFindModArg(ItCliQueryKnown(item), 592, 41);
}

uint32_t ItCliItemGetMod606(uint32_t item) {
    return ItCliItemFindModArg(ItCliQueryKnown(item), 606, 10);
}

uint32_t ItCliItemGetMod598(uint32_t item) {
    return ItCliItemFindMod(ItCliQueryKnown(item), 598, 0);
}

uint32_t ItCliItemGetMod614(uint32_t item) {
    return ItCliItemFindMod(ItCliQueryKnown(item), 614, 0);
}

uint32_t ItCliItemGetMod647(uint32_t item) {
    return ItCliItemFindMod(ItCliQueryKnown(item), 647, 33);
}

uint32_t ItCliItemGetMod648(uint32_t item) {
    return ItCliItemFindMod(ItCliQueryKnown(item), 648, 0);
}

uint32_t ItCliItemGetMod603(uint32_t id) {
    const ItCliItem * item = ItCliQueryKnown(id);
    // Other item types answer 46 without a search, the same number that is handed to the search
    // below.
    if (item->info.type != TYPE_UPGRADE)
        return 46;
    return ItCliItemFindModArg(item, MOD_UPGRADE_FIT, 46);
}

bool ItCliItemLookupMod647(uint32_t item, uint32_t column, const uint16_t * texts[4]) {
    // The modifier's result serves as the book index into the texts that ItCliOnMsg315 stores.
    return ItCliBookTextGet(ItCliItemGetMod647(item), column, texts);
}

uint32_t ItCliItemGetPvpUnlockId(uint32_t id) {
    const ItCliItem * item = ItCliQueryKnown(id);
    if (!(item->info.itemFlags & FLAG_UNLOCKS_PVP))
        return 0;
    const uint32_t unlock = ItCliItemFindMod(item, MOD_PVP_UNLOCK, 0);
    // The id comes from item data, so it is checked against the table size before it is used as an
    // index. 0 means that nothing is unlocked.
    if (unlock >= CONST_PVP_ITEMS)
        return 0;
    const ConstPvpItem * record = ConstGetPvpItem(unlock);
    // A table record with neither model nor name is an empty entry and counts as no unlock.
    return record->model || record->name ? unlock : 0;
}

uint32_t ItCliItemGetEquipSlotMask(uint32_t item) {
    return ItemTypeSlotMask(ItCliQueryKnown(item)->info.type);
}

uint32_t ItCliItemTypeToEquipSlot(uint32_t type) {
    return ItemTypeSlot(type);
}

bool ItCliItemIsEquippable(uint32_t id) {
    const ItCliItem * item = ItCliQueryKnown(id);
    const ItCliBag * bag = item->holdingBag;
    // An item in a bag with index 6 that is not an equipment bag is refused whatever its type. An
    // item in no bag goes on to the type test.
    if (bag && bag->kind != ITCLI_BAG_EQUIPMENT && bag->bagIndex == SPECIAL_BAG)
        return false;
    return item->info.type != 0 && ItemTypeSlot(item->info.type) != ITEM_SLOT_NONE;
}

bool ItCliItemCanUpgradeWith(uint32_t itemId, uint32_t upgradeId) {
    const ItCliItem * item = ItCliQueryKnown(itemId);
    const ItCliItem * upgrade = ItCliQueryKnown(upgradeId);
    if (upgrade->info.type != TYPE_UPGRADE)
        return false;
    // An upgrade for any profession fits every item here; otherwise both professions must be
    // equal.
    if (upgrade->profession != ITCLI_PROFESSION_ANY && upgrade->profession != item->profession)
        return false;
    if (!ItemCheckModFlags(upgrade->info.itemFlags, item->info.type, item->info.itemFlags, true))
        return false;
    for (uint32_t word : upgrade->modifiers) {
        // Words from the terminator on are not part of the list.
        if (word == ITCLI_MOD_END)
            break;
        // A word holds its id in bits 20 to 29 and an argument in bits 8 to 17: 0x25B00500 gives
        // id 603 and argument 5. One fitting word is enough, so later ones are not read.
        if ((word >> 20 & 0x3ff) == MOD_UPGRADE_FIT && ItemTypeMatchesSlot(word >> 8 & 0x3ff, item->info.type))
            return true;
    }
    return false;
}

uint32_t ItCliItemGetBagId(uint32_t id) {
    const ItCliItem * item = ItCliQueryExisting(id);
    return item->holdingBag ? item->holdingBag->bagIndex : ITCLI_BAG_NONE;
}

uint32_t ItCliItemGetEquipSlot(uint32_t id) {
    const ItCliItem * item = ItCliQueryExisting(id);
    // The slot number names an equipment slot only inside an equipment bag;
    // ItCliItemGetEquipSlotByte returns it without that check.
    return item->holdingBag && item->holdingBag->kind == ITCLI_BAG_EQUIPMENT ? item->slot : ITEM_SLOT_NONE;
}

uint32_t ItCliItemGetEquipSlotByte(uint32_t item) {
    return ItCliQueryExisting(item)->slot;
}

void ItCliItemGetOwnBag(uint32_t id, uint32_t * position, uint32_t * used) {
    ASSERT(position && used);
    const ItCliItem * item = ItCliQueryExisting(id);
    *position = ITCLI_BAG_NONE;
    *used = 0;
    // Both outputs already hold their "no bag" answers, so an item of another type, or a container
    // without a bag, leaves ITCLI_BAG_NONE and 0.
    if (item->info.type == TYPE_CONTAINER && item->ownBag) {
        *position = item->ownBag->bagIndex;
        *used = item->ownBag->usedSlots;
    }
}

// Accepts any id: an unknown item and an item in no inventory both answer 0.
AgentId ItCliItemGetOwnerAgent(uint32_t id) {
    const ItCliItem * item = ItCliItemGet(id);
    if (!item)
        return 0;
    const ItCliInventory * inventory = ItCliItemGetInventory(item);
    return inventory ? inventory->owner : 0;
}
