/*
 * Answers questions about item types from tables fixed at compile time: slot, texts, groups and
 * accepted upgrades. Build spreads the rows into an array indexed by type, so a lookup is a bounds
 * check and one index. The group test and the upgrade test share one match-flag word. Nothing
 * changes at run time, so calls may come in any order.
 */
#include "Client/Item/ItemType.h"
#include "Const/ConstTypes.h"

#include <array>

namespace IItemType {

using Table = std::array<ItemTypeInfo, ITEM_TYPES>;

struct Row {
    uint32_t type, slot;
    TextId   name;
    uint32_t classFlags, matchFlags;
};

constexpr TextId NONE = CONST_TEXT_NONE;

constexpr Row ROWS[] = {
    {0, 2, 37284, 0x2, 0},           {1, 0, NONE, 0, 0x400},          {2, 0, 37285, 0x2000000, 0x1e9},
    {3, 9, NONE, 0, 0},              {4, 5, 37287, 0x2, 0x182},       {5, 0, 37288, 0x2200000, 0x1e9},
    {6, 0, NONE, 0x800, 0x400},      {7, 2, 37289, 0x2, 0x182},       {8, 9, 37290, 0x1000000, 0},
    {9, 9, 37291, 0x1080000, 0},     {10, 9, 37292, 0x1080000, 0},    {11, 9, 37293, 0x80000, 0},
    {12, 1, 37294, 0, 0x351},        {13, 6, 37295, 0x2, 0x182},      {14, 9, NONE, 0, 0},
    {15, 0, 37297, 0x2200000, 0x1e9}, {16, 4, 37308, 0x2, 0x182},     {17, 9, 37309, 0, 0},
    {18, 9, 37310, 0x1080000, 0},    {19, 3, 37311, 0x2, 0x182},      {20, 9, 37312, 0x80000, 0},
    {21, 9, 37313, 0, 0},            {22, 0, 37314, 0x2000000, 0x365}, {23, 9, NONE, 0, 0},
    {24, 1, 37316, 0, 0x351},        {25, 2, NONE, 0, 0x400},         {26, 0, 37317, 0x2200000, 0x1e5},
    {27, 0, 37318, 0x2000000, 0x1e9}, {28, 0, 37319, 0, 0x400},       {29, 9, 37320, 0x1000000, 0},
    {30, 9, 37322, 0x80000, 0},      {31, 9, 37379, 0x1080000, 0},    {32, 0, 37380, 0x2200000, 0x1e9},
    {33, 9, NONE, 0x1000000, 0},     {34, 9, 37381, 0x1000000, 0},    {35, 0, 37382, 0x2200000, 0x1e9},
    {36, 0, 37383, 0x2000000, 0x1e9}, {37, 9, 37395, 0, 0x400},       {38, 9, 37384, 0, 0x400},
    {39, 9, 37403, 0, 0x400},        {40, 9, 37397, 0, 0x400},        {41, 9, 56061, 0, 0x400},
    {42, 0, 57908, 0, 0x400},        {43, 9, 69414, 0x1000000, 0},    {44, 7, 89031, 0x2, 0x2},
    {45, 8, 89032, 0x2, 0x2},
};

constexpr Table Build() {
    Table table{};
    // Zeroed entries would claim slot 0, a real slot, so a type without a row must start as
    // "none".
    for (ItemTypeInfo & info : table)
        info = {ITEM_SLOT_NONE, NONE, 0, 0};
    // Rows are placed by their type, not their position; a type of ITEM_TYPES or more fails to
    // compile, because TYPES is a constant expression.
    for (const Row & row : ROWS)
        table[row.type] = {row.slot, row.name, row.classFlags, row.matchFlags};
    return table;
}

constexpr Table TYPES = Build();

// Type words by type; 0 marks a type without one.
constexpr TextId WORDS[ITEM_TYPES] = {
    0,     34036, 931, 956, 948,   946,   950,   936,   940,   32224, 960, 32222, 952, 0,     911, 944,
    942,   0,     0,   923, 938,   958,   0,     32219, 32220, 954,   38863, 36382, 18450, 51773,
};

// Group codes and the match-flag bit of each.
struct Group {
    uint32_t code, bit;
};
constexpr Group GROUPS[] = {{40, 0x1}, {0, 0x2}, {41, 0x4}, {38, 0x8}, {39, 0x10}, {37, 0x20}};

// Zero outside the table makes unknown types fail the group and upgrade bit tests.
uint32_t MatchFlags(uint32_t type) {
    return type < ITEM_TYPES ? TYPES[type].matchFlags : 0;
}

} // namespace IItemType

using namespace IItemType;

// Points into the constant table, so the caller never frees it.
const ItemTypeInfo * ItemTypeGetInfo(uint32_t type) {
    return type < ITEM_TYPES ? &TYPES[type] : nullptr;
}

uint32_t ItemTypeSlot(uint32_t type) {
    return type < ITEM_TYPES ? TYPES[type].slot : ITEM_SLOT_NONE;
}

uint32_t ItemTypeSlotMask(uint32_t type) {
    const uint32_t slot = ItemTypeSlot(type);
    // Without this test ITEM_SLOT_NONE would yield bit 9; type 4, in slot 5, gives 0x20.
    return slot == ITEM_SLOT_NONE ? 0 : 1u << slot;
}

uint32_t ItemTypeGetNameText(uint32_t type) {
    return type < ITEM_TYPES ? TYPES[type].name : NONE;
}

bool ItemTypeMatchesSlot(uint32_t wanted, uint32_t type) {
    // Codes 0 and 37-41 are also types, and type 0 has no group bits, so only this test lets it
    // match itself.
    if (wanted == type)
        return true;
    for (const Group & group : GROUPS) {
        // Wanted 37 with type 2 tests 0x1e9 & 0x20 and matches.
        if (group.code == wanted)
            return (MatchFlags(type) & group.bit) != 0;
    }
    return false;
}

uint32_t ItemTypeWord(uint32_t type) {
    return type < ITEM_TYPES && WORDS[type] ? WORDS[type] : NONE;
}

bool ItemCheckModFlags(uint32_t upgradeFlags, uint32_t type, uint32_t itemFlags, bool strict) {
    const uint32_t kinds = upgradeFlags & (0x10000 | 0x100000 | 0x4000000);
    // Exactly one kind bit must be set; none or a combination fits nothing.
    if (kinds != 0x10000 && kinds != 0x100000 && kinds != 0x4000000)
        return false;
    const uint32_t match = MatchFlags(type);
    if (kinds == 0x4000000)
        return (itemFlags & 0x8000000) && (match & 0x40);
    if (kinds == 0x10000) {
        // Strict refuses items with 0x40 and 0x2 set but 0x400 clear; 0x4000 refuses even when not
        // strict.
        if ((strict && (itemFlags & 0x442) == 0x42) || (itemFlags & 0x4000))
            return false;
        return (match & 0x80) != 0;
    }
    // Strict demands item flag 0x400 only of types with match bit 0x200: 12, 22 and 24.
    if ((strict && (match & 0x200) && !(itemFlags & 0x400)) || (itemFlags & 0x8000))
        return false;
    return (match & 0x100) != 0;
}
