// The handlers of the party messages (the search board's are in PyCliSearch.cpp). Messages that
// name a missing mandatory party, member or list entry are refused: logged, nothing changes.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCliModel.h"
#include "Client/Mission/MsCliTourn.h"
#include "Client/Party/PyCliModel.h"
#include "Client/Party/PyCliRecords.h"

#include <algorithm>

using namespace PartyClient;

namespace IPyCliMsg {

// Nothing checks the type: each handler has to name the record layout that belongs to its message.
template <class T>
const T & Rec(const void * record) {
    return *static_cast<const T *>(record);
}

void Refuse(uint32_t code, const char what[], uint32_t a, uint32_t b = 0) {
    LogPrintA(LOG_LEVEL_ERROR, "Party client: message %u (%u, %u) refused: %s", code, a, b, what);
}

// `bits` may combine several flags; the others keep their values.
void SetState(uint32_t bits, bool on) {
    uint32_t & state = PyCliGetContext()->state;
    state = on ? state | bits : state & ~bits;
}

// The party a member-adding message fills: the staging party when it carries the id (`staged`
// then tells that nothing may be announced), else the party of the id.
Party * Target(uint32_t id, bool * staged) {
    CContext * c = PyCliGetContext();
    *staged = c->staging && c->staging->id == id;
    // While an update is open, its id leads to the staging party even if a live party has the same
    // id, so the live one stays unchanged until message 472.
    return *staged ? c->staging.get() : PyCliFindParty(id);
}

// The arrival list keeps only members of the own party.
void PruneArrivals() {
    // Has to run after `own` or its members have changed, since it tests against the present
    // state. Without an own party every arrival is dropped; otherwise id 0 makes the search look
    // in the own party.
    CContext * c = PyCliGetContext();
    uint32_t index = 0;
    std::erase_if(c->arrivals, [&](uint32_t player) { return !c->own || !PyCliPartyFindMember(0, player, &index); });
}

// The list is indexed by battle id: id 5 arriving in an empty list makes six entries, of which 0
// to 4 stay null. An entry that already has the id is replaced, and the old one is freed. Posting
// a notice is left to the caller.
void StoreBattle(const RecBattle & r) {
    CContext * c = PyCliGetContext();
    if (c->battles.size() <= r.id)
        c->battles.resize(r.id + 1);
    auto entry = std::make_unique<BattleEntry>();
    entry->id = r.id;
    entry->kind = r.kind;
    PyCliCopyText(entry->name, r.name);
    entry->value1 = r.value1;
    entry->value2 = r.value2;
    entry->tournament = r.tournament;
    c->battles[r.id] = std::move(entry);
}

// 457/458: a described party enters an invitation list.
int ListAdd(const RecWord & r, ListKind kind, uint32_t message) {
    Party * p = PyCliFindParty(r.value);
    // A party is in at most one list, and `list` records which. ListRemove relies on this tag, so
    // the tag and the vector must change together.
    if (!p || p->list != ListKind::NONE) {
        Refuse(r.code, p ? "party already in a list" : "no such party", r.value);
        return 1;
    }
    CContext * c = PyCliGetContext();
    (kind == ListKind::INCOMING ? c->incoming : c->outgoing).push_back(p);
    p->list = kind;
    PyCliPostValue(message, r.value);
    return 1;
}

// 459-462: a party leaves its invitation list; `change` tells how.
int ListRemove(const RecWord & r, ListKind kind, uint32_t change) {
    Party * p = PyCliFindParty(r.value);
    // The tag has to match the list being changed, which also ensures that the search below finds
    // the party; erasing at end() would be undefined.
    if (!p || p->list != kind) {
        Refuse(r.code, p ? "party not in that list" : "no such party", r.value);
        return 1;
    }
    CContext * c = PyCliGetContext();
    std::vector<Party *> & list = kind == ListKind::INCOMING ? c->incoming : c->outgoing;
    list.erase(std::find(list.begin(), list.end(), p));
    p->list = ListKind::NONE;
    PyCliPost(UI_MSG_PARTY_12F, PyCliPairNotice{r.value, change});
    return 1;
}

// 465-468, 470: a member's flag bits change; `optional` parties may be absent.
int MemberFlag(const RecTriple & r, uint32_t bits, bool on, bool optional, uint32_t message) {
    // The party is looked up for its members and the member by player number for the index, both
    // with the same id, so the index fits `p->members`. The notice points at the member inside
    // that vector, and a later insertion or removal may move it.
    Party * p = PyCliFindParty(r.first);
    if (!p) {
        // Only the party's absence can be excused; a missing member in a present party is refused
        // either way.
        if (!optional)
            Refuse(r.code, "no such party", r.first, r.second);
        return 1;
    }
    uint32_t index = 0;
    if (!PyCliPartyFindMember(r.first, r.second, &index)) {
        Refuse(r.code, "no such member", r.first, r.second);
        return 1;
    }
    Member & member = p->members[index];
    member.flags = on ? member.flags | bits : member.flags & ~bits;
    PyCliPost(message, PyCliEntryNotice{PyCliNoticeId(p, r.first), &member});
    return 1;
}

// Widens a two-word record to the form MemberFlag takes. The third word is 0 and MemberFlag does
// not read it.
RecTriple Triple(const void * record) {
    const auto & r = Rec<RecPair>(record);
    return {r.code, r.first, r.second, 0};
}

} // namespace IPyCliMsg

using namespace IPyCliMsg;

// Makes a known party the own one. A refused message changes no state, so the pending bit stays
// set too.
int PyCliOnOwnPartySet(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    Party * p = PyCliFindParty(r.first);
    if (!p) {
        Refuse(r.code, "no such party", r.first, r.second);
        return 1;
    }
    SetState(PYCLI_STATE_PENDING, false);
    // `own` has to be set before PruneArrivals, which compares the arrivals with the new party's
    // members.
    PyCliGetContext()->own = p;
    PruneArrivals();
    // The second word alone decides this bit, so a party can be the own one while PyCliIsInParty
    // is false.
    SetState(PYCLI_STATE_IN_PARTY, r.second != 0);
    AvCharUpdatePartyMarks();
    PyCliPostValue(UI_MSG_PARTY_CHANGED, r.first);
    if (r.second)
        PyCliPostEmpty(UI_MSG_PARTY_120);
    return 1;
}

int PyCliOnPartyListAdd(const void * record, void *) {
    const auto & r = Rec<RecBattle>(record);
    StoreBattle(r);
    // An entry of kind 6 is stored like the others but not announced.
    if (r.kind != 6)
        PyCliPostEmpty(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    return 1;
}

int PyCliOnPartyListClear(const void *, void *) {
    PyCliGetContext()->battles.clear();
    PyCliPostEmpty(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    return 1;
}

// Stores without a notice, so a run of entries can be followed by the single notice of
// PyCliOnPartyListRefresh.
int PyCliOnPartyListAddQuiet(const void * record, void *) {
    StoreBattle(Rec<RecBattle>(record));
    return 1;
}

int PyCliOnPartyListRefresh(const void *, void *) {
    PyCliPostEmpty(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    return 1;
}

int PyCliOnPartyListRemove(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    CContext * c = PyCliGetContext();
    // Ids equal the position, so the valid range ends at size() - 1.
    if (r.value >= c->battles.size()) {
        Refuse(r.code, "outside the battle list", r.value);
        return 1;
    }
    // Empties the entry instead of erasing it, because erasing would shift the later battles away
    // from their ids.
    c->battles[r.value].reset();
    PyCliPostEmpty(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    return 1;
}

int PyCliOnRequestRefused(const void * record, void *) {
    SetState(PYCLI_STATE_PENDING_ENTER, false);
    PyCliPostReason(UI_MSG_PARTY_115, Rec<RecWord>(record).value);
    return 1;
}

// Holds one lock count for as long as the battle list flag is set; PyCliOnStateFlag40Clear gives
// it back.
int PyCliOnStateFlag40Set(const void *, void *) {
    PyCliRaiseLock();
    SetState(PYCLI_STATE_PENDING_ENTER, false);
    SetState(PYCLI_STATE_BATTLE_LIST, true);
    PyCliPostValue(UI_MSG_PARTY_FLAG40_CHANGED, 1);
    return 1;
}

int PyCliOnStateFlag40Clear(const void *, void *) {
    // The entries and the flags are gone before the notices go out, so a receiver that reads the
    // list finds it empty.
    PyCliGetContext()->battles.clear();
    SetState(PYCLI_STATE_PENDING_ENTER | PYCLI_STATE_BATTLE_LIST, false);
    PyCliLowerLock();
    PyCliPostEmpty(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    PyCliPostValue(UI_MSG_PARTY_FLAG40_CHANGED, 0);
    return 1;
}

int PyCliOnMsg448(const void * record, void *) {
    const auto & r = Rec<RecFlagText>(record);
    SetState(PYCLI_STATE_ENTRY, r.flag != 0);
    // The notice points into the record's own text and makes no copy.
    PyCliPost(UI_MSG_PARTY_12B, PyCliTextNotice{reinterpret_cast<const wchar_t *>(r.text), r.flag, r.first});
    return 1;
}

int PyCliOnRequestRefusedB(const void * record, void *) {
    PyCliPostReason(UI_MSG_PARTY_REQUEST_REFUSED, Rec<RecWord>(record).value);
    return 1;
}

int PyCliOnMsg450(const void * record, void *) {
    // PyCliIsEntered reads bit 0 of this value, so it is stored before the status update.
    PyCliGetContext()->option = Rec<RecWord>(record).value;
    MsCliTournUpdateStatus();
    return 1;
}

int PyCliOnMsg451(const void * record, void *) {
    const uint32_t value = Rec<RecWord>(record).value;
    // Any nonzero value sets the bit, while the notice passes on the value itself.
    SetState(PYCLI_STATE_READY, value != 0);
    PyCliPostValue(UI_MSG_PARTY_S451, value);
    return 1;
}

int PyCliOnMsg452(const void * record, void *) {
    const auto & r = Rec<RecHenchman>(record);
    bool staged = false;
    Party * p = Target(r.party, &staged);
    uint32_t index = 0;
    // A repeated agent is ignored, which keeps agents unique among the henchmen and lets message
    // 453 remove by agent alone. An absent party is passed over without a log entry.
    if (!p || std::any_of(p->henchmen.begin(), p->henchmen.end(), [&](const Henchman & h) { return h.agent == r.agent; }))
        return 1;
    Henchman henchman{r.agent, {}, r.valueA, r.valueB};
    PyCliCopyText(henchman.name, r.name);
    p->henchmen.push_back(henchman);
    PyCliMarkDirty(p);
    // A staged party is not visible yet, so neither a notice nor a mark update may go out.
    if (staged)
        return 1;
    index = uint32_t(p->henchmen.size() - 1);
    // The pointer is taken after push_back, which may have moved the whole vector.
    PyCliPost(UI_MSG_PARTY_S452, PyCliEntryNotice{PyCliNoticeId(p, r.party), &p->henchmen[index]});
    AvCharUpdatePartyMark(r.agent);
    return 1;
}

// Works on the staging party as well, so an open update can drop a henchman it has added. An
// unknown party or agent is ignored.
int PyCliOnMsg453(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    bool staged = false;
    Party * p = Target(r.first, &staged);
    if (!p)
        return 1;
    const auto it = std::find_if(p->henchmen.begin(), p->henchmen.end(), [&](const Henchman & h) { return h.agent == r.second; });
    if (it == p->henchmen.end())
        return 1;
    p->henchmen.erase(it);
    PyCliMarkDirty(p);
    if (staged)
        return 1;
    PyCliPost(UI_MSG_PARTY_S453, PyCliPairNotice{r.first, r.second});
    AvCharUpdatePartyMark(r.second);
    return 1;
}

// Acts on the live party only and leaves an open update alone. With the list emptied the single
// agents are no longer at hand, so all marks are refreshed.
int PyCliOnMsg454(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    Party * p = PyCliFindParty(r.value);
    if (!p)
        return 1;
    p->henchmen.clear();
    PyCliMarkDirty(p);
    AvCharUpdatePartyMarks();
    PyCliPostValue(UI_MSG_PARTY_S454, PyCliNoticeId(p, r.value));
    return 1;
}

// Fills the staging or the live party as message 452 does, and announces only the live one.
int PyCliOnMsg455(const void * record, void *) {
    const auto & r = Rec<RecHero>(record);
    bool staged = false;
    Party * p = Target(r.party, &staged);
    if (!p)
        return 1;
    p->heroes.push_back({r.agent, r.owner, r.heroId, {0, 0}, r.value});
    PyCliMarkDirty(p);
    if (staged)
        return 1;
    PyCliPost(UI_MSG_PARTY_S455, PyCliEntryNotice{PyCliNoticeId(p, r.party), &p->heroes.back()});
    AvCharUpdatePartyMark(r.agent);
    return 1;
}

int PyCliOnMsg456(const void * record, void *) {
    const auto & r = Rec<RecTriple>(record);   // party, owner, agent
    Party * p = PyCliFindParty(r.first);
    if (!p)
        return 1;
    const auto it = std::find_if(p->heroes.begin(), p->heroes.end(), [&](const Hero & h) { return h.agent == r.third; });
    // The id is copied before the erase, which makes the iterator invalid. 0 stands for no hero
    // found and suppresses the notice below; the agent's mark is updated even then.
    const uint32_t heroId = it != p->heroes.end() ? it->heroId : 0;
    if (it != p->heroes.end())
        p->heroes.erase(it);
    PyCliMarkDirty(p);
    AvCharUpdatePartyMark(r.third);
    if (heroId)
        PyCliPost(UI_MSG_PARTY_S456, PyCliHeroRemovedNotice{PyCliNoticeId(p, r.first), r.third, r.second, heroId});
    return 1;
}

int PyCliOnMsg457(const void * record, void *) {
    return ListAdd(Rec<RecWord>(record), ListKind::OUTGOING, UI_MSG_PARTY_S457);
}

int PyCliOnMsg458(const void * record, void *) {
    return ListAdd(Rec<RecWord>(record), ListKind::INCOMING, UI_MSG_PARTY_S458);
}

// The last argument goes into the notice as the way the party left: 1 here, 0 for message 460, 2
// for 461 and 3 for 462. Messages 459 and 462 act on the outgoing list, the other two on the
// incoming one.
int PyCliOnMsg459(const void * record, void *) {
    return ListRemove(Rec<RecWord>(record), ListKind::OUTGOING, 1);
}

int PyCliOnMsg460(const void * record, void *) {
    return ListRemove(Rec<RecWord>(record), ListKind::INCOMING, 0);
}

int PyCliOnMsg461(const void * record, void *) {
    return ListRemove(Rec<RecWord>(record), ListKind::INCOMING, 2);
}

int PyCliOnMsg462(const void * record, void *) {
    return ListRemove(Rec<RecWord>(record), ListKind::OUTGOING, 3);
}

// Changes only the state bit; `own` stays as it is.
int PyCliOnMsg463(const void * record, void *) {
    SetState(PYCLI_STATE_IN_PARTY, Rec<RecWord>(record).value != 0);
    PyCliPostEmpty(UI_MSG_PARTY_120);
    return 1;
}

int PyCliOnMsg464(const void * record, void *) {
    const auto & r = Rec<RecTriple>(record);   // party, player, flags
    bool staged = false;
    Party * p = Target(r.first, &staged);
    if (!p) {
        Refuse(r.code, "no such party", r.first, r.second);
        return 1;
    }
    // The agent starts as 0. The mask lets only two flags through from the message, so
    // MEMBER_FLAG_466 starts clear and is set by message 466.
    p->members.push_back({r.second, 0, r.third & (MEMBER_FLAG_467 | MEMBER_FLAG_OPTION)});
    PyCliMarkDirty(p);
    if (!staged)
        PyCliPost(UI_MSG_PARTY_S464, PyCliEntryNotice{PyCliNoticeId(p, r.first), &p->members.back()});
    return 1;
}

// Clears the bit that message 466 sets.
int PyCliOnMsg465(const void * record, void *) {
    return MemberFlag(Triple(record), MEMBER_FLAG_466, false, false, UI_MSG_PARTY_S465);
}

int PyCliOnMsg466(const void * record, void *) {
    return MemberFlag(Triple(record), MEMBER_FLAG_466, true, false, UI_MSG_PARTY_S466);
}

int PyCliOnMsg467(const void * record, void *) {
    return MemberFlag(Triple(record), MEMBER_FLAG_467, true, false, UI_MSG_PARTY_S467);
}

// Clears the bit that message 467 sets. Of the member flag messages, this one alone accepts an
// absent party without logging.
int PyCliOnMsg468(const void * record, void *) {
    return MemberFlag(Triple(record), MEMBER_FLAG_467, false, true, UI_MSG_PARTY_S468);
}

int PyCliOnMsg469(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    Party * p = PyCliFindParty(r.first);
    if (!p)
        return 1;
    uint32_t index = 0;
    // An unknown party is ignored above, but a known party without this player is refused.
    if (!PyCliPartyFindMember(r.first, r.second, &index)) {
        Refuse(r.code, "no such member", r.first, r.second);
        return 1;
    }
    p->members.erase(p->members.begin() + index);
    PyCliMarkDirty(p);
    // Comes after the erase: while the player is still a member, PruneArrivals would keep the
    // arrival.
    PruneArrivals();
    // A player without a known agent has no mark to update.
    if (const AgentId agent = CharCliGetPlayerAgent(r.second))
        AvCharUpdatePartyMark(agent);
    PyCliPost(UI_MSG_PARTY_S469, PyCliPairNotice{r.first, r.second});
    return 1;
}

// The third word selects between setting and clearing the bit, where the messages before it have a
// fixed direction.
int PyCliOnMsg470(const void * record, void *) {
    const auto & r = Rec<RecTriple>(record);
    return MemberFlag(r, MEMBER_FLAG_OPTION, r.third != 0, false, UI_MSG_PARTY_S470);
}

// Opens an update: messages 464, 452 and 455 with this id then fill the staging party unannounced,
// and message 472 puts it in place. Only one update can be open, so a new one discards an
// unfinished one and logs it.
int PyCliOnMsg471(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    CContext * c = PyCliGetContext();
    if (c->staging)
        LogPrintA(LOG_LEVEL_ERROR, "Party client: message 471 (%u) drops the unfinished update of party %u", r.value,
                  c->staging->id);
    c->staging = std::make_unique<Party>();
    c->staging->id = r.value;
    return 1;
}

// Ends the update begun by message 471. The id has to match the staging party; a mismatch is
// refused and leaves the open update untouched.
int PyCliOnMsg472(const void * record, void *) {
    const auto & r = Rec<RecWord>(record);
    CContext * c = PyCliGetContext();
    if (!c->staging || c->staging->id != r.value) {
        Refuse(r.code, c->staging ? "another party is being updated" : "no update begun", r.value);
        return 1;
    }
    // Moving the party out closes the update, so later messages with this id reach the live party
    // again.
    std::unique_ptr<Party> staging = std::move(c->staging);
    if (Party * p = PyCliFindParty(r.value)) {
        // A known party is refilled in place, because `own`, `incoming` and `outgoing` may point
        // to it and replacing the object would leave them dangling. Its flags, minions and list
        // tag are kept.
        p->members = std::move(staging->members);
        p->henchmen = std::move(staging->henchmen);
        p->heroes = std::move(staging->heroes);
        PyCliMarkDirty(p);
        PruneArrivals();
    } else {
        // The vector is indexed by id, so it grows to reach the new one. Growing moves only the
        // owning pointers; the parties stay at their addresses.
        if (c->parties.size() <= r.value)
            c->parties.resize(r.value + 1);
        c->parties[r.value] = std::move(staging);
    }
    AvCharUpdatePartyMarks();
    return 1;
}

int PyCliOnMsg473(const void * record, void *) {
    // The payload is the text pointer itself, so a receiver gets the address of a pointer, not of
    // the characters.
    PyCliPost(UI_MSG_PARTY_S473, reinterpret_cast<const wchar_t *>(Rec<RecText>(record).text));
    return 1;
}

int PyCliOnMsg474(const void *, void *) {
    // None of these handlers clears the bit again; PyCliReset does, by zeroing the whole state.
    SetState(PYCLI_STATE_474, true);
    PyCliPostEmpty(UI_MSG_PARTY_S474);
    return 1;
}

int PyCliOnMsg475(const void * record, void *) {
    SetState(PYCLI_STATE_PENDING_170, false);
    PyCliPostReason(UI_MSG_PARTY_12A, Rec<RecWord>(record).value);
    return 1;
}

int PyCliOnMsg476(const void * record, void *) {
    const auto & r = Rec<RecPending>(record);
    CContext * c = PyCliGetContext();
    c->pendingFlags |= PENDING_RECORD_SET;
    // Both counts are capped at 16 before anything is copied: a count of 20 takes 16 entries, and
    // the notice carries the capped number.
    const uint32_t values = std::min<uint32_t>(r.valueCount, 16), triples = std::min<uint32_t>(r.tripleCount, 16);
    c->pendingValues.assign(r.values, r.values + values);
    // The triples are stored flat, three words each, so 2 triples give 6 words.
    c->pendingTriples.assign(&r.triples[0][0], &r.triples[0][0] + triples * 3);
    // The notice points into the context's vectors, whose content the next message 476 replaces.
    PyCliPost(UI_MSG_PARTY_PENDING_RECORD,
              PyCliPendingRecord{values, c->pendingValues.data(), triples, c->pendingTriples.data()});
    return 1;
}

int PyCliOnMsg477(const void *, void *) {
    SetState(PYCLI_STATE_477, true);
    PyCliPostEmpty(UI_MSG_PARTY_S477);
    return 1;
}

// Follows `entryState` and holds one lock count while it is nonzero. Going 0, 2, 3, 0 raises the
// lock once, at 2, and lowers it once, at the last 0; the step from 2 to 3 only stores the value.
int PyCliOnMsg478(const void * record, void *) {
    const auto & r = Rec<RecFlagText>(record);   // entry, flag, text
    CContext * c = PyCliGetContext();
    // The state bits are updated before the comparison, so a repeated value still ends the pending
    // requests.
    SetState(PYCLI_STATE_PENDING_170 | PYCLI_STATE_PENDING_TRAVEL, false);
    SetState(PYCLI_STATE_ENTRY, r.first && r.flag);
    if (r.first == c->entryState)
        return 1;
    if (r.first && !c->entryState) {
        PyCliRaiseLock();
        PyCliPostValue(UI_MSG_PARTY_S478, 1);
        if (r.text[0])
            PyCliPost(UI_MSG_PARTY_12B, PyCliTextNotice{reinterpret_cast<const wchar_t *>(r.text), r.flag, 0});
    } else if (!r.first) {
        // `entryState` is nonzero here, since equal values returned above, so this lowers the
        // count raised on entering. The notice goes out before the lock is lowered, as the one on
        // entering follows the raise.
        PyCliPostValue(UI_MSG_PARTY_S478, 0);
        PyCliLowerLock();
    }
    c->entryState = r.first;
    MsCliTournUpdateStatus();
    return 1;
}

int PyCliOnMsg479(const void * record, void *) {
    const auto & r = Rec<RecPair>(record);
    Party * p = PyCliFindParty(r.first);
    if (!p)
        return 1;
    // Replaces all of the party's flags at once, unlike the member flag messages, which change
    // single bits.
    p->flags = r.second;
    PyCliPost(UI_MSG_PARTY_S479, PyCliPairNotice{PyCliNoticeId(p, r.first), r.second});
    return 1;
}

int PyCliOnMsg488(const void * record, void *) {
    const uint32_t reason = Rec<RecWord>(record).value;
    SetState(PYCLI_STATE_PENDING_TRAVEL, false);
    // Messages 488, 489 and 490 all end the pending travel and answer with the same notice. This
    // one gives a reason with its text and the fixed result 8.
    PyCliPost(UI_MSG_PARTY_138, PyCliResultNotice{reason, 8, PyCliReasonText(reason)});
    return 1;
}

int PyCliOnMsg489(const void * record, void *) {
    SetState(PYCLI_STATE_PENDING_TRAVEL, false);
    // The text comes straight from the record, so no reason is given; the result is again 8.
    PyCliPost(UI_MSG_PARTY_138, PyCliResultNotice{PYCLI_REASON_NONE, 8, Rec<RecText>(record).text});
    return 1;
}

int PyCliOnMsg490(const void * record, void *) {
    const uint32_t result = Rec<RecWord>(record).value;
    SetState(PYCLI_STATE_PENDING_TRAVEL, false);
    // Here the result varies and selects the text, and the reason stays PYCLI_REASON_NONE.
    PyCliPost(UI_MSG_PARTY_138, PyCliResultNotice{PYCLI_REASON_NONE, result, PyCliTravelResultText(result)});
    return 1;
}

// Uses the same result texts as message 490 but leaves the pending travel bit alone.
int PyCliOnMsg491(const void * record, void *) {
    const uint32_t result = Rec<RecWord>(record).value;
    PyCliPost(UI_MSG_PARTY_S491, PyCliReasonNotice{result, PyCliTravelResultText(result)});
    return 1;
}
