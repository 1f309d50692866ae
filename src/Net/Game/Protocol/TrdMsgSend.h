// The trade client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void TrdCliSend0(uint32_t value1);
void TrdCliSendCancel();
void TrdCliSendAddItem(uint32_t value1, uint32_t value2);
void TrdCliSend3(uint32_t value1);
void TrdCliSendAccept();
void TrdCliSendRemoveItem(uint32_t value1, uint32_t value2);
void TrdCliSend6();
void TrdCliSendSubmitOffer();
