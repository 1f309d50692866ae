// The cinematic client's handlers of the game server's cinematic messages.
#pragma once
#include <cstdint>

void CiCliOnMsg256();
void CiCliOnMsg257(uint32_t value1, uint32_t value2);
void CiCliOnMsg258(uint32_t value);
void CiCliOnMsg259(uint32_t value);
void CiCliOnMsg260(uint32_t value1, uint32_t value2, const wchar_t text[]);
void CiCliOnMsg261();
// The script bytes of a cinematic.
void CiCliOnMsg262(uint32_t count, const uint8_t bytes[]);
void CiCliOnMsg263();
// Forgets the cinematic state of a game session.
void CiCliReset();
