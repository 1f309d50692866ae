// The mission client's observable matches: the list the server sends on request, published as a
// whole when the server says it is complete.
#pragma once
#include "Client/CliCap.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

enum : uint32_t {
    UI_MSG_MISSION_OBSERVE_LIST = 0x1000010d,
};

constexpr uint32_t MSCLI_OBSERVE_PARTIES = 2;
constexpr uint32_t MSCLI_OBSERVE_EMBLEM_WORDS = 7;
// Matches of one list; the server's further ones are dropped.
constexpr uint32_t MSCLI_OBSERVE_MAX_MATCHES = 1024;

namespace MissionClient {

struct ObservableParty {
    uint32_t        colour;   // 0 none, else a team colour index
    uint32_t        flagA;
    uint32_t        flagB;    // the party has an emblem
    uint32_t        emblem[MSCLI_OBSERVE_EMBLEM_WORDS];
    const wchar_t * name;     // into the match's name buffer; null for a missing party
};

// What the queries answer.
struct ObservableMatchInfo {
    uint32_t        matchId;
    uint32_t        map;
    uint32_t        sort;
    uint32_t        category;
    uint32_t        kind;
    uint32_t        e;
    uint32_t        partyCount;
    ObservableParty parties[MSCLI_OBSERVE_PARTIES];
};

struct ObservableMatch {
    ObservableMatchInfo  info;
    std::vector<wchar_t> names;
};

struct ObserveState {
    std::vector<std::unique_ptr<ObservableMatch>>        incoming;
    CCliCap                                              incomingCap;
    std::vector<std::unique_ptr<ObservableMatch>>        published;
    std::unordered_map<uint32_t, const ObservableMatch *> byId;
    uint32_t                                             requestTime = 0;   // ms clock, 0 = never
};

} // namespace MissionClient

uint32_t                                   MsCliObserveGetMatchCount();
// Null past the end.
const MissionClient::ObservableMatchInfo * MsCliObserveGetMatch(uint32_t index);
const MissionClient::ObservableMatchInfo * MsCliObserveFindMatch(uint32_t matchId);
// The match must be published.
void                                       MsCliObserveRequestMatch(uint32_t matchId);
// Asks for the list at most every 15 s; a call in between only announces the list again.
void                                       MsCliObserveRefresh();

void MsCliObserveReset(MissionClient::ObserveState * state);
