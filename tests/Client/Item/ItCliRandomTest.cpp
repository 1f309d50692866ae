// Random operations on the item model, in the ways the server drives it, keep its invariants;
// destroying the context afterwards leaves no block of its own behind.
#include "ItCliTestSupport.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Time.h"

#include <cstdio>
#include <random>

namespace {

// A seeded generator picks one operation after another on the item model, and the whole model is
// checked after each. Step tests what an operation needs before calling it, because many random
// picks find no item, no bag or no free slot, and such a round simply changes nothing. The test
// plays two unmeasured runs first, then counts live memory blocks around a third, so that only
// blocks left by the third can make the counts differ. The seed is fixed and the first fault stops
// the run, so a failure names a round that can be reached again.
constexpr uint32_t SEED = 0x17e3a11c;
constexpr uint32_t ROUNDS = 100000;
// Few enough ids that operations keep meeting the same items: 16 of each type.
constexpr uint32_t ITEMS = 48;
constexpr AgentId OWN = 1;
constexpr AgentId HERO = 2;

// Each id keeps its type: weapons of equipment slot 0, of slot 1, and items without a slot.
uint32_t TypeOf(uint32_t id) {
    // For example, id 3 gives type 2, id 4 gives 12 and id 5 gives 9. Updating an item again
    // therefore cannot leave it in an equipment slot that its type does not fit.
    return id % 3 == 0 ? 2 : id % 3 == 1 ? 12 : 9;
}

// Holds only the generator and two counters. The items and inventories live in the shared context,
// so a bench must exist for as long as Step is called.
class CRandomModel {
public:
    explicit CRandomModel(uint32_t seed) : m_rng(seed) {}

    // Returns an empty string while the invariants hold, otherwise the fault with its round and
    // operation number.
    std::string Step(uint32_t round);
    uint32_t    WeaponSetChanges() const { return m_setChanges; }

private:
    uint32_t Below(uint32_t n) { return uint32_t(m_rng() % n); }
    // Null when the drawn id was not made yet or has been destroyed, so each caller tests the
    // result.
    ItCliItem * AnyItem() { return ItCliItemGet(1 + Below(ITEMS)); }
    ItCliInventory * AnyInventory() { return ItCliInvGet(Below(2) ? OWN : HERO); }
    ItCliBag * AnyBag(ItCliInventory * inventory, bool equipment);
    bool FreeSlotFor(const ItCliBag * bag, const ItCliItem * item, uint32_t * slot);

    std::mt19937 m_rng;
    // Counts up for each new bag and is not set back by a reset, so no two bags of a run share a
    // wire id.
    uint32_t     m_wire = 1;
    uint32_t     m_setChanges = 0;
};

ItCliBag * CRandomModel::AnyBag(ItCliInventory * inventory, bool equipment) {
    if (!inventory)
        return nullptr;
    // One draw more than there are positions stands for the equipment bag, which is not in the
    // position array. Callers that must not touch it get null for that draw.
    const uint32_t pick = Below(ITCLI_BAG_POSITIONS + 1);
    if (pick == ITCLI_BAG_POSITIONS)
        return equipment ? inventory->equipment : nullptr;
    return inventory->bags[pick];
}

// Tries a single random slot and does not search, so it can fail in a bag that still has room.
bool CRandomModel::FreeSlotFor(const ItCliBag * bag, const ItCliItem * item, uint32_t * slot) {
    if (bag->kind == ITCLI_BAG_EQUIPMENT) {
        // Slots 0 and 1 are kept for the two weapon types, and other items get 2 + 0..6, which
        // ends at slot 8, the last of nine.
        const uint32_t type = item->info.type;
        *slot = type == 2 ? 0 : type == 12 ? 1 : 2 + Below(7);
    } else {
        // Bags can be made with no slots, and drawing below 0 would divide by zero.
        if (bag->slots.empty())
            return false;
        *slot = Below(uint32_t(bag->slots.size()));
    }
    return *slot < bag->slots.size() && !bag->slots[*slot];
}

std::string CRandomModel::Step(uint32_t round) {
    const uint32_t op = Below(22);
    switch (op) {
    case 0:
    case 1: {
        const uint32_t id = 1 + Below(ITEMS);
        // The id may already exist, so this both makes items and changes ones in use; the
        // two-handed flag can flip on a weapon that is part of a weapon set.
        ItCliUpdate update = {id, 1000 + id, TypeOf(id), 0, 0, Below(3), 1, Below(2) ? ITCLI_FLAG_TWO_HANDED : 0u, 0};
        bool existed = false;
        ItCliItemUpdate(&update, &existed);
        break;
    }
    case 2: {
        if (ItCliItem * item = AnyItem()) {
            // The 603 argument is at most 1023 << 8 = 261888, below 1 << 20, so it cannot spill
            // into the modifier id. The third word has a random id up to 1023. Between none and
            // all three words are passed.
            const uint32_t mods[] = {590u << 20 | Below(16), 603u << 20 | Below(1024) << 8, Below(1u << 30)};
            const uint16_t name[] = {0};
            ItCliItemSetDetails(item->id, Below(100), 1 + Below(250), Below(2) ? name : nullptr, Below(4), mods);
        }
        break;
    }
    case 3:
        // Destroying succeeds far less often than making, so the model stays filled.
        if (ItCliItem * item = AnyItem(); item && Below(4) == 0)
            ItCliItemDestroy(item->id);
        break;
    case 4:
    case 5: {
        // Into a bag, from wherever the item lies in the same inventory.
        ItCliItem * item = AnyItem();
        // An item that lies in a bag can only be moved by the inventory that holds it; a loose one
        // may go to either.
        ItCliInventory * inventory = item && item->holdingBag ? item->holdingBag->inventory : AnyInventory();
        ItCliBag * bag = AnyBag(inventory, true);
        uint32_t slot;
        if (item && bag && FreeSlotFor(bag, item, &slot))
            ItCliInvMoveItem(inventory, item, bag, slot);
        break;
    }
    case 6:
        if (ItCliItem * item = AnyItem(); item && item->holdingBag)
            ItCliInvRemoveItem(item->holdingBag->inventory, item);
        break;
    case 7: {
        ItCliItem * a = AnyItem();
        ItCliItem * b = AnyItem();
        // Equipment is excluded because a swap does not look at types here and could put an item
        // in a slot meant for a weapon.
        if (a && b && a != b && a->holdingBag && b->holdingBag && a->holdingBag->inventory == b->holdingBag->inventory &&
            a->holdingBag->kind != ITCLI_BAG_EQUIPMENT && b->holdingBag->kind != ITCLI_BAG_EQUIPMENT)
            ItCliInvSwapItems(a->holdingBag->inventory, a, b);
        break;
    }
    case 8:
    case 9: {
        ItCliInventory * inventory = AnyInventory();
        if (!inventory)
            break;
        // The equipment bag is made before any other bag of an inventory, also after the inventory
        // was removed or the equipment bag was dropped.
        if (!inventory->equipment) {
            ItCliBag * bag = ItCliBagAlloc();
            ItCliBagSetup(bag, ITCLI_BAG_EQUIPMENT, ITCLI_BAG_NONE, m_wire++, 9, nullptr);
            ItCliInvAddBag(inventory, bag);
            break;
        }
        const uint32_t position = Below(ITCLI_BAG_POSITIONS);
        if (inventory->bags[position])
            break;
        const uint32_t kind = position <= 4 ? ITCLI_BAG_CARRIED : position == 5 ? ITCLI_BAG_SPECIAL5
                            : position == 6 ? ITCLI_BAG_SPECIAL6 : ITCLI_BAG_STORAGE;
        ItCliBag * bag = ItCliBagAlloc();
        ItCliBagSetup(bag, kind, position, m_wire++, Below(7), nullptr);
        ItCliInvAddBag(inventory, bag);
        break;
    }
    case 10:
        if (ItCliBag * bag = AnyBag(AnyInventory(), true)) {
            // The bag goes, and its record is reclaimed as a new bag of its wire id would.
            ItCliInvRemoveBag(bag->inventory, bag);
            ItCliBagDetachItems(bag);
            ItCliBagFree(bag);
        }
        break;
    case 11:
        if (ItCliInventory * inventory = AnyInventory(); inventory && inventory->bags[0])
            ItCliInvSwapBags(inventory, 0, Below(5));
        break;
    case 12:
        if (ItCliBag * bag = AnyBag(AnyInventory(), false)) {
            if (Below(2)) {
                ItCliInvCompactBag(bag);
            } else {
                // Becomes one past the last occupied slot, so the new size never cuts off an item:
                // with items in slots 0 and 2 it is 3, and the bag is resized to between 3 and 6
                // slots.
                uint32_t used = 0;
                for (uint32_t slot = 0; slot < bag->slots.size(); ++slot) {
                    if (bag->slots[slot])
                        used = slot + 1;
                }
                ItCliInvResizeBag(bag, used + Below(4));
            }
        }
        break;
    case 13: {
        // Weapons the own inventory holds: a slot-0 one as the primary, a slot-1 one as the secondary.
        ItCliInventory * own = ItCliInvGet(OWN);
        // Looks into one random slot of one random bag and gives null unless a weapon of the
        // wanted type lies there. One weapon out of two is enough for a set, so the other may stay
        // null.
        auto placed = [this, own](uint32_t type) -> ItCliItem * {
            const ItCliBag * bag = AnyBag(own, true);
            if (!bag || bag->slots.empty())
                return nullptr;
            ItCliItem * item = bag->slots[Below(uint32_t(bag->slots.size()))];
            return item && item->info.type == type ? item : nullptr;
        };
        ItCliItem * primary = placed(2);
        ItCliItem * secondary = placed(12);
        if (own && (primary || secondary)) {
            ItCliInvSetWeaponSet(own, Below(4), primary, secondary);
            ++m_setChanges;
        }
        break;
    }
    case 14:
        if (ItCliInventory * inventory = AnyInventory())
            ItCliInvSetActiveWeaponSet(inventory, Below(4));
        break;
    case 15:
        // The held item may be null or lie in another inventory or in no bag at all.
        if (ItCliInventory * inventory = AnyInventory())
            ItCliInvSetHeldItem(inventory, Below(2) ? AnyItem() : nullptr);
        break;
    case 16:
        if (ItCliInventory * inventory = AnyInventory())
            ItCliInvAddGold(inventory, int32_t(Below(2001)) - 1000);
        break;
    case 17:
        if (ItCliItem * item = AnyItem()) {
            // Two times in three an existing item is assigned, otherwise it is unassigned. The
            // timers below run even when no item was found.
            if (Below(3))
                ItCliAssign(item->id, 100 + Below(4), Below(3) * 100);
            else
                ItCliUnassign(item->id);
        }
        AgTimerRun(AG_CLOCK_AUTH, Below(150));
        break;
    case 18:
        // The ids are passed without a lookup, so the market also meets items that do not exist.
        if (Below(2))
            ItCliMarketAddPending(1 + Below(ITEMS), Below(9), Below(9), Below(60));
        else if (Below(2))
            ItCliMarketCommit(Below(ITCLI_MARKET_LISTS), Below(9));
        else
            ItCliMarketRemoveItem(1 + Below(ITEMS));
        break;
    case 19:
    case 20: {
        // Goes on once in 40 times, about 230 times in a run, because a new inventory starts
        // without bags and needs many rounds to fill again.
        if (Below(40))
            break;
        // The inventory goes and the server sends it again, empty.
        const AgentId owner = Below(4) ? HERO : OWN;
        if (ItCliInvGet(owner))
            ItCliInvRemove(owner);
        ItCliInvCreate(owner, owner == HERO);
        break;
    }
    default:
        // About one round in 22000. Both inventories are made again at once, since the other
        // operations have little to work on without them.
        if (Below(1000) == 0) {
            ItCliReset();
            ItCliInvCreate(OWN, false);
            ItCliInvCreate(HERO, true);
        }
        break;
    }
    std::string fault = ItCliDevCheck();
    if (!fault.empty())
        fault = "round " + std::to_string(round) + ", operation " + std::to_string(op) + ": " + fault;
    return fault;
}

TEST(ItCliRandom, OperationsKeepTheInvariants) {
    std::printf("item model random seed 0x%08x, %u rounds\n", SEED, ROUNDS);
    // Modules that keep process-wide blocks once used (the log, the frames' records) start here.
    for (uint32_t warm = 0; warm < 2; ++warm) {
        CGameModelBench bench(ItCliTestFormat);
        TimeSetThreadClock(0, TIME_EPOCH_FILETIME);
        // Another seed than the measured run; the faults that Step returns are not looked at here.
        CRandomModel model(SEED + 1);
        ItCliInvCreate(OWN, false);
        ItCliInvCreate(HERO, true);
        for (uint32_t round = 0; round < ROUNDS; ++round)
            model.Step(round);
    }
    // Taken after the warm-up benches are gone and before the measured one exists. The inner scope
    // destroys that bench before the second count.
    const int64_t before = MemDevLiveBlocks();
    {
        CGameModelBench bench(ItCliTestFormat);
        AgTimerRun(AG_CLOCK_AUTH, 0);
        TimeSetThreadClock(0, TIME_EPOCH_FILETIME);
        CRandomModel model(SEED);
        ItCliInvCreate(OWN, false);
        ItCliInvCreate(HERO, true);
        for (uint32_t round = 0; round < ROUNDS; ++round) {
            const std::string fault = model.Step(round);
            ASSERT_EQ(fault, "");
            if (round % 1024 == 0)
                bench.Take();
        }
        // A model worth checking was built along the way.
        const std::string dump = ItCliDevDump();
        EXPECT_NE(dump.find("inventory 1"), std::string::npos) << dump;
        EXPECT_NE(dump.find("  bag "), std::string::npos) << dump;
        // Guards against a run that passes because its operations were nearly all skipped: setting
        // a weapon set needs a bag, an item in it and the right type.
        EXPECT_GT(model.WeaponSetChanges(), 100u);
    }
    EXPECT_EQ(MemDevLiveBlocks(), before);
}

} // namespace
