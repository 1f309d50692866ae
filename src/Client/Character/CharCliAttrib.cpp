// Attribute ranks per agent with the player's changes pending on top of the server's values
// (messages 55-60, the recomputation after 184, requests 14-16).
#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Client/Character/CharCli.h"
#include "Client/Character/CharCliInternal.h"
#include "Client/Character/CharData.h"
#include "Client/CliRecord.h"
#include "Const/ConstAttrib.h"
#include "Net/Game/Protocol/CharMsg.h"

#include <algorithm>

namespace ICharCliAttrib {

// Keeps one attribute set per agent and layers the player's unconfirmed rank changes over the
// values the server sent. Raising or lowering applies a change at once, queues it in the set's
// pending list and sends it with a sequence number; the acknowledgement takes the oldest change
// off again. Server updates that arrive in between are stored with the pending changes added back.
// Each change of ranks is followed by new costs, and Recompute keeps the list of present
// attributes in step with the agent's professions. The sets stay sorted by agent, and the handlers
// check ranges before they index or store anything.
std::vector<CharCliAttribSet> & Sets() {
    return CharCliGetContext()->skills.attribSets;
}

CharCliAttribSet * Find(AgentId agent) {
    return CharCliFindAgent(Sets(), agent);
}

// The record a message needs; its absence is logged.
CharCliAttribSet * Need(const char operation[], AgentId agent) {
    CharCliAttribSet * set = Find(agent);
    if (!set)
        LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u): no attribute record, ignored", operation, agent);
    return set;
}

// The record a caller of the program must have.
CharCliAttribSet & TheSet(AgentId agent) {
    CharCliAttribSet * set = Find(agent);
    ASSERT(set);
    return *set;
}

// Professions 1 to 10 are real; other values, such as 0 or CHARCLI_PROFESSION_NONE, have no
// attributes to add or raise.
bool IsProfession(uint32_t p) {
    return p >= 1 && p <= 10;
}

// Whether the agent may raise the attribute: a profession it has, and its primary one when the
// attribute is a primary attribute.
bool Belongs(AgentId agent, uint32_t attribute) {
    const uint32_t p = ConstGetAttributeProfession(attribute);
    return IsProfession(p) && CharCliProfessionHas(agent, p) &&
           (p == CharCliProfessionGetPrimary(agent) || !(ConstGetAttributeFlags(attribute) & 1));
}

// Ranks above what points buy (server values with a pending raise on top) cost as the highest.
void ComputeCosts(AgentId agent, CharCliAttribute & entry) {
    const uint32_t rank = uint32_t(std::clamp<int32_t>(entry.rank, 0, int32_t(CHAR_RANK_MAX)));
    entry.refund = CharDataGetRankCost(rank);
    entry.nextCost = CharDataGetRankCostNext(rank);
    // This marker makes CharCliAttribRaise stop. The refund stays valid, so ranks in an attribute
    // the agent can no longer raise can still be lowered.
    if (!Belongs(agent, entry.attribute))
        entry.nextCost = CHARCLI_COST_NONE;
}

void PostPoints(const CharCliAttribSet & set, int32_t points) {
    const uint32_t payload[] = {set.agent, uint32_t(points)};
    FrBroadcastMessage(UI_MSG_ATTRIBUTE_POINTS_CHANGED, payload, 0);
}

// The notice carries a pointer to the live entry, so ranks and costs must be final before this is
// called.
void PostChanged(const CharCliAttribSet & set, const CharCliAttribute & entry) {
    const CharCliEntryNotice notice = {set.agent, &entry};
    FrBroadcastMessage(UI_MSG_ATTRIBUTE_CHANGED, &notice, 0);
}

// Deltas that would take a rank or the free points below 0 are cut (the stored change too).
void ClampRank(CharCliAttribChange & change, int32_t rank) {
    // With rank 2 and a delta of -3 the delta becomes -2, which leaves rank 0. Revert later
    // subtracts the stored delta, so it has to be the amount really applied.
    if (change.rankDelta < 0 && rank + change.rankDelta < 0)
        change.rankDelta = -rank;
}

// The same cut for points: 3 free points and a delta of -5 give a delta of -3 and 0 points left.
void ClampPoints(CharCliAttribChange & change, int32_t points) {
    if (change.pointsDelta < 0 && points + change.pointsDelta < 0)
        change.pointsDelta = -points;
}

// Both deltas are cut before they are added, because the cut depends on the values before the
// change. Costs are left to the caller, which must run ComputeCosts afterwards.
void Apply(CharCliAttribSet & set, CharCliAttribChange & change) {
    CharCliAttribute & entry = set.entries[change.attribute];
    ClampRank(change, entry.rank);
    ClampPoints(change, set.freePoints);
    entry.rank += change.rankDelta;
    // The effective rank may lie below the rank; it is never shown below 0.
    entry.effectiveRank = std::max(0, entry.effectiveRank + change.rankDelta);
    set.freePoints += change.pointsDelta;
    PostPoints(set, set.freePoints);
}

// Undoes a change by subtracting its deltas: a raise of +1 rank for -4 points takes rank 5 back to
// 4 and 6 free points back to 10. The caller still has to remove the change from the pending list,
// or the next server value would include it again.
void Revert(CharCliAttribSet & set, const CharCliAttribChange & change) {
    CharCliAttribute & entry = set.entries[change.attribute];
    entry.rank = std::max(0, entry.rank - change.rankDelta);
    entry.effectiveRank = std::max(0, entry.effectiveRank - change.rankDelta);
    set.freePoints = std::max(0, set.freePoints - change.pointsDelta);
    ComputeCosts(set.agent, entry);
    PostPoints(set, set.freePoints);
}

// Prefers the number released last and counts up only when none is free. A number is released when
// its change leaves the pending list, so two pending changes do not share one.
uint32_t TakeSequence(CharCliAttribSet & set) {
    if (set.recycled.empty())
        return set.nextSequence++;
    const uint32_t sequence = set.recycled.back();
    set.recycled.pop_back();
    return sequence;
}

// Appends and applies a change of the player's; answers its sequence number.
uint32_t Change(CharCliAttribSet & set, uint32_t attribute, int32_t rankDelta, int32_t pointsDelta) {
    set.pending.push_back({TakeSequence(set), attribute, rankDelta, pointsDelta});
    // Apply gets the queued element itself, not a copy, so that cut deltas end up in the pending
    // list.
    Apply(set, set.pending.back());
    CharCliAttribute & entry = set.entries[attribute];
    ComputeCosts(set.agent, entry);
    PostChanged(set, entry);
    return set.pending.back().sequence;
}

// The server's values of one attribute with the pending changes of that attribute on top.
void SetFromServer(CharCliAttribSet & set, uint32_t attribute, int32_t rank, int32_t effectiveRank) {
    CharCliAttribute & entry = set.entries[attribute];
    // Needed before ComputeCosts, which reads the attribute from the entry; entries wiped by a
    // full update do not hold it yet.
    entry.attribute = attribute;
    entry.rank = rank;
    entry.effectiveRank = effectiveRank;
    // Pending changes are replayed in the order they were made, each cut against the running rank.
    // A server rank of 6 with two pending raises gives 7, then 8. Free points are not touched
    // here, since they arrive in a message of their own.
    for (CharCliAttribChange & change : set.pending) {
        if (change.attribute != attribute)
            continue;
        ClampRank(change, entry.rank);
        entry.rank += change.rankDelta;
        entry.effectiveRank = std::max(0, entry.effectiveRank + change.rankDelta);
    }
    ComputeCosts(set.agent, entry);
}

// True when the attribute was not listed before.
bool Insert(CharCliAttribSet & set, uint32_t attribute) {
    // The list is kept sorted and free of duplicates; the binary search relies on that order.
    auto it = std::lower_bound(set.present.begin(), set.present.end(), attribute);
    if (it != set.present.end() && *it == attribute)
        return false;
    set.present.insert(it, attribute);
    return true;
}

// The attributes of profession p that the agent lacks are added at rank 0.
void AddProfession(CharCliAttribSet & set, uint32_t p, bool secondary) {
    uint32_t cursor = 0;
    for (uint32_t a = ConstNextProfessionAttribute(p, &cursor); a < CHARCLI_ATTRIBUTES;
         a = ConstNextProfessionAttribute(p, &cursor)) {
        // A secondary profession does not bring its primary attributes. That test comes first
        // because Insert already adds the attribute to the list as a side effect.
        if ((secondary && (ConstGetAttributeFlags(a) & 1)) || !Insert(set, a))
            continue;
        SetFromServer(set, a, 0, 0);
        PostChanged(set, set.entries[a]);
    }
}

void Recompute(CharCliAttribSet & set) {
    const AgentId agent = set.agent;
    // Walking backwards lets an erase shift only positions that were already visited.
    for (size_t i = set.present.size(); i-- > 0;) {
        const uint32_t a = set.present[i];
        const CharCliAttribute & entry = set.entries[a];
        // An attribute outside the agent's professions stays listed while it still has a rank or
        // an effective rank, for example one raised by something other than points.
        if (Belongs(agent, a) || entry.rank || entry.effectiveRank)
            continue;
        set.present.erase(set.present.begin() + ptrdiff_t(i));
        const uint32_t payload[] = {agent, a};
        FrBroadcastMessage(UI_MSG_ATTRIBUTE_SET_CHANGED, payload, 0);
    }
    // Adding comes after removal and skips what is already listed, so ranks of attributes that
    // stay are not reset to 0.
    const uint32_t primary = CharCliProfessionGetPrimary(agent);
    const uint32_t secondary = CharCliProfessionGetSecondary(agent);
    if (IsProfession(primary))
        AddProfession(set, primary, false);
    if (IsProfession(secondary))
        AddProfession(set, secondary, true);
}

bool AttributeOk(const char operation[], AgentId agent, uint32_t attribute) {
    if (attribute < CHARCLI_ATTRIBUTES)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u, attribute %u): attribute above 50, ignored", operation, agent,
              attribute);
    return false;
}

// Ranks travel in 8 bits in message 60; larger ones from the list of 59 are refused.
bool RanksOk(const char operation[], AgentId agent, uint32_t rank, uint32_t effectiveRank) {
    if (rank < CHARCLI_RANK_LIMIT && effectiveRank < CHARCLI_RANK_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u, rank %u, effective rank %u): rank out of range, ignored", operation,
              agent, rank, effectiveRank);
    return false;
}

// Points travel in 8 bits; larger values are refused.
bool PointsOk(const char operation[], AgentId agent, uint32_t points) {
    if (points < CHARCLI_RANK_LIMIT)
        return true;
    LogPrintA(LOG_LEVEL_ERROR, "%s (agent %u, points %u): points out of range, ignored", operation, agent, points);
    return false;
}

} // namespace ICharCliAttrib

using namespace ICharCliAttrib;

void CharCliAttribRaise(uint32_t agent, uint32_t attribute) {
    CharCliAttribSet & set = TheSet(agent);
    ASSERT(attribute < CHARCLI_ATTRIBUTES);
    const uint32_t cost = set.entries[attribute].nextCost;
    // The points must cover the whole cost here; otherwise ClampPoints would cut the payment and
    // the rank would be gained for less. With 10 free points and a cost of 4, the change is +1
    // rank and -4 points, leaving 6.
    if (cost == 0 || cost == CHARCLI_COST_NONE || uint32_t(set.freePoints) < cost)
        return;
    // The change is visible locally before the request goes out, and the request carries its
    // sequence number so that the acknowledgement can be matched to it.
    const uint32_t sequence = Change(set, attribute, 1, -int32_t(cost));
    CharMsgSend15(agent, sequence, attribute);
}

void CharCliAttribLower(uint32_t agent, uint32_t attribute) {
    CharCliAttribSet & set = TheSet(agent);
    ASSERT(attribute < CHARCLI_ATTRIBUTES);
    const CharCliAttribute & entry = set.entries[attribute];
    // At rank 0 there is nothing to give back, and a request would be sent for a change that
    // ClampRank cuts to nothing.
    if (entry.rank == 0)
        return;
    // The refund is read as an argument before Change runs. That matters because entry refers to
    // the live record, whose refund Change recomputes for the lower rank.
    const uint32_t sequence = Change(set, attribute, -1, int32_t(entry.refund));
    CharMsgSend14(agent, sequence, attribute);
}

void CharCliAttribSendRequest16(uint32_t agent, uint32_t count, const uint32_t * attributes, const uint32_t * ranks) {
    // Called for its assertion that the set exists. Nothing is applied locally or queued as
    // pending for this request, and entries beyond the maximum count are not sent.
    TheSet(agent);
    CharMsgSend16(agent, std::min(count, CHARCLI_ATTRIB_REQUEST_MAX), attributes, ranks);
}

const CharCliAttribute * CharCliAttribEnum(uint32_t agent, uint32_t * iterator) {
    ASSERT(iterator);
    const CharCliAttribSet * set = Find(agent);
    // The iterator is a position in the sorted present list, so a walk starts at 0 and yields
    // ascending attributes. Adding or removing attributes during a walk shifts positions and can
    // skip or repeat an entry.
    if (!set || *iterator >= set->present.size())
        return nullptr;
    return &set->entries[set->present[(*iterator)++]];
}

const CharCliAttribute * CharCliAttribGet(uint32_t agent, uint32_t attribute) {
    ASSERT(attribute < CHARCLI_ATTRIBUTES);
    const CharCliAttribSet * set = Find(agent);
    // Answers an entry even for an attribute that is not in the present list, unlike the
    // enumeration; null means the agent has no set.
    return set ? &set->entries[attribute] : nullptr;
}

int32_t CharCliAttribGetFreePoints(uint32_t agent) {
    const CharCliAttribSet * set = Find(agent);
    return set ? set->freePoints : 0;
}

int32_t CharCliAttribGetTotalPoints(uint32_t agent) {
    const CharCliAttribSet * set = Find(agent);
    return set ? set->totalPoints : 0;
}

// The pending changes and recycled numbers go with the set. An acknowledgement that comes later
// finds no set and is dropped without a log line.
void CharCliAttribRemoveAgent(AgentId agent) {
    CharCliEraseAgent(Sets(), agent);
}

void CharCliAttribRecompute(AgentId agent) {
    if (CharCliAttribSet * set = Find(agent))
        Recompute(*set);
}

void CharCliOnAttribChangeAck(uint32_t agent, uint32_t sequence) {
    CCliCall("CharCliOnAttribChangeAck").U(agent).U(sequence);
    CharCliAttribSet * set = Find(agent);
    if (!set)
        return;
    // Changes are confirmed strictly in the order they were made; a number from the middle of the
    // queue is refused.
    if (set->pending.empty() || set->pending.front().sequence != sequence) {
        LogPrintA(LOG_LEVEL_ERROR, "AttribChangeAck (agent %u, sequence %u): not the oldest pending change, ignored",
                  agent, sequence);
        return;
    }
    const CharCliAttribChange change = set->pending.front();
    // The pending layer is removed because the server's own value carries the change. If the
    // server already sent rank 6, it was shown as 7 with the raise still pending, and this brings
    // it back to 6.
    Revert(*set, change);
    set->pending.erase(set->pending.begin());
    set->recycled.push_back(sequence);
}

void CharCliOnAttribSetAdd(uint32_t agent, uint32_t freePoints, uint32_t totalPoints) {
    CCliCall("CharCliOnAttribSetAdd").U(agent).U(freePoints).U(totalPoints);
    if (!PointsOk("AttribSetAdd", agent, freePoints) || !PointsOk("AttribSetAdd", agent, totalPoints))
        return;
    std::vector<CharCliAttribSet> & sets = Sets();
    // The lower bound serves both as the duplicate check and as the insert position that keeps the
    // sets sorted by agent. Inserting can move the other sets, so pointers from Find must not be
    // held across it.
    auto it = CharCliLowerAgent(sets, agent);
    if (it != sets.end() && it->agent == agent) {
        LogPrintA(LOG_LEVEL_ERROR, "AttribSetAdd (agent %u): the agent has attributes already, ignored", agent);
        return;
    }
    it = sets.insert(it, CharCliAttribSet{});
    it->agent = agent;
    it->freePoints = int32_t(freePoints);
    it->totalPoints = int32_t(totalPoints);
}

void CharCliOnAttribFreePoints(uint32_t agent, uint32_t freePoints) {
    CCliCall("CharCliOnAttribFreePoints").U(agent).U(freePoints);
    CharCliAttribSet * set = Need("AttribFreePoints", agent);
    if (!set || !PointsOk("AttribFreePoints", agent, freePoints))
        return;
    set->freePoints = int32_t(freePoints);
    // Puts the pending costs back on top of the server's number: 10 points with pending changes of
    // -4 and -3 leave 3.
    for (CharCliAttribChange & change : set->pending) {
        ClampPoints(change, set->freePoints);
        set->freePoints += change.pointsDelta;
    }
    PostPoints(*set, int32_t(freePoints));
}

void CharCliOnAttribTotalPoints(uint32_t agent, uint32_t totalPoints) {
    CCliCall("CharCliOnAttribTotalPoints").U(agent).U(totalPoints);
    CharCliAttribSet * set = Need("AttribTotalPoints", agent);
    if (!set || !PointsOk("AttribTotalPoints", agent, totalPoints))
        return;
    set->totalPoints = int32_t(totalPoints);
    const uint32_t payload[] = {agent, totalPoints};
    FrBroadcastMessage(UI_MSG_ATTRIBUTE_TOTAL_CHANGED, payload, 0);
}

void CharCliOnAttribUpdateAll(uint32_t agent, uint32_t count, const uint32_t * attributes, const uint32_t * ranks,
                              const uint32_t * effectiveRanks) {
    CCliCall("CharCliOnAttribUpdateAll")
        .U(agent)
        .U(count)
        .Words(attributes, count)
        .Words(ranks, count)
        .Words(effectiveRanks, count);
    CharCliAttribSet * set = Need("AttribUpdateAll", agent);
    if (!set)
        return;
    // The whole list is checked before anything changes, so one bad entry leaves the set as it
    // was.
    for (uint32_t i = 0; i < count; ++i)
        if (!AttributeOk("AttribUpdateAll", agent, attributes[i]) ||
            !RanksOk("AttribUpdateAll", agent, ranks[i], effectiveRanks[i]))
            return;
    // Reverting matters for the free points, which this message does not carry: a pending -4 is
    // given back here. The ranks it restores are wiped right after.
    for (const CharCliAttribChange & change : set->pending) {
        set->recycled.push_back(change.sequence);
        Revert(*set, change);
    }
    // Must happen before the loop below, or SetFromServer would add the reverted changes onto the
    // new ranks.
    set->pending.clear();
    std::fill(std::begin(set->entries), std::end(set->entries), CharCliAttribute{});
    set->present.clear();
    for (uint32_t i = 0; i < count; ++i) {
        Insert(*set, attributes[i]);
        SetFromServer(*set, attributes[i], int32_t(ranks[i]), int32_t(effectiveRanks[i]));
        PostChanged(*set, set->entries[attributes[i]]);
    }
    // Attributes of the agent's professions that the list left out come back at rank 0, and listed
    // ones that neither belong nor have a rank are removed.
    Recompute(*set);
}

void CharCliOnAttribUpdate(uint32_t agent, uint32_t attribute, uint32_t rank, uint32_t effectiveRank) {
    CCliCall("CharCliOnAttribUpdate").U(agent).U(attribute).U(rank).U(effectiveRank);
    CharCliAttribSet * set = Need("AttribUpdate", agent);
    if (!set || !AttributeOk("AttribUpdate", agent, attribute) ||
        !RanksOk("AttribUpdate", agent, rank, effectiveRank))
        return;
    // Makes an attribute visible to the enumeration when the server sends it for the first time;
    // for one already listed this does nothing.
    Insert(*set, attribute);
    SetFromServer(*set, attribute, int32_t(rank), int32_t(effectiveRank));
    PostChanged(*set, set->entries[attribute]);
    // Can remove the attribute again if it arrived with both ranks 0 and does not belong to the
    // agent, so a changed notice may be followed directly by a removal notice.
    Recompute(*set);
}
