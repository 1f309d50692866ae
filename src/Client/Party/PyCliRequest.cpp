// The party requests: each tests the party state in a fixed order, then refuses with a reason or
// hands the request to its sender.
#include "Base/rtl/EdError.h"
#include "Client/Mission/MsCli.h"
#include "Client/Party/PyCliModel.h"
#include "Net/Game/Protocol/PyMsgSend.h"

#include <algorithm>

using PartyClient::CContext;

namespace IPyCliRequest {

CContext * Own() {
    CContext * c = PyCliGetContext();
    ASSERT(c->own);
    return c;
}

bool InParty(const CContext * c) {
    return c->state & PYCLI_STATE_IN_PARTY;
}

bool Pending(const CContext * c) {
    return c->state & PYCLI_STATE_PENDING;
}

// Posts the reason unless it is none; true when the request may go out.
bool Allowed(uint32_t reason) {
    if (reason == PYCLI_REASON_NONE)
        return true;
    PyCliPostReason(UI_MSG_PARTY_REQUEST_REFUSED, reason);
    return false;
}

// 163-165, only in a party. The party must be in the list: a caller answers only what the lists offered.
void Answer(std::vector<PartyClient::Party *> CContext::*list, uint32_t party, void (*send)(uint32_t)) {
    const CContext * c = Own();
    if (!InParty(c))
        return;
    const PartyClient::Party * p = PyCliFindParty(party);
    ASSERT(p && std::find((c->*list).begin(), (c->*list).end(), p) != (c->*list).end());
    send(party);
}

// 159 and 160: `battleList` is the state of bit 6 they refuse.
bool EnterAllowed(bool battleList) {
    const CContext * c = Own();
    uint32_t reason = PYCLI_REASON_NONE;
    if (!InParty(c))
        reason = PYCLI_REASON_NO_PARTY;
    if (bool(c->state & PYCLI_STATE_BATTLE_LIST) == battleList)
        reason = PYCLI_REASON_FORBIDDEN;
    if (Pending(c))
        reason = PYCLI_REASON_PENDING;
    return Allowed(reason);
}

} // namespace IPyCliRequest

using namespace IPyCliRequest;

void PyCliEnterMission() {
    if (!EnterAllowed(true))
        return;
    PyCliSendEnterMission();
    PyCliGetContext()->state |= PYCLI_STATE_PENDING_ENTER;
}

void PyCliEnterMissionAlt() {
    if (!EnterAllowed(false))
        return;
    PyCliSendEnterMissionAlt();
    PyCliGetContext()->state |= PYCLI_STATE_PENDING_ENTER;
}

void PyCliRequestAction161() {
    const CContext * c = PyCliGetContext();
    if (!(c->pendingFlags & PartyClient::PENDING_RECORD_SET)) {
        PyCliSendRequest161();
        return;
    }
    PyCliPost(UI_MSG_PARTY_PENDING_RECORD,
              PyCliPendingRecord{uint32_t(c->pendingValues.size()), c->pendingValues.data(),
                                 uint32_t(c->pendingTriples.size() / 3), c->pendingTriples.data()});
}

void PyCliSetReady(uint32_t value) {
    CContext * c = Own();
    c->state = value ? c->state | PYCLI_STATE_READY : c->state & ~PYCLI_STATE_READY;
    PyCliSendSetReady(value);
}

void PyCliAcceptInvitation(uint32_t party) {
    Answer(&CContext::incoming, party, PyCliSendAcceptInvitation);
}

void PyCliRequestAction164(uint32_t party) {
    Answer(&CContext::outgoing, party, PyCliSendRequest164);
}

void PyCliRejectInvitation(uint32_t party) {
    Answer(&CContext::incoming, party, PyCliSendRejectInvitation);
}

void PyCliRequestJoin(uint32_t id) {
    if (InParty(Own()))
        PyCliSendJoin(id);
}

void PyCliInviteAgent(uint32_t agent) {
    if (InParty(Own()))
        PyCliSendInviteAgent(agent);
}

void PyCliInviteByName(const wchar_t * name) {
    if (InParty(Own()))
        PyCliSendInviteByName(name);
}

void PyCliKickMember(uint32_t member) {
    if (InParty(Own()))
        PyCliSendKickMember(member);
}

void PyCliLeaveParty(uint32_t value) {
    if (InParty(Own()))
        PyCliSendLeaveParty(value);
}

void PyCliRequestAction169() {
    const PartyClient::Party * own = Own()->own;
    if (own->members.size() + own->henchmen.size() + own->heroes.size() > 1)
        PyCliSendRequest169();
}

void PyCliRequestAction170() {
    if (PyCliGetContext()->state & (PYCLI_STATE_PENDING_170 | PYCLI_STATE_PENDING_TRAVEL)) {
        PyCliPostReason(UI_MSG_PARTY_REQUEST_REFUSED, PYCLI_REASON_FORBIDDEN);
        return;
    }
    CContext * c = Own();
    PyCliSendRequest170();
    c->state |= PYCLI_STATE_PENDING_170;
}

void PyCliRequestAction171(uint32_t entry, const wchar_t * text) {
    CContext * c = Own();
    uint32_t reason = PYCLI_REASON_NONE;
    if (!entry || entry >= c->battles.size() || !c->battles[entry])
        reason = PYCLI_REASON_FORBIDDEN;
    if (!InParty(c))
        reason = PYCLI_REASON_NO_PARTY;
    if (!(c->state & PYCLI_STATE_BATTLE_LIST))
        reason = PYCLI_REASON_FORBIDDEN;
    if (c->entryState)
        reason = PYCLI_REASON_FORBIDDEN;
    if (Pending(c))
        reason = PYCLI_REASON_PENDING;
    if (!Allowed(reason))
        return;
    PyCliSendRequest171(entry, text);
    c->state |= PYCLI_STATE_PENDING_TRAVEL;
}

void PyCliRequestByKey(uint32_t tournament) {
    uint32_t cursor = 0, id = 0;
    while (const PartyClient::BattleEntry * entry = PyCliGetParty(&cursor)) {
        if (entry->tournament == tournament) {
            id = entry->id;
            break;
        }
    }
    PyCliRequestAction171(id, L"");
}

void PyCliTravel(uint32_t map, uint32_t district, uint32_t value) {
    const CContext * c = PyCliGetContext();
    uint32_t reason = PYCLI_REASON_NONE;
    if (!InParty(c))
        reason = PYCLI_REASON_NO_PARTY;
    if (c->entryState)
        reason = PYCLI_REASON_FORBIDDEN;
    if (Pending(c))
        reason = PYCLI_REASON_PENDING;
    if (!Allowed(reason))
        return;
    CContext * own = Own();
    if (map == MSCLI_MAP_NONE)
        PyCliSendTravelOutpost(value);
    else
        PyCliSendTravel(map, district, value);
    own->state |= PYCLI_STATE_PENDING_TRAVEL;
}

void PyCliTravelToOutpost(uint32_t value) {
    PyCliTravel(MSCLI_MAP_NONE, 0, value);
}

void PyCliRequestAction174() {
    CContext * c = PyCliGetContext();
    const uint32_t needed = PYCLI_STATE_477 | PYCLI_STATE_IN_PARTY;
    if ((c->state & needed) != needed || Pending(c) || c->entryState)
        return;
    PyCliSendRequest174();
    c->state |= PYCLI_STATE_PENDING_TRAVEL;
}

void PyCliRequest178() {
    if (InParty(PyCliGetContext()))
        PyCliSendRequest178();
}

void PyCliSetPlayerFlag(uint32_t value) {
    Own();
    PyCliSendSetPlayerFlag(value);
}

void PyCliRequest184(uint32_t map, uint32_t a, uint32_t b, uint32_t c, uint32_t value) {
    PyCliSendRequest184(map, a, b, c, value);
}
