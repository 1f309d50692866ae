// Development builds: a canonical text of the item model and a check of its invariants.
#ifdef OV_DEV
#include "Client/Item/ItCliInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace IItCliDev {

// Renders the current item model as text and checks that its cross-links agree. Both entry points
// read the context through ItCliGetContext and change nothing in it. The dump walks items,
// inventories with their bags, assignments and market lists, building its output from single
// formatted lines. The check first gathers the live bags, then tests items and inventories against
// that list, and stops at the first mismatch.
std::string Line(const char format[], ...) __attribute__((format(printf, 1, 2)));

// The format attribute sits on the separate declaration because GCC rejects it in this position on
// a definition. It lets the compiler check arguments against the format.
std::string Line(const char format[], ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut, but the newline is added afterwards, so a cut line still
    // ends properly.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return std::string(text) + "\n";
}

// Null prints as 0, which lets callers pass empty links such as a bag without a provider.
uint32_t Id(const ItCliItem * item) {
    return item ? item->id : 0;
}

std::string DumpBag(const char label[], const ItCliBag * bag) {
    std::string out = Line("  %s kind=%u index=%u wire=%u provider=%u used=%u slots=%u", label, bag->kind,
                           bag->bagIndex, bag->wireId, Id(bag->providingItem), bag->usedSlots,
                           uint32_t(bag->slots.size()));
    for (size_t slot = 0; slot < bag->slots.size(); ++slot) {
        // Empty slots are left out; the slot total in the heading shows how many there are.
        if (bag->slots[slot])
            out += Line("    [%u] %u", uint32_t(slot), bag->slots[slot]->id);
    }
    return out;
}

} // namespace IItCliDev

using namespace IItCliDev;

std::string ItCliDevDump() {
    const ItCliContext * context = ItCliGetContext();
    std::string out;
    for (const ItCliItem * item : context->items) {
        if (!item)
            continue;
        out += Line("item %u file=%u type=%u flags=%#x client=%#x qty=%u mask=%u slot=%u mods=%u world=%u", item->id,
                    item->info.file, item->info.type, item->info.itemFlags, item->clientFlags, item->quantity,
                    item->weaponSetMask, item->slot, uint32_t(item->modifiers.size()), item->worldAgent);
    }
    // Copying into an ordered map sorts by owner, so the text does not depend on how the context's
    // container orders its entries.
    std::map<AgentId, const ItCliInventory *> inventories(context->inventories.begin(), context->inventories.end());
    for (const auto & [owner, inventory] : inventories) {
        out += Line("inventory %u%s%s gold=%u storage=%u panes=%u active=%u held=%u", owner,
                    inventory->passive ? " passive" : "", inventory == context->own ? " own" : "", inventory->gold,
                    inventory->storageGold, inventory->storagePanes, inventory->activeSet, Id(inventory->heldItem));
        for (uint32_t position = 0; position < ITCLI_BAG_POSITIONS; ++position) {
            if (inventory->bags[position])
                out += DumpBag(("bag " + std::to_string(position)).c_str(), inventory->bags[position]);
        }
        if (inventory->equipment)
            out += DumpBag("equipment", inventory->equipment);
        for (uint32_t set = 0; set < ITCLI_WEAPON_SETS; ++set) {
            const ItemClient::WeaponSet & pair = inventory->weaponSets[set];
            if (pair.primary || pair.secondary)
                out += Line("  set %u %u %u", set, Id(pair.primary), Id(pair.secondary));
        }
    }
    // Sorted by item id for the same reason as the inventories.
    std::map<uint32_t, AgentId> assignments;
    for (const auto & [item, assignment] : context->assignments)
        assignments[item] = assignment->agent;
    for (const auto & [item, agent] : assignments)
        out += Line("assigned %u to %u", item, agent);
    for (uint32_t number = 0; number < ITCLI_MARKET_LISTS; ++number) {
        const ItemClient::MarketList * list = context->market.lists[number].get();
        if (!list)
            continue;
        out += Line("market %u value=%u", number, list->value);
        for (const ItemClient::MarketEntry & entry : list->entries)
            out += Line("  %u %u %u", entry.key, entry.first, entry.second);
    }
    return out;
}

// Answers an empty string when everything agrees, otherwise the first failure with two numbers
// that locate it, such as a bag's wire id and a slot.
std::string ItCliDevCheck() {
    const ItCliContext * context = ItCliGetContext();
    char text[160];
    auto fail = [&](const char what[], uint32_t a, uint32_t b) {
        std::snprintf(text, sizeof(text), "%s (%u, %u)", what, a, b);
        return std::string(text);
    };
    // Filled completely before the item and inventory passes, which look bags up in it.
    std::vector<const ItCliBag *> live;
    for (const ItCliBag * bag : context->bagTable.bags) {
        if (!bag)
            continue;
        live.push_back(bag);
        uint32_t used = 0;
        for (size_t slot = 0; slot < bag->slots.size(); ++slot) {
            const ItCliItem * item = bag->slots[slot];
            if (!item)
                continue;
            ++used;
            // An item counts as live when the table gives back the same pointer for its id.
            if (ItCliItemGet(item->id) != item)
                return fail("freed item in a bag", bag->wireId, uint32_t(slot));
            if (item->holdingBag != bag || item->slot != slot)
                return fail("item not where its fields say", item->id, uint32_t(slot));
        }
        // The stored count is compared with a fresh one, which catches slot writes that bypassed
        // ItCliBagSetSlot.
        if (used != bag->usedSlots)
            return fail("used count", bag->wireId, bag->usedSlots);
    }
    // Compares addresses only, so a pointer to a freed bag can be tested without reading the bag.
    auto isLive = [&](const ItCliBag * bag) { return std::find(live.begin(), live.end(), bag) != live.end(); };
    for (const ItCliItem * item : context->items) {
        if (!item)
            continue;
        if (item->holdingBag) {
            // The order matters: the bag must be live before its size is read, and the slot in
            // range before it indexes.
            if (!isLive(item->holdingBag) || item->slot >= item->holdingBag->slots.size() ||
                item->holdingBag->slots[item->slot] != item)
                return fail("placed item missing from its bag", item->id, item->slot);
            // A bag without an inventory may hold items that lack the placed bit.
            if (!(item->clientFlags & ITCLI_CLIENT_PLACED) && item->holdingBag->inventory)
                return fail("item in a bag without the placed bit", item->id, 0);
        }
        if (item->ownBag && !isLive(item->ownBag))
            return fail("own bag freed", item->id, 0);
        // Rebuilt from the own inventory: an item in sets 0 and 1 gives 1 | 2 = 3. Without an own
        // inventory the mask must be 0.
        uint32_t mask = 0;
        if (const ItCliInventory * own = context->own) {
            for (uint32_t set = 0; set < ITCLI_WEAPON_SETS; ++set) {
                if (own->weaponSets[set].primary == item || own->weaponSets[set].secondary == item)
                    mask |= 1u << set;
            }
        }
        if (mask != item->weaponSetMask)
            return fail("weapon-set mask", item->id, item->weaponSetMask);
        // Both sides become bool because the masked flag yields the bit's value, which need not
        // equal a count of 1.
        if (bool(item->clientFlags & ITCLI_CLIENT_ASSIGNED) != bool(context->assignments.count(item->id)))
            return fail("assignment", item->id, item->clientFlags);
    }
    for (const auto & [owner, inventory] : context->inventories) {
        for (uint32_t position = 0; position < ITCLI_BAG_POSITIONS; ++position) {
            const ItCliBag * bag = inventory->bags[position];
            // A bag must know its own position and point back to the inventory that lists it.
            if (bag && (!isLive(bag) || bag->bagIndex != position || bag->inventory != inventory))
                return fail("bag position", owner, position);
        }
        if (inventory->equipment && !isLive(inventory->equipment))
            return fail("equipment bag freed", owner, 0);
        for (const ItemClient::WeaponSet & pair : inventory->weaponSets) {
            for (const ItCliItem * item : {pair.primary, pair.secondary}) {
                if (item && ItCliItemGet(item->id) != item)
                    return fail("freed item in a weapon set", owner, item->id);
            }
        }
        if (inventory->heldItem && ItCliItemGet(inventory->heldItem->id) != inventory->heldItem)
            return fail("freed held item", owner, 0);
    }
    return {};
}
#endif
