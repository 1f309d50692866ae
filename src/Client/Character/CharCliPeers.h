// What the character client asks of its neighbours: the mission client's instance, local
// player and team records, the party client's minions and members, the item client's items.
// Each answers what the neighbour reports; a test sets the answers of the remaining stand-ins.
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
// The type byte of an item and the file id of its model.
uint32_t CharCliPeerItemType(uint32_t item);
uint32_t CharCliPeerItemModel(uint32_t item);
// The preferences: message 224's skill settings and message 182's character blob (dropped, logged,
// before the preferences are loaded).
void     CharCliPeerSetSkillPrefs(uint32_t n);
void     CharCliPeerImportPrefs(uint32_t length, const void * bytes);

// The answers of the stand-ins.
struct CharCliDevPeers {
    // The preference calls are recorded through the agent view's test seam instead of made.
    bool recordPrefs = false;
};

#ifdef OV_DEV
// The answers, changed in place by a test (reset with `= {}`).
CharCliDevPeers & CharCliDevGetPeers();
#endif
