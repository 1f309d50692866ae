// The guild client's context: its life in property slot 15, the guild table's queries, the
// clearing and reset.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Guild/GuCliModel.h"

#include <algorithm>
#include <cstring>

using namespace GuildClient;

// Creates and destroys the guild client's shared context through a property slot, and answers
// queries about the own guild and the guild table. The table owns its records by id and keeps a
// second index of plain pointers by key, so the two must be updated together. GuCliStoreGuild is
// where records enter; the getters go through GuCliFindGuild, where id 0 means the own guild.
// GuCliClear empties the whole model and announces it, while GuCliReset drops just the ids and the
// table.
bool GuCliRegisterContextSlot() {
    PropRegisterSlotCreate(GUCLI_PROP_SLOT, GuCliContextCreate);
    PropRegisterSlotDestroy(GUCLI_PROP_SLOT, GuCliContextDestroy);
    return true;
}

namespace IGuCliContext {

// Before the program starts; linked in with GuCliGetContext, which every operation calls.
const bool s_registered = GuCliRegisterContextSlot();

KeyBytes KeyOf(const uint8_t * key) {
    KeyBytes k;
    // Copies the full key size, so the pointer must lead to that many bytes.
    std::memcpy(k.data(), key, k.size());
    return k;
}

} // namespace IGuCliContext

void * GuCliContextCreate() {
    return new CContext;
}

void GuCliContextDestroy(void * value) {
    // The cast is needed for the destructor to run; deleting through a void pointer would not do
    // that.
    delete static_cast<CContext *>(value);
}

CContext * GuCliGetContext() {
    auto * context = static_cast<CContext *>(PropGetSlot(GUCLI_PROP_SLOT));
    ASSERT(context);
    return context;
}

void GuCliLog(uint32_t code, const char what[], uint32_t a, uint32_t b) {
    // The numbers come before the text: code 291 with 5 and 0 prints "message 291 (5, 0) refused:"
    // and then the reason.
    LogPrintA(LOG_LEVEL_ERROR, "Guild client: message %u (%u, %u) refused: %s", code, a, b, what);
}

void GuCliPostEmpty(uint32_t message) {
    FrBroadcastMessage(message, nullptr, 0);
}

void GuCliPostValue(uint32_t message, uint32_t value) {
    GuCliPost(message, value);
}

Guild * GuCliFindGuild(uint32_t id) {
    CContext * c = GuCliGetContext();
    if (!id)
        id = c->ownId;
    // Null covers three cases: no own guild for id 0, an id beyond the table, and a slot that was
    // never filled.
    return id && id < c->guilds.byId.size() ? c->guilds.byId[id].get() : nullptr;
}

Guild * GuCliFindGuildByKey(const uint8_t * key) {
    const auto & byKey = GuCliGetContext()->guilds.byKey;
    const auto it = byKey.find(IGuCliContext::KeyOf(key));
    return it == byKey.end() ? nullptr : it->second;
}

// Guild info (291, 292): the record of the id takes the message's fields.
Guild * GuCliStoreGuild(uint32_t id, const uint8_t * key, bool full) {
    GuildTable & t = GuCliGetContext()->guilds;
    // Slots are indexed by id, so id 7 in a table of 3 grows it to 8 with empty slots between.
    // Growth moves the owning pointers but not the guilds, so the pointers in byKey stay valid.
    if (t.byId.size() <= id)
        t.byId.resize(id + 1);
    std::unique_ptr<Guild> & slot = t.byId[id];
    if (!slot)
        slot = std::make_unique<Guild>();
    Guild * g = slot.get();
    // The old key must leave the index before it is overwritten, or it would go on finding this
    // record. The pointer check spares an entry that now belongs to another guild.
    const auto old = t.byKey.find(IGuCliContext::KeyOf(g->key));
    if (old != t.byKey.end() && old->second == g)
        t.byKey.erase(old);
    // Short info with a different key means another guild now has this id, so the old details are
    // reset; with the same key they survive. The test has to run before the new key is copied.
    if (!full && std::memcmp(g->key, key, GUCLI_KEY_BYTES)) {
        g->options = 7;
        g->flags = 0;
        g->valueA = 0;
        g->valueB = 0;
    }
    g->valueC = 0;
    // Assigned rather than combined, so full info replaces every earlier flag bit.
    if (full)
        g->flags = GUCLI_GUILD_FULL;
    std::memcpy(g->key, key, GUCLI_KEY_BYTES);
    g->id = id;
    t.byKey[IGuCliContext::KeyOf(key)] = g;
    return g;
}

void GuCliClear() {
    CContext * c = GuCliGetContext();
    GuCliAllianceClear();
    c->ownEntryRecord.reset();
    c->ownEntry = nullptr;
    c->instanceName[0] = 0;
    c->dataReady = 0;
    c->ownId = 0;
    std::memset(c->ownKey, 0, sizeof c->ownKey);
    c->hallMap = GUCLI_NO_MAP;
    c->announcement[0] = 0;
    c->author[0] = 0;
    c->rank = 0;
    c->peak = 0;
    c->halls = GuildHallList{};
    GuCliEventsClear();
    // Destroys the guild records, so pointers handed out earlier, such as names and capes, end
    // here.
    c->guilds = GuildTable{};
    GuCliInvitationsClear();
    GuCliMembersClear();
    c->members.pending.reset();
    // Posted last, so listeners find the model already emptied.
    GuCliPostEmpty(UI_MSG_GUILD_CLEARED);
}

void GuCliReset() {
    CContext * c = GuCliGetContext();
    c->ownId = 0;
    c->rank = 0;
    // Guild ids are positions in the table dropped below, so they are zeroed here; the alliance
    // records keep their keys and roles. Nothing is posted.
    for (auto & a : c->alliance)
        a->guildId = 0;
    if (c->ownEntry)
        c->ownEntry->guildId = 0;
    c->guilds = GuildTable{};
}

void GuCliForgetOwnGuild() {
    CContext * c = GuCliGetContext();
    // With ownId 0, queries for guild 0 find nothing, though the table and the own key remain.
    c->ownId = 0;
    c->rank = 0;
}

uint32_t GuCliGetOwnGuildId() {
    return GuCliGetContext()->ownId;
}

uint32_t GuCliGetRank() {
    return GuCliGetContext()->rank;
}

const uint8_t * GuCliGetOwnGuildKey() {
    return GuCliGetContext()->ownKey;
}

uint32_t GuCliIsGuildDataReady() {
    return GuCliGetContext()->dataReady;
}

const wchar_t * GuCliGetInstanceNameIfSet() {
    const CContext * c = GuCliGetContext();
    return c->instanceName[0] ? c->instanceName : nullptr;
}

const wchar_t * GuCliGetAnnouncement() {
    return GuCliGetContext()->announcement;
}

const wchar_t * GuCliGetAnnouncementAuthor() {
    const CContext * c = GuCliGetContext();
    // Without an announcement this returns that empty string, so a leftover author isn't shown and
    // the result is never null.
    return c->announcement[0] ? c->author : c->announcement;
}

uint32_t GuCliGetGuildHallMapId() {
    const Guild * g = GuCliFindGuild(0);
    // Level 40 is the threshold: a guild at 39 gets GUCLI_NO_MAP even if a hall map is stored.
    return g && g->level >= 40 ? GuCliGetContext()->hallMap : GUCLI_NO_MAP;
}

uint32_t GuCliGetPeakValue() {
    return GuCliGetContext()->peak;
}

uint32_t GuCliGetGuildTableHead() {
    return GuCliGetContext()->guilds.flagged;
}

const wchar_t * GuCliGuildGetName(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->name : nullptr;
}

const wchar_t * GuCliGuildGetTag(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->tag : nullptr;
}

uint32_t GuCliGuildGetLevel(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->level : 0;
}

const uint32_t * GuCliGuildGetCape(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    // Below level 20 the result is null, just as for an unknown guild, so callers must check
    // before reading the GUCLI_CAPE_VALUES numbers.
    return g && g->level >= 20 ? g->cape : nullptr;
}

void GuCliGuildGetFaction(uint32_t guild, uint32_t * faction, uint32_t * value) {
    ASSERT(faction && value);
    const Guild * g = GuCliFindGuild(guild);
    *faction = g ? g->faction : 4;
    *value = g ? g->factionValue : 0;
}

uint32_t GuCliGuildGetValueA(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->valueA : 0;
}

uint32_t GuCliGuildGetValueB(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->valueB : 0;
}

uint32_t GuCliGuildGetValueC(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g ? g->valueC : 0;
}

uint32_t GuCliGuildGetOptions(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    // An unknown guild reports 7, the value GuCliStoreGuild also sets when an id passes to another
    // key.
    return g ? g->options : 7;
}

bool GuCliGuildIsAllied(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g && (g->flags & GUCLI_GUILD_ALLIED);
}

bool GuCliGuildHasCapeFlag(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    // This is the same bit as GUCLI_GUILD_ALLIED, so the answer matches GuCliGuildIsAllied.
    return g && (g->flags & 1);
}

bool GuCliGuildHasFlag4(uint32_t guild) {
    const Guild * g = GuCliFindGuild(guild);
    return g && (g->flags & GUCLI_GUILD_FLAG4);
}
