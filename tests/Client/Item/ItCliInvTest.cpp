// Inventories: the notification sequences of placing, taking and moving items, bags coming and
// going, weapon sets and the lookups.
#include "ItCliTestSupport.h"

namespace {

constexpr uint32_t OWNER = 1;
constexpr uint32_t HERO = 2;
constexpr uint32_t TYPE_PRIMARY = 2;    // equipment slot 0
constexpr uint32_t TYPE_SECONDARY = 12; // equipment slot 1
constexpr uint32_t TYPE_HELD = 6;
constexpr uint32_t TYPE_PLAIN = 9;      // no equipment slot

class ItCliInv : public ItCliTest {
protected:
    ItCliInv() {
        m_own = ItCliInvCreate(OWNER, false);
        // The equipment bag has no position among the bags; it shows as 21 in the REMOVED lines.
        m_equipment = Bag(m_own, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 10, 9);
    }

    ItCliInventory * m_own;
    ItCliBag *       m_equipment;
};

TEST_F(ItCliInv, TwoHandedPrimaryHidesTheSecondary) {
    ItCliInvPlaceItem(m_own, Item(5, TYPE_SECONDARY), m_equipment, 1);
    // EQUIPPED gives inventory, item, slot and whether the item is shown. MASK holds one bit per
    // weapon set, so 1 stands for set 0.
    EXPECT_EQ(Take(), (Lines{"EQUIPPED 1 5 1 1", "MASK 1 5 1", "SET_CHANGED 1 0"}));
    ItCliInvPlaceItem(m_own, Item(7, TYPE_PRIMARY, ITCLI_FLAG_TWO_HANDED), m_equipment, 0);
    // The secondary stays in slot 1 and is only reported as hidden, with a last number of 0; its
    // mask does not change.
    EXPECT_EQ(Take(), (Lines{"EQUIPPED 1 7 0 1", "EQUIPPED 1 5 1 0", "MASK 1 7 1", "SET_CHANGED 1 0"}));
    ItCliInvTakeItem(m_own, ItCliItemGet(7), m_equipment, 0);
    // Once the two-handed item is unequipped, the secondary shows again, before the removal itself
    // is reported.
    EXPECT_EQ(Take(), (Lines{"UNEQUIPPED 1 7 0", "EQUIPPED 1 5 1 1", "REMOVED 1 7 21 0", "MASK 1 7 0",
                             "SET_CHANGED 1 0"}));
}

TEST_F(ItCliInv, HeldItemShowsOverSlotZero) {
    ItCliInvPlaceItem(m_own, Item(5, TYPE_SECONDARY), m_equipment, 1);
    ItCliInvSetHeldItem(m_own, Item(8, TYPE_HELD));
    Take();
    ItCliInvPlaceItem(m_own, Item(7, TYPE_PRIMARY), m_equipment, 0);
    // The new primary takes slot 0 but arrives hidden, since item 8 is still held. The held item
    // is reported in slot 0 although it is in no bag.
    EXPECT_EQ(Take(), (Lines{"EQUIPPED 1 7 0 0", "EQUIPPED 1 5 1 0", "EQUIPPED 1 8 0 1", "MASK 1 7 1",
                             "SET_CHANGED 1 0"}));
    ItCliInvSetHeldItem(m_own, nullptr);
    // Letting go of the held item brings back both equipped items, without any change to masks or
    // sets.
    EXPECT_EQ(Take(), (Lines{"EQUIPPED 1 7 0 1", "EQUIPPED 1 5 1 1"}));
}

TEST_F(ItCliInv, PassiveInventoryKeepsNoWeaponSets) {
    ItCliInventory * hero = ItCliInvCreate(HERO, true);
    ItCliBag * equipment = Bag(hero, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 11, 9);
    ItCliItem * item = Item(5, TYPE_PRIMARY);
    ItCliInvPlaceItem(hero, item, equipment, 0);
    ItCliInvSetWeaponSet(hero, 2, item, nullptr);
    ItCliInvSetActiveWeaponSet(hero, 3);
    // Equipping is reported, but the MASK and SET_CHANGED lines that the own inventory sends are
    // absent, and the two weapon set calls leave no trace.
    EXPECT_EQ(Take(), (Lines{"EQUIPPED 2 5 0 1"}));
    EXPECT_EQ(item->weaponSetMask, 0);
    EXPECT_EQ(hero->activeSet, 0u);
    EXPECT_EQ(hero->weaponSets[2].primary, nullptr);
    EXPECT_EQ(ItCliInvGet(HERO), hero);
    // Creating the second, passive inventory has not replaced the context's own one.
    EXPECT_EQ(m_own, ItCliGetContext()->own);
}

TEST_F(ItCliInv, SwappingABagIntoAnEmptyPosition) {
    ItCliBag * bag = Bag(m_own, ITCLI_BAG_CARRIED, 2, 20, 4);
    Take();
    // Position 4 is empty, so this is a plain move: the same bag, with its wire id 20, leaves
    // position 2 empty.
    ItCliInvSwapBags(m_own, 2, 4);
    EXPECT_EQ(Take(), (Lines{"BAGS_SWAPPED 1 2 4"}));
    EXPECT_EQ(ItCliInvGetBag(m_own, 2), nullptr);
    EXPECT_EQ(ItCliInvGetBag(m_own, 4), bag);
    EXPECT_EQ(bag->bagIndex, 4u);
    EXPECT_EQ(ItCliInvGetBagWireId(m_own, 4), 20u);
}

TEST_F(ItCliInv, MovingIntoStorageLeavesEveryWeaponSet) {
    ItCliBag * carried = Bag(m_own, ITCLI_BAG_CARRIED, 0, 20, 5);
    ItCliBag * storage = Bag(m_own, ITCLI_BAG_STORAGE, 7, 30, 5);
    ItCliItem * item = Item(5, TYPE_PRIMARY);
    ItCliInvPlaceItem(m_own, item, carried, 0);
    ItCliInvSetWeaponSet(m_own, 0, item, nullptr);
    ItCliInvSetWeaponSet(m_own, 2, item, nullptr);
    // Bits 0 and 2 for sets 0 and 2: 1 + 4 = 5.
    EXPECT_EQ(item->weaponSetMask, 5);
    EXPECT_EQ(m_own->storagePanes, 1u);
    Take();
    ItCliInvMoveItem(m_own, item, storage, 3);
    // The item is moved first, then leaves its sets from the lowest up: the mask goes from 5 to 4
    // to 0, with a SET_CHANGED after each step.
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 5 0 0", "ADDED 1 5 7 3", "MASK 1 5 4", "SET_CHANGED 1 0", "MASK 1 5 0",
                             "SET_CHANGED 1 2"}));
    EXPECT_EQ(item->holdingBag, storage);
}

TEST_F(ItCliInv, BagsComeAndGoWithTheirItems) {
    ItCliItem * provider = Item(3, 3);
    ItCliBag * bag = ItCliBagAlloc();
    ItCliBagSetup(bag, ITCLI_BAG_CARRIED, 1, 21, 4, provider);
    // Fills slots 0 and 2 with items 5 and 7 before the bag joins an inventory. The slot is
    // written directly, so the item's own bag and slot have to be set by hand to agree with it.
    for (uint32_t slot : {0u, 2u}) {
        ItCliItem * item = Item(5 + slot, TYPE_PLAIN);
        ItCliBagSetSlot(bag, slot, item);
        item->holdingBag = bag;
        item->slot = uint8_t(slot);
    }
    ItCliInvAddBag(m_own, bag);
    // The bag is announced before its items, so a listener knows position 1 when they arrive. The
    // last number, 3, is the item that provides the bag.
    EXPECT_EQ(Take(), (Lines{"BAG_ADDED 1 1 3", "ADDED 1 5 1 0", "ADDED 1 7 1 2"}));
    EXPECT_TRUE(ItCliItemGet(7)->clientFlags & ITCLI_CLIENT_PLACED);
    EXPECT_EQ(provider->ownBag, bag);
    EXPECT_EQ(ItCliItemGetInventory(provider), m_own);
    // Item 7 moves from slot 2 to the free slot 1, with one notice for the whole bag instead of
    // one per item.
    ItCliInvCompactBag(bag);
    EXPECT_EQ(Take(), (Lines{"COMPACTED 1 1"}));
    EXPECT_EQ(ItCliItemGet(7)->slot, 1);
    ItCliInvResizeBag(bag, 6);
    EXPECT_EQ(Take(), (Lines{"BAG_RESIZED 1 1 6"}));
    ItCliInvRemoveBag(m_own, bag);
    // The reverse of adding: the items leave first, with item 7 at its compacted slot 1, and then
    // the bag.
    EXPECT_EQ(Take(), (Lines{"REMOVED 1 5 1 0", "REMOVED 1 7 1 1", "BAG_REMOVED 1 1"}));
    EXPECT_FALSE(ItCliItemGet(7)->clientFlags & ITCLI_CLIENT_PLACED);
    // The record stays in the bag table until the context is cleared.
    EXPECT_EQ(ItCliBagFindByWireId(21), bag);
    ItCliBagDetachItems(bag);
    // Only carried bags tell the panels.
    Bag(m_own, ITCLI_BAG_STORAGE, 8, 31, 2);
    Bag(m_own, ITCLI_BAG_SPECIAL5, 5, 32, 2);
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(ItCliInv, FindBagWithRoomPassesEmptyPositions) {
    // The equipment bag has free slots but does not count as room.
    EXPECT_EQ(ItCliInvFindBagWithRoom(m_own), ITCLI_BAG_NONE);
    ItCliBag * first = Bag(m_own, ITCLI_BAG_CARRIED, 1, 20, 1);
    ItCliBag * second = Bag(m_own, ITCLI_BAG_CARRIED, 3, 21, 1);
    // Position 0 is empty and is passed over. When the bag at 1 is full, the search goes on past
    // empty position 2 to 3.
    EXPECT_EQ(ItCliInvFindBagWithRoom(m_own), 1u);
    ItCliInvPlaceItem(m_own, Item(5), first, 0);
    EXPECT_EQ(ItCliInvFindBagWithRoom(m_own), 3u);
    ItCliInvPlaceItem(m_own, Item(6), second, 0);
    EXPECT_EQ(ItCliInvFindBagWithRoom(m_own), ITCLI_BAG_NONE);
}

TEST_F(ItCliInv, LookupsWalkPositionsThenSlots) {
    ItCliBag * a = Bag(m_own, ITCLI_BAG_CARRIED, 0, 20, 3);
    ItCliBag * b = Bag(m_own, ITCLI_BAG_CARRIED, 2, 21, 3);
    Bag(m_own, ITCLI_BAG_STORAGE, 9, 22, 3);
    ItCliItem * x = Item(5);
    ItCliItem * y = Item(6);
    ItCliItem * z = Item(7);
    // One shared value, so that the search has three matches to walk through.
    x->info.value = y->info.value = z->info.value = 40;
    ItCliInvPlaceItem(m_own, x, a, 2);
    ItCliInvPlaceItem(m_own, y, b, 0);
    ItCliInvPlaceItem(m_own, z, b, 1);
    EXPECT_EQ(ItCliInvNextBagOfKind(m_own, ITCLI_BAG_CARRIED, a), b);
    EXPECT_EQ(ItCliInvNextBagOfKind(m_own, ITCLI_BAG_CARRIED, b), nullptr);
    EXPECT_EQ(ItCliInvFindItemByValue(m_own, ITCLI_BAG_CARRIED, 40, nullptr), x);
    // Passing the previous match resumes the search just after it, within the same bag or in the
    // next one.
    EXPECT_EQ(ItCliInvFindItemByValue(m_own, ITCLI_BAG_CARRIED, 40, x), y);
    EXPECT_EQ(ItCliInvFindItemByValue(m_own, ITCLI_BAG_CARRIED, 40, y), z);
    EXPECT_EQ(ItCliInvFindItemByValue(m_own, ITCLI_BAG_CARRIED, 40, z), nullptr);
    EXPECT_EQ(ItCliInvFindItemByValue(m_own, ITCLI_BAG_STORAGE, 40, x), nullptr);
    uint32_t ids[2] = {};
    uint32_t count = 0;
    ItCliInvCollectItems(m_own, 1, 2, ids, &count);
    // Three items are in the carried bags, but the limit of 2 ends the walk before item 7, as the
    // array has only two entries.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 5u);
    EXPECT_EQ(ids[1], 6u);
}

TEST_F(ItCliInv, GoldSwapsAndTheTemplate) {
    ItCliInvAddGold(m_own, 100);
    ItCliInvAddGold(m_own, -150);
    ItCliInvAddStorageGold(m_own, 7);
    // GOLD reports the new balance, not the amount added: 100 - 150 is -50, printed as unsigned
    // 4294967246. Nothing stops it at zero, and storage gold is counted apart.
    EXPECT_EQ(Take(), (Lines{"GOLD 1 100", "GOLD 1 4294967246", "STORAGE_GOLD 1 7"}));
    ItCliBag * carried = Bag(m_own, ITCLI_BAG_CARRIED, 0, 20, 2);
    ItCliItem * sword = Item(5, TYPE_PRIMARY);
    ItCliItem * stone = Item(6, TYPE_PLAIN);
    ItCliInvPlaceItem(m_own, sword, m_equipment, 0);
    ItCliInvPlaceItem(m_own, stone, carried, 1);
    // The sword was equipped under set 0; from here on, equipment changes go to set 1.
    ItCliInvSetActiveWeaponSet(m_own, 1);
    Take();
    // Both items are taken out before either is put back, so each finds its target slot empty. The
    // stone ends with mask 2, the bit of set 1.
    ItCliInvSwapItems(m_own, sword, stone);
    // Set 0 keeps the sword: only the active set follows the equipment.
    EXPECT_EQ(Take(), (Lines{"UNEQUIPPED 1 5 0", "REMOVED 1 5 21 0", "SET_CHANGED 1 1",
                             "REMOVED 1 6 0 1", "ADDED 1 5 0 1", "EQUIPPED 1 6 0 1", "MASK 1 6 2",
                             "SET_CHANGED 1 1"}));
    ItemClient::EquipTemplate received = {};
    ItCliInvStoreTemplate(m_own, &received);
    // Storing a template, here a zeroed one, sends no notification.
    EXPECT_EQ(Take(), Lines{});
}

} // namespace
