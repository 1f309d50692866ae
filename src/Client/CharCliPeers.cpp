// The character client's neighbours as the tests set them. The party calls are recorded.
#include "Client/CharCliPeers.h"
#include "Client/CliRecord.h"

#include <algorithm>
#include <iterator>

namespace ICharCliPeers {

#ifdef OV_DEV
// Answers the character client's queries from one shared set of values, s_peers. With OV_DEV a
// test changes them in place through CharCliDevGetPeers, and later queries see the change; without
// it they stay at the defaults. Adding or removing a minion is only recorded and doesn't alter any
// answer.
CharCliDevPeers s_peers;
#else
// Needs no initializer although const, because each member of the struct has a default.
const CharCliDevPeers s_peers;
#endif

// Free places in the arrays hold 0, so without the first test a value of 0 would count as listed.
bool Lists(const uint32_t (&values)[4], uint32_t value) {
    return value && std::find(std::begin(values), std::end(values), value) != std::end(values);
}

} // namespace ICharCliPeers

using ICharCliPeers::s_peers;

uint32_t CharCliPeerInstanceKind() {
    return s_peers.instanceKind;
}

uint32_t CharCliPeerPlayerNumber() {
    return s_peers.playerNumber;
}

uint32_t CharCliPeerFindTeamOfAgent(uint32_t key, uint32_t n) {
    // An n of 4 or more gives 0, so a caller counting up from 0 always reaches an end.
    if (key != s_peers.teamOwner || n >= std::size(s_peers.teams))
        return 0;
    return s_peers.teams[n];
}

void CharCliPeerAddMinion(uint32_t party, uint32_t agent) {
    CCliCall("PyCliAddMinion").U(party).U(agent);
}

void CharCliPeerRemoveMinion(uint32_t party, uint32_t agent) {
    CCliCall("PyCliRemoveMinion").U(party).U(agent);
}

bool CharCliPeerPartyHasPlayer(uint32_t player) {
    return ICharCliPeers::Lists(s_peers.partyPlayers, player);
}

bool CharCliPeerPartyHasAgent(uint32_t agent) {
    return ICharCliPeers::Lists(s_peers.partyAgents, agent);
}

uint32_t CharCliPeerItemType(uint32_t) {
    return s_peers.itemType;
}

#ifdef OV_DEV
CharCliDevPeers & CharCliDevGetPeers() {
    return s_peers;
}
#endif
