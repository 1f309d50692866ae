// Travel of the game-screen frame: where a player is sent, and the request that sends them.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

constexpr uint32_t UI_TRAVEL_KIND_INSTANCE = 0, UI_TRAVEL_KIND_MAP = 1, UI_TRAVEL_KIND_RETURN = 2,
                   UI_TRAVEL_KIND_NONE = 3;

struct UiTravelTarget {
    uint8_t  instanceKey[16] = {};  // kind 0
    uint32_t district = 0;          // 0: any
    int32_t  language = -1;         // -1: any
    uint32_t map = 877;             // 877: none
    int32_t  territory = -3;        // -3: the current one
    uint32_t kind = UI_TRAVEL_KIND_NONE;
};
static_assert(sizeof(UiTravelTarget) == 36);

// The flag (0 or 1) goes to the party's requests only.
void UiGameTravel(FrameId frame, const UiTravelTarget & target, uint32_t flag);
