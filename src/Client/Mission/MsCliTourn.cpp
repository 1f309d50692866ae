// Tournaments: the server rebuilds the table between 372 and 373 while the windows keep reading the
// previous one; outside a refresh the messages change the visible table directly.
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliContext.h"
#include "Client/Party/PyCli.h"
#include "Engine/Frame/Frame.h"
#include "Net/Game/Protocol/MsMsgSend.h"

#include <algorithm>

using MissionClient::Tournament;
using MissionClient::TournamentParticipant;
using MissionClient::TournamentRegistration;
using MissionClient::TournamentSlot;
using MissionClient::TournamentState;
using MissionClient::TournamentTable;

namespace IMsCliTourn {

// Holds two tournament tables and two indices, current for the readers and building for the
// messages. Outside a refresh both name the same table, so a message's change is visible at once;
// 372 parts them and 373 joins them again on the new table. Registrations have a single list
// outside this scheme. Participants arrive ahead of their slot: 381 queues them and 382 moves the
// whole queue into the slot it names. Slot requests carry the generation already held and are
// spaced by time.
constexpr uint32_t SLOT_REQUEST_GAP_MS = 2000;
constexpr uint32_t SLOT_STALE_MS = 60000;

struct MsgTournament {
    uint32_t code;
    uint32_t f[23];
};
static_assert(sizeof(MsgTournament) == 96);

struct MsgId {
    uint32_t code, id;
};

struct MsgRegistration {
    uint32_t code, id, value, state;
    wchar_t  name[64];
};
static_assert(sizeof(MsgRegistration) == 144);

struct MsgIdValue {
    uint32_t code, id, value;
};

struct MsgParticipant {
    uint32_t code;
    uint32_t g1;
    wchar_t  name[64];
    wchar_t  tag[6];
    uint32_t g[17];   // g4..g20
};
static_assert(sizeof(MsgParticipant) == 216);

struct MsgSlot {
    uint32_t code, id, slot, generation;
};

struct SlotNotice {
    uint32_t id, slot;
};

TournamentState & State() {
    return MsCliGetContext()->tourn;
}

// The two indices differ just between 372 and 373, so no separate flag is kept.
bool Refreshing(const TournamentState & s) {
    return s.current != s.building;
}

// The table the messages write to. Outside a refresh it is the visible one.
TournamentTable & Building(TournamentState & s) {
    return s.tables[s.building];
}

const TournamentTable & Current() {
    const TournamentState & s = State();
    return s.tables[s.current];
}

// Ids are used directly as indices, so gaps hold null and both an unknown and an oversized id give
// null.
Tournament * Find(const TournamentTable & table, uint32_t id) {
    return id < table.entries.size() ? table.entries[id].get() : nullptr;
}

void Clear(TournamentTable * table) {
    table->entries.clear();
    table->count = 0;
}

// The vector keeps its length and leaves a gap. The count falls only if an entry was there, so
// removing twice is harmless.
void Remove(TournamentTable * table, uint32_t id) {
    if (id < table->entries.size() && table->entries[id]) {
        table->entries[id].reset();
        --table->count;
    }
}

// Id 5 in an empty table grows it to six places and makes the count 1; storing 5 again replaces
// the entry and leaves the count. The id must have passed CheckId, because it sets the vector's
// size.
void Store(TournamentTable * table, std::unique_ptr<Tournament> entry) {
    const uint32_t id = entry->id;
    if (table->entries.size() <= id)
        table->entries.resize(id + 1);
    if (!table->entries[id])
        ++table->count;
    table->entries[id] = std::move(entry);
}

// Copies a decoded string into a smaller field, cut and terminated.
template <size_t N, size_t M>
void CopyCut(wchar_t (&dst)[N], const wchar_t (&src)[M]) {
    // Leaves room for the terminator: a six-unit field takes five characters. The bound on M
    // covers a source that has no terminator.
    size_t n = 0;
    for (; n < N - 1 && n < M && src[n]; ++n)
        dst[n] = src[n];
    dst[n] = 0;
}

// A time of 0 means not set to RequestSlot, so a clock reading of 0 becomes 1.
uint32_t NowMs() {
    const uint32_t now = TimeGetMs();
    return now ? now : 1;
}

std::unique_ptr<Tournament> Build(const MsgTournament & m) {
    // Shifts the index by one, so f[1] is m.f[0], the id that StoreMessage checks.
    const uint32_t * f = m.f - 1;   // f[1]..f[23] as the fields are numbered
    auto t = std::make_unique<Tournament>();
    t->id = f[1];
    t->kind = f[2];
    t->name = f[3];
    t->f4 = f[4];
    t->f6 = f[6];
    t->f7 = f[7];
    t->startDelay = f[8];
    t->f9 = f[9];
    t->f10 = f[10];
    t->numberA = f[11];
    t->state = f[12];
    t->numberB = f[13];
    t->f14 = f[14];
    t->slotCount = f[15];
    t->f16 = f[16];
    t->f17 = f[17];
    t->f18 = f[18];
    t->f19 = f[19];
    t->f21 = f[21];
    t->f20 = f[20];
    t->f22 = f[22];
    t->phase = f[23];
    // Turns an offset into a fixed point on the local clock: with the clock at 1000 and f[5] at
    // 30, the base is 970.
    t->baseTime = TimeGetSeconds() - f[5];
    return t;
}

void Post(uint32_t message) {
    FrBroadcastMessage(message, nullptr, 0);
}

// Silent during a refresh, because the table the windows read hasn't changed. Message 373 gives
// the notice after the switch.
void ChangedNotice() {
    if (!Refreshing(State()))
        Post(UI_MSG_MISSION_TOURN_CHANGED);
}

// Removes the first registration of the tournament with the value (any when 0); true when one went.
bool RemoveRegistration(uint32_t id, uint32_t value) {
    std::vector<TournamentRegistration> & list = State().registrations;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id && (!value || list[i].value == value)) {
            // The last element fills the hole, so the list's order isn't kept: removing A from A,
            // B, C leaves C, B. Returning at once means the loop doesn't go on over the changed
            // list.
            list[i] = list.back();
            list.pop_back();
            return true;
        }
    }
    return false;
}

// 379 with value 0, as 375 and 376 ask for it.
void Unregister(uint32_t id) {
    if (RemoveRegistration(id, 0)) {
        Post(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
        MsCliTournUpdateStatus();
    }
}

// Ids above the table's reach and ids the building table lacks are refused where the server must
// name a known tournament.
bool CheckId(const char * what, uint32_t id, bool mustExist) {
    // Checked even for new tournaments, since the id becomes the table's size in Store.
    if (id > MSCLI_TOURN_MAX_ID) {
        LogPrintA(LOG_LEVEL_ERROR, "MsCli: %s for tournament %u refused: the id is above %u", what, id,
                  MSCLI_TOURN_MAX_ID);
        return false;
    }
    // Looks in the building table, so during a refresh a tournament has to be stored anew before
    // messages can refer to it, even if the visible table has it.
    if (mustExist && !Find(Building(State()), id)) {
        LogPrintA(LOG_LEVEL_ERROR, "MsCli: %s for tournament %u refused: no such tournament", what, id);
        return false;
    }
    return true;
}

void StoreMessage(const MsgTournament & m, bool replace) {
    const char * what = replace ? "update (377)" : "store (374)";
    if (!CheckId(what, m.f[0], replace))
        return;
    TournamentTable & table = Building(State());
    // The old entry goes with its slots; Build makes one without slots, to be filled by later 382
    // messages. Remove lowers the count and Store raises it again.
    if (replace)
        Remove(&table, m.f[0]);
    Store(&table, Build(m));
    ChangedNotice();
    MsCliTournUpdateStatus();
}

// Changes the first registration with the id. If there is none, nothing is added and no notice is
// sent.
void UpdateRegistration(const MsgRegistration & m) {
    for (TournamentRegistration & r : State().registrations) {
        if (r.id == m.id) {
            r.value = m.value;
            r.state = m.state;
            CopyCut(r.name, m.name);
            Post(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
            MsCliTournUpdateStatus();
            return;
        }
    }
}

std::unique_ptr<TournamentParticipant> BuildParticipant(const MsgParticipant & m) {
    // Shifts the index by four, so g[4] is the first word of the message's array.
    const uint32_t * g = m.g - 4;   // g[4]..g[20]
    auto p = std::make_unique<TournamentParticipant>();
    p->g1 = m.g1;
    CopyCut(p->name, m.name);
    CopyCut(p->tag, m.tag);
    // 0xFFFF stands for a missing value and becomes -1; other values are kept as they are.
    p->g4 = g[4] == 0xFFFF ? -1 : int32_t(g[4]);
    p->g5 = g[5];
    p->g6 = g[6];
    p->g7 = g[7];
    p->g8 = g[8];
    p->g10 = g[10];
    p->g9 = g[9];
    p->g11 = g[11];
    p->g12 = g[12];
    p->g13 = g[13];
    p->g14 = g[14];
    p->g16 = g[16];
    p->g15 = g[15];
    p->g17 = g[17];
    p->g18 = g[18];
    p->g19 = g[19];
    // Stays 0 while the participant waits in the queue; CommitSlot sets the real position.
    p->position = 0;
    p->g20 = g[20];
    return p;
}

void CommitSlot(const MsgSlot & m) {
    TournamentState & s = State();
    // Takes the queue before the checks below, so a refused slot also uses up its participants and
    // they can't end up in the next one.
    auto pending = std::move(s.pending);
    s.pending.clear();
    s.pendingCap.Reset();
    // An unknown tournament is skipped without a log entry.
    Tournament * t = m.id <= MSCLI_TOURN_MAX_ID ? Find(Building(s), m.id) : nullptr;
    if (!t)
        return;
    if (m.slot >= MSCLI_TOURN_MAX_SLOTS) {
        LogPrintA(LOG_LEVEL_ERROR, "MsCli: slot %u of tournament %u dropped: %u slots at most", m.slot, m.id,
                  MSCLI_TOURN_MAX_SLOTS);
        return;
    }
    // Slots may come in any order. Slot 3 of an empty list makes four places, the first three
    // null, which is why readers test the pointer.
    if (t->slots.size() <= m.slot)
        t->slots.resize(m.slot + 1);
    if (!t->slots[m.slot])
        t->slots[m.slot] = std::make_unique<TournamentSlot>();
    TournamentSlot & slot = *t->slots[m.slot];
    slot.refreshTime = NowMs();
    slot.generation = m.generation;
    slot.participants = std::move(pending);
    // Positions count from 1 in order of arrival, so the first of three participants gets 1 and
    // the last 3.
    for (size_t i = 0; i < slot.participants.size(); ++i)
        slot.participants[i]->position = uint32_t(i + 1);
    const SlotNotice notice{m.id, m.slot};
    FrBroadcastMessage(UI_MSG_MISSION_TOURN_SLOT, &notice, 0);
}

// Reads the visible table, so slots committed during a refresh appear after 373.
const TournamentSlot * FindSlot(uint32_t id, uint32_t slot) {
    const Tournament * t = Find(Current(), id);
    return t && slot < t->slots.size() ? t->slots[slot].get() : nullptr;
}

} // namespace IMsCliTourn

using namespace IMsCliTourn;

void MsCliTournReset(TournamentState * s) {
    ASSERT(s);
    Clear(&s->tables[0]);
    Clear(&s->tables[1]);
    // Equal indices also end a refresh that was under way.
    s->current = s->building = 0;
    s->noticeFlags = 0;
    s->registrations.clear();
    s->pending.clear();
    s->pendingCap.Reset();
}

int MsCliOnMsg372(const void *, void *) {
    TournamentState & s = State();
    if (Refreshing(s)) {
        LogPrintA(LOG_LEVEL_ERROR, "MsCli: refresh begin (372) refused: a refresh is in progress");
        return 1;
    }
    // Picks the other of the two tables, 0 for 1 and 1 for 0. It is cleared because it may hold
    // entries from before a reset of the indices or an earlier use.
    s.building = 1 - s.current;
    Clear(&Building(s));
    // Registrations have no second copy, so readers see the list empty and refilling during the
    // refresh.
    s.registrations.clear();
    return 1;
}

int MsCliOnMsg373(const void *, void *) {
    TournamentState & s = State();
    if (!Refreshing(s)) {
        LogPrintA(LOG_LEVEL_ERROR, "MsCli: refresh end (373) refused: no refresh is in progress");
        return 1;
    }
    // Pointers that callers got from the previous table end here.
    Clear(&s.tables[s.current]);
    // Must come before ChangedNotice, which stays silent while the indices differ.
    s.current = s.building;
    Post(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    ChangedNotice();
    MsCliTournUpdateStatus();
    return 1;
}

int MsCliOnMsg374(const void * record, void *) {
    StoreMessage(*static_cast<const MsgTournament *>(record), false);
    return 1;
}

int MsCliOnMsg375(const void * record, void *) {
    const auto & m = *static_cast<const MsgId *>(record);
    if (!CheckId("removal (375)", m.id, true))
        return 1;
    Unregister(m.id);
    Remove(&Building(State()), m.id);
    ChangedNotice();
    return 1;
}

int MsCliOnMsg376(const void * record, void *) {
    const auto & m = *static_cast<const MsgId *>(record);
    if (!CheckId("slot clearing (376)", m.id, true))
        return 1;
    // CheckId has just found the id in this same table, so the result isn't null.
    Find(Building(State()), m.id)->slots.clear();
    Unregister(m.id);
    ChangedNotice();
    MsCliTournUpdateStatus();
    return 1;
}

int MsCliOnMsg377(const void * record, void *) {
    StoreMessage(*static_cast<const MsgTournament *>(record), true);
    return 1;
}

int MsCliOnMsg378(const void * record, void *) {
    const auto & m = *static_cast<const MsgRegistration *>(record);
    TournamentRegistration r{m.id, m.value, m.state, {}};
    CopyCut(r.name, m.name);
    // Appended without a search for the same id; lookups by id then meet the earlier one first.
    State().registrations.push_back(r);
    Post(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
    MsCliTournUpdateStatus();
    return 1;
}

int MsCliOnMsg379(const void * record, void *) {
    const auto & m = *static_cast<const MsgIdValue *>(record);
    // A value of 0 in the message matches any registration of the tournament.
    if (RemoveRegistration(m.id, m.value)) {
        Post(UI_MSG_TOURNAMENT_OR_PARTY_LIST_CHANGED);
        MsCliTournUpdateStatus();
    }
    return 1;
}

int MsCliOnMsg380(const void * record, void *) {
    UpdateRegistration(*static_cast<const MsgRegistration *>(record));
    return 1;
}

int MsCliOnMsg381(const void * record, void *) {
    TournamentState & s = State();
    // A full queue drops the participant, but the message still counts as handled.
    if (!s.pendingCap.Admit(s.pending.size() < MSCLI_TOURN_MAX_PENDING,
                            "MsCli: participant (381) dropped: %u wait for their slot already",
                            MSCLI_TOURN_MAX_PENDING))
        return 1;
    s.pending.push_back(BuildParticipant(*static_cast<const MsgParticipant *>(record)));
    return 1;
}

int MsCliOnMsg382(const void * record, void *) {
    CommitSlot(*static_cast<const MsgSlot *>(record));
    return 1;
}

const Tournament * MsCliTournGetEntry(uint32_t id) {
    return Find(Current(), id);
}

// The caller starts with 0 and passes the same position back. With tournaments 2 and 5 in the
// table, the calls return them with positions 3 and 6, then null. The position is an index, so
// gaps are skipped and it doesn't move back.
const Tournament * MsCliTournGetList(uint32_t * position) {
    ASSERT(position);
    const TournamentTable & table = Current();
    for (size_t i = *position; i < table.entries.size(); ++i) {
        if (table.entries[i]) {
            *position = uint32_t(i + 1);
            return table.entries[i].get();
        }
    }
    *position = uint32_t(std::max<size_t>(*position, table.entries.size()));
    return nullptr;
}

uint32_t MsCliTournGetCount() {
    return Current().count;
}

const TournamentParticipant * MsCliTournGetSlotEntry(uint32_t id, uint32_t slot, uint32_t n) {
    const TournamentSlot * s = FindSlot(id, slot);
    return s && n < s->participants.size() ? s->participants[n].get() : nullptr;
}

uint32_t MsCliTournGetSlotEntryCount(uint32_t id, uint32_t slot) {
    const TournamentSlot * s = FindSlot(id, slot);
    return s ? uint32_t(s->participants.size()) : 0;
}

// Returns the registration's value rather than an entry; 0 means that none has the id.
uint32_t MsCliTournFindById(uint32_t id) {
    for (const TournamentRegistration & r : State().registrations)
        if (r.id == id)
            return r.value;
    return 0;
}

void MsCliTournRequestSlot(uint32_t id, uint32_t slot) {
    Tournament * t = Find(Current(), id);
    if (!t)
        return;
    // Zero is sent when the slot isn't held yet.
    uint32_t generation = 0;
    if (slot < t->slots.size() && t->slots[slot]) {
        TournamentSlot & s = *t->slots[slot];
        generation = s.generation;
        if (s.refreshTime) {
            // Signed, because a time stored as 1 for a clock reading of 0 can lie just ahead of
            // the clock. The difference is then -1 and still counts as recent.
            const auto since = int32_t(TimeGetMs() - s.refreshTime);
            if (since < int32_t(SLOT_REQUEST_GAP_MS))
                return;
            // After more than a minute the held generation is no longer sent. At 30 seconds it
            // goes along; at 61 seconds 0 goes instead, as for a slot not held.
            if (since > int32_t(SLOT_STALE_MS))
                generation = 0;
        }
        // Set before the answer comes, so repeated calls within two seconds stop above.
        s.refreshTime = NowMs();
    }
    MsCliSendTourn157(id, slot, generation);
}
