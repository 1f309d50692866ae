// What panels, the world view and the other game-model clients use of the item client: queries
// that read the model and requests that ask the server for a change. Arguments marked "exists"
// must name an item of the table, "known" one whose details have arrived; "own" needs the local
// player's inventory. Breaking these is a caller's fault and asserts.
#pragma once
#include "Client/Item/ItCliModel.h"

#include <cstdint>
#include <vector>

// Name option bits of the queries below (beyond those of the name builder).
enum : uint32_t {
    ITCLI_NAME_PLURAL      = 1u << 1,  // the name for the quantity, else the singular one
    ITCLI_NAME_CUSTOM_LINE = 1u << 2,  // the description names the customisation
    ITCLI_NAME_FLAG_LINE   = 1u << 4,  // the description gains the marked-item line
};

// Items.
const ItemClient::ItemInfo * ItCliItemGetInfo(uint32_t item);
uint32_t ItCliItemGetQuantity(uint32_t item);
uint32_t ItCliItemGetProfession(uint32_t item);
uint32_t ItCliItemGetVariant(uint32_t item);
uint32_t ItCliItemGetVariantByte(uint32_t item);
uint32_t ItCliItemGetWeaponSetMask(uint32_t item);
bool     ItCliItemIsPlaced(uint32_t item);
bool     ItCliItemIsCustomised(uint32_t item);
bool     ItCliItemIsPlainSingle(uint32_t item);
// Never fatal: false and 0 unless the item exists, is known and has (Flagged) or lacks item flag 0x40.
bool     ItCliItemGetValue(uint32_t item, uint32_t * value);
bool     ItCliItemGetValueFlagged(uint32_t item, uint32_t * value);
uint32_t ItCliItemGetDye(uint32_t item, uint32_t * copy);
uint32_t ItCliItemGetMod587(uint32_t item);
uint32_t ItCliItemGetMod592(uint32_t item);
uint32_t ItCliItemGetMod598(uint32_t item);
uint32_t ItCliItemGetMod603(uint32_t item);
uint32_t ItCliItemGetMod606(uint32_t item);
uint32_t ItCliItemGetMod614(uint32_t item);
uint32_t ItCliItemGetMod647(uint32_t item);
uint32_t ItCliItemGetMod648(uint32_t item);
// The book text cell of the item's book; false (texts null) when absent.
bool     ItCliItemLookupMod647(uint32_t item, uint32_t column, const uint16_t * texts[4]);
uint32_t ItCliItemGetPvpUnlockId(uint32_t item);
uint32_t ItCliItemGetEquipSlotMask(uint32_t item);
uint32_t ItCliItemTypeToEquipSlot(uint32_t type);
bool     ItCliItemIsEquippable(uint32_t item);
bool     ItCliItemCanUpgradeWith(uint32_t item, uint32_t upgrade);
uint32_t ItCliItemGetBagId(uint32_t item);
uint32_t ItCliItemGetEquipSlot(uint32_t item);
uint32_t ItCliItemGetEquipSlotByte(uint32_t item);
void     ItCliItemGetOwnBag(uint32_t item, uint32_t * position, uint32_t * used);
// Never fatal: 0 for an unknown item or one in no inventory.
AgentId  ItCliItemGetOwnerAgent(uint32_t item);

// Names: per-thread encoded texts, valid until the text buffers are recycled; null when empty.
const uint16_t * ItCliItemGetName(uint32_t item, uint32_t options, uint32_t quantity);
// Answers the name, or the bare customisation name when no description is asked for and the
// options ask for the customisation line.
const uint16_t * ItCliItemGetNameEx(uint32_t item, uint32_t options, uint32_t quantity, uint32_t extra,
                                    const uint16_t ** name, const uint16_t ** description);
const uint16_t * ItCliItemGetNameParts(uint32_t item, uint32_t options, uint32_t quantity, const uint16_t ** name,
                                       const uint16_t ** description);
// The display name as a label shows it (the custom name with ITCLI_NAME_CUSTOM_LINE).
const uint16_t * ItCliItemComposeName(uint32_t item, uint32_t options, uint32_t extra);
const uint16_t * ItCliItemComposeDescription(uint32_t item, uint32_t options, uint32_t extra);
const uint16_t * ItCliFormatMoney(uint32_t amount, uint32_t flag);
const uint16_t * ItCliItemTypeGetName(uint32_t type);
void ItCliPvpItemGetName(uint32_t pvpItem, uint32_t options, const uint16_t ** name, const uint16_t ** description);
void ItCliPvpUpgradeGetName(uint32_t upgrade, uint32_t options, uint32_t count, const uint32_t modifiers[],
                            const uint16_t ** name, const uint16_t ** description);
bool ItCliPvpItemGetUpgrade(uint32_t pvpItem, uint32_t * a, uint32_t * b);

// Inventories, bags and money (the own inventory unless an agent is given).
bool     ItCliHasInventory();
AgentId  ItCliInvGetOwnerAgent();
uint32_t ItCliGetGold();
uint32_t ItCliGetStorageGold();
uint32_t ItCliGetStoragePaneCount();
uint32_t ItCliInvGetActiveWeaponSet();
void     ItCliInvGetWeaponSet(uint32_t set, uint32_t pair[2]);
bool     ItCliIsCarriedBagPosition(uint32_t position);
// Position -1 (as unsigned) answers 0.
uint32_t ItCliGetBagWireId(uint32_t position);
uint32_t ItCliBagGetUsedSlots(uint32_t position);
uint32_t ItCliBagGetSize(uint32_t position);
uint32_t ItCliBagGetItemId(uint32_t position);
uint32_t ItCliBagGetItems(uint32_t position, std::vector<uint32_t> * items);
uint32_t ItCliInvFindItemByKey(uint32_t key, uint32_t after);
uint32_t ItCliAgentGetEquippedItem(AgentId agent, uint32_t slot, uint32_t * visible);
void     ItCliAgentGetItemIds(AgentId agent, uint32_t capacity, uint32_t ids[], uint32_t * count);
bool     ItCliAgentHasEquipmentTemplate(AgentId agent);
bool     ItCliAgentGetEquipmentTemplate(AgentId agent, ItemClient::EquipTemplate * out);
void     ItCliAgentRequestTemplate(AgentId agent);

// Requests. A bag position of -1 (as unsigned) means the first carried bag with room.
void ItCliRequestItemAction107(uint32_t item);
void ItCliRequestUseItemOnItem(uint32_t item, uint32_t target, uint32_t value);
void ItCliRequestItemToSlot(uint32_t item, uint32_t slot, uint32_t position, uint32_t value);
void ItCliRequestItemAction111(uint32_t item);
void ItCliRequestApplyItems(uint32_t item, uint32_t count, const uint32_t items[]);
void ItCliRequestItemAction113(uint32_t item, uint32_t position);
void ItCliRequestItemOnItem114(uint32_t item, uint32_t other);
void ItCliRequestUseTome(uint32_t item, uint32_t value);
void ItCliRequestItemAction118(uint32_t item);
bool ItCliItemMove(uint32_t item, uint32_t position, uint32_t slot);
void ItCliRequestItemAction121(uint32_t position);
void ItCliRequestBagAction122(int32_t position, int32_t value);
bool ItCliItemSplitMove(uint32_t item, uint32_t count, uint32_t position, uint32_t slot);
void ItCliAgentEquipItem(uint32_t item, AgentId agent, uint32_t second);
void ItCliRequestCancel126();
void ItCliRequestCancel127();
void ItCliRequestCancel128();
void ItCliRequestItemAction129(uint32_t value);
void ItCliRequestChangeGold(uint32_t gold, uint32_t storageGold);
void ItCliItemEquipBag(uint32_t item, uint32_t position, uint32_t value);
void ItCliRequestItemAction132(uint32_t item);
void ItCliRequest133(uint32_t value, uint32_t item);
void ItCliAgentItemRequest134(AgentId agent, uint32_t item);
void ItCliRequestAction135();
void ItCliRequestAction136();
void ItCliRequest138(uint32_t a, uint32_t b);
void ItCliAgentSetEquipment(AgentId agent, uint32_t pvpItem, uint32_t count, const uint32_t upgrades[], uint32_t a,
                            uint32_t b, uint32_t c);

// Notifications the message handlers post; payloads are records of 32-bit words as listed.
enum : uint32_t {
    UI_MSG_ITEM_S319      = 0x100000e8,  // {0, value}
    UI_MSG_ITEM_S313      = 0x100000f1,  // {value}
    UI_MSG_ITEM_S314      = 0x100000f2,  // {a, b}
    UI_MSG_ITEM_S351      = 0x100000f5,  // {a}
    UI_MSG_ITEM_S353      = 0x100000f6,  // {a}
    UI_MSG_ITEM_S353_0F7  = 0x100000f7,  // {destroyed item}
    UI_MSG_ITEM_S353_0F9  = 0x100000f9,  // {a}
    UI_MSG_ITEM_S359      = 0x100000fb,  // {a, b, three values}
    UI_MSG_ITEM_S360      = 0x100000fc,  // no payload
    UI_MSG_ITEM_S361      = 0x100000fd,
    UI_MSG_ITEM_S362      = 0x100000fe,
    UI_MSG_ITEM_S363      = 0x100000ff,  // {value}
    UI_MSG_ITEM_S344      = 0x10000101,  // {a, b, c}
    UI_MSG_ITEM_S366      = 0x10000106,  // {a, b, three values}
    UI_MSG_ITEM_S365      = 0x10000107,  // {a, b}
    UI_MSG_ITEM_S367      = 0x10000108,  // no payload
    UI_MSG_ITEM_S368      = 0x10000109,
    UI_MSG_ITEM_S369      = 0x1000010a,  // {value}
};
