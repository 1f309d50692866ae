// The hero commander registry. The party's heroes are server data: an eighth hero, a hero twice
// or a hero id 0 gets no slot, and only the log says so.
#include "Ui/Game/Hud/GmHeroCmd.h"
#include "Ui/Game/Hud/GmAgentCmd.h"
#include "App/PrApi.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliProgressModel.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCli.h"

#include <algorithm>
#include <vector>

namespace IGmHeroCmd {
namespace {

constexpr uint32_t OWN_PARTY = 0;
// The preference ids come in two runs: slots 0 to 2 give 51 to 53, and slots 3 to 6 give 94 to 97,
// since the slot itself is added to 91.
constexpr uint32_t FIRST_PREF_LOW = 51, FIRST_PREF_HIGH = 91, LOW_SLOTS = 3;

std::vector<GmHeroCmdRecord> & Records() {
    return GmContextGet().heroCommands;
}

// Binary search by hero id, so the records must stay sorted by it. The result is the hero's record
// or the place where it would go, possibly the end, so callers compare the id before using it.
std::vector<GmHeroCmdRecord>::iterator LowerBound(uint32_t hero) {
    auto & records = Records();
    return std::lower_bound(records.begin(), records.end(), hero,
                            [](const GmHeroCmdRecord & record, uint32_t id) { return record.hero < id; });
}

// The local player's heroes in party order, each once, at most the slots' number.
std::vector<uint32_t> CollectHeroes() {
    std::vector<uint32_t> heroes;
    const uint32_t player = MsCliGetPlayerNumber();
    const uint32_t count = PyCliPartyGetHeroCount(OWN_PARTY);
    for (uint32_t i = 0; i < count; ++i) {
        const PartyClient::Hero * hero = PyCliPartyGetHero(OWN_PARTY, i);
        if (!hero || hero->owner != player)
            continue;
        // Tested before the slot limit, so a repeated hero is logged as a repeat even when the
        // list is already full.
        if (!hero->heroId || std::find(heroes.begin(), heroes.end(), hero->heroId) != heroes.end()) {
            LogPrintA(2, "Hero commanders: hero %u listed again or without an id", hero->heroId);
            continue;
        }
        // The loop goes on after the limit, so each surplus hero gets its own log line.
        if (heroes.size() == GM_HERO_SLOTS) {
            LogPrintA(2, "Hero commanders: hero %u beyond the %u slots", hero->heroId, GM_HERO_SLOTS);
            continue;
        }
        heroes.push_back(hero->heroId);
    }
    return heroes;
}

// The slot is cleared while the iterator is still valid; erasing first would leave record->slot
// unreadable. Pointers to this record and to those behind it are invalid afterwards.
void Erase(std::vector<GmHeroCmdRecord>::iterator record) {
    GmContextGet().heroSlots[record->slot] = 0;
    Records().erase(record);
}

} // namespace
} // namespace IGmHeroCmd

uint32_t GmHeroCmdSlotPref(uint32_t slot) {
    using namespace IGmHeroCmd;
    ASSERT(slot < GM_HERO_SLOTS);
    return slot < LOW_SLOTS ? slot + FIRST_PREF_LOW : slot + FIRST_PREF_HIGH;
}

// The place counts the local player's heroes only. If the party lists another player's hero, then
// 5, then another's, then 9, with 5 and 9 the local player's, hero 9 has place 1, not 3.
int32_t GmHeroCmdPartyOrder(uint32_t hero) {
    const std::vector<uint32_t> heroes = IGmHeroCmd::CollectHeroes();
    const auto found = std::find(heroes.begin(), heroes.end(), hero);
    return found == heroes.end() ? -1 : int32_t(found - heroes.begin());
}

// The pointer leads into the sorted vector, so it holds only until the next record is added or
// erased.
GmHeroCmdRecord * GmHeroCmdFind(uint32_t hero) {
    using namespace IGmHeroCmd;
    const auto found = LowerBound(hero);
    return found != Records().end() && found->hero == hero ? &*found : nullptr;
}

GmHeroCmdRecord * GmHeroCmdGetOrAdd(uint32_t hero) {
    using namespace IGmHeroCmd;
    ASSERT(hero);
    if (GmHeroCmdRecord * record = GmHeroCmdFind(hero))
        return record;
    auto & slots = GmContextGet().heroSlots;
    // A 0 marks a free slot, and the lowest one is taken: with slots 4, 0, 7 in front, a new hero
    // gets slot 1.
    const auto free = std::find(slots.begin(), slots.end(), 0u);
    if (free == slots.end()) {
        LogPrintA(2, "Hero commanders: no slot left for hero %u", hero);
        return nullptr;
    }
    *free = hero;
    // The slot entry and the record are written together, because GmHeroCmdFromSlot asserts that a
    // used slot has a record. Inserting at the lower bound keeps the order that the search needs.
    return &*Records().insert(LowerBound(hero), {-1, uint32_t(free - slots.begin()), hero});
}

// The order is worked out first, so a hero outside the party takes no slot. A hero already
// registered keeps its slot and only gets its order refreshed; other records are left alone.
void GmHeroCmdAdd(uint32_t hero) {
    const int32_t order = GmHeroCmdPartyOrder(hero);
    if (order < 0) {
        LogPrintA(2, "Hero commanders: hero %u is not one of the player's in the party", hero);
        return;
    }
    if (GmHeroCmdRecord * record = GmHeroCmdGetOrAdd(hero))
        record->order = order;
}

GmHeroCmdRecord * GmHeroCmdFromSlot(uint32_t slot) {
    ASSERT(slot < GM_HERO_SLOTS);
    const uint32_t hero = GmContextGet().heroSlots[slot];
    if (!hero)
        return nullptr;
    GmHeroCmdRecord * record = GmHeroCmdFind(hero);
    ASSERT(record);
    return record;
}

// The iterator holds the next slot to look at. With slots 0 and 3 used it becomes 1, then 4, then
// GM_HERO_SLOTS with null, and further calls keep returning null.
GmHeroCmdRecord * GmHeroCmdNext(uint32_t * iterator) {
    for (uint32_t slot = *iterator; slot < GM_HERO_SLOTS; ++slot)
        if (GmHeroCmdRecord * record = GmHeroCmdFromSlot(slot)) {
            *iterator = slot + 1;
            return record;
        }
    *iterator = GM_HERO_SLOTS;
    return nullptr;
}

void GmHeroCmdSync() {
    using namespace IGmHeroCmd;
    const std::vector<uint32_t> heroes = CollectHeroes();
    auto & records = Records();
    // Departed heroes go first, so their slots are free for the newcomers below; that is why the
    // assert there can hold. Walking backwards keeps the indexes still to be visited valid after
    // an erase.
    for (size_t i = records.size(); i-- > 0;)
        if (std::find(heroes.begin(), heroes.end(), records[i].hero) == heroes.end())
            Erase(records.begin() + ptrdiff_t(i));
    for (size_t order = 0; order < heroes.size(); ++order) {
        GmHeroCmdRecord * record = GmHeroCmdGetOrAdd(heroes[order]);
        ASSERT(record);
        record->order = int32_t(order);
        // The record exists by now, as the handler of the broadcast asserts it.
        if (PrefIsWindowVisible(GmHeroCmdSlotPref(record->slot))) {
            const uint32_t hero = heroes[order];
            FrBroadcastMessage(UI_MSG_OPEN_HERO_COMMANDER, &hero, 0);
        }
    }
}

void GmHeroCmdRemove(uint32_t hero) {
    using namespace IGmHeroCmd;
    const auto found = LowerBound(hero);
    if (found == Records().end() || found->hero != hero)
        return;
    // Read before the erase, which makes the iterator invalid.
    const int32_t order = found->order;
    Erase(found);
    // The ids are gathered first and announced after the loop, so a handler that changes the
    // registry cannot disturb the walk over the records.
    std::vector<uint32_t> moved;
    // Removing place 1 from places 0, 1, 2 and 3 turns 2 into 1 and 3 into 2, while 0 stays. Slots
    // do not move, so open windows keep their kind.
    for (GmHeroCmdRecord & record : Records())
        if (record.order > order) {
            --record.order;
            moved.push_back(record.hero);
        }
    for (uint32_t id : moved) {
        const CharCliHeroPoolEntry * pool = CharCliHeroPoolFind(id);
        // The announcement names an agent, so without one it is left out; the record already has
        // its new place.
        if (!pool || !pool->agent) {
            LogPrintA(2, "Hero commanders: hero %u moved up without an agent", id);
            continue;
        }
        const uint32_t agent = pool->agent;
        FrBroadcastMessage(UI_MSG_HERO_ORDER_CHANGED, &agent, 0);
    }
}
