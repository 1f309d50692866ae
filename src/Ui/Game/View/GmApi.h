// Helpers of the in-game windows.
#pragma once
#include <cstdint>

// Seconds a text stays on screen: 1 + 0.075 per character.
float GmTextDisplayTime(const wchar_t text[]);
// The text id telling an unlockable item's unlock state, GM_UNLOCK_TEXT_NONE when none.
constexpr uint32_t GM_UNLOCK_TEXT_NONE = 100298;
uint32_t GmUnlockItemTextId(uint32_t itemType, uint32_t flags);
