// The item messages about items themselves: creation and replacement, details, quantities,
// names, assignments, pick-ups, destruction, book texts, files and equipment templates.
#include "Client/Item/ItCliMsgInternal.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Item/ItCliApi.h"
#include "Client/Item/ItCli.h"
#include "Const/ConstItem.h"

#include <cmath>

namespace IItCliMsgItem {

// Each handler reads the raw record through its own struct, checks the item, book or owner it
// names, changes the item store and, where listeners must know, notifies them. Creation and update
// messages meet in Apply, which may free an old record first and may store details along with the
// update. Handlers return 1 even when they drop a record, so a caller cannot tell a refusal from
// success. Assignment and quantity changes need the item's details to have arrived before them.
constexpr uint32_t FILE_ID_MASK = 0x7fffffff;
// Both the length of the modifier arrays in the records and the ceiling put on a received count.
constexpr uint32_t MODS_MAX = 64;
constexpr uint32_t TEMPLATE_VALUES_MAX = 3;
constexpr double DURATION_MAX_MS = 2147483647.0;

// Shared by several messages that give the last two words different meanings: ItCliOnMsg353 reads
// two item ids from them, ItCliOnFileTable a key and its file, and ItCliOnMsg346 ignores the last
// one.
struct ItemValue {
    uint32_t code, item, value;
};
struct Assign {
    uint32_t code, item, agent;
    float    seconds;
};
struct BookTexts {
    uint32_t code, book, column;
    uint16_t texts[4][8];
};
struct CustomName {
    uint32_t code, item;
    uint16_t name[32];
};
struct Details {
    uint32_t item, value, quantity;
    uint16_t name[64];
    uint32_t count;
    uint32_t modifiers[MODS_MAX];
};
struct Update {
    uint32_t    code;
    ItCliUpdate update;
};
struct UpdateDetails {
    uint32_t    code;
    ItCliUpdate update;
    uint32_t    value, quantity;
    uint16_t    name[64];
    uint32_t    count;
    uint32_t    modifiers[MODS_MAX];
};
struct OnlyDetails {
    uint32_t code;
    Details  details;
};
// The record stops short of the last word of EquipTemplate, so nothing here may read
// received.ready.
struct Template {
    uint32_t                  code, owner;
    ItemClient::EquipTemplate received;  // without its ready word
};
// The structs are laid over raw records, so their sizes must match to the byte. For BookTexts that
// is three words and 4 * 8 units of two bytes: 12 + 64 = 76.
static_assert(sizeof(Assign) == 16 && sizeof(BookTexts) == 76 && sizeof(CustomName) == 72);
static_assert(sizeof(Update) == 40 && sizeof(UpdateDetails) == 436 && sizeof(OnlyDetails) == 404);
static_assert(offsetof(Template, received) == 8 && sizeof(ItemClient::EquipEntry) == 28);

// The server's seconds as timer milliseconds: nothing below 0 or past the largest signed time.
uint32_t DurationMs(float seconds) {
    // The product is formed in double so that a large float loses no precision before the
    // comparison with the limit.
    const double ms = double(seconds) * 1000.0;
    // Written as a negated test so that NaN, for which each comparison is false, also gives 0 and
    // never reaches the cast.
    if (!(ms > 0.0))
        return 0;
    // The clamp must come before the cast, because converting a double outside the integer's range
    // is undefined.
    if (ms >= DURATION_MAX_MS)
        return uint32_t(DURATION_MAX_MS);
    // Rounds to the nearest millisecond: 0.0625 s is 62.5 ms, plus 0.5 is 63.0, giving 63. A
    // positive time under half a millisecond gives 0.
    return uint32_t(ms + 0.5);
}

// The modifier words before the first terminator the server may have put in.
uint32_t ModifierCount(uint32_t count, const uint32_t words[]) {
    // The index of the terminator is itself the count of words before it, so a list that opens
    // with the terminator counts 0.
    for (uint32_t i = 0; i < count; ++i) {
        if (words[i] == ITCLI_MOD_END)
            return i;
    }
    return count;
}

// Usable ids run from 1 to ITCLI_ITEM_ID_LIMIT - 1; 0 stands for no item.
bool UsableId(uint32_t id) {
    if (id && id < ITCLI_ITEM_ID_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "Item update: item=%u refused: id outside the table", id);
    return false;
}

// Only logs: an update without a file is still applied. The mask drops the top bit, so 0x80000000
// also counts as having no file.
void CheckFile(const ItCliUpdate & update, bool named) {
    if (update.file & FILE_ID_MASK)
        return;
    if (named)
        LogPrintA(LOG_LEVEL_ERROR, "FileId=0, item name=%d. type=%d", int(update.item), int(update.type));
    else
        LogPrintA(LOG_LEVEL_ERROR, "FileId=0, type=%d", int(update.type));
}

// A replaced record goes first: out of its inventory, out of every market list, freed.
void Replace(uint32_t id) {
    // The record is detached while its pointer is still valid and freed next. From then on only
    // the id may be used, which is why the market call takes the id. An id without a record is
    // nothing to replace.
    ItCliItem * item = ItCliItemGet(id);
    if (!item)
        return;
    ItCliMsgTakeAway(item);
    ItCliItemFree(item);
    ItCliMarketRemoveItem(id);
}

void SetDetails(uint32_t id, uint32_t value, uint32_t quantity, const uint16_t (&name)[64], uint32_t count,
                const uint32_t modifiers[]) {
    const ItCliMsgText<64> text(name);
    // The count is clamped before the scan, so ModifierCount stays inside the 64-word array. A
    // count of 200 becomes 64; a count of 5 with the terminator at index 2 passes on 2.
    ItCliItemSetDetails(id, value, quantity, text.units, ModifierCount(std::min(count, MODS_MAX), modifiers),
                        modifiers);
}

// 354 to 358: creates or updates the record; the replacing codes free an existing one first.
void Apply(const ItCliUpdate & update, bool replace, bool named, const UpdateDetails * details) {
    CheckFile(update, named);
    // Refusing the id comes before the replacement, so a bad update leaves the existing records
    // untouched.
    if (!UsableId(update.item))
        return;
    if (replace)
        Replace(update.item);
    bool existed = false;
    ItCliItem * item = ItCliItemUpdate(&update, &existed);
    // Details go in before the notification below, so listeners find the update and its details
    // together.
    if (details)
        SetDetails(update.item, details->value, details->quantity, details->name, details->count, details->modifiers);
    // Only a record that was already there is announced as changed; a new one gets no change
    // notification here.
    if (existed)
        ItCliItemNotifyChanged(item);
}

} // namespace IItCliMsgItem

using namespace IItCliMsgItem;

int ItCliOnMsg312(const void * record, void *) {
    const auto & r = ItCliRecord<Assign>(record);
    const ItCliItem * item = ItCliMsgItem("assign", r.item);
    if (!item)
        return 1;
    // An assignment is refused until the item's details have arrived.
    if (!(item->clientFlags & ITCLI_CLIENT_DETAILS)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item assign: item=%u refused: no details", r.item);
        return 1;
    }
    // The record gives seconds as a float and the timer takes whole milliseconds: 2.5 becomes
    // 2500.
    ItCliAssign(r.item, r.agent, DurationMs(r.seconds));
    return 1;
}

int ItCliOnMsg315(const void * record, void *) {
    const auto & r = ItCliRecord<BookTexts>(record);
    if (r.book >= CONST_BOOKS) {
        LogPrintA(LOG_LEVEL_ERROR, "Item book text: book=%u column=%u refused: no such book", r.book, r.column);
        return 1;
    }
    // The text objects are held in a local array because the cell pointers below refer to them
    // until the call returns.
    const ItCliMsgText<8> texts[4] = {ItCliMsgText<8>(r.texts[0]), ItCliMsgText<8>(r.texts[1]),
                                      ItCliMsgText<8>(r.texts[2]), ItCliMsgText<8>(r.texts[3])};
    const uint16_t * const cells[4] = {texts[0].units, texts[1].units, texts[2].units, texts[3].units};
    ItCliBookTextSet(r.book, r.column, cells);
    return 1;
}

int ItCliOnMsg316(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    ItCliItem * item = ItCliMsgItem("quantity", r.item);
    if (!item)
        return 1;
    if (!(item->clientFlags & ITCLI_CLIENT_DETAILS)) {
        LogPrintA(LOG_LEVEL_ERROR, "Item quantity: item=%u refused: no details", r.item);
        return 1;
    }
    // The name below is built from this stored 16-bit field, not from the record's word, so the
    // text agrees with what later queries return.
    item->quantity = uint16_t(r.value);
    // The singular name does not depend on the quantity and is kept.
    const uint16_t * name = nullptr;
    // Both pointers start null, so an item without a base name has its cached name and description
    // cleared below.
    const uint16_t * description = nullptr;
    if (item->name.Get()) {
        // The stored list ends with a terminator that is not counted: three stored words give a
        // count of 2. With only the terminator stored, the builder gets 0 and a null list.
        const uint32_t count = uint32_t(item->modifiers.size() - 1);
        ItemNameBuild(&ItCliGetContext()->nameBuilder, item->name.Get(), item->quantity, item->info.type, 0, 255,
                      item->info.itemFlags, item->info.extraCount, item->statusValue, count,
                      count ? item->modifiers.data() : nullptr, &name, nullptr, &description);
    }
    item->cachedName.Set(name);
    item->description.Set(description);
    ItCliItemNotifyChanged(item);
    return 1;
}

int ItCliOnMsg317(const void * record, void *) {
    const auto & r = ItCliRecord<CustomName>(record);
    ItCliItem * item = ItCliMsgItem("customise", r.item);
    if (!item)
        return 1;
    const ItCliMsgText<32> name(r.name);
    // Only the custom name changes; the cached name and description stay as they are, since
    // ItCliQueryName.cpp adds the custom name when a text is asked for.
    item->customName.Set(name.units);
    ItCliItemNotifyChanged(item);
    return 1;
}

int ItCliOnFileTable(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    const FileId file = r.value;
    // The table takes a list of files, so the single file goes in as a list of one.
    ItCliFileTableAdd(&ItCliGetContext()->files, r.item, 1, &file);
    return 1;
}

int ItCliOnMsg345(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    if (ItCliItem * item = ItCliMsgItem("status", r.item)) {
        ItCliItemSetStatusValue(r.item, r.value);
        ItCliItemNotifyChanged(item);
    }
    return 1;
}

// The counterpart of ItCliOnMsg345: it resets the status value to 0 whatever the record's last
// word holds, and passes over an item that does not exist.
int ItCliOnMsg346(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    if (ItCliItem * item = ItCliItemGet(r.item)) {
        ItCliItemSetStatusValue(r.item, 0);
        ItCliItemNotifyChanged(item);
    }
    return 1;
}

int ItCliOnMsg349(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    // The lookup serves only as an existence check; the pick-up itself works on the two ids.
    if (ItCliMsgItem("pick up", r.item))
        ItCliPickUp(r.item, r.value);
    return 1;
}

int ItCliOnMsg350(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    if (ItCliItem * item = ItCliMsgItem("profession", r.item))
        item->profession = uint8_t(r.value);
    return 1;
}

int ItCliOnMsg352(const void * record, void *) {
    const auto & r = ItCliRecord<Template>(record);
    ItCliInventory * inventory = ItCliInvGet(r.owner);
    if (!inventory)
        return 1;
    // All entries are checked before anything is stored, so one bad entry refuses the whole
    // template and the inventory keeps the one it had.
    for (uint32_t i = 0; i < r.received.count; ++i) {
        if (r.received.entries[i].count > TEMPLATE_VALUES_MAX) {
            LogPrintA(LOG_LEVEL_ERROR, "Item template: owner=%u entry=%u refused: %u values", r.owner, i,
                      r.received.entries[i].count);
            return 1;
        }
    }
    ItCliInvStoreTemplate(inventory, &r.received);
    return 1;
}

int ItCliOnMsg353(const void * record, void *) {
    const auto & r = ItCliRecord<ItemValue>(record);
    const uint32_t a = r.item;
    const uint32_t b = r.value;
    // Two equal ids are a case of their own: one notification and no destruction. With a = 5 and b
    // = 7, item 7 is destroyed and announced, then 5 is posted; with b = 0 only a is posted, and
    // with both 0 nothing happens.
    if (a && a == b) {
        ItCliPost(UI_MSG_ITEM_S353_0F9, a);
        return 1;
    }
    if (b) {
        // If b has no record, its destruction and notification are skipped, but a is still posted
        // below.
        if (ItCliItem * item = ItCliMsgItem("destroy", b)) {
            // The item leaves its inventory while the record still exists. The notification
            // follows the destruction, so listeners get an id they can no longer look up.
            ItCliMsgTakeAway(item);
            ItCliItemDestroy(b);
            ItCliPost(UI_MSG_ITEM_S353_0F7, b);
        }
    }
    if (a)
        ItCliPost(UI_MSG_ITEM_S353, a);
    return 1;
}

int ItCliOnMsg354(const void * record, void *) {
    Apply(ItCliRecord<Update>(record).update, false, false, nullptr);
    return 1;
}

int ItCliOnMsg355(const void * record, void *) {
    Apply(ItCliRecord<Update>(record).update, true, false, nullptr);
    return 1;
}

int ItCliOnMsg356(const void * record, void *) {
    const Details & d = ItCliRecord<OnlyDetails>(record).details;
    // Unlike Apply, this creates no record: details for an unknown item are dropped, and no change
    // notification is sent from here.
    if (ItCliMsgItem("details", d.item))
        SetDetails(d.item, d.value, d.quantity, d.name, d.count, d.modifiers);
    return 1;
}

int ItCliOnMsg357(const void * record, void *) {
    const auto & r = ItCliRecord<UpdateDetails>(record);
    Apply(r.update, false, true, &r);
    return 1;
}

int ItCliOnMsg358(const void * record, void *) {
    const auto & r = ItCliRecord<UpdateDetails>(record);
    // The record is passed twice because Apply takes the common update part and the details
    // separately.
    Apply(r.update, true, true, &r);
    return 1;
}
