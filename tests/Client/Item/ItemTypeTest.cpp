// The item-type table against a second copy of its rows typed in by hand (slots, name texts and
// fit bits), and the readers' answers for types outside it.
#include "Client/Item/ItemType.h"

#include <gtest/gtest.h>

namespace {

// Slot 9 stands for no slot; fit is compared with the table's matchFlags.
struct TypeRow {
    uint32_t slot, name, fit;
};

// Types 0-45 in order.
const TypeRow EXPECTED[ITEM_TYPES] = {
    {2, 37284, 0x0},     {0, 100298, 0x400},  {0, 37285, 0x1E9},   {9, 100298, 0x0},    {5, 37287, 0x182},
    {0, 37288, 0x1E9},   {0, 100298, 0x400},  {2, 37289, 0x182},   {9, 37290, 0x0},     {9, 37291, 0x0},
    {9, 37292, 0x0},     {9, 37293, 0x0},     {1, 37294, 0x351},   {6, 37295, 0x182},   {9, 100298, 0x0},
    {0, 37297, 0x1E9},   {4, 37308, 0x182},   {9, 37309, 0x0},     {9, 37310, 0x0},     {3, 37311, 0x182},
    {9, 37312, 0x0},     {9, 37313, 0x0},     {0, 37314, 0x365},   {9, 100298, 0x0},    {1, 37316, 0x351},
    {2, 100298, 0x400},  {0, 37317, 0x1E5},   {0, 37318, 0x1E9},   {0, 37319, 0x400},   {9, 37320, 0x0},
    {9, 37322, 0x0},     {9, 37379, 0x0},     {0, 37380, 0x1E9},   {9, 100298, 0x0},    {9, 37381, 0x0},
    {0, 37382, 0x1E9},   {0, 37383, 0x1E9},   {9, 37395, 0x400},   {9, 37384, 0x400},   {9, 37403, 0x400},
    {9, 37397, 0x400},   {9, 56061, 0x400},   {0, 57908, 0x400},   {9, 69414, 0x0},     {7, 89031, 0x2},
    {8, 89032, 0x2},
};

TEST(ItemType, TableMatchesTheRowsTypedByHand) {
    for (uint32_t type = 0; type < ITEM_TYPES; ++type) {
        SCOPED_TRACE(type);
        const ItemTypeInfo * info = ItemTypeGetInfo(type);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->slot, EXPECTED[type].slot);
        EXPECT_EQ(info->name, EXPECTED[type].name);
        EXPECT_EQ(info->matchFlags, EXPECTED[type].fit);
        EXPECT_EQ(ItemTypeSlot(type), EXPECTED[type].slot);
        EXPECT_EQ(ItemTypeGetNameText(type), EXPECTED[type].name);
        // Slot 9 has to give an empty mask instead of 1 << 9; type 13, in slot 6, gives 0x40.
        EXPECT_EQ(ItemTypeSlotMask(type), EXPECTED[type].slot == 9 ? 0u : 1u << EXPECTED[type].slot);
    }
    // Class flags of a few types.
    EXPECT_EQ(ItemTypeGetInfo(5)->classFlags, 0x2200000u);
    EXPECT_EQ(ItemTypeGetInfo(6)->classFlags, 0x800u);
    EXPECT_EQ(ItemTypeGetInfo(43)->classFlags, 0x1000000u);
}

TEST(ItemType, TypesOutsideTheTable) {
    // 46 is the first value past the table, 0xFFFFFFFF the largest possible.
    for (uint32_t type : {46u, 47u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(ItemTypeGetInfo(type));
        EXPECT_EQ(ItemTypeSlot(type), 9u);
        EXPECT_EQ(ItemTypeSlotMask(type), 0u);
        EXPECT_EQ(ItemTypeGetNameText(type), 100298u);
        EXPECT_EQ(ItemTypeWord(type), 100298u);
        EXPECT_FALSE(ItemTypeMatchesSlot(0, type));
        // Type 2 accepts 0x10000 with the same flags in the CheckModFlags test, so here the
        // refusal comes from the type.
        EXPECT_FALSE(ItemCheckModFlags(0x10000, type, 0, false));
    }
    // Types with no slot and no group bit.
    for (uint32_t type : {3u, 8u, 9u, 10u, 11u, 14u, 17u, 18u, 20u, 21u, 23u, 29u, 30u, 31u, 33u, 34u, 37u, 38u,
                          39u, 40u, 41u, 43u}) {
        EXPECT_EQ(ItemTypeSlotMask(type), 0u) << type;
        // Types 37 to 41 have fit 0x400 and still pass, as bit 10 lies outside the 0x3F group
        // bits.
        EXPECT_EQ(ItemTypeGetInfo(type)->matchFlags & 0x3F, 0u) << type;
    }
}

TEST(ItemType, Words) {
    // The word is separate from the name: type 0 has name 37284 but gets 100298 here, the answer
    // for types outside the table, while type 1 is the reverse, with name 100298 and word 34036.
    EXPECT_EQ(ItemTypeWord(0), 100298u);
    EXPECT_EQ(ItemTypeWord(1), 34036u);
    EXPECT_EQ(ItemTypeWord(13), 100298u);
    EXPECT_EQ(ItemTypeWord(29), 51773u);
    EXPECT_EQ(ItemTypeWord(30), 100298u);
}

TEST(ItemType, MatchesSlot) {
    // Some rows pair a type with itself, such as 5 with 5 and 42 with 42. Others ask for a group:
    // 40 takes types 2 and 12, whose fit values 0x1E9 and 0x351 share bit 0, and refuses 4, whose
    // 0x182 lacks it. Wanted 0 takes 4 and 44, which have bit 1, and refuses 2, which does not.
    const struct {
        uint32_t wanted, type;
        bool     want;
    } cases[] = {
        {5, 5, true},   {5, 2, false},  {0, 0, true},    {0, 4, true},   {0, 2, false}, {40, 2, true},
        {40, 4, false}, {41, 22, true}, {41, 2, false},  {38, 2, true},  {38, 12, false}, {39, 12, true},
        {37, 2, true},  {37, 4, false}, {42, 42, true},  {42, 2, false}, {36, 2, false}, {1, 2, false},
        {0, 44, true},  {40, 12, true},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ItemTypeMatchesSlot(c.wanted, c.type), c.want) << c.wanted << " " << c.type;
}

TEST(ItemType, CheckModFlags) {
    // The upgrade must carry exactly one kind bit, and each kind asks for its own bit in the
    // type's fit value: 0x10000 for bit 7, 0x100000 for bit 8, 0x4000000 for bit 6. Type 4 has
    // 0x182, so it takes the first two and refuses the third.
    const struct {
        // Item flag 0x4000 bars kind 0x10000, 0x8000 bars 0x100000, and kind 0x4000000 needs
        // 0x8000000.
        uint32_t upgrade, type, itemFlags;
        // With strict set, type 12 (0x351, bit 9 set) is refused 0x100000 until the item has flag
        // 0x400, while type 2 (0x1E9, bit 9 clear) passes without it.
        bool     strict, want;
    } cases[] = {
        {0, 2, 0, false, false},                    // no kind bit
        {0x10000 | 0x100000, 2, 0, false, false},    // two kind bits
        {0x10000 | 0x4000000, 2, 0, false, false},
        {0x10000, 2, 0, false, true},               // type 2 has bit 7
        {0x10000, 4, 0, false, true},
        {0x10000, 0, 0, false, false},
        {0x10000, 2, 0x42, true, false},
        {0x10000, 2, 0x42, false, true},
        {0x10000, 2, 0x442, true, true},
        {0x10000, 2, 0x4000, false, false},
        {0x100000, 2, 0, false, true},              // bit 8
        {0x100000, 12, 0, true, false},             // 0x351: bit 9 set, needs 0x400 when strict
        {0x100000, 12, 0x400, true, true},
        {0x100000, 12, 0, false, true},
        {0x100000, 2, 0, true, true},               // 0x1e9: no bit 9
        {0x100000, 2, 0x8000, false, false},
        {0x100000, 4, 0, false, true},
        {0x100000, 22, 0, false, true},
        {0x4000000, 2, 0x8000000, false, true},     // bit 6
        {0x4000000, 2, 0, false, false},
        {0x4000000, 4, 0x8000000, false, false},
    };
    for (const auto & c : cases)
        EXPECT_EQ(ItemCheckModFlags(c.upgrade, c.type, c.itemFlags, c.strict), c.want)
            << std::hex << c.upgrade << " " << c.type << " " << c.itemFlags << " " << c.strict;
}

} // namespace
