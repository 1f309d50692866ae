// The mission client's requests to the game server, one sender per request (a list as its
// count and first element, a text cut to its field). Nothing is sent once the game connection is gone.
#pragma once
#include <cstdint>

void MsCliSendManifest142();
void MsCliSendConfig143();
void MsCliSendObserve144();
void MsCliSendCreateCode145(const wchar_t * text1, const uint8_t * bytes2);
void MsCliSendConfig146();
void MsCliSendFeat147(uint32_t value1, uint32_t value2);
void MsCliSendObserveMatch(uint32_t value1);
void MsCliSendObserveList();
void MsCliSendConfig151(const uint8_t * bytes1);
void MsCliSendConfig152(uint32_t value1, uint32_t value2);
// count: at most 112 bytes.
void MsCliSendManifestMask(uint32_t count, const uint8_t * mask);
void MsCliSendManifest154(uint32_t value1);
void MsCliSendLanguageA(uint32_t value1);
void MsCliSendLanguageB(uint32_t value1);
void MsCliSendTourn157(uint32_t value1, uint32_t value2, uint32_t value3);
