// What the character client asks of its neighbours: the mission client's instance, local
// player and team records, the party client's minions and members, the item client's items.
// Each answers what the neighbour reports; a test sets the answers.
#pragma once
#include <cstdint>

// The current instance kind (2: none).
uint32_t CharCliPeerInstanceKind();
// The local player's number in the instance, 0 when none.
uint32_t CharCliPeerPlayerNumber();
// The n-th team record (from 0) with the key, 0 when none.
uint32_t CharCliPeerFindTeamOfAgent(uint32_t key, uint32_t n);
void     CharCliPeerAddMinion(uint32_t party, uint32_t agent);
void     CharCliPeerRemoveMinion(uint32_t party, uint32_t agent);
// Whether the own party (party 0) lists the player number, or else the agent id.
bool     CharCliPeerPartyHasPlayer(uint32_t player);
bool     CharCliPeerPartyHasAgent(uint32_t agent);
// The type byte of an item.
uint32_t CharCliPeerItemType(uint32_t item);

// The answers of the stand-ins.
struct CharCliDevPeers {
    uint32_t instanceKind = 2;
    uint32_t playerNumber = 0;
    // The team records of the one owner the tests use, in order.
    uint32_t teamOwner = 0;
    uint32_t teams[4] = {};
    uint32_t partyPlayers[4] = {};
    uint32_t partyAgents[4] = {};
    uint32_t itemType = 0;
};

#ifdef OV_DEV
// The answers, changed in place by a test (reset with `= {}`).
CharCliDevPeers & CharCliDevGetPeers();
#endif
