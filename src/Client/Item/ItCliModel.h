// The item client's model: every item the server shows this client, the inventories with their
// bags and weapon sets, items lying in the world with their assignments, the market lists and
// the item files waiting for the downloader. One context per thread, in property slot 16.
#pragma once
#include "Client/Item/ItemName.h"
#include "Client/Item/ItemTimer.h"
#include "Engine/Agent/Agent.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

using FileId = uint32_t;

constexpr unsigned ITCLI_PROP_SLOT = 16;
// Item ids index the item table directly below this; larger ids are refused where they enter.
constexpr uint32_t ITCLI_ITEM_ID_LIMIT = 1u << 20;
constexpr uint32_t ITCLI_BAG_POSITIONS = 21;
constexpr uint32_t ITCLI_BAG_NONE = 21;  // the equipment bag's index, and "no bag"
constexpr uint32_t ITCLI_WEAPON_SETS = 4;
constexpr uint32_t ITCLI_MARKET_LISTS = 6;
constexpr uint32_t ITCLI_MOD_END = 0xc0000000;
constexpr uint16_t ITCLI_VARIANT_NONE = 1498;
constexpr uint8_t  ITCLI_PROFESSION_ANY = 11;

enum : uint32_t {
    ITCLI_CLIENT_ASSIGNED = 0x1,
    ITCLI_CLIENT_DETAILS  = 0x2,
    ITCLI_CLIENT_PLACED   = 0x4,
};

enum : uint32_t {
    ITCLI_FLAG_COMPOSITE  = 0x4,
    ITCLI_FLAG_PICKUP     = 0x2000,
    ITCLI_FLAG_TWO_HANDED = 0x200000,
};

enum : uint32_t {
    ITCLI_BAG_CARRIED   = 1,
    ITCLI_BAG_EQUIPMENT = 2,
    ITCLI_BAG_SPECIAL6  = 3,
    ITCLI_BAG_STORAGE   = 4,
    ITCLI_BAG_SPECIAL5  = 5,
    ITCLI_BAG_FRESH     = 7,
};

// Notifications; payloads below.
enum : uint32_t {
    UI_MSG_ITEM_BAG_ADDED         = 0x100000e1,
    UI_MSG_ITEM_0E2               = 0x100000e2,
    UI_MSG_ITEM_0E3               = 0x100000e3,
    UI_MSG_ITEM_BAG_REMOVED       = 0x100000e4,
    UI_MSG_ITEM_BAG_RESIZED       = 0x100000e5,
    UI_MSG_ITEM_ACTIVE_WEAPON_SET = 0x100000e7,
    UI_MSG_ITEM_0E9               = 0x100000e9,
    UI_MSG_ITEM_GOLD_CHANGED      = 0x100000ea,
    UI_MSG_ITEM_STORAGE_GOLD_CHANGED = 0x100000eb,
    UI_MSG_ITEM_ADDED             = 0x100000ec,
    UI_MSG_ITEM_EQUIPPED          = 0x100000ed,
    UI_MSG_ITEM_0EE               = 0x100000ee,
    UI_MSG_ITEM_REMOVED           = 0x100000ef,
    UI_MSG_ITEM_UNEQUIPPED        = 0x100000f0,
    UI_MSG_ITEM_MARKET_CHANGED    = 0x100000f3,
    UI_MSG_ITEM_S352              = 0x100000f8,  // the owner travels as the data word itself
    UI_MSG_ITEM_CHANGED           = 0x10000104,  // the item id as the data word
    UI_MSG_ITEM_FILES_READY       = 0x10000105,  // the key (an item id) as the data word
};

// BAG_ADDED.
struct ItCliNotifyBagAdded {
    uint32_t owner;
    uint32_t bagIndex;
    uint32_t item;  // providing item, 0 for none
};
// 0E2 and BAG_REMOVED (bag index), ACTIVE_WEAPON_SET and 0E9 (set), GOLD_CHANGED and
// STORAGE_GOLD_CHANGED (new total).
struct ItCliNotifyOwnerValue {
    uint32_t owner;
    uint32_t value;
};
// 0E3 (two bag indexes) and BAG_RESIZED (bag index, slot count).
struct ItCliNotifyOwnerPair {
    uint32_t owner;
    uint32_t first;
    uint32_t second;
};
// ADDED and REMOVED.
struct ItCliNotifyItem {
    uint32_t owner;
    uint32_t item;
    uint32_t bagIndex;
    uint32_t slot;
};
// EQUIPPED (slot, visible), UNEQUIPPED (slot, visible unused) and 0EE (mask, second unused).
struct ItCliNotifyEquip {
    uint32_t owner;
    uint32_t item;
    uint32_t value;
    uint32_t visible;
};
// MARKET_CHANGED.
struct ItCliNotifyMarket {
    uint32_t list;
    uint32_t count;
};

namespace ItemClient {

class CBag;
class CInventory;

// An encoded or plain UTF-16 text, null when empty.
class CText {
public:
    const uint16_t * Get() const { return m_words.empty() ? nullptr : m_words.data(); }
    void Set(const uint16_t * text);
    void Clear() { m_words = {}; }

private:
    std::vector<uint16_t> m_words;
};

struct ItemInfo {
    FileId   file;
    uint8_t  type;
    uint8_t  infoByte;
    uint16_t infoWord;
    uint32_t extraCount;
    uint32_t itemFlags;
    uint32_t value;
};

class CItem {
public:
    uint32_t              id = 0;
    AgentId               worldAgent = 0;
    CBag *                ownBag = nullptr;
    CBag *                holdingBag = nullptr;
    std::vector<uint32_t> modifiers;  // ends with ITCLI_MOD_END; empty before the details
    CText                 customName;
    ItemInfo              info = {};
    CText                 description;
    CText                 name;
    CText                 cachedName;
    CText                 cachedSingular;
    uint32_t              clientFlags = 0;
    uint32_t              statusValue = 0;
    uint16_t              variant = ITCLI_VARIANT_NONE;
    uint8_t               variantByte = 0;
    uint16_t              quantity = 0;
    uint8_t               weaponSetMask = 0;
    uint8_t               profession = ITCLI_PROFESSION_ANY;
    uint8_t               slot = 0;
};

class CBag {
public:
    uint32_t             kind = ITCLI_BAG_FRESH;
    uint32_t             bagIndex = 0;
    uint32_t             wireId = 0;
    CItem *              providingItem = nullptr;
    uint32_t             usedSlots = 0;
    CInventory *         inventory = nullptr;
    std::vector<CItem *> slots;
};

struct WeaponSet {
    CItem * primary;
    CItem * secondary;
};

struct EquipEntry {
    uint32_t first;
    uint32_t second;
    uint32_t count;
    uint32_t values[3];
    uint32_t last;
};

struct EquipTemplate {
    uint32_t   count;
    EquipEntry entries[7];
    uint32_t   ready;
};

class CInventory {
public:
    AgentId                        owner = 0;
    CBag *                         bags[ITCLI_BAG_POSITIONS] = {};
    CBag *                         equipment = nullptr;
    CItem *                        heldItem = nullptr;
    uint32_t                       storagePanes = 0;
    WeaponSet                      weaponSets[ITCLI_WEAPON_SETS] = {};
    uint32_t                       activeSet = 0;
    std::unique_ptr<EquipTemplate> equipTemplate;
    bool                           passive = true;
    uint32_t                       gold = 0;
    uint32_t                       storageGold = 0;
};

// A pool of spare records: taken ones come back through Put; Clear deletes the spares.
template <class T>
class CPool {
public:
    ~CPool() { Clear(); }
    T * Take() {
        if (m_spare.empty())
            return new T;
        T * record = m_spare.back();
        m_spare.pop_back();
        *record = T();
        return record;
    }
    void Put(T * record) { m_spare.push_back(record); }
    void Clear() {
        for (T * record : m_spare)
            delete record;
        m_spare = {};
    }

private:
    std::vector<T *> m_spare;
};

class CFileTable {
public:
    struct FileDef {
        FileId   id;
        uint32_t loaded;
    };
    std::unordered_map<FileId, FileDef> definitions;
    std::vector<FileId>                 composites;
    std::vector<uint32_t>               pendingReports;
    bool                                callbackRegistered = false;
    bool                                reportFilesReady = false;
};

struct BookCell {
    CText texts[4];
};

struct MarketEntry {
    uint32_t key;
    uint32_t first;
    uint32_t second;
    uint32_t stamp;
};

struct MarketList {
    std::vector<MarketEntry> entries;  // count = size, capacity = the storage
    uint32_t                 value = 0;
};

struct Market {
    std::vector<MarketEntry>    pending;
    std::unique_ptr<MarketList> lists[ITCLI_MARKET_LISTS];
};

class CAssignment;

struct BagTable {
    std::vector<CBag *>   bags;
    CPool<CBag>           pool;
    std::vector<uint32_t> freeIndexes;
};

struct CContext {
    std::unordered_map<uint32_t, CAssignment *>     assignments;
    BagTable                                        bagTable;
    std::vector<std::vector<BookCell>>              bookTexts;
    CFileTable                                      files;
    std::vector<CItem *>                            items;
    CPool<CItem>                                    itemPool;
    std::unordered_map<AgentId, CInventory *>       inventories;
    CInventory *                                    own = nullptr;
    Market                                          market;
    ItemNameBuilder                                 nameBuilder;
};

} // namespace ItemClient

using ItCliContext = ItemClient::CContext;
using ItCliItem = ItemClient::CItem;
using ItCliBag = ItemClient::CBag;
using ItCliInventory = ItemClient::CInventory;

// Context (slot 16 of the thread's property context).
void *         ItCliContextCreate();
void           ItCliContextDestroy(void * context);
void           ItCliContextClear(ItCliContext * context);
ItCliContext * ItCliGetContext();
void           ItCliReset();
void           ItCliSetFilesReadyNotify();

// File table and book texts.
void ItCliFileTableAdd(ItemClient::CFileTable * table, uint32_t key, uint32_t count, const FileId ids[]);
void ItCliFileTablePreloadComposite(ItemClient::CFileTable * table, FileId file);
void ItCliFileTableClear(ItemClient::CFileTable * table);
void ItCliBookTextSet(uint32_t row, uint32_t column, const uint16_t * const texts[4]);
// False when the cell lies beyond the table; texts are null then (and for empty strings).
bool ItCliBookTextGet(uint32_t row, uint32_t column, const uint16_t * texts[4]);

// Items.
struct ItCliUpdate {
    uint32_t item;
    uint32_t file;  // bit 31 asks for the file
    uint32_t type;
    uint32_t infoByte;
    uint32_t infoWord;
    uint32_t variantPlusOne;
    uint32_t variantByte;
    uint32_t itemFlags;
    uint32_t extraCount;
};
bool      ItCliItemExists(uint32_t id);
ItCliItem * ItCliItemGet(uint32_t id);  // null when absent
ItCliItem * ItCliItemAlloc(uint32_t id);
ItCliItem * ItCliItemUpdate(const ItCliUpdate * update, bool * existed);
void      ItCliItemSetDetails(uint32_t id, uint32_t value, uint32_t quantity, const uint16_t * name,
                              uint32_t count, const uint32_t words[]);
void      ItCliItemSetStatusValue(uint32_t id, uint32_t value);
void      ItCliItemSetMods(ItCliItem * item, uint32_t count, const uint32_t words[]);
void      ItCliItemComposeCached(ItCliItem * item);
void      ItCliItemNotifyChanged(ItCliItem * item);
void      ItCliItemFree(ItCliItem * item);
void      ItCliItemDestroy(uint32_t id);
void      ItCliItemTableClear(ItCliContext * context);
uint32_t  ItCliItemFindMod(const ItCliItem * item, uint32_t id, uint32_t fallback);
uint32_t  ItCliItemFindModArg(const ItCliItem * item, uint32_t id, uint32_t fallback);
// The dye colour (default 14); the caller's copy gets 0 when the item has none.
uint32_t  ItCliItemGetDye(const ItCliItem * item, uint32_t * copy);
ItCliInventory * ItCliItemGetInventory(const ItCliItem * item);
uint32_t  ItCliItemWeaponHand(const ItCliItem * item);

// Bags.
ItCliBag * ItCliBagAlloc();
void       ItCliBagFree(ItCliBag * bag);
ItCliBag * ItCliBagFindByWireId(uint32_t wireId);
void       ItCliBagTableClear(ItCliContext * context);
void       ItCliBagSetup(ItCliBag * bag, uint32_t kind, uint32_t bagIndex, uint32_t wireId, uint32_t slots,
                         ItCliItem * providing);
void       ItCliBagSetSlot(ItCliBag * bag, uint32_t slot, ItCliItem * item);
void       ItCliBagResize(ItCliBag * bag, uint32_t slots);
void       ItCliBagCompact(ItCliBag * bag);
void       ItCliBagDetachItems(ItCliBag * bag);

// Inventories.
ItCliInventory * ItCliInvCreate(AgentId owner, bool passive);
ItCliInventory * ItCliInvGet(AgentId owner);  // null when absent
void       ItCliInvRemove(AgentId owner);
void       ItCliInvTableClear(ItCliContext * context);
void       ItCliInvClear(ItCliInventory * inventory);
void       ItCliInvAddBag(ItCliInventory * inventory, ItCliBag * bag);
void       ItCliInvAttachBag(ItCliInventory * inventory, ItCliBag * bag, uint32_t position);
void       ItCliInvRemoveBag(ItCliInventory * inventory, ItCliBag * bag);
void       ItCliInvDetachBag(ItCliInventory * inventory, ItCliBag * bag);
void       ItCliInvSwapBags(ItCliInventory * inventory, uint32_t first, uint32_t second);
void       ItCliInvCompactBag(ItCliBag * bag);
void       ItCliInvResizeBag(ItCliBag * bag, uint32_t slots);
void       ItCliInvPlaceItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot);
void       ItCliInvTakeItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot);
void       ItCliInvMoveItem(ItCliInventory * inventory, ItCliItem * item, ItCliBag * bag, uint32_t slot);
void       ItCliInvRemoveItem(ItCliInventory * inventory, ItCliItem * item);
void       ItCliInvSwapItems(ItCliInventory * inventory, ItCliItem * first, ItCliItem * second);
void       ItCliInvSetHeldItem(ItCliInventory * inventory, ItCliItem * item);
void       ItCliInvSetWeaponSet(ItCliInventory * inventory, uint32_t set, ItCliItem * primary, ItCliItem * secondary);
void       ItCliInvSetActiveWeaponSet(ItCliInventory * inventory, uint32_t set);
// An item leaves every weapon set it belongs to.
void       ItCliInvLeaveWeaponSets(ItCliInventory * inventory, ItCliItem * item);
void       ItCliInvAddGold(ItCliInventory * inventory, int32_t delta);
void       ItCliInvAddStorageGold(ItCliInventory * inventory, int32_t delta);
void       ItCliInvRequestTemplate(ItCliInventory * inventory);
void       ItCliInvStoreTemplate(ItCliInventory * inventory, const ItemClient::EquipTemplate * received);
ItCliBag * ItCliInvGetBag(const ItCliInventory * inventory, uint32_t position);
uint32_t   ItCliInvGetBagWireId(const ItCliInventory * inventory, uint32_t position);
uint32_t   ItCliInvFindBagWithRoom(const ItCliInventory * inventory);
ItCliItem * ItCliInvGetEquippedAt(const ItCliInventory * inventory, uint32_t slot);
ItCliBag * ItCliInvNextBagOfKind(const ItCliInventory * inventory, uint32_t kind, const ItCliBag * after);
ItCliItem * ItCliInvFindItemByValue(const ItCliInventory * inventory, uint32_t kind, uint32_t value,
                                    const ItCliItem * after);
void       ItCliInvCollectItems(const ItCliInventory * inventory, uint32_t group, uint32_t capacity,
                                uint32_t ids[], uint32_t * count);

// Items in the world (agent kind 4) and assignments.
void ItCliRegisterItemKind();
void ItCliItemKindFactory(AgentId agent, uint32_t identity, uint32_t reserved, AgKindEventFn * callback,
                          void ** record);
void ItCliAssign(uint32_t item, AgentId agent, uint32_t durationMs);
void ItCliUnassign(uint32_t item);
void ItCliPickUp(uint32_t item, AgentId picker);

// Market lists.
void ItCliMarketAddPending(uint32_t key, uint32_t first, uint32_t second, uint32_t ageSeconds);
void ItCliMarketCommit(uint32_t list, uint32_t value);
void ItCliMarketRemoveItem(uint32_t key);
void ItCliMarketClear(ItemClient::Market * market);
const ItemClient::MarketList * ItCliMarketGetList(uint32_t list);

#ifdef OV_DEV
#include <string>
// Test seam: a canonical text of the model (items, bags, inventories, assignments, market).
std::string ItCliDevDump();
// Test seam: checks the model's invariants; answers the first broken one, or empty.
std::string ItCliDevCheck();
#endif
