// The guild tabard view: a guild's cape design as a flat picture, 1 wide to 2 high, composed
// once per design through the tabard cache.
#pragma once
#include "Engine/Frame/Frame.h"

// Styles: the player's own guild (refreshed as it changes); the full-size variant; the picture
// with the cape art's second stage.
constexpr uint32_t UI_TABARD_OWN_GUILD = 0x1000;
constexpr uint32_t UI_TABARD_FULL = 0x2000;
constexpr uint32_t UI_TABARD_OVERLAY = 0x4000;

// Shows a record (data: const UiTabardRecord *).
constexpr uint32_t UI_TABARD_SHOW = 70;

// The texture file of the picture's second stage.
constexpr uint32_t UI_TABARD_OVERLAY_FILE = 107270;

// A design as the guild client gives it: the user word and the 28 bytes of cape data, or null
// for the default look.
struct UiTabardRecord {
    int32_t         user;
    const uint8_t * cape;
};

// The creation parameter is a const UiTabardRecord * or 0.
void UiTabardProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
