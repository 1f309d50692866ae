// The customise page of the options window, in game only: a check box per movable window of the
// in-game view to show or hide it, a place handle over every such window while the page exists,
// and buttons that put every window back to its default placement or undo the placement
// changes made since the page opened. Placements are window preferences, stored at once.
#pragma once
#include "Engine/Frame/Frame.h"

// Broadcast by the page when it opens; the in-game view answers through the result pointer.
constexpr uint32_t UI_MSG_CUSTOMIZE_QUERY_WINDOWS = 0x10000169;

// Flag bit of a window: it gets no visibility check box.
constexpr int32_t DLG_CUSTOMIZE_NO_CHECK_BOX = 0x1;

// The answer to the query: the windows of `frame`, each with its child id, flags and window
// preference slot, and the child id of the first place handle (the others follow it).
struct DlgCustomizeQuery {
    FrameId         frame;
    uint32_t        count;
    const int32_t * childIds;
    const int32_t * flags;
    const int32_t * windowSlots;
    int32_t         firstPlaceId;
};

// Children of the page.
enum : uint32_t {
    DLG_CUSTOMIZE_RESET = 0,
    DLG_CUSTOMIZE_UNDO = 1,
    DLG_CUSTOMIZE_TEXT_PLACE = 2,
    DLG_CUSTOMIZE_TEXT_SHOW = 3,
    DLG_CUSTOMIZE_HEADER = 4,
    DLG_CUSTOMIZE_WINDOWS = 5,
};

void DlgCustomizeProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The check-box list; its creation parameter points to the query's answer (read on creation).
// The check boxes' child ids are the windows' slots.
void DlgCustomizeListProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
