// The district selector: a drop list of the current district's group and number, the group's
// other districts and languages, the international district or the way back, and an entry that
// opens the district dialog (region, language and number lists with OK and Cancel).
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// A district: map (UI_DISTRICT_MAP_NONE: none), territory, language and number (0: any
// district of the group).
struct DistrictTarget {
    uint32_t mapId;
    int32_t  territory;
    int32_t  language;
    uint32_t number;

    bool operator==(const DistrictTarget &) const = default;
};

constexpr uint32_t UI_DISTRICT_MAP_NONE = 877;
constexpr int32_t  UI_DISTRICT_TERRITORY_NONE = 7;
constexpr int32_t  UI_DISTRICT_TERRITORY_INTERNATIONAL = -2;
constexpr int32_t  UI_DISTRICT_LANGUAGE_NONE = 18;
// The largest number a list entry holds.
constexpr uint32_t UI_DISTRICT_NUMBER_MAX = 0xFFF;

// Broadcast with a DistrictTarget: the player chose to travel there.
constexpr uint32_t UI_MSG_TRAVEL_TO_DISTRICT = 0x1000017A;
// Broadcast when a travel request ended without travelling.
constexpr uint32_t UI_MSG_TRAVEL_ABORTED = 0x10000171;

// District control: styles, the command and its notification to the parent.
constexpr uint32_t UI_DISTRICT_FULL_WIDTH = 0x1000;
constexpr uint32_t UI_DISTRICT_TRAVEL = 0x2000;
constexpr uint32_t UI_DISTRICT_SET_CURRENT = 70;  // data: const DistrictTarget *
constexpr uint32_t UI_DISTRICT_PICKED = 6;        // data: const DistrictTarget *
// Children: the drop list, the dialog, the confirmation box.
constexpr uint32_t UI_DISTRICT_CHILD_LIST = 0;
constexpr uint32_t UI_DISTRICT_CHILD_DIALOG = 1;
constexpr uint32_t UI_DISTRICT_CHILD_BOX = 2;

// District dialog: the command filling it, its notifications (data: const DistrictTarget *,
// none for Cancel) and its children.
constexpr uint32_t UI_DISTRICT_DLG_FILL = 70;
constexpr uint32_t UI_DISTRICT_DLG_OK = 70;
constexpr uint32_t UI_DISTRICT_DLG_CANCEL = 71;
constexpr uint32_t UI_DISTRICT_DLG_CHANGED = 72;
constexpr uint32_t UI_DISTRICT_DLG_TRAVEL = 0x1000;
enum : uint32_t {
    UI_DISTRICT_DLG_CHILD_OK = 0,
    UI_DISTRICT_DLG_CHILD_CANCEL = 1,
    UI_DISTRICT_DLG_CHILD_NUMBER = 2,
    UI_DISTRICT_DLG_CHILD_LANGUAGE = 3,
    UI_DISTRICT_DLG_CHILD_REGION = 4,
};

// No creation parameter.
void UiCtlDistrictProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// Created by the district control as its child 1.
void UiCtlDistrictDlgProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// What the selector asks of the account, the connection, the mission client, the count cache
// and the preferences.
struct UiDistrictWorld {
    int32_t (*accountTerritory)();
    int32_t (*currentTerritory)();
    bool (*compatible)(int32_t accountTerritory, int32_t territory);
    const uint32_t * (*languages)(int32_t territory, uint32_t * count);
    uint32_t (*districtLanguage)(int32_t territory, uint32_t language);
    uint32_t (*countsQuery)(uint32_t mapId, int32_t territory);
    uint32_t (*countsGet)(uint32_t mapId, int32_t territory, uint32_t language);
    void (*countsRequest)(uint32_t mapId, int32_t territory);
    uint32_t (*playerMap)();
    int32_t (*playerDistrict)();
    uint32_t (*playerLanguage)();
    uint32_t (*mapType)(uint32_t mapId);
    int32_t (*textLanguage)();
    uint32_t (*pref)(uint32_t id);
};

#ifdef OV_DEV
// Development seam for tests and the gallery: the world the selector asks (null: the program's).
void UiDistrictSetWorld(const UiDistrictWorld * world);
#endif
