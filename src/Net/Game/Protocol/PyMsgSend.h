// The party client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void PyCliSendEnterMission();
void PyCliSendEnterMissionAlt();
void PyCliSendRequest161();
void PyCliSendSetReady(uint32_t value1);
void PyCliSendAcceptInvitation(uint32_t value1);
void PyCliSendRequest164(uint32_t value1);
void PyCliSendRejectInvitation(uint32_t value1);
void PyCliSendJoin(uint32_t value1);
void PyCliSendInviteAgent(uint32_t value1);
void PyCliSendInviteByName(const wchar_t * text1);
void PyCliSendRequest169();
void PyCliSendRequest170();
void PyCliSendRequest171(uint32_t value1, const wchar_t * text2);
void PyCliSendTravelOutpost(uint32_t value1);
void PyCliSendTravel(uint32_t value1, uint32_t value2, uint32_t value3);
void PyCliSendRequest174();
void PyCliSendKickMember(uint32_t value1);
void PyCliSendLeaveParty(uint32_t value1);
void PyCliSendSearch(uint32_t value1, const wchar_t * text2, uint32_t value3);
void PyCliSendRequest178();
void PyCliSendSearchRequest179(uint32_t value1);
void PyCliSendSearchRequest180(uint32_t value1);
void PyCliSendSearchRequest181(uint32_t value1);
void PyCliSendSetPlayerFlag(uint32_t value1);
void PyCliSendRequest183(const uint8_t * bytes1, uint32_t value2);
void PyCliSendRequest184(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4, uint32_t value5);
void PyCliSendRequest185(uint32_t value1);
