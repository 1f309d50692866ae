// The guild client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void GuCliSend186(uint32_t value1, const wchar_t * text2);
void GuCliSend187(uint32_t value1, const wchar_t * text2);
void GuCliSendInvite(uint32_t value1, const wchar_t * text2, uint32_t value3);
void GuCliSendInviteAccept(uint32_t value1, const uint8_t * bytes2, uint32_t value3);
void GuCliSendInviteDecline(uint32_t value1, const uint8_t * bytes2, uint32_t value3);
void GuCliSend191(uint32_t value1, const wchar_t * text2);
void GuCliSend192(uint32_t value1, uint32_t value2);
void GuCliSend193(uint32_t value1, const wchar_t * text2);
void GuCliSendRequest194(uint32_t value1);
void GuCliSend195(uint32_t value1);
void GuCliSend196(uint32_t value1, const wchar_t * text2);
void GuCliSendAnnouncement(uint32_t value1, const wchar_t * text2);
void GuCliSend198(uint32_t value1, uint32_t value2, const wchar_t * text3);
