// The handlers of the guild messages. Messages that name a guild missing from the table, a kind
// or category out of range, or a change that was never announced are refused: logged, nothing changes.
#include "Client/Communication/CommCli.h"
#include "Client/Guild/GuCliModel.h"
#include "Client/Guild/GuCliRecords.h"
#include "Client/Mission/MsCli.h"
#include "Text/Text.h"

#include <algorithm>
#include <cstring>

using namespace GuildClient;

namespace IGuCliMsg {

// Turns decoded guild records into changes of the guild context and broadcasts the results to the
// UI. Each handler reads its record through Rec, and returns 1 even when it refuses the message. A
// guild has to be stored by an info message before GuCliOnGuildSet or a value message can name it.
// Member changes arrive as separate parts: the handlers of 300 and 302 to 304 each fill a field of
// the pending change and set its bit, and GuCliOnMemberUpdate then applies them to the member it
// names.
constexpr TextId TEXT_ANNOUNCEMENT = 532;
constexpr uint32_t CHAT_CHANNEL_GUILD = 10;

template <class T>
const T & Rec(const void * record) {
    // The cast is unchecked: T must be the record type of the message the handler is registered
    // for.
    return *static_cast<const T *>(record);
}

// The guild a value message names, null (logged) when the table lacks it.
Guild * Named(uint32_t code, uint32_t guild, uint32_t value) {
    // Id 0 is turned away here because GuCliFindGuild takes it to mean the own guild.
    Guild * g = guild ? GuCliFindGuild(guild) : nullptr;
    if (!g)
        GuCliLog(code, "no such guild", guild, value);
    return g;
}

// While there is no own guild the own id is 0, and the first test keeps a guild id of 0 from
// matching it.
bool IsOwn(uint32_t guild) {
    const uint32_t own = GuCliGetContext()->ownId;
    return own && guild == own;
}

void TakeInstanceName() {
    GuCliCopy(GuCliGetContext()->instanceName, MsCliGetInstanceName());
}

// 284 and 308: the own guild is left.
void Leave(bool full) {
    // The guild table itself is kept; only what belongs to membership is reset. Both forms clear
    // the alliance, events and members. The full form also drops the peak and the invitations,
    // while the other keeps them and takes the instance name again. The messages go out last, so
    // receivers find the state already emptied.
    CContext * c = GuCliGetContext();
    std::memset(c->ownKey, 0, sizeof c->ownKey);
    c->ownId = 0;
    c->hallMap = GUCLI_NO_MAP;
    c->announcement[0] = 0;
    c->author[0] = 0;
    c->rank = 0;
    GuCliAllianceClear();
    c->ownEntryRecord.reset();
    // A raw pointer that owns nothing, so it is nulled along with the records it could refer to.
    c->ownEntry = nullptr;
    GuCliEventsClear();
    GuCliMembersClear();
    if (full) {
        c->peak = 0;
        GuCliInvitationsClear();
    } else {
        TakeInstanceName();
    }
    GuCliPostEmpty(UI_MSG_GUILD_ALLIANCE_CLEARED);
    GuCliPostEmpty(UI_MSG_GUILD_CLEARED);
}

// The fields 291 and 292 share; then the info flags.
template <class R>
Guild * Info(const R & r, bool full) {
    // A null return tells the handler to skip its remaining fields and its message. R may be
    // either info record, since the shared fields are read by name and not by position.
    if (!r.guild) {
        GuCliLog(r.code, "guild id 0", 0);
        return nullptr;
    }
    Guild * g = GuCliStoreGuild(r.guild, r.key, full);
    g->level = r.level;
    GuCliCopyText(g->name, r.name);
    GuCliCopyText(g->tag, r.tag);
    g->faction = r.faction;
    g->factionValue = r.factionValue;
    std::memcpy(g->cape, r.cape, sizeof g->cape);
    return g;
}

// Bits are only added here, not taken away. With flags 3 the guild gets both marks and its id
// becomes the table's flagged one, replacing an earlier id.
void InfoFlags(Guild * g, uint32_t flags) {
    CContext * c = GuCliGetContext();
    if (flags & 1)
        g->flags |= GUCLI_GUILD_FLAG4;
    if (flags & 2) {
        g->flags |= GUCLI_GUILD_FLAGGED;
        c->guilds.flagged = g->id;
    }
    // Links the two records by key, so an alliance entry that was stored before its guild's info
    // gets the guild id now.
    if (AllianceGuild * a = GuCliFindAllianceByKey(g->key)) {
        a->guildId = g->id;
        g->flags |= GUCLI_GUILD_ALLIED;
    }
}

} // namespace IGuCliMsg

using namespace IGuCliMsg;

int GuCliOnAllianceGuildAdd(const void * record, void *) {
    const auto & r = Rec<RecAlliance>(record);
    GuCliAllianceAdd(r.guild, r.key, r.role, r.value);
    return 1;
}

// Takes the alliance record of the key out; no field of it is updated.
int GuCliOnAllianceGuildUpdate(const void * record, void *) {
    GuCliAllianceRemove(Rec<RecKey>(record).key);
    return 1;
}

int GuCliOnGuildSet(const void * record, void *) {
    const auto & r = Rec<RecGuildSet>(record);
    // Id 0 is accepted and means no guild: the notice then has empty texts and a zero cape. An
    // unknown nonzero id is refused before anything is written, so the previous own guild stays in
    // place.
    const Guild * g = r.guild ? GuCliFindGuild(r.guild) : nullptr;
    if (r.guild && !g) {
        GuCliLog(r.code, "no such guild", r.guild, r.rank);
        return 1;
    }
    CContext * c = GuCliGetContext();
    c->ownId = r.guild;
    std::memcpy(c->ownKey, r.key, sizeof c->ownKey);
    c->rank = r.rank;
    // Invitations of kind 2 are dropped without a removal message for each one.
    GuCliInvitationsDropKind(2);
    TakeInstanceName();
    GuCliSetOwnEntry(r.guild);
    GuCliGuildNotice notice{g ? g->name : L"", g ? g->tag : L"", {}};
    if (g)
        std::memcpy(notice.cape, g->cape, sizeof notice.cape);
    GuCliPost(UI_MSG_GUILD_CHANGED, notice);
    return 1;
}

int GuCliOnGuildLeft(const void *, void *) {
    Leave(false);
    return 1;
}

// Halls come one per message, and GuCliOnGuildHallsUpdated closes the list with its two values.
int GuCliOnGuildHallAdd(const void * record, void *) {
    const auto & r = Rec<RecHall>(record);
    GuildHall hall;
    hall.value1 = r.value1;
    hall.kind = r.kind;
    hall.value2 = r.value2;
    GuCliCopyText(hall.name, r.name);
    GuCliCopyText(hall.tag, r.tag);
    std::memcpy(hall.cape, r.cape, sizeof hall.cape);
    hall.map = r.map;
    GuCliHallAdd(hall);
    return 1;
}

int GuCliOnGuildHallsUpdated(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    GuCliHallsComplete(r.first, r.second);
    return 1;
}

int GuCliOnMsg287(const void *, void *) {
    GuCliGetContext()->dataReady = 1;
    GuCliPostEmpty(UI_MSG_GUILD_S287);
    return 1;
}

// The rank stored here is the one the guild requests are checked against before they are sent.
int GuCliOnMsg288(const void * record, void *) {
    const uint32_t rank = Rec<RecWord>(record).value;
    GuCliGetContext()->rank = rank;
    GuCliPostValue(UI_MSG_GUILD_S288, rank);
    return 1;
}

// The value is stored for whichever known guild is named, but posted only for the own one. The
// payload therefore carries no guild id.
int GuCliOnMsg289(const void * record, void *) {
    const auto & r = Rec<RecGuildValue>(record);
    if (Guild * g = Named(r.code, r.guild, r.value)) {
        g->valueC = r.value;
        if (IsOwn(r.guild))
            GuCliPostValue(UI_MSG_GUILD_S289, r.value);
    }
    return 1;
}

int GuCliOnEventAdd(const void * record, void *) {
    const auto & r = Rec<RecEvent>(record);
    // The text is passed as an array reference, so the record's 64 units must equal
    // GUCLI_MEMBER_TEXT_UNITS or this does not compile.
    GuCliEventAdd(r.value, r.text);
    return 1;
}

int GuCliOnGuildInfo(const void * record, void *) {
    const auto & r = Rec<RecInfo>(record);
    if (Guild * g = Info(r, false)) {
        InfoFlags(g, r.infoFlags);
        GuCliPostValue(UI_MSG_GUILD_INFO, g->id);
    }
    return 1;
}

int GuCliOnGuildInfoFull(const void * record, void *) {
    const auto & r = Rec<RecInfoFull>(record);
    if (Guild * g = Info(r, true)) {
        // The options and the three values come only with the full record. They are written before
        // the message so that receivers looking up the id see them.
        g->options = r.options;
        g->valueA = r.valueA;
        g->valueB = r.valueB;
        g->valueC = r.valueC;
        InfoFlags(g, r.infoFlags);
        GuCliPostValue(UI_MSG_GUILD_INFO_FULL, g->id);
    }
    return 1;
}

int GuCliOnMsg293(const void * record, void *) {
    const auto & r = Rec<RecFaction>(record);
    if (Guild * g = Named(r.code, r.guild, r.faction)) {
        g->faction = r.faction;
        g->factionValue = r.factionValue;
        if (IsOwn(r.guild)) {
            const uint32_t payload[] = {r.faction, r.factionValue};
            GuCliPost(UI_MSG_GUILD_S293, payload);
        }
    }
    return 1;
}

int GuCliOnInvitationAdd(const void * record, void *) {
    const auto & r = Rec<RecInvitation>(record);
    // GuCliInvitationAdd indexes the kind counts without a check of its own, so the range is
    // enforced here.
    if (r.kind >= GUCLI_INVITATION_KINDS) {
        GuCliLog(r.code, "no such invitation kind", r.kind);
        return 1;
    }
    auto invitation = std::make_unique<Invitation>();
    GuCliCopyText(invitation->guildName, r.guildName);
    GuCliCopyText(invitation->tag, r.tag);
    GuCliCopyText(invitation->inviter, r.inviter);
    invitation->value1 = r.value1;
    invitation->value2 = r.value2;
    invitation->kind = r.kind;
    std::memcpy(invitation->key, r.key, sizeof invitation->key);
    GuCliInvitationAdd(std::move(invitation));
    return 1;
}

// The kind needs no range check, as it is only compared: one that matches nothing removes nothing
// and posts nothing.
int GuCliOnInvitationRemove(const void * record, void *) {
    const auto & r = Rec<RecInvitationKey>(record);
    GuCliInvitationRemove(r.key, r.kind);
    return 1;
}

int GuCliOnMsg296(const void * record, void *) {
    const auto & r = Rec<RecGuildValue>(record);
    if (Guild * g = Named(r.code, r.guild, r.value)) {
        g->valueA = r.value;
        if (IsOwn(r.guild))
            GuCliPostValue(UI_MSG_GUILD_S296, r.value);
    }
    return 1;
}

// Posted for each known guild, not just the own one, which is why the payload pairs the guild id
// with the level.
int GuCliOnMsg297(const void * record, void *) {
    const auto & r = Rec<RecGuildValue>(record);
    if (Guild * g = Named(r.code, r.guild, r.value)) {
        g->level = r.value;
        const uint32_t payload[] = {r.guild, r.value};
        GuCliPost(UI_MSG_GUILD_S297, payload);
    }
    return 1;
}

int GuCliOnMemberAdd(const void * record, void *) {
    const auto & r = Rec<RecMember>(record);
    // The category later indexes the roster's counts, both when the member is added and when it is
    // removed.
    if (r.category >= GUCLI_CATEGORIES) {
        GuCliLog(r.code, "no such category", r.category);
        return 1;
    }
    auto member = std::make_unique<Member>();
    GuCliCopyText(member->name, r.name);
    GuCliCopyText(member->displayName, r.displayName);
    GuCliCopyText(member->secondName, r.secondName);
    GuCliCopyText(member->text, r.text);
    member->valueA = r.valueA;
    member->valueB = r.valueB;
    member->valueC = r.valueC;
    member->category = r.category;
    GuCliMemberAdd(std::move(member));
    return 1;
}

int GuCliOnMemberRemove(const void * record, void *) {
    wchar_t name[GUCLI_PERSON_NAME_UNITS + 1];
    GuCliCopyText(name, Rec<RecName>(record).name);
    GuCliMemberRemove(name);
    return 1;
}

// Fills the new display name only. The member it belongs to is not known until GuCliOnMemberUpdate
// brings the name.
int GuCliOnMsg300(const void * record, void *) {
    MemberChange * p = GuCliPendingChange();
    GuCliCopyText(p->displayName, Rec<RecName>(record).name);
    p->bits |= 1;
    return 1;
}

int GuCliOnMemberUpdate(const void * record, void *) {
    wchar_t name[GUCLI_PERSON_NAME_UNITS + 1];
    GuCliCopyText(name, Rec<RecName>(record).name);
    GuCliMemberApply(name);
    return 1;
}

int GuCliOnMsg302(const void * record, void *) {
    MemberChange * p = GuCliPendingChange();
    GuCliCopyText(p->text, Rec<RecMemberText>(record).text);
    p->bits |= 2;
    return 1;
}

int GuCliOnMsg303(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    MemberChange * p = GuCliPendingChange();
    p->valueA = r.first;
    p->valueC = r.second;
    p->bits |= 4;
    return 1;
}

int GuCliOnMsg304(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    // Checked before the pending change is fetched, so a refused category neither creates one nor
    // sets its bit; parts received earlier stay as they are.
    if (r.value >= GUCLI_CATEGORIES) {
        GuCliLog(r.code, "no such category", r.value);
        return 1;
    }
    MemberChange * p = GuCliPendingChange();
    p->category = r.value;
    p->bits |= 8;
    return 1;
}

int GuCliOnMsg305(const void * record, void *) {
    const uint32_t map = Rec<RecWord>(record).value;
    GuCliGetContext()->hallMap = map;
    GuCliPostValue(UI_MSG_GUILD_S305, map);
    return 1;
}

int GuCliOnGuildText(const void * record, void *) {
    const auto & r = Rec<RecAnnouncement>(record);
    CContext * c = GuCliGetContext();
    GuCliCopyText(c->announcement, r.text);
    GuCliCopyText(c->author, r.author);
    // An empty text clears the announcement without a chat line, though the UI message below is
    // still posted. The converted strings are temporaries that live until the whole
    // CommCliPostText call has returned, so their pointers must not be kept in variables.
    if (c->announcement[0])
        CommCliPostText(CHAT_CHANNEL_GUILD,
                        TextEncodeIdParams(TEXT_ANNOUNCEMENT, TEXT_PARAM_STR1, TextLiteralFrom(c->author).c_str(),
                                           TEXT_PARAM_STR1 + 1, TextLiteralFrom(c->announcement).c_str(),
                                           TEXT_PARAM_END));
    GuCliPost(UI_MSG_GUILD_S306, GuCliAnnouncementNotice{c->announcement, GuCliGetAnnouncementAuthor()});
    return 1;
}

int GuCliOnMsg307(const void * record, void *) {
    const auto & r = Rec<RecGuildValue>(record);
    if (Guild * g = Named(r.code, r.guild, r.value)) {
        g->valueB = r.value;
        if (IsOwn(r.guild))
            GuCliPostValue(UI_MSG_GUILD_S307, r.value);
    }
    return 1;
}

int GuCliOnGuildLeftB(const void *, void *) {
    Leave(true);
    return 1;
}

// Uses the same message and two-word payload as the refusals made locally in GuCliRequest.cpp, so
// receivers handle both alike.
int GuCliOnError(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    const uint32_t payload[] = {r.first, r.second};
    GuCliPost(UI_MSG_GUILD_ERROR, payload);
    return 1;
}

int GuCliOnMsg310(const void * record, void *) {
    const uint32_t value = Rec<RecWord>(record).value;
    uint32_t & peak = GuCliGetContext()->peak;
    // Keeps the highest value seen, and 0 starts over: 5, 3, 8, 0 leave 5, 5, 8, 0.
    peak = value ? std::max(peak, value) : 0;
    return 1;
}

int GuCliOnMsg311(const void *, void *) {
    GuCliPostEmpty(UI_MSG_GUILD_S311);
    return 1;
}
