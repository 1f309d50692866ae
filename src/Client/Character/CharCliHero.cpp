// Heroes: the player's hero pool and the heroes active as agents with their commands (messages
// 98, 99, 102, 114-119 and 121), and the look a pool hero may wear.
#include "AgentView/Composite/Cps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharCliPeers.h"
#include "Client/CliRecord.h"
#include "Client/Item/ItCliApi.h"
#include "Const/ConstChar.h"
#include "Const/ConstView.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <algorithm>
#include <bit>
#include <cwchar>

namespace ICharCliHero {

// Keeps two tables in the character context: the pool, sorted by hero id, with each hero's data
// and look, and the active heroes, ordered by agent. A hero must be in the pool before it can be
// activated; activation writes the agent into the pool entry and deactivation sets it back to 0.
// Message handlers change the entry first and broadcast afterwards, so a receiver that queries the
// tables sees the new state. A look is put together from the local player's equipment, with
// costume pieces laid over it.
std::vector<CharCliHeroEntry> & Active() {
    return CharCliGetContext()->heroes;
}

std::vector<CharCliHeroPoolEntry> & Pool() {
    return CharCliGetContext()->heroPool;
}

// Hero ids compare signed.
std::vector<CharCliHeroPoolEntry>::iterator LowerHero(uint32_t hero) {
    // The result is the first entry not below the id, so it serves both as the search hit and as
    // the place to insert a new hero.
    std::vector<CharCliHeroPoolEntry> & pool = Pool();
    return std::lower_bound(pool.begin(), pool.end(), hero, [](const CharCliHeroPoolEntry & entry, uint32_t id) {
        return int32_t(entry.hero) < int32_t(id);
    });
}

// A missing id makes LowerHero stop at the next higher one, hence the comparison. The pointer
// holds only until the pool next grows.
CharCliHeroPoolEntry * FindHero(uint32_t hero) {
    const auto it = LowerHero(hero);
    return it != Pool().end() && it->hero == hero ? &*it : nullptr;
}

// The pool entry, or null with the operation's complaint logged.
CharCliHeroPoolEntry * FindHeroOrLog(const char operation[], uint32_t hero) {
    CharCliHeroPoolEntry * entry = FindHero(hero);
    if (!entry)
        LogPrintA(LOG_LEVEL_ERROR, "%s (hero %d): Hero not in hero pool", operation, int(hero));
    return entry;
}

// The payload is often a pointer into one of the vectors, valid only until that vector is next
// changed.
void Post(uint32_t message, const void * entry) {
    FrBroadcastMessage(message, entry, 0);
}

// With log false, an agent that is no active hero is passed over in silence;
// CharCliHeroRemoveAgent relies on this.
void Deactivate(AgentId agent, bool log) {
    std::vector<CharCliHeroEntry> & active = Active();
    const auto it = CharCliLowerAgent(active, agent);
    if (it == active.end() || it->agent != agent) {
        if (log)
            LogPrintA(LOG_LEVEL_ERROR, "HeroDeactivate (agent %d): Hero not activated", int(agent));
        return;
    }
    if (CharCliHeroPoolEntry * pooled = FindHero(it->hero))
        pooled->agent = 0;
    // Erasing invalidates the iterator, so the message carries a copy. It goes out after the
    // erase, when queries no longer find the hero.
    const CharCliHeroEntry copy = *it;
    active.erase(it);
    Post(UI_MSG_HERO_DEACTIVATED, &copy);
}

void CopyName(CharCliHeroPoolEntry * entry, const wchar_t * name) {
    // Clearing the whole array and copying at most one character less than its size keeps the name
    // terminated. A long name is cut, and null gives an empty one.
    std::wmemset(entry->name, 0, CHARCLI_HERO_NAME);
    if (name)
        std::wcsncpy(entry->name, name, CHARCLI_HERO_NAME - 1);
}

// What the local player wears in an equipment slot, as a stored look takes it.
struct Worn {
    // 0 means an empty slot, and then the other fields are 0 as well.
    uint32_t item;
    uint32_t model;
    uint32_t dye;
    uint32_t colour;
};

// Part k of a look is read from slot 2 + k, so part 0 comes from slot 2 and part 2 from slot 4.
constexpr uint32_t LOOK_FIRST_SLOT = 2;
constexpr uint32_t LOOK_COSTUME_SLOT = 7;
constexpr uint32_t LOOK_HEADGEAR_SLOT = 8;
constexpr uint32_t UNLOCK_COSTUMES = 0x10;
constexpr uint32_t UNLOCK_HEADGEAR = 0x40;
// Costume pieces for parts 0, 1, 3 and 4; the headgear piece goes to part 2.
constexpr uint32_t COSTUME_PARTS[] = {0, 1, 3, 4};
// Read in step with COSTUME_PARTS: part 0 takes piece 3, part 1 piece 1, part 3 piece 0 and part 4
// piece 2.
constexpr uint32_t COSTUME_PIECES[] = {3, 1, 0, 2};
constexpr uint32_t HEADGEAR_PART = 2;

Worn WornIn(AgentId owner, uint32_t slot) {
    uint32_t visible = 0;
    const uint32_t item = ItCliAgentGetEquippedItem(owner, slot, &visible);
    if (!item)
        return {};
    const ItemClient::ItemInfo * info = ItCliItemGetInfo(item);
    // An item whose details have not come yet shows undyed.
    const ItCliItem * record = ItCliItemGet(item);
    // Only the low byte is kept, because callers shift the dye into bits 16 to 23 of a part word:
    // dye 5 becomes 0x50000.
    const uint32_t dye = record->clientFlags & ITCLI_CLIENT_DETAILS ? ItCliItemGetDye(item, nullptr) & 0xFF : 0;
    return {item, info->file, dye, info->infoWord};
}

// A worn costume (unlock bit 0x10) or headgear (0x40) replaces parts by the pieces of the local
// player's primary profession.
void CopyCostumes(CharCliHeroPoolEntry * entry, AgentId owner) {
    const uint32_t primary = CharCliProfessionGetPrimary(CharCliGetPlayerAgentId());
    // Professions count from 1 and costume columns from 0. A value outside the table leaves the
    // parts as the plain equipment set them.
    if (primary < 1 || primary > CONST_COSTUME_COLUMNS)
        return;
    const uint32_t column = primary - 1;
    const uint32_t unlock = CharCliGetContext()->unlockBits;
    if (unlock & UNLOCK_COSTUMES) {
        const Worn worn = WornIn(owner, LOOK_COSTUME_SLOT);
        // An empty slot or a model that is no costume for this column gives 0, and the parts
        // beneath stay as they are.
        if (const uint32_t costume = worn.item ? ConstFindCostume(worn.model, column) : 0) {
            for (uint32_t i = 0; i < std::size(COSTUME_PARTS); ++i) {
                // All four parts share the dye and colour of the one worn costume item.
                entry->parts[COSTUME_PARTS[i]] = ConstGetCostumePiece(costume, COSTUME_PIECES[i], column) | worn.dye << 16;
                entry->colours[COSTUME_PARTS[i]] = worn.colour;
            }
        }
    }
    // Independent of the costume above, which never touches part 2, so either may be worn without
    // the other.
    if (unlock & UNLOCK_HEADGEAR) {
        const Worn worn = WornIn(owner, LOOK_HEADGEAR_SLOT);
        if (const uint32_t costume = worn.item ? ConstFindCostume2(worn.model, column) : 0) {
            entry->parts[HEADGEAR_PART] = ConstGetCostumeValue2(costume, column) | worn.dye << 16;
            entry->colours[HEADGEAR_PART] = worn.colour;
        }
    }
}

} // namespace ICharCliHero

using namespace ICharCliHero;

void CharCliOnHeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode) {
    CCliCall("CharCliOnHeroActivate").U(hero).U(agent).U(inventoryId).U(aiMode);
    std::vector<CharCliHeroEntry> & active = Active();
    // The same iterator is the insert position further down. It stays valid because only the pool
    // is touched in between.
    const auto it = CharCliLowerAgent(active, agent);
    if (it != active.end() && it->agent == agent) {
        LogPrintA(LOG_LEVEL_ERROR, "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero already activated",
                  int(hero), int(agent), int(inventoryId), int(aiMode));
        return;
    }
    // The unsigned comparison also turns away negative ids, which the pool's signed order would
    // otherwise let through to the search.
    CharCliHeroPoolEntry * pooled = hero < CONST_HEROES ? FindHero(hero) : nullptr;
    if (!pooled) {
        LogPrintA(LOG_LEVEL_ERROR, "HeroActivate (hero %d, agent %d): Hero not in hero pool, ignored", int(hero),
                  int(agent));
        return;
    }
    pooled->agent = agent;
    // A new hero starts with no point to move to and with its remaining words at 0, until the
    // command messages fill them.
    const auto added = active.insert(
        it, {hero, agent, inventoryId, aiMode, CHARCLI_NO_POSITION.x, CHARCLI_NO_POSITION.y, 0, 0, 0});
    Post(UI_MSG_HERO_ACTIVATED, &*added);
}

void CharCliOnHeroDataAdd(uint32_t hero, uint32_t level, uint32_t primary, uint32_t secondary, uint32_t modelFile,
                          uint32_t modelWord, uint32_t sex, uint32_t disabled, uint32_t look, const uint32_t * parts,
                          const uint32_t * colours, const wchar_t * name) {
    CCliCall("CharCliOnHeroDataAdd")
        .U(hero)
        .U(level)
        .U(primary)
        .U(secondary)
        .U(modelFile)
        .U(modelWord)
        .U(sex)
        .U(disabled)
        .U(look)
        .Words(parts, CHARCLI_HERO_LOOK_PARTS)
        .Words(colours, CHARCLI_HERO_LOOK_PARTS)
        .Text(name);
    // A second add for the same hero is refused and does not update the entry; otherwise the
    // iterator marks where the new one keeps the order.
    const auto it = LowerHero(hero);
    if (it != Pool().end() && it->hero == hero) {
        LogPrintA(LOG_LEVEL_ERROR, "HeroDataAdd (hero %d, level %d): Hero already added", int(hero), int(level));
        return;
    }
    CharCliHeroPoolEntry entry{};
    entry.hero = hero;
    entry.level = level;
    entry.primary = primary;
    entry.secondary = secondary;
    entry.modelFile = modelFile;
    entry.modelWord = modelWord;
    entry.sex = sex;
    // Bit 0 means disabled, whatever nonzero value the message carries. CharCliOnHeroDisable and
    // CharCliOnHeroEnable change the same bit.
    entry.flags = disabled ? 1 : 0;
    entry.look = look;
    std::copy(parts, parts + CHARCLI_HERO_LOOK_PARTS, entry.parts);
    std::copy(colours, colours + CHARCLI_HERO_LOOK_PARTS, entry.colours);
    // Without a stored look the name stays empty, since the entry starts zeroed.
    if (look)
        CopyName(&entry, name);
    const auto added = Pool().insert(it, entry);
    Post(UI_MSG_HERO_DATA_ADDED, &*added);
}

void CharCliOnHeroDeactivate(uint32_t agent) {
    CCliCall("CharCliOnHeroDeactivate").U(agent);
    Deactivate(agent, true);
}

void CharCliOnHeroDisable(uint32_t hero) {
    CCliCall("CharCliOnHeroDisable").U(hero);
    CharCliHeroPoolEntry * entry = FindHeroOrLog("HeroDisable", hero);
    if (!entry)
        return;
    entry->flags |= 1;
    Post(UI_MSG_HERO_DISABLED, entry);
}

void CharCliOnHeroEnable(uint32_t hero) {
    CCliCall("CharCliOnHeroEnable").U(hero);
    CharCliHeroPoolEntry * entry = FindHeroOrLog("HeroEnable", hero);
    if (!entry)
        return;
    // Clears bit 0 alone and keeps the other flags. The message goes out even if the hero was
    // already enabled.
    entry->flags &= ~1u;
    Post(UI_MSG_HERO_ENABLED, entry);
}

void CharCliOnHeroMsg121(uint32_t hero, uint32_t value) {
    CCliCall("CharCliOnHeroMsg121").U(hero).U(value);
    CharCliHeroPoolEntry * entry = FindHeroOrLog("HeroUpdate", hero);
    if (!entry)
        return;
    // Overwrites the same field that CharCliOnHeroDataAdd first filled.
    entry->modelWord = value;
    Post(UI_MSG_HERO_UPDATE121, entry);
}

// Heroes first, then the pets: an agent may be both.
void CharCliOnCommanderMsg98(uint32_t agent, uint32_t aiMode) {
    CCliCall("CharCliOnCommanderMsg98").U(agent).U(aiMode);
    // An agent that is no active hero is not an error here, because the command may be meant for a
    // pet; the pet call below is made in both cases.
    if (CharCliHeroEntry * entry = CharCliFindAgent(Active(), agent)) {
        entry->aiMode = aiMode;
        Post(UI_MSG_HERO_COMMAND98, entry);
    }
    CharCliPetCommand98(agent, aiMode);
}

void CharCliOnCommanderMsg99(uint32_t agent, uint32_t target) {
    CCliCall("CharCliOnCommanderMsg99").U(agent).U(target);
    if (CharCliHeroEntry * entry = CharCliFindAgent(Active(), agent)) {
        entry->target = target;
        Post(UI_MSG_HERO_COMMAND99, entry);
    }
    CharCliPetCommand99(agent, target);
}

// The point's plane word carries the message's 16-bit value.
void CharCliOnHeroMoveToPoint(uint32_t agent, const AgPosition * point) {
    CCliCall("CharCliOnHeroMoveToPoint").U(agent).Pos(point);
    CharCliHeroEntry * entry = CharCliFindAgent(Active(), agent);
    if (!entry) {
        LogPrintA(LOG_LEVEL_ERROR, "CommandMoveToPoint (agent %d, point %f, %f): Hero not activated", int(agent),
                  double(point->x), double(point->y));
        return;
    }
    entry->pointX = point->x;
    entry->pointY = point->y;
    entry->pointValue = point->plane;
    entry->reserved = 0;
    // Five words rather than the entry itself: the agent, the point with its floats copied bit for
    // bit (1.0 travels as 0x3F800000), the plane and a 0.
    const uint32_t payload[] = {agent, std::bit_cast<uint32_t>(point->x), std::bit_cast<uint32_t>(point->y),
                                point->plane, 0};
    Post(UI_MSG_HERO_MOVE_TO_POINT, payload);
}

// Goes from the agent to its active entry and from there to the pool, where the level is kept.
// Agents that are not active heroes are ignored silently, and no message is sent.
void CharCliHeroSetLevel(AgentId agent, uint32_t level) {
    const CharCliHeroEntry * entry = CharCliFindAgent(Active(), agent);
    if (!entry)
        return;
    CharCliHeroPoolEntry * pooled = FindHero(entry->hero);
    if (!pooled) {
        LogPrintA(LOG_LEVEL_ERROR, "HeroLevel (agent %d, hero %d): Hero not in hero pool, ignored", int(agent),
                  int(entry->hero));
        return;
    }
    pooled->level = level;
}

void CharCliHeroRemoveAgent(AgentId agent) {
    Deactivate(agent, false);
}

// Returns false only when the hero is not in the pool. A look of 0 clears parts and colours but
// leaves the stored name alone.
bool CharCliHeroStoreLook(uint32_t hero, uint32_t look) {
    CharCliHeroPoolEntry * entry = FindHeroOrLog("HeroStoreLook", hero);
    if (!entry)
        return false;
    entry->look = look;
    if (!look) {
        std::fill(std::begin(entry->parts), std::end(entry->parts), 0u);
        std::fill(std::begin(entry->colours), std::end(entry->colours), 0u);
        return true;
    }
    // Without an inventory or its owner there is nothing to copy: the new look value stays, along
    // with the previous parts, colours and name.
    if (!ItCliHasInventory() || !ItCliInvGetOwnerAgent())
        return true;
    const AgentId owner = ItCliInvGetOwnerAgent();
    for (uint32_t k = 0; k < CHARCLI_HERO_LOOK_PARTS; ++k) {
        const Worn worn = WornIn(owner, LOOK_FIRST_SLOT + k);
        // Model and dye share one word: model 0x1234 with dye 5 gives 0x51234. An empty slot
        // clears the part, so nothing of an earlier look remains.
        entry->parts[k] = worn.item ? worn.model | worn.dye << 16 : 0;
        entry->colours[k] = worn.item ? worn.colour : 0;
    }
    // Must follow the loop, which would otherwise overwrite the costume pieces with the equipment
    // beneath them.
    CopyCostumes(entry, owner);
    CopyName(entry, CharCliLookupPlayerName(CharCliPeerPlayerNumber()));
    return true;
}

// Stores the look locally first, with the first component word as its value, then sends both
// requests whatever the store returned. The second carries n + 1, so n = 0 is sent as 1.
void CharCliHeroSetAppearance(uint32_t hero, uint32_t n) {
    uint32_t components[CPS_COMPONENT_WORDS];
    CpsPlayerGetComponents(nullptr, components);
    CharCliHeroStoreLook(hero, components[0]);
    CharCliSendHeroRequest36(hero);
    CharMsgSend92(hero, n + 1);
}

// Start with the iterator at 0 and call until null. It is a plain index, so a hero added or
// removed between calls may cause one to be skipped or repeated.
const CharCliHeroEntry * CharCliHeroEnumActive(uint32_t * iterator) {
    ASSERT(iterator);
    const std::vector<CharCliHeroEntry> & active = Active();
    return *iterator < active.size() ? &active[(*iterator)++] : nullptr;
}

// Works like CharCliHeroEnumActive and yields the heroes in ascending signed id.
const CharCliHeroPoolEntry * CharCliHeroEnumPool(uint32_t * iterator) {
    ASSERT(iterator);
    const std::vector<CharCliHeroPoolEntry> & pool = Pool();
    return *iterator < pool.size() ? &pool[(*iterator)++] : nullptr;
}

uint32_t CharCliHeroGetActiveCount() {
    return uint32_t(Active().size());
}

uint32_t CharCliHeroGetPoolCount() {
    return uint32_t(Pool().size());
}

// Unlike FindHeroOrLog this reports nothing when the hero is missing; the caller must handle null.
const CharCliHeroPoolEntry * CharCliHeroPoolFind(uint32_t hero) {
    return FindHero(hero);
}

const CharCliHeroEntry * CharCliHeroFindByAgent(AgentId agent) {
    return CharCliFindAgent(Active(), agent);
}

// An unknown hero reads as 0, the same as an enabled one.
uint32_t CharCliHeroIsDisabled(uint32_t hero) {
    const CharCliHeroPoolEntry * entry = FindHero(hero);
    return entry ? entry->flags & 1 : 0;
}
