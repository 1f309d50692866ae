// What the item message handlers share: the decoded records' shapes and the steps that keep the
// model whole when a server message takes an item or a bag away.
#pragma once
#include "Client/Item/ItCliInternal.h"

#include <cstring>

// A decoded record: the code, then every field widened to 32 bits, strings inline.
template <class T>
const T & ItCliRecord(const void * record) {
    return *static_cast<const T *>(record);
}

// A string field copied with its terminator ensured.
template <size_t N>
struct ItCliMsgText {
    explicit ItCliMsgText(const uint16_t (&field)[N]) {
        std::memcpy(units, field, sizeof field);
        units[N] = 0;
    }
    uint16_t units[N + 1];
};

// The owner's inventory, or null after logging the refusal of the message.
ItCliInventory * ItCliMsgInventory(const char what[], uint32_t owner);
// The owner's bag with this wire id (a bag of the inventory itself), or null after logging.
ItCliBag *       ItCliMsgBag(const char what[], ItCliInventory * inventory, uint32_t wire);
// The item, or null after logging.
ItCliItem *      ItCliMsgItem(const char what[], uint32_t id);
// Whether an item may go to (bag, slot): inside the bag, and the slot free or already the item's.
bool             ItCliMsgSlotFree(const char what[], const ItCliBag * bag, uint32_t slot, const ItCliItem * item);
// Takes an item out of the bag slot it lies in, if any.
void             ItCliMsgTakeOut(ItCliItem * item);
// Takes an item out of its inventory for good: bag slot, weapon sets, held item, and the bag it provides.
void             ItCliMsgTakeAway(ItCliItem * item);
// Takes a bag out of its inventory (its items leave it) and frees it.
void             ItCliMsgDropBag(ItCliBag * bag);
// Takes a bag out of its position; it stays in the bag table, in no inventory.
void             ItCliMsgUnpositionBag(ItCliBag * bag, bool detach);
