// The mission client's tournament state, a member of its context.
#pragma once
#include "Client/CliCap.h"
#include "Client/Mission/MsCliTourn.h"

namespace MissionClient {

struct TournamentTable {
    std::vector<std::unique_ptr<Tournament>> entries;   // by id; gaps are null
    uint32_t                                 count = 0;
};

constexpr uint32_t TOURN_NOTICE_SHOWN = 0x2;

struct TournamentState {
    TournamentTable                                     tables[2];
    uint32_t                                            current = 0;    // the table the queries read
    uint32_t                                            building = 0;   // the table the messages change
    uint32_t                                            noticeFlags = 0;
    std::vector<TournamentRegistration>                 registrations;
    std::vector<std::unique_ptr<TournamentParticipant>> pending;
    CCliCap                                             pendingCap;
};

} // namespace MissionClient

// Frees both tables, the registrations and the pending participants.
void MsCliTournReset(MissionClient::TournamentState * state);
