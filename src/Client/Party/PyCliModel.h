// The party client's context record and what its files share; its members belong to the party
// client's files only.
#pragma once
#include "Client/Party/PyCli.h"
#include "Engine/Frame/Frame.h"

#include <memory>
#include <vector>

namespace PartyClient {

struct IndexEntry {
    uint32_t key;
    uint32_t position;
};

enum class ListKind : uint32_t { NONE, INCOMING, OUTGOING };

struct Party {
    uint32_t                id = 0;
    std::vector<Member>     members;
    std::vector<Henchman>   henchmen;
    std::vector<Hero>       heroes;
    std::vector<uint32_t>   minions;
    std::vector<MemberSlot> order;
    std::vector<IndexEntry> agentIndex;    // sorted by agent
    std::vector<IndexEntry> playerIndex;   // sorted by player number
    uint32_t                flags = 0;
    bool                    orderDirty = false;
    ListKind                list = ListKind::NONE;
};

struct CSearch {
    uint32_t                                  ownId = 0;
    std::vector<uint32_t>                     given;      // bits of the entries the own entry addresses
    std::vector<uint32_t>                     received;   // bits of the entries that address it
    std::vector<std::unique_ptr<SearchEntry>> entries;
};

struct CContext {
    uint32_t                                  pendingFlags = 0;   // bit 0: the record holds 476's answer
    std::vector<std::unique_ptr<BattleEntry>> battles;
    uint32_t                                  state = 0;
    uint32_t                                  option = 0;
    std::vector<Party *>                      incoming;   // in list order
    std::vector<Party *>                      outgoing;
    uint32_t                                  lock = 0;
    std::vector<std::unique_ptr<Party>>       parties;    // by id
    std::unique_ptr<Party>                    staging;
    Party *                                   own = nullptr;
    uint32_t                                  entryState = 0;
    // Player numbers of the own party's members whose agent is known, oldest first.
    std::vector<uint32_t>                     arrivals;
    std::vector<uint32_t>                     pendingValues;
    std::vector<uint32_t>                     pendingTriples;   // three words each
    CSearch                                   search;
};

constexpr uint32_t PENDING_RECORD_SET = 0x1;

} // namespace PartyClient

PartyClient::CContext * PyCliGetContext();
// The party of an id (0: the own party), null when absent.
PartyClient::Party *    PyCliFindParty(uint32_t id);
// The id a notification carries: 0 for the own party.
uint32_t                PyCliNoticeId(const PartyClient::Party * party, uint32_t id);
void                    PyCliMarkDirty(PartyClient::Party * party);
void                    PyCliRaiseLock();
void                    PyCliLowerLock();
void                    PyCliDropArrival(uint32_t player);
void                    PyCliSearchClear(PartyClient::CSearch * search);
bool                    PyCliBattleVisible(const PartyClient::BattleEntry & entry);

void                    PyCliPostEmpty(uint32_t message);
void                    PyCliPostValue(uint32_t message, uint32_t value);

template <class T>
void PyCliPost(uint32_t message, const T & payload) {
    FrBroadcastMessage(message, &payload, 0);
}

// Copies a decoded text slot, cut at its last unit should the terminator be missing.
template <size_t N, size_t M>
void PyCliCopyText(wchar_t (&dst)[N], const uint16_t (&src)[M]) {
    static_assert(N == M);
    size_t n = 0;
    for (; n < N - 1 && src[n]; ++n)
        dst[n] = wchar_t(src[n]);
    dst[n] = 0;
}
