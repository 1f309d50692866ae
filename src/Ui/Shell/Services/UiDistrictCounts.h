// District population counts per (map, territory): asked of the authentication server on
// demand, kept while the UI context lives, announced to the frames on arrival.
#pragma once
#include "Base/rtl/List.h"
#include "Engine/Events/Evt.h"

#include <cstdint>

constexpr uint32_t UI_DISTRICT_LANGUAGES = 11;
// Broadcast when counts arrived; its record is UiDistrictCountsArrived.
constexpr uint32_t UI_MSG_DISTRICT_COUNTS_ARRIVED = 0x1000016E;

struct UiDistrictCountsArrived {
    uint32_t mapId;
    int32_t  territory;
};

struct UiDistrictCountsEntry {
    CListLink link;
    uint32_t  mapId;
    int32_t   territory;
    uint32_t  counts[UI_DISTRICT_LANGUAGES];  // districts per district language
    uint32_t  known;                          // 1 once an answer arrived
    uint32_t  pending;                        // 1 while a request is out
    uint32_t  answerMs;                       // millisecond clock of the last answer; -1 before
};

enum : uint32_t {
    UI_DISTRICT_COUNTS_NONE  = 0,
    UI_DISTRICT_COUNTS_FRESH = 1,  // known and at most 30 s old, or still waiting
    UI_DISTRICT_COUNTS_STALE = 2,
};

// The cache exists between these two; the handler hears the application messages meanwhile.
void UiDistrictCountsInit();
void UiDistrictCountsShutdown();
void UiDistrictCountsClear();
// Frees the entries answered more than 300 s ago, and those never answered.
void UiDistrictCountsPurge();
const UiDistrictCountsEntry * UiDistrictCountsFind(uint32_t mapId, int32_t territory);
uint32_t UiDistrictCountsQuery(uint32_t mapId, int32_t territory);
// The entry must exist; language 0-10.
uint32_t UiDistrictCountsGetCount(uint32_t mapId, int32_t territory, uint32_t language);
// Asks the server unless an answer is on its way or at most 30 s old.
void UiDistrictCountsRequest(uint32_t mapId, int32_t territory);
// Handler of the application messages (event type 35).
void UiDistrictCountsOnReply(const EvtDispatch * dispatch, const void * data);
