// Stands in for the mission client's tournaments until they are built: there are none.
#include "Client/MsCliTourn.h"

const MissionClient::Tournament * MsCliTournGetEntry(uint32_t) {
    return nullptr;
}

uint32_t MsCliTournFindById(uint32_t) {
    return 0;
}

void MsCliTournUpdateStatus() {}
