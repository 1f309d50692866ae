// The bag table: every bag record of every inventory, with freed indexes reused last first.
#include "Client/Item/ItCliInternal.h"
#include "Base/rtl/EdError.h"

#include <algorithm>

// Hands out, fills and takes back bag records, with table.bags holding the live ones and null
// holes for the rest. A bag freed at index 2 leaves a hole that the next allocation fills before
// the vector grows. A bag taken from the pool needs ItCliBagSetup before its slots are used, and
// later slot writes keep usedSlots equal to the number of filled slots.
ItCliBag * ItCliBagAlloc() {
    ItemClient::BagTable & table = ItCliGetContext()->bagTable;
    uint32_t index;
    if (!table.freeIndexes.empty()) {
        index = table.freeIndexes.back();
        table.freeIndexes.pop_back();
    } else {
        index = uint32_t(table.bags.size());
        table.bags.push_back(nullptr);
    }
    ItCliBag * bag = table.pool.Take();
    table.bags[index] = bag;
    return bag;
}

void ItCliBagFreeIn(ItCliContext * context, ItCliBag * bag) {
    ASSERT(bag);
    ItemClient::BagTable & table = context->bagTable;
    auto found = std::find(table.bags.begin(), table.bags.end(), bag);
    ASSERT(found != table.bags.end());
    *found = nullptr;
    table.freeIndexes.push_back(uint32_t(found - table.bags.begin()));
    // The item may already provide another bag; only a link to this one is cut.
    if (bag->providingItem && bag->providingItem->ownBag == bag)
        bag->providingItem->ownBag = nullptr;
    bag->slots = {};
    table.pool.Put(bag);
}

void ItCliBagFree(ItCliBag * bag) {
    ItCliBagFreeIn(ItCliGetContext(), bag);
}

ItCliBag * ItCliBagFindByWireId(uint32_t wireId) {
    for (ItCliBag * bag : ItCliGetContext()->bagTable.bags) {
        if (bag && bag->wireId == wireId)
            return bag;
    }
    return nullptr;
}

void ItCliBagTableClear(ItCliContext * context) {
    ItemClient::BagTable & table = context->bagTable;
    for (ItCliBag * bag : table.bags) {
        if (bag) {
            // Must precede the free, which empties the slots: the items would otherwise keep
            // pointing at a pooled bag.
            ItCliBagDetachItems(bag);
            ItCliBagFreeIn(context, bag);
        }
    }
    table.bags = {};
    table.pool.Clear();
    table.freeIndexes = {};
}

void ItCliBagSetup(ItCliBag * bag, uint32_t kind, uint32_t bagIndex, uint32_t wireId, uint32_t slots,
                   ItCliItem * providing) {
    ASSERT(bag);
    bag->kind = kind;
    bag->bagIndex = bagIndex;
    bag->wireId = wireId;
    bag->providingItem = providing;
    bag->usedSlots = 0;
    bag->slots.assign(slots, nullptr);
    if (providing)
        providing->ownBag = bag;
}

// Changes the bag's side only; the item's holdingBag and slot are left to the caller. Replacing
// one item by another leaves the count as it was.
void ItCliBagSetSlot(ItCliBag * bag, uint32_t slot, ItCliItem * item) {
    ASSERT(bag && slot < bag->slots.size());
    ItCliItem *& entry = bag->slots[slot];
    if (!entry && item)
        ++bag->usedSlots;
    else if (entry && !item)
        --bag->usedSlots;
    entry = item;
}

void ItCliBagResize(ItCliBag * bag, uint32_t slots) {
    ASSERT(bag);
    // Shrinking from 10 to 5 slots uncounts the items in 5 to 9; growing skips the loop.
    for (size_t slot = slots; slot < bag->slots.size(); ++slot) {
        if (bag->slots[slot])
            --bag->usedSlots;
    }
    bag->slots.resize(slots, nullptr);
}

void ItCliBagCompact(ItCliBag * bag) {
    ASSERT(bag);
    uint32_t to = 0;
    for (size_t from = 0; from < bag->slots.size(); ++from) {
        ItCliItem * item = bag->slots[from];
        if (!item)
            continue;
        // Emptied before the write, so an item with from equal to to survives. Slots A, empty, B
        // become A, B, empty.
        bag->slots[from] = nullptr;
        bag->slots[to] = item;
        item->slot = uint8_t(to++);
    }
}

void ItCliBagDetachItems(ItCliBag * bag) {
    ASSERT(bag);
    for (ItCliItem *& item : bag->slots) {
        if (!item)
            continue;
        item->holdingBag = nullptr;
        item->slot = 0;
        item->clientFlags &= ~ITCLI_CLIENT_PLACED;
        item = nullptr;
    }
    bag->usedSlots = 0;
}
