// The guild requests: each checks the own rank or the invitation store, then refuses by posting
// the reason with the caller's token or hands the request to its sender.
#include "Client/Guild/GuCliModel.h"
#include "Net/Game/Protocol/GuMsgSend.h"

namespace IGuCliRequest {

// True when the own rank allows it; else the refusal is posted.
bool RankAtLeast(uint32_t rank, uint32_t token, bool exactly = false) {
    const uint32_t own = GuCliGetContext()->rank;
    // With an own rank of 6, a request for at least 5 passes and one for exactly 5 is refused.
    if (exactly ? own == rank : own >= rank)
        return true;
    const uint32_t payload[] = {token, GUCLI_REASON_RANK};
    GuCliPost(UI_MSG_GUILD_ERROR, payload);
    return false;
}

// Shared by accept and decline, which differ only in the sender passed in. The invitation stays in
// the store; it leaves when the server's removal message arrives. Inside this namespace the
// function hides the record type of the same name, hence the qualified type below.
void Invitation(uint32_t id, uint32_t token, void (*send)(uint32_t, const uint8_t *, uint32_t)) {
    if (const GuildClient::Invitation * i = GuCliGetInvitation(id)) {
        send(token, i->key, i->kind);
        return;
    }
    const uint32_t payload[] = {token, GUCLI_REASON_NO_INVITATION};
    GuCliPost(UI_MSG_GUILD_ERROR, payload);
}

} // namespace IGuCliRequest

using namespace IGuCliRequest;

void GuCliRequest186(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(5, token))
        GuCliSend186(token, name);
}

// The only request here that wants rank 5 exactly, so a higher rank is refused too.
void GuCliRequest187(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(5, token, true))
        GuCliSend187(token, name);
}

// The three invite requests share one sender and differ in the kind, its last argument; kind 0
// needs rank 5, kinds 1 and 2 need rank 4.
void GuCliInviteKind0(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(5, token))
        GuCliSendInvite(token, name, 0);
}

void GuCliInviteMember(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSendInvite(token, name, 1);
}

void GuCliInviteGuest(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSendInvite(token, name, 2);
}

void GuCliInviteAccept(uint32_t invitation, uint32_t token) {
    Invitation(invitation, token, GuCliSendInviteAccept);
}

void GuCliInviteDecline(uint32_t invitation, uint32_t token) {
    Invitation(invitation, token, GuCliSendInviteDecline);
}

void GuCliRequest191(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSend191(token, name);
}

void GuCliRequest192(uint32_t value, uint32_t token) {
    if (RankAtLeast(5, token))
        GuCliSend192(token, value);
}

void GuCliRequest193(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSend193(token, name);
}

// Has no rank check and posts no refusal: when the own guild leads the alliance, the call does
// nothing and the token gets no answer from here.
void GuCliRequest195(uint32_t token) {
    const uint32_t own = GuCliGetContext()->ownId;
    if (GuCliGetAllianceLeader() != own)
        GuCliSend195(token);
}

void GuCliRequest196(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSend196(token, name);
}

void GuCliSetAnnouncement(const wchar_t * text, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSendAnnouncement(token, text);
}

// The kind comes before the name in this sender, the reverse of GuCliSendInvite.
void GuCliRequest198Kind0(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSend198(token, 0, name);
}

void GuCliRequest198Kind2(const wchar_t * name, uint32_t token) {
    if (RankAtLeast(4, token))
        GuCliSend198(token, 2, name);
}
