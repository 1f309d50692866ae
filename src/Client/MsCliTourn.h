// What the party client asks of the mission client's tournaments.
#pragma once
#include <cstdint>

namespace MissionClient {
struct Tournament;
}

// The tournament of an id, or null.
const MissionClient::Tournament * MsCliTournGetEntry(uint32_t id);
// The value of the first registration for the tournament, or 0.
uint32_t MsCliTournFindById(uint32_t id);
// Refreshes the tournament status notice.
void MsCliTournUpdateStatus();
