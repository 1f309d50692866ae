// Travel destinations and the game-screen frame's travel: through the party inside a party
// outpost, else through the mission client's redirects behind a cancel box.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

struct DistrictTarget;

enum : uint32_t {
    UI_TRAVEL_KIND_INSTANCE = 0,
    UI_TRAVEL_KIND_MAP = 1,
    UI_TRAVEL_KIND_RETURN = 2,
    UI_TRAVEL_KIND_NONE = 3,
};

// A destination; the defaults mean "any" or "none".
struct UiTravelTarget {
    uint8_t  instanceKey[16] = {};  // a game instance to rejoin (kind 0)
    uint32_t district = 0;          // 0: any district
    int32_t  language = -1;         // -1: any
    uint32_t map = 877;             // 877: none
    int32_t  territory = -3;        // -3: the current territory
    uint32_t kind = UI_TRAVEL_KIND_NONE;
};
static_assert(sizeof(UiTravelTarget) == 36);

UiTravelTarget UiTravelTargetMap(uint32_t map);
UiTravelTarget UiTravelTargetDistrict(const DistrictTarget & district);
UiTravelTarget UiTravelTargetInstance(const uint8_t key[16]);
UiTravelTarget UiTravelTargetReturn();
// A map whose constant record makes it an outpost.
bool UiTravelIsOutpost(const UiTravelTarget & target);

// Messages that ask the game-screen frame for travel (UI_MSG_TRAVEL_TO_DISTRICT is the district
// selector's).
constexpr uint32_t UI_MSG_TRAVEL_MAP549 = 0x10000176;
constexpr uint32_t UI_MSG_TRAVEL_RECORD = 0x10000177;      // data: the 16-byte instance key
constexpr uint32_t UI_MSG_TRAVEL_LAST_OUTPOST = 0x10000178;
constexpr uint32_t UI_MSG_TRAVEL_KIND2 = 0x10000179;

// Travels to the target; the flag (0 or 1) goes to the party's requests only. The target is
// remembered for a repeat.
void UiGameTravel(FrameId frame, const UiTravelTarget & target, uint32_t flag);
