// The item queries: what panels and other clients read of items, bags, gold and templates.
#include "ItCliTestSupport.h"
#include "Text/Text.h"

#include <string>

namespace {

// Each test builds a small item model by hand and checks what the query functions answer about it,
// without changing the model through them. The fixture makes the inventory of agent 1 with an
// equipment bag, a carried bag at position 0 and a bag at position 6; tests then add items through
// Known or Item and place them where needed. The queries take ids and bag positions and look them
// up in the shared item context, so a test that edits an item record directly sees the change in
// its next query. Lookups that find nothing answer with a fixed default such as 0, 9 or 21, and
// these defaults are checked as closely as the hits.
constexpr uint32_t OWN = 1;
constexpr uint32_t HERO = 2;
constexpr uint32_t TYPE_PRIMARY = 2;
constexpr uint32_t TYPE_SECONDARY = 12;
constexpr uint32_t TYPE_CONTAINER = 3;
constexpr uint32_t TYPE_UPGRADE = 8;

// A null text becomes a visible word, so a missing text can be compared and printed without being
// read; two missing texts count as equal.
std::u16string Text(const uint16_t * text) {
    return text ? std::u16string(reinterpret_cast<const char16_t *>(text)) : u"(null)";
}

// The bags get wire ids 100, 101 and 106, which differ from their positions, so a query that mixed
// up the two would be noticed.
class ItCliQueries : public ItCliTest {
protected:
    ItCliQueries() {
        m_own = ItCliInvCreate(OWN, false);
        m_equipment = Bag(m_own, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, 100, 9);
        m_bag0 = Bag(m_own, ITCLI_BAG_CARRIED, 0, 101, 4);
        m_special = Bag(m_own, ITCLI_BAG_SPECIAL6, 6, 106, 2);
    }

    // The value follows from the id: item 5 is worth 45 and item 6 is worth 46. Items made with
    // plain Item get no details, which some tests rely on.
    ItCliItem * Known(uint32_t id, uint32_t type, uint32_t flags, uint32_t quantity, const Words & mods = {}) {
        ItCliItem * item = Item(id, type, flags);
        TextWords name;
        ItCliItemSetDetails(id, 40 + id, quantity, TextStrSetId(&name, 1000), uint32_t(mods.size()), mods.data());
        return item;
    }

    ItCliInventory * m_own;
    ItCliBag *       m_equipment;
    ItCliBag *       m_bag0;
    ItCliBag *       m_special;
};

// Asking for an unknown id must not grow the table: after the query for 0xffffffff its size is the
// one taken before. A failed value query also overwrites the caller's 7 with 0, so no stale number
// survives.
TEST_F(ItCliQueries, ItemsBeyondTheTableDoNotExist) {
    Item(3);
    const size_t size = ItCliGetContext()->items.size();
    EXPECT_TRUE(ItCliItemExists(3));
    EXPECT_FALSE(ItCliItemExists(2));
    EXPECT_FALSE(ItCliItemExists(0xffffffff));
    EXPECT_EQ(ItCliGetContext()->items.size(), size);
    EXPECT_EQ(ItCliItemGetOwnerAgent(0xffffffff), 0u);
    EXPECT_EQ(ItCliItemGetOwnerAgent(3), 0u);
    uint32_t value = 7;
    EXPECT_FALSE(ItCliItemGetValue(0xffff, &value));
    EXPECT_EQ(value, 0u);
}

// Item flag 0x40 decides which of the two value queries answers, and the other one refuses: item 5
// has no flag and gives 45 to the first, item 6 has it and gives 46 to the second.
TEST_F(ItCliQueries, ValuesFollowTheSpecialValueFlag) {
    Known(5, 9, 0, 1);
    Known(6, 9, 0x40, 1);
    Item(7);
    uint32_t value = 0;
    EXPECT_TRUE(ItCliItemGetValue(5, &value));
    EXPECT_EQ(value, 45u);
    EXPECT_FALSE(ItCliItemGetValueFlagged(5, &value));
    EXPECT_TRUE(ItCliItemGetValueFlagged(6, &value));
    EXPECT_EQ(value, 46u);
    EXPECT_FALSE(ItCliItemGetValue(6, &value));
    EXPECT_FALSE(ItCliItemGetValue(7, &value));  // no details
}

TEST_F(ItCliQueries, ItemFields) {
    // A modifier word has its id from bit 20 upwards and its argument below. Modifier 590 keeps 7
    // in the lowest bits, while 603 keeps its 2 from bit 8 upwards.
    ItCliItem * item = Known(5, TYPE_PRIMARY, 0x80, 1, {590u << 20 | 7, 603u << 20 | 2 << 8, 647u << 20 | 4});
    EXPECT_EQ(ItCliItemGetVariant(5), ITCLI_VARIANT_NONE);
    // The byte is hidden while the item has no variant: it reads 0 although 9 is stored, and 9
    // only once a variant is set.
    item->variantByte = 9;
    EXPECT_EQ(ItCliItemGetVariantByte(5), 0u);
    item->variant = 3;
    EXPECT_EQ(ItCliItemGetVariantByte(5), 9u);
    EXPECT_FALSE(ItCliItemIsPlainSingle(5));  // item flag 0x80
    Known(6, 9, 0, 1);
    EXPECT_TRUE(ItCliItemIsPlainSingle(6));
    EXPECT_FALSE(ItCliItemIsCustomised(6));
    const uint16_t empty[] = {0};
    ItCliItemGet(6)->customName.Set(empty);  // stored as its terminator only
    EXPECT_FALSE(ItCliItemIsCustomised(6));
    uint32_t copy = 0;
    EXPECT_EQ(ItCliItemGetDye(5u, &copy), 7u);
    EXPECT_EQ(copy, 7u);
    EXPECT_EQ(ItCliItemGetMod603(5), 46u);  // not an upgrade
    EXPECT_EQ(ItCliItemGetMod647(5), 4u);
    // Item 6 was given no modifiers, so these three queries show their separate defaults of 33, 10
    // and 0.
    EXPECT_EQ(ItCliItemGetMod647(6), 33u);
    EXPECT_EQ(ItCliItemGetMod606(6), 10u);
    EXPECT_EQ(ItCliItemGetMod648(6), 0u);
    // Type 2 belongs to equipment slot 0, hence mask 1 << 0. Type 9 has no slot and gives an empty
    // mask, and a type without a slot maps to 9, one past the equipment bag's slots 0 to 8.
    EXPECT_EQ(ItCliItemGetEquipSlotMask(5), 1u);
    EXPECT_EQ(ItCliItemGetEquipSlotMask(6), 0u);
    EXPECT_EQ(ItCliItemTypeToEquipSlot(46), 9u);
    EXPECT_EQ(ItCliItemGetPvpUnlockId(5), 0u);
}

TEST_F(ItCliQueries, WhereItemsLie) {
    Known(5, TYPE_SECONDARY, 0, 1);
    Known(6, TYPE_PRIMARY, 0, 1);
    ItCliItem * container = Known(7, TYPE_CONTAINER, 0, 1);
    ItCliInvPlaceItem(m_own, ItCliItemGet(5), m_equipment, 1);
    ItCliInvPlaceItem(m_own, ItCliItemGet(6), m_special, 1);
    ItCliInvPlaceItem(m_own, container, m_bag0, 2);
    EXPECT_EQ(ItCliItemGetEquipSlot(5), 1u);
    EXPECT_EQ(ItCliItemGetBagId(5), ITCLI_BAG_NONE);
    // Only the equipment bag gives an equipment slot, so a primary weapon lying in bag 6 answers 9
    // although its type has a slot.
    EXPECT_EQ(ItCliItemGetEquipSlot(6), 9u);
    EXPECT_EQ(ItCliItemGetEquipSlotByte(6), 1u);
    EXPECT_EQ(ItCliItemGetBagId(6), 6u);
    EXPECT_TRUE(ItCliItemIsEquippable(5));
    EXPECT_FALSE(ItCliItemIsEquippable(6));  // in the bag at position 6
    EXPECT_FALSE(ItCliItemIsEquippable(7));
    EXPECT_TRUE(ItCliItemIsPlaced(7));
    EXPECT_EQ(ItCliItemGetOwnerAgent(7), OWN);
    uint32_t position = 0, used = 9;
    ItCliItemGetOwnBag(7, &position, &used);  // a container that provides no bag
    EXPECT_EQ(position, 21u);
    EXPECT_EQ(used, 0u);
    // Naming the container as the bag's source links the two: position 21, which meant no bag,
    // becomes 2, and the item put in below is counted as one used slot.
    Bag(m_own, ITCLI_BAG_CARRIED, 2, 102, 3, container);
    ItCliInvPlaceItem(m_own, Item(8), ItCliInvGetBag(m_own, 2), 0);
    ItCliItemGetOwnBag(7, &position, &used);
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(used, 1u);
    EXPECT_EQ(ItCliBagGetItemId(2), 7u);
    std::vector<uint32_t> ids;
    EXPECT_EQ(ItCliBagGetItems(0, &ids), 4u);
    // The list has one entry for each slot, with 0 for an empty one, so an index in it is a slot
    // number.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 0, 7, 0}));
    EXPECT_EQ(ItCliBagGetItems(3, &ids), 0u);
    EXPECT_EQ(ItCliBagGetUsedSlots(0), 1u);
    EXPECT_EQ(ItCliBagGetSize(6), 2u);
    EXPECT_EQ(ItCliBagGetSize(3), 0u);
    uint32_t all[8];
    uint32_t count = 0;
    ItCliAgentGetItemIds(OWN, 8, all, &count);
    // Carried bags come first in order of position and the equipment comes last. Item 6, in the
    // bag at position 6, is left out. With room for only two ids the count stops at 2.
    EXPECT_EQ(std::vector<uint32_t>(all, all + count), (std::vector<uint32_t>{7, 8, 5}));
    ItCliAgentGetItemIds(OWN, 2, all, &count);
    EXPECT_EQ(count, 2u);
    uint32_t visible = 0;
    EXPECT_EQ(ItCliAgentGetEquippedItem(OWN, 1, &visible), 5u);
    EXPECT_EQ(visible, 1u);
    EXPECT_EQ(ItCliAgentGetEquippedItem(OWN, 0, &visible), 0u);
    EXPECT_EQ(visible, 0u);
}

TEST_F(ItCliQueries, BagsAndMoney) {
    EXPECT_TRUE(ItCliHasInventory());
    // Wire id 0 means that no bag is there, both for position -1 and for the unfilled position 1.
    EXPECT_EQ(ItCliGetBagWireId(UINT32_MAX), 0u);
    EXPECT_EQ(ItCliGetBagWireId(0), 101u);
    EXPECT_EQ(ItCliGetBagWireId(1), 0u);
    EXPECT_TRUE(ItCliIsCarriedBagPosition(4));
    EXPECT_FALSE(ItCliIsCarriedBagPosition(5));
    ItCliInvAddGold(m_own, 30);
    ItCliInvAddStorageGold(m_own, 40);
    Bag(m_own, ITCLI_BAG_STORAGE, 8, 108, 4);
    EXPECT_EQ(ItCliGetGold(), 30u);
    EXPECT_EQ(ItCliGetStorageGold(), 40u);
    EXPECT_EQ(ItCliGetStoragePaneCount(), 1u);
    EXPECT_EQ(ItCliInvGetOwnerAgent(), OWN);
    ItCliInvRemove(OWN);
    EXPECT_FALSE(ItCliHasInventory());
}

TEST_F(ItCliQueries, ATwoHandedPrimaryHidesTheSecondary) {
    ItCliItem * primary = Known(5, TYPE_PRIMARY, ITCLI_FLAG_TWO_HANDED, 1);
    ItCliItem * secondary = Known(6, TYPE_SECONDARY, 0, 1);
    ItCliInvSetWeaponSet(m_own, 2, primary, secondary);
    uint32_t pair[2] = {};
    ItCliInvGetWeaponSet(2, pair);
    EXPECT_EQ(pair[0], 5u);
    EXPECT_EQ(pair[1], 0u);
    // Hiding happens when the set is read: the stored secondary is still there and shows again as
    // soon as the primary loses its two-handed flag.
    primary->info.itemFlags = 0;
    ItCliInvGetWeaponSet(2, pair);
    EXPECT_EQ(pair[1], 6u);
    ItCliInvGetWeaponSet(0, pair);
    EXPECT_EQ(pair[0], 0u);
    ItCliInvSetWeaponSet(m_own, 2, nullptr, nullptr);
}

TEST_F(ItCliQueries, FindByKeyWalksTheCarriedBags) {
    Known(5, 9, 0, 1);
    Known(6, 9, 0, 1);
    // Both items now have the value 45 that the search looks for. The second argument is the item
    // to continue after, so passing each result back walks from 5 to 6 and then to 0 at the end.
    ItCliGetContext()->items[6]->info.value = 45;
    ItCliInvPlaceItem(m_own, ItCliItemGet(5), m_bag0, 1);
    ItCliInvPlaceItem(m_own, ItCliItemGet(6), m_bag0, 3);
    EXPECT_EQ(ItCliInvFindItemByKey(45, 0), 5u);
    EXPECT_EQ(ItCliInvFindItemByKey(45, 5), 6u);
    EXPECT_EQ(ItCliInvFindItemByKey(45, 6), 0u);
}

// The upgrade must be of type 8, carry a flag that gives it a kind, name the target's type in
// modifier 603 and match its profession. Each refusal below breaks one of these and leaves the
// others as they were.
TEST_F(ItCliQueries, UpgradesFitByTypeProfessionAndFlags) {
    Known(5, TYPE_PRIMARY, 0, 1);
    Known(6, TYPE_UPGRADE, 0x10000, 1, {603u << 20 | TYPE_PRIMARY << 8});
    Known(7, TYPE_UPGRADE, 0x10000, 1, {603u << 20 | TYPE_SECONDARY << 8});
    Known(8, 9, 0x10000, 1, {603u << 20 | TYPE_PRIMARY << 8});
    EXPECT_TRUE(ItCliItemCanUpgradeWith(5, 6));
    EXPECT_FALSE(ItCliItemCanUpgradeWith(5, 7));  // fits another type
    EXPECT_FALSE(ItCliItemCanUpgradeWith(5, 8));
    EXPECT_EQ(ItCliItemGetMod603(6), uint32_t(TYPE_PRIMARY));
    ItCliItemGet(6)->info.itemFlags = 0;  // no upgrade kind
    EXPECT_FALSE(ItCliItemCanUpgradeWith(5, 6));
    ItCliItemGet(6)->info.itemFlags = 0x10000;
    ItCliItemGet(6)->profession = 3;
    EXPECT_FALSE(ItCliItemCanUpgradeWith(5, 6));
    ItCliItemGet(5)->profession = 3;
    EXPECT_TRUE(ItCliItemCanUpgradeWith(5, 6));
}

TEST_F(ItCliQueries, TemplatesAreReadWhenReady) {
    ItCliInvCreate(HERO, true);
    EXPECT_FALSE(ItCliAgentHasEquipmentTemplate(HERO));
    EXPECT_FALSE(ItCliAgentHasEquipmentTemplate(77));
    ItCliAgentRequestTemplate(HERO);
    EXPECT_EQ(Sent(), (std::vector<Words>{{139, HERO}}));
    ItemClient::EquipTemplate out;
    // The count is preset so that the test can see a failed read clear the caller's record.
    out.count = 5;
    EXPECT_FALSE(ItCliAgentGetEquipmentTemplate(HERO, &out));
    EXPECT_EQ(out.count, 0u);
    ItemClient::EquipTemplate received = {};
    received.count = 1;
    received.entries[0] = {3, 12, 1, {4, 0, 0}, 2};
    ItCliInvStoreTemplate(ItCliInvGet(HERO), &received);
    EXPECT_TRUE(ItCliAgentHasEquipmentTemplate(HERO));
    ASSERT_TRUE(ItCliAgentGetEquipmentTemplate(HERO, &out));
    EXPECT_EQ(out.entries[0].values[0], 4u);
    // Storing makes the template available although the received record was not marked ready, and
    // the copy handed out does not carry the mark either.
    EXPECT_EQ(out.ready, 0u);
}

TEST_F(ItCliQueries, NamesComeFromTheCacheOrAreComposed) {
    Known(5, 9, 0x40000000, 3);
    EXPECT_EQ(Text(ItCliItemGetName(5, 3, 0)), Text(ItCliItemGet(5)->cachedName.Get()));
    EXPECT_EQ(Text(ItCliItemGetName(5, 1, 0)), Text(ItCliItemGet(5)->cachedSingular.Get()));
    // A last argument of 0 gives the cached text, the singular one for a quantity of 1, while 1
    // makes the name come out differently.
    EXPECT_NE(Text(ItCliItemGetName(5, 3, 1)), Text(ItCliItemGetName(5, 3, 0)));
    const uint16_t * name = nullptr;
    const uint16_t * description = nullptr;
    ItCliItemGetNameParts(5, 0xff, 0, &name, &description);
    EXPECT_EQ(Text(name), Text(ItCliItemGet(5)->cachedName.Get()));
    // Kept from before the custom name is set, because the comparison further down needs the
    // description without it. The options differ from the next call only in bit 4: 0xe5 + 0x10 =
    // 0xf5.
    const std::u16string plain = Text(ItCliItemComposeDescription(5, 0xe5, 0));
    // Option bit 4 adds the marked-item line.
    EXPECT_EQ(Text(description), Text(ItCliItemComposeDescription(5, 0xf5, 0)));
    // The marked-item line stands alone when there is no other description; otherwise it follows
    // the item's own text, joined with separator 2.
    EXPECT_EQ(Text(description), plain.empty() || plain == u"(null)"
                                     ? Text(TextEncodeId(77462))
                                     : Text(TextConcat(TextConcatId(ItCliItemGet(5)->description.Get(), 2),
                                                       TextEncodeId(77462))));
    const uint16_t custom[] = {'N', 'e', 'd', 0};
    ItCliItemGet(5)->customName.Set(custom);
    EXPECT_EQ(Text(ItCliItemGetNameEx(5, 0x4, 0, 0, &name, nullptr)), u"Ned");
    EXPECT_NE(Text(ItCliItemComposeDescription(5, 0xe5, 0)), plain);
    EXPECT_EQ(Text(ItCliFormatMoney(5, 0)), Text(ItemNameFormatMoney(5, 0)));
}

} // namespace
