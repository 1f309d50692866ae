/*
 * Turns the notifications of the guild and account models into one line of text each, for tests to
 * compare or write to a file. Each of the two format functions picks the record's shape by the
 * message number, prints fields from it, and often appends what the model's queries answer at that
 * moment. A line therefore shows the notice together with the state the model had when the
 * formatter ran, which is why the order of a model's updates and notices can change the text. The
 * small helpers bring their own leading space, so pieces can be joined directly. Messages without
 * a case give an empty string.
 */
#include "GuCliTestSupport.h"
#include "Client/Account/AcctCliModel.h"
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCli.h"
#include "Support/TestText.h"

#include <algorithm>

namespace {

// The leading space is part of the result: " leader" + U(7) gives " leader 7".
std::string U(uint32_t value) {
    return ' ' + std::to_string(value);
}

// Reads word i of a record made of 32-bit words. The record must be non-null and hold at least i +
// 1 of them; nothing here checks that.
uint32_t W(const void * record, uint32_t i = 0) {
    return static_cast<const uint32_t *>(record)[i];
}

// A null text prints as a bare null, so it can be told from an empty one, which prints as two
// quotes.
std::string Quote(const wchar_t * text) {
    return text ? " \"" + TestNarrow(text) + '"' : " null";
}

// The alliance as the queries answer it.
std::string Alliance() {
    uint32_t faction = 0, total = 0;
    GuCliGetFactionStanding(&faction, &total);
    std::string line = " leader" + U(GuCliGetAllianceLeader()) + " standing" + U(faction) + U(total) + " list";
    // Null starts the walk and each entry leads to the next. One guild 7 with role 3, led by 7
    // with standing 1 and 40, gives " leader 7 standing 1 40 list 7/3".
    for (const GuildClient::AllianceGuild * a = GuCliNextAllianceGuild(nullptr); a; a = GuCliNextAllianceGuild(a))
        line += U(a->guildId) + '/' + std::to_string(a->role);
    return line;
}

// The notice supplies only the id; all the rest is queried, so the line also shows what the model
// has stored for that guild.
std::string Guild(const char name[], uint32_t id) {
    return name + U(id) + " level" + U(GuCliGuildGetLevel(id)) + " cape" + (GuCliGuildGetCape(id) ? " yes" : " no") +
           " options" + U(GuCliGuildGetOptions(id)) + " values" + U(GuCliGuildGetValueA(id)) +
           U(GuCliGuildGetValueB(id)) + U(GuCliGuildGetValueC(id)) + " allied" + U(GuCliGuildIsAllied(id)) +
           " flag4" + U(GuCliGuildHasFlag4(id)) + " head" + U(GuCliGetGuildTableHead());
}

// The total is queried now, so the line tells whether the count already includes this member.
std::string Member(const char name[], const GuildClient::Member * m) {
    return name + U(m->id) + Quote(m->name) + Quote(m->displayName) + " category" + U(m->category) + " total" +
           U(GuCliGetMemberTotal());
}

std::string Words(const std::vector<uint32_t> & words) {
    return GmbWords(words.data(), uint32_t(words.size()));
}

// All three lists go into each unlock line, so a change to one that disturbs another shows up.
std::string Unlocks() {
    const AccountClient::UnlockRecord & u = AcctCliGetContext()->unlocks;
    return " heroes " + Words(u.heroes) + " skills " + Words(u.skills) + " pvp " + Words(u.pvpBits);
}

// The name starts as null and prints "no" if the lookup leaves it so. The description is fetched
// only because the call takes it.
std::string Named(uint32_t upgrade) {
    const uint16_t * name = nullptr;
    const uint16_t * description = nullptr;
    AcctCliUnlockGetItemName(upgrade, 1, &name, &description);
    return " name" + U(upgrade) + (name ? " yes" : " no");
}

} // namespace

// The message alone decides how the record is cast, so a case must match what the model passes for
// it.
std::string AcctCliTestFormat(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_ACCOUNT_FEATURE_CHANGED:
        // Prints three words of the record; the first is also the key for the remaining query.
        return "FEATURE_CHANGED " + GmbWords(static_cast<const uint32_t *>(record), 3) + " remaining" +
               U(AcctCliGetFeatureRemaining(W(record)));
    case UI_MSG_ACCOUNT_HERO_UNLOCK_REMOVED: return "HERO_UNLOCK_REMOVED" + U(W(record)) + Unlocks();
    case UI_MSG_ACCOUNT_PVP_UNLOCK_REMOVED: return "PVP_UNLOCK_REMOVED" + U(W(record)) + Unlocks();
    case UI_MSG_ACCOUNT_SKILL_UNLOCK_REMOVED: return "SKILL_UNLOCK_REMOVED" + U(W(record)) + Unlocks();
    case UI_MSG_ACCOUNT_HERO_UNLOCKED:
        return "HERO_UNLOCKED " + GmbWords(static_cast<const uint32_t *>(record), 4) + Unlocks();
    case UI_MSG_ACCOUNT_HERO_UNLOCKS_SET: return "HERO_UNLOCKS_SET" + Unlocks();
    case UI_MSG_ACCOUNT_PVP_UNLOCK_ADDED: {
        const auto * n = static_cast<const AcctCliPvpUnlockNotice *>(record);
        const AccountClient::UnlockRecord & u = AcctCliGetContext()->unlocks;
        std::string rows;
        // A row prints as upgrade@first+count: upgrade 4 from 0 with 2 entries gives " 4@0+2".
        for (const AccountClient::UnlockRow & r : u.pvpRows)
            rows += U(r.upgrade) + '@' + std::to_string(r.first) + '+' + std::to_string(r.count);
        // The name is reduced to yes or no, so the expected lines do not depend on its text.
        return "PVP_UNLOCK_ADDED" + U(n->upgrade) + " name" + (n->name ? " yes" : " no") + " image" + U(n->image) +
               Unlocks() + " words " + Words(u.pvpWords) + " rows" + rows;
    }
    case UI_MSG_ACCOUNT_SKILL_UNLOCKED: return "SKILL_UNLOCKED" + U(W(record)) + Unlocks();
    case UI_MSG_ACCOUNT_SKILL_UNLOCKS_SET: return "SKILL_UNLOCKS_SET" + Unlocks();
    // The record points to a text pointer, hence the extra dereference.
    case UI_MSG_ACCOUNT_TEXT: return "TEXT" + Quote(*static_cast<const wchar_t * const *>(record));
    case UI_MSG_ACCOUNT_UNLOCKS_COMMITTED:
        // Looks up upgrades 4, 5 and 9 each time, to show which of them have a name once the
        // commit is announced.
        return "UNLOCKS_COMMITTED committed" + U(AcctCliPvpUnlocksCommitted()) + Unlocks() + Named(4) + Named(5) +
               Named(9);
    default: return {};
    }
}

// Records come in three shapes here: plain 32-bit words, notice structures, and pointers to a
// pointer to a model entry, as for alliance guilds, events, invitations and added members. Mixing
// up the last two would read a pointer as if it were the entry.
std::string GuCliTestFormat(uint32_t message, const void * record) {
    switch (message) {
    case UI_MSG_CHAT_PLAYER: return "CHAT" + U(static_cast<const CommCliChatNotice *>(record)->channel);
    case UI_MSG_GUILD_ALLIANCE_CHANGED:
        return "ALLIANCE_CHANGED" + U((*static_cast<const GuildClient::AllianceGuild * const *>(record))->guildId) +
               Alliance();
    case UI_MSG_GUILD_ALLIANCE_ENTRY: return "ALLIANCE_ENTRY" + U(W(record)) + Alliance();
    case UI_MSG_GUILD_ALLIANCE_CLEARED: return "ALLIANCE_CLEARED" + Alliance();
    case UI_MSG_GUILD_CHANGED: {
        const auto * n = static_cast<const GuCliGuildNotice *>(record);
        return "CHANGED" + Quote(n->name) + Quote(n->tag) + U(n->cape[0]) + U(n->cape[6]) + " own" +
               U(GuCliGetOwnGuildId()) + " rank" + U(GuCliGetRank()) + Alliance();
    }
    case UI_MSG_GUILD_CLEARED: return "CLEARED own" + U(GuCliGetOwnGuildId()) + " peak" + U(GuCliGetPeakValue());
    case UI_MSG_GUILD_HALLS_CHANGED: {
        // The count covers all halls, but only the one for map 30 is named. "none" means no such
        // hall, while "null" would mean a hall without a name.
        const GuildClient::GuildHall * h = GuCliFindGuildHall(30);
        return "HALLS_CHANGED count" + U(GuCliGetGuildHallCount()) + " map30" + (h ? Quote(h->name) : " none");
    }
    case UI_MSG_GUILD_S287: return "S287 ready" + U(GuCliIsGuildDataReady());
    case UI_MSG_GUILD_S288: return "S288" + U(W(record));
    case UI_MSG_GUILD_INFO: return Guild("INFO", W(record));
    case UI_MSG_GUILD_INFO_FULL: return Guild("INFO_FULL", W(record));
    case UI_MSG_GUILD_S289: return "S289" + U(W(record));
    case UI_MSG_GUILD_EVENT_ADDED: {
        const auto * e = *static_cast<const GuildClient::Event * const *>(record);
        return "EVENT_ADDED" + U(e->index) + U(e->value) + Quote(e->text);
    }
    case UI_MSG_GUILD_S293: return "S293" + U(W(record)) + U(W(record, 1));
    case UI_MSG_GUILD_INVITATION_ADDED: {
        const auto * i = *static_cast<const GuildClient::Invitation * const *>(record);
        // The counts of all three invitation kinds follow, so a notice that also disturbs another
        // kind's count is visible.
        return "INVITATION_ADDED" + U(i->id) + " kind" + U(i->kind) + Quote(i->guildName) + Quote(i->inviter) +
               " counts" + U(GuCliGetInvitationCount(0)) + U(GuCliGetInvitationCount(1)) + U(GuCliGetInvitationCount(2));
    }
    case UI_MSG_GUILD_INVITATION_REMOVED: return "INVITATION_REMOVED" + U(W(record));
    case UI_MSG_GUILD_S297: return "S297" + U(W(record)) + U(W(record, 1)) + " hall" + U(GuCliGetGuildHallMapId());
    case UI_MSG_GUILD_MEMBER_ADDED:
        return Member("MEMBER_ADDED", *static_cast<const GuildClient::Member * const *>(record));
    case UI_MSG_GUILD_MEMBER_REMOVED: return "MEMBER_REMOVED" + U(W(record)) + " total" + U(GuCliGetMemberTotal());
    case UI_MSG_GUILD_MEMBER_UPDATED: {
        const auto * n = static_cast<const GuCliMemberNotice *>(record);
        // The previous C comes from the notice and the current one from the member, so the line
        // shows both sides of the change.
        return Member("MEMBER_UPDATED", n->member) + Quote(n->member->text) + " values" + U(n->member->valueA) +
               U(n->member->valueC) + " previous C" + U(n->previousValueC);
    }
    case UI_MSG_GUILD_S305: return "S305" + U(W(record)) + " hall" + U(GuCliGetGuildHallMapId());
    case UI_MSG_GUILD_S306: {
        const auto * n = static_cast<const GuCliAnnouncementNotice *>(record);
        return "S306" + Quote(n->text) + Quote(n->author);
    }
    case UI_MSG_GUILD_S296: return "S296" + U(W(record));
    case UI_MSG_GUILD_S307: return "S307" + U(W(record));
    case UI_MSG_GUILD_ERROR: return "ERROR" + U(W(record)) + U(W(record, 1));
    case UI_MSG_GUILD_S311: return "S311 peak" + U(GuCliGetPeakValue());
    default: return {};
    }
}
