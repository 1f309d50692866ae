// The item table: records indexed by item id, their details and cached texts.
#include "Client/Item/ItCliInternal.h"
#include "AgentView/Objects/AvItem.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItemType.h"
#include "Const/ConstItem.h"

namespace IItCliItem {

// Keeps item records in a table indexed by id and draws them from a pool. ItCliItemUpdate creates
// or renews a record without its details; ItCliItemSetDetails then adds value, quantity, modifiers
// and name, from which the cached texts are composed. Further facts are read from the packed
// modifier words by their id. Freeing cuts the assignment and all inventory references before the
// record returns to the pool for reuse.
constexpr uint32_t FILE_REQUEST = 0x80000000;
constexpr uint32_t INFO_NO_FILE = 0x4;
constexpr uint32_t TYPE_BOOK = 43;
constexpr uint32_t MOD_DYE = 590;
constexpr uint32_t MOD_BOOK = 647;
constexpr uint32_t BOOK_NONE = CONST_BOOKS;  // no book
constexpr uint32_t DYE_NONE = 14;

// The id is the ten bits from bit 20 up, without the top two. The word 0x24E00005 gives 0x24E,
// which is 590.
uint32_t ModId(uint32_t word) {
    return word >> 20 & 0x3ff;
}

// The first match wins. The result points into the item's modifier list and is void once that list
// changes.
const uint32_t * FindMod(const ItCliItem * item, uint32_t id) {
    ASSERT(item);
    for (const uint32_t & word : item->modifiers) {
        // The end mark would read as id 0, so it has to be recognised before ids are compared.
        if (word == ITCLI_MOD_END)
            break;
        if (ModId(word) == id)
            return &word;
    }
    return nullptr;
}

// Dropping the details flag along with the texts keeps ItCliItemSetStatusValue from composing
// names until new details arrive.
void FreeTexts(ItCliItem * item) {
    item->modifiers = {};
    item->customName.Clear();
    item->description.Clear();
    item->name.Clear();
    item->cachedName.Clear();
    item->cachedSingular.Clear();
    item->clientFlags &= ~ITCLI_CLIENT_DETAILS;
}

void RequestBookFiles(ItCliItem * item) {
    const uint32_t book = ItCliItemFindMod(item, MOD_BOOK, BOOK_NONE);
    // The fallback equals BOOK_NONE, so an item without the modifier ends here quietly, while a
    // larger number is logged as an error.
    if (book == BOOK_NONE)
        return;
    if (book > BOOK_NONE) {
        LogPrintA(LOG_LEVEL_ERROR, "Item %u: book %u is no book, no pages fetched", item->id, book);
        return;
    }
    const ConstBook * info = ConstGetBookInfo(book);
    if (!info)
        return;
    std::vector<FileId> files;
    // A page record's first word is its file.
    for (const ConstBookPage * page = info->begin; page != info->end; ++page) {
        if (page->words[0])
            files.push_back(page->words[0]);
    }
    if (info->file)
        files.push_back(info->file);
    if (!files.empty())
        ItCliFileTableAdd(&ItCliGetContext()->files, item->id, uint32_t(files.size()), files.data());
}

} // namespace IItCliItem

using namespace IItCliItem;

bool ItCliItemExists(uint32_t id) {
    return ItCliItemGet(id) != nullptr;
}

// Null covers both an id beyond the table and an unused entry inside it.
ItCliItem * ItCliItemGet(uint32_t id) {
    const auto & items = ItCliGetContext()->items;
    return id < items.size() ? items[id] : nullptr;
}

// Id 0 is not allowed. The table grows to id + 1 entries, and the id limit keeps that growth
// bounded.
ItCliItem * ItCliItemAlloc(uint32_t id) {
    ASSERT(id && id < ITCLI_ITEM_ID_LIMIT);
    ItCliContext * context = ItCliGetContext();
    if (context->items.size() <= id)
        context->items.resize(size_t(id) + 1);
    ASSERT(!context->items[id]);
    // A spare record is reset by Take, so nothing of its former item remains.
    ItCliItem * item = context->itemPool.Take();
    item->id = id;
    context->items[id] = item;
    return item;
}

// A known item is renewed in the same record, so bags and weapon sets that point to it stay valid.
// Only its placed flag and status value, and its place if it has one, outlive the renewal.
ItCliItem * ItCliItemUpdate(const ItCliUpdate * update, bool * existed) {
    ASSERT(update && existed);
    ItCliContext * context = ItCliGetContext();
    ItCliItem * item = ItCliItemGet(update->item);
    uint32_t placed = 0;
    uint32_t status = 0;
    *existed = item != nullptr;
    if (item) {
        ItCliAssignmentDrop(context, item);
        placed = item->clientFlags & ITCLI_CLIENT_PLACED;
        status = item->statusValue;
        FreeTexts(item);
    } else {
        item = ItCliItemAlloc(update->item);
    }
    // Bit 31 is a request, not part of the file id: 0x80001234 names file 0x1234 and asks for it.
    item->info.file = update->file & ~FILE_REQUEST;
    item->info.type = uint8_t(update->type);
    item->info.infoByte = uint8_t(update->infoByte);
    item->info.infoWord = uint16_t(update->infoWord);
    item->info.itemFlags = update->itemFlags;
    item->info.extraCount = update->extraCount;
    // Replaces all flags, so the assigned and details bits are gone after this.
    item->clientFlags = placed;
    item->statusValue = status;
    item->quantity = 1;
    item->variant = ITCLI_VARIANT_NONE;
    item->variantByte = 0;
    item->profession = ITCLI_PROFESSION_ANY;
    // The variant arrives plus one: 0 means none and 1 means variant 0.
    if (update->variantPlusOne) {
        item->variant = uint16_t(update->variantPlusOne - 1);
        item->variantByte = uint8_t(update->variantByte);
    }
    // A placed item keeps its bag, slot and set mask because the inventory still refers to it;
    // otherwise stale links are cleared.
    if (!placed) {
        item->holdingBag = nullptr;
        item->slot = 0;
        item->weaponSetMask = 0;
    }
    // The INFO_NO_FILE bit overrules the request.
    if ((update->file & FILE_REQUEST) && !(update->infoByte & INFO_NO_FILE)) {
        const FileId file = item->info.file;
        ItCliFileTableAdd(&context->files, item->id, 1, &file);
    }
    return item;
}

// The item must already exist. Quantity, modifiers and name are stored before composing, which
// reads them all.
void ItCliItemSetDetails(uint32_t id, uint32_t value, uint32_t quantity, const uint16_t * name, uint32_t count,
                         const uint32_t words[]) {
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    item->info.value = value;
    item->quantity = uint16_t(quantity);
    ItCliItemSetMods(item, count, words);
    item->name.Set(name);
    ItCliItemComposeCached(item);
    item->clientFlags |= ITCLI_CLIENT_DETAILS;
    if (item->info.type == TYPE_BOOK)
        RequestBookFiles(item);
}

void ItCliItemSetStatusValue(uint32_t id, uint32_t value) {
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    item->statusValue = value;
    // Before the details arrive the value is only stored; ItCliItemSetDetails composes with it
    // later.
    if (item->clientFlags & ITCLI_CLIENT_DETAILS)
        ItCliItemComposeCached(item);
}

void ItCliItemSetMods(ItCliItem * item, uint32_t count, const uint32_t words[]) {
    ASSERT(item && (words || !count));
    // The caller passes the words without the end mark, which is added here. A count of 0 still
    // leaves a list of one word.
    ASSERT(!count || words[count - 1] != ITCLI_MOD_END);
    item->modifiers.assign(words, words + count);
    item->modifiers.push_back(ITCLI_MOD_END);
}

// Without a name the three pointers stay null, so the cached texts are set from null instead of
// keeping the old ones.
void ItCliItemComposeCached(ItCliItem * item) {
    ASSERT(item);
    const uint16_t * name = nullptr;
    const uint16_t * singular = nullptr;
    const uint16_t * description = nullptr;
    if (item->name.Get())
        ItemNameBuild(&ItCliGetContext()->nameBuilder, item->name.Get(), item->quantity, item->info.type, 0, 255,
                      item->info.itemFlags, item->info.extraCount, item->statusValue,
                      uint32_t(item->modifiers.size()), item->modifiers.empty() ? nullptr : item->modifiers.data(),
                      &name, &singular, &description);
    item->cachedName.Set(name);
    item->cachedSingular.Set(singular);
    item->description.Set(description);
}

void ItCliItemNotifyChanged(ItCliItem * item) {
    ASSERT(item);
    if (item->worldAgent)
        AvItemRefresh(item->worldAgent);
    FrBroadcastMessage(UI_MSG_ITEM_CHANGED, reinterpret_cast<const void *>(uintptr_t(item->id)), 0);
}

// All references are dropped before Put, since the pool may hand the same record out for another
// id.
void ItCliItemFreeIn(ItCliContext * context, ItCliItem * item) {
    ASSERT(item);
    ItCliAssignmentDrop(context, item);
    ItCliInvForgetItem(context, item);
    FreeTexts(item);
    ASSERT(item->id < context->items.size() && context->items[item->id] == item);
    context->items[item->id] = nullptr;
    context->itemPool.Put(item);
}

void ItCliItemFree(ItCliItem * item) {
    ItCliItemFreeIn(ItCliGetContext(), item);
}

void ItCliItemDestroy(uint32_t id) {
    ItCliItem * item = ItCliItemGet(id);
    ASSERT(item);
    ItCliItemFree(item);
}

void ItCliItemTableClear(ItCliContext * context) {
    ASSERT(context);
    // Freeing nulls the item's table entry and does not resize the table, so the loop can go on.
    // The pool is cleared afterwards because the freed records land there.
    for (ItCliItem * item : context->items) {
        if (item)
            ItCliItemFreeIn(context, item);
    }
    context->items = {};
    context->itemPool.Clear();
}

// The value is the low 18 bits of the word. ItCliItemFindModArg reads the upper ten of them: for
// low bits 0x1234 this gives 4660 and the other gives 18.
uint32_t ItCliItemFindMod(const ItCliItem * item, uint32_t id, uint32_t fallback) {
    const uint32_t * word = FindMod(item, id);
    return word ? *word & 0x3ffff : fallback;
}

uint32_t ItCliItemFindModArg(const ItCliItem * item, uint32_t id, uint32_t fallback) {
    const uint32_t * word = FindMod(item, id);
    return word ? *word >> 8 & 0x3ff : fallback;
}

uint32_t ItCliItemGetDye(const ItCliItem * item, uint32_t * copy) {
    const uint32_t dye = ItCliItemFindMod(item, MOD_DYE, DYE_NONE);
    if (copy)
        *copy = dye == DYE_NONE ? 0 : dye;
    return dye;
}

// An attached bag's providing item lies in no slot, so its inventory is found through the bag it
// provides.
ItCliInventory * ItCliItemGetInventory(const ItCliItem * item) {
    ASSERT(item);
    if (item->holdingBag)
        return item->holdingBag->inventory;
    return item->ownBag ? item->ownBag->inventory : nullptr;
}

// Answers 0 or 1 for types that go in those equipment slots and 2 for all others.
uint32_t ItCliItemWeaponHand(const ItCliItem * item) {
    ASSERT(item);
    const uint32_t slot = ItemTypeSlot(item->info.type);
    return slot <= 1 ? slot : 2;
}
