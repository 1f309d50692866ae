// The item client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void ItCliSendItemAction107(uint32_t value1);
void ItCliSendUseItemOnItem(uint32_t value1, uint32_t value2, uint32_t value3);
void ItCliSendItemToSlot(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void ItCliSendItemAction111(uint32_t value1);
void ItCliSendApplyItems(uint32_t value1, uint32_t count2, const uint32_t * values2);
void ItCliSendItemAction113(uint32_t value1, uint32_t value2);
void ItCliSendItemOnItem114(uint32_t value1, uint32_t value2);
void ItCliSendUseTome(uint32_t value1, uint32_t value2);
void ItCliSendItemAction118(uint32_t value1);
void ItCliSendItemMove(uint32_t value1, uint32_t value2, uint32_t value3);
void ItCliSendItemAction121(uint32_t value1);
void ItCliSendBagAction122(uint32_t value1, uint32_t value2);
void ItCliSendItemSplitMove(uint32_t value1, uint32_t value2, uint32_t value3, uint32_t value4);
void ItCliSendAgentEquipItem(uint32_t value1, uint32_t value2, uint32_t value3);
void ItCliSendCancel126();
void ItCliSendCancel127();
void ItCliSendCancel128();
void ItCliSendItemAction129(uint32_t value1);
void ItCliSendChangeGold(uint32_t value1, uint32_t value2);
void ItCliSendEquipBag(uint32_t value1, uint32_t value2, uint32_t value3);
void ItCliSendItemAction132(uint32_t value1);
void ItCliSendRequest133(uint32_t value1, uint32_t value2);
void ItCliSendAgentItem134(uint32_t value1, uint32_t value2);
void ItCliSendAction135();
void ItCliSendAction136();
void ItCliSendRequest138(uint32_t value1, uint32_t value2);
void ItCliSendRequest139(uint32_t value1);
void ItCliSendAgentSetEquipment(uint32_t value1, uint32_t value2, uint32_t count3, const uint16_t * values3,
                                uint32_t value4, uint32_t value5, uint32_t value6);
