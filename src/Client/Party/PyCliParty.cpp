// The parties: lookup, the member order with its sorted indexes, the queries, the arrival list
// and the character client's operations.
#include "AgentView/Character/AvChar.h"
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsCliTourn.h"
#include "Client/Party/PyCliModel.h"

#include <algorithm>
#include <cwchar>

using PartyClient::CContext;
using PartyClient::IndexEntry;
using PartyClient::MemberSlot;
using PartyClient::Party;

namespace IPyCliParty {

// The member order: each member then the heroes it owns, then henchmen, then minions.
void Rebuild(Party * p) {
    p->order.clear();
    p->agentIndex.clear();
    p->playerIndex.clear();
    p->order.reserve(p->members.size() + p->heroes.size() + p->henchmen.size() + p->minions.size());
    auto add = [p](uint32_t kind, uint32_t key) {
        const uint32_t position = uint32_t(p->order.size());
        p->order.push_back({position, kind, key});
        (kind ? p->agentIndex : p->playerIndex).push_back({key, position});
    };
    for (const PartyClient::Member & member : p->members) {
        add(0, member.player);
        for (const PartyClient::Hero & hero : p->heroes)
            if (hero.owner == member.player)
                add(1, hero.agent);
    }
    for (const PartyClient::Henchman & henchman : p->henchmen)
        add(1, henchman.agent);
    for (uint32_t minion : p->minions)
        add(1, minion);
    const auto less = [](const IndexEntry & a, const IndexEntry & b) { return a.key < b.key; };
    std::sort(p->agentIndex.begin(), p->agentIndex.end(), less);
    std::sort(p->playerIndex.begin(), p->playerIndex.end(), less);
    p->orderDirty = false;
}

Party * Ordered(uint32_t id) {
    Party * p = PyCliFindParty(id);
    if (p && p->orderDirty)
        Rebuild(p);
    return p;
}

const MemberSlot * Lookup(const Party * p, const std::vector<IndexEntry> & index, uint32_t key) {
    const auto it = std::lower_bound(index.begin(), index.end(), key,
                                     [](const IndexEntry & e, uint32_t k) { return e.key < k; });
    return it != index.end() && it->key == key ? &p->order[it->position] : nullptr;
}

template <class T>
const T * At(const std::vector<T> & items, uint32_t index) {
    return index < items.size() ? &items[index] : nullptr;
}

// The index of the first item whose field holds the value.
template <class T>
bool IndexOf(const Party * p, const std::vector<T> Party::*items, uint32_t T::*field, uint32_t value,
             uint32_t * index) {
    for (uint32_t i = 0; p && i < (p->*items).size(); ++i) {
        if ((p->*items)[i].*field == value) {
            *index = i;
            return true;
        }
    }
    return false;
}

} // namespace IPyCliParty

Party * PyCliFindParty(uint32_t id) {
    CContext * c = PyCliGetContext();
    if (!id)
        return c->own;
    return id < c->parties.size() ? c->parties[id].get() : nullptr;
}

uint32_t PyCliNoticeId(const Party * party, uint32_t id) {
    return party && party == PyCliGetContext()->own ? 0 : id;
}

void PyCliMarkDirty(Party * party) {
    party->orderDirty = true;
}

void PyCliDropArrival(uint32_t player) {
    std::vector<uint32_t> & arrivals = PyCliGetContext()->arrivals;
    arrivals.erase(std::remove(arrivals.begin(), arrivals.end(), player), arrivals.end());
}

uint32_t PyCliPartyGetFlags(uint32_t party) {
    const Party * p = PyCliFindParty(party);
    return p ? p->flags : 0;
}

const PartyClient::Member * PyCliPartyGetMember(uint32_t party, uint32_t index) {
    const Party * p = PyCliFindParty(party);
    return p ? IPyCliParty::At(p->members, index) : nullptr;
}

uint32_t PyCliPartyGetMemberCount(uint32_t party) {
    const Party * p = PyCliFindParty(party);
    return p ? uint32_t(p->members.size()) : 0;
}

const PartyClient::Henchman * PyCliPartyGetHenchman(uint32_t party, uint32_t index) {
    const Party * p = PyCliFindParty(party);
    return p ? IPyCliParty::At(p->henchmen, index) : nullptr;
}

uint32_t PyCliPartyGetHenchmanCount(uint32_t party) {
    const Party * p = PyCliFindParty(party);
    return p ? uint32_t(p->henchmen.size()) : 0;
}

const PartyClient::Hero * PyCliPartyGetHero(uint32_t party, uint32_t index) {
    const Party * p = PyCliFindParty(party);
    return p ? IPyCliParty::At(p->heroes, index) : nullptr;
}

uint32_t PyCliPartyGetHeroCount(uint32_t party) {
    const Party * p = PyCliFindParty(party);
    return p ? uint32_t(p->heroes.size()) : 0;
}

const uint32_t * PyCliPartyGetMinion(uint32_t party, uint32_t index) {
    const Party * p = PyCliFindParty(party);
    return p ? IPyCliParty::At(p->minions, index) : nullptr;
}

uint32_t PyCliPartyGetMinionCount(uint32_t party) {
    const Party * p = PyCliFindParty(party);
    return p ? uint32_t(p->minions.size()) : 0;
}

const MemberSlot * PyCliPartyGetSlot(uint32_t party, uint32_t index) {
    const Party * p = IPyCliParty::Ordered(party);
    return p ? IPyCliParty::At(p->order, index) : nullptr;
}

const MemberSlot * PyCliPartyFindSlotByAgent(uint32_t party, uint32_t agent) {
    const Party * p = IPyCliParty::Ordered(party);
    return p ? IPyCliParty::Lookup(p, p->agentIndex, agent) : nullptr;
}

const MemberSlot * PyCliPartyFindSlotByPlayer(uint32_t party, uint32_t player) {
    const Party * p = IPyCliParty::Ordered(party);
    return p ? IPyCliParty::Lookup(p, p->playerIndex, player) : nullptr;
}

bool PyCliPartyHasAgent(uint32_t party, uint32_t agent) {
    return PyCliPartyFindSlotByAgent(party, agent) != nullptr;
}

bool PyCliPartyHasName(uint32_t party, const wchar_t * name) {
    ASSERT(name);
    for (uint32_t i = 0, n = PyCliPartyGetHenchmanCount(party); i < n; ++i) {
        const PartyClient::Henchman * henchman = PyCliPartyGetHenchman(party, i);
        if (henchman && std::wcsncmp(henchman->name, name, PYCLI_HENCHMAN_NAME_UNITS) == 0)
            return true;
    }
    return false;
}

bool PyCliPartyLookupHelper(uint32_t party, uint32_t player) {
    return PyCliPartyFindSlotByPlayer(party, player) != nullptr;
}

bool PyCliPartyFindMember(uint32_t party, uint32_t player, uint32_t * index) {
    return IPyCliParty::IndexOf(PyCliFindParty(party), &Party::members, &PartyClient::Member::player, player, index);
}

bool PyCliPartyFindHenchman(uint32_t party, uint32_t agent, uint32_t * index) {
    return IPyCliParty::IndexOf(PyCliFindParty(party), &Party::henchmen, &PartyClient::Henchman::agent, agent, index);
}

bool PyCliPartyFindHero(uint32_t party, uint32_t agent, uint32_t * owner) {
    const Party * p = PyCliFindParty(party);
    uint32_t index = 0;
    if (!IPyCliParty::IndexOf(p, &Party::heroes, &PartyClient::Hero::agent, agent, &index))
        return false;
    *owner = p->heroes[index].owner;
    return true;
}

bool PyCliMemberHasOption(uint32_t party, uint32_t player) {
    const Party * p = PyCliFindParty(party);
    if (!p)
        return true;
    uint32_t index = 0;
    ASSERT(PyCliPartyFindMember(party, player, &index));
    return p->members[index].flags & PartyClient::MEMBER_FLAG_OPTION;
}

const PartyClient::Member * PyCliGetArrivedMember(uint32_t n) {
    const CContext * c = PyCliGetContext();
    ASSERT(c->own);
    if (n >= c->arrivals.size())
        return nullptr;
    uint32_t index = 0;
    // The arrival list only keeps players that are members.
    ASSERT(PyCliPartyFindMember(0, c->arrivals[c->arrivals.size() - 1 - n], &index));
    return &c->own->members[index];
}

bool PyCliIsInvitedBy(uint32_t player) {
    for (const Party * p : PyCliGetContext()->outgoing)
        for (const PartyClient::Member & member : p->members)
            if (member.player == player)
                return true;
    return false;
}

void PyCliCollectInvitations(std::vector<uint32_t> * ids) {
    for (const Party * p : PyCliGetContext()->incoming)
        ids->push_back(p->id);
}

void PyCliCollectRequests(std::vector<uint32_t> * ids) {
    for (const Party * p : PyCliGetContext()->outgoing)
        ids->push_back(p->id);
}

bool PyCliBattleVisible(const PartyClient::BattleEntry & entry) {
    if (entry.tournament && !MsCliTournGetEntry(entry.tournament))
        return false;
    switch (entry.kind) {
    case 6: return entry.tournament && !MsCliTournFindById(entry.tournament);
    case 7:
    case 8: return entry.tournament && MsCliTournFindById(entry.tournament);
    default: return true;
    }
}

const PartyClient::BattleEntry * PyCliGetParty(uint32_t * cursor) {
    const CContext * c = PyCliGetContext();
    for (uint32_t i = *cursor; i < c->battles.size(); ++i) {
        const PartyClient::BattleEntry * entry = c->battles[i].get();
        if (entry && PyCliBattleVisible(*entry)) {
            *cursor = i + 1;
            return entry;
        }
    }
    *cursor = uint32_t(c->battles.size());
    return nullptr;
}

const PartyClient::BattleEntry * PyCliGetPartyById(uint32_t id) {
    const CContext * c = PyCliGetContext();
    return id < c->battles.size() ? c->battles[id].get() : nullptr;
}

void PyCliSetMemberAgent(uint32_t player, uint32_t agent) {
    CContext * c = PyCliGetContext();
    uint32_t index = 0;
    if (!c->own || !PyCliPartyFindMember(0, player, &index))
        return;
    PartyClient::Member & member = c->own->members[index];
    // Also after an update, which kept the player listed but not its agent.
    PyCliDropArrival(player);
    member.agent = agent;
    if (agent)
        c->arrivals.push_back(player);
    PyCliPost(UI_MSG_PARTY_MEMBER_UPDATED, PyCliPairNotice{player, agent});
}

void PyCliAddMinion(uint32_t party, uint32_t agent) {
    CContext * c = PyCliGetContext();
    Party * p = PyCliFindParty(party);
    if (!p) {
        // Only an id of its own gets a record: id 0 is the own party, which this does not create.
        if (!party)
            return;
        if (c->parties.size() <= party)
            c->parties.resize(party + 1);
        c->parties[party] = std::make_unique<Party>();
        p = c->parties[party].get();
        p->id = party;
    }
    if (std::find(p->minions.begin(), p->minions.end(), agent) != p->minions.end())
        return;
    p->minions.push_back(agent);
    PyCliMarkDirty(p);
    PyCliPost(UI_MSG_PARTY_MINION_ADDED, PyCliPairNotice{party, agent});
    AvCharUpdatePartyMark(agent);
}

void PyCliRemoveMinion(uint32_t party, uint32_t agent) {
    if (Party * p = PyCliFindParty(party)) {
        const auto it = std::find(p->minions.begin(), p->minions.end(), agent);
        if (it != p->minions.end()) {
            p->minions.erase(it);
            PyCliMarkDirty(p);
            PyCliPost(UI_MSG_PARTY_MINION_REMOVED, PyCliPairNotice{party, agent});
        }
    }
    AvCharUpdatePartyMark(agent);
}
