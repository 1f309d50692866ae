// The item-type table: each type's equipment slot, name, class flags and the groups it fits,
// and the type words used in item descriptions. Types come from servers: every reader accepts
// any value and answers "none" for a type outside the table.
#pragma once
#include <cstdint>

constexpr uint32_t ITEM_TYPES = 46;
constexpr uint32_t ITEM_SLOT_NONE = 9;

struct ItemTypeInfo {
    uint32_t slot;         // equipment slot 0-8, ITEM_SLOT_NONE for none
    uint32_t name;         // text id; the none text for a type without a name
    uint32_t classFlags;
    uint32_t matchFlags;   // bits 0-5: type groups 40, 0, 41, 38, 39, 37; bits 6-9: upgrade fits
};

// Null for a type outside the table.
const ItemTypeInfo * ItemTypeGetInfo(uint32_t type);
uint32_t ItemTypeSlot(uint32_t type);
// 1 << slot, or 0 without a slot.
uint32_t ItemTypeSlotMask(uint32_t type);
uint32_t ItemTypeGetNameText(uint32_t type);
// True when wanted is the type itself, or a group code (0, 37-41) whose group holds the type.
bool     ItemTypeMatchesSlot(uint32_t wanted, uint32_t type);
// The word naming the type in description phrases; the none text for types without one.
uint32_t ItemTypeWord(uint32_t type);
// Whether an upgrade with the given flags fits an item of this type and these item flags.
bool     ItemCheckModFlags(uint32_t upgradeFlags, uint32_t type, uint32_t itemFlags, bool strict);
