// Small hosts of the in-game screen: the placement container that lays its children out against
// the side of the screen it sits on, the frame queue that shows its notices one at a time across
// all queues by priority and arrival, the mission picture and the re-authentication panel.
#pragma once
#include "Engine/Frame/Frame.h"

// Placement container (its procedure: UiMissionStatusProc). Anchor flags, from the container's
// place on its parent: left or right edge, lower or upper edge; neither of an axis centres.
constexpr uint32_t UI_PLACE_ANCHOR_LEFT = 0x02;
constexpr uint32_t UI_PLACE_ANCHOR_BOTTOM = 0x04;
constexpr uint32_t UI_PLACE_ANCHOR_RIGHT = 0x08;
constexpr uint32_t UI_PLACE_ANCHOR_TOP = 0x10;

// Commands: create a child (data: const UiPlaceChild *, result: FrameId *), destroy the child of
// an id (it must exist), the child of an id (result: FrameId *, 0 when none).
constexpr uint32_t UI_PLACE_CREATE = 70;
constexpr uint32_t UI_PLACE_DESTROY = 71;
constexpr uint32_t UI_PLACE_GET = 72;

struct UiPlaceChild {
    uint32_t  style;
    uint32_t  childId;
    FrameProc proc;
    uintptr_t param;
};

void UiMissionStatusProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);

// Frame queue (its procedure: UiNotifyQueueProc; creation parameter: const uint32_t * priority).
// Style: the queue destroys itself once its last entry is gone.
constexpr uint32_t UI_QUEUE_SELF_DESTROY = 0x1000;

// Commands: destroy every entry, dismiss the entry of a child id (it must exist), add an entry
// (data: const UiQueueEntryDef *, result: FrameId *), the entry of a child id (result: FrameId *).
constexpr uint32_t UI_QUEUE_CLEAR = 73;
constexpr uint32_t UI_QUEUE_DISMISS = 74;
constexpr uint32_t UI_QUEUE_ADD = 75;
constexpr uint32_t UI_QUEUE_GET = 77;

// An entry: its caption (encoded, may be null), procedure, creation parameter and child id.
struct UiQueueEntryDef {
    const uint16_t * text;
    FrameProc        proc;
    uintptr_t        param;
    uint32_t         childId;
};

// What the queue sends its entries: shown as the active one, asked whether to hide when
// dismissed (result word preset to 1), told that a newer entry of its queue waits.
constexpr uint32_t UI_QUEUE_ENTRY_ACTIVATED = 70;
constexpr uint32_t UI_QUEUE_ENTRY_DISMISSED = 71;
constexpr uint32_t UI_QUEUE_ENTRY_NEWER = 72;

// What an entry tells its queue (FrNotifyParent): done and hidden; done and left shown; hide me
// while active; queue me again; for 10 and 11 the data points to a uint32_t answer: whether it
// is the active entry, whether a later sibling waits.
constexpr uint32_t UI_QUEUE_NOTE_DONE = 6;
constexpr uint32_t UI_QUEUE_NOTE_DONE_SHOWN = 7;
constexpr uint32_t UI_QUEUE_NOTE_HIDE = 8;
constexpr uint32_t UI_QUEUE_NOTE_AGAIN = 9;
constexpr uint32_t UI_QUEUE_NOTE_IS_ACTIVE = 10;
constexpr uint32_t UI_QUEUE_NOTE_LATER_WAITS = 11;

// Broadcast when an entry is shown (1) or hidden (0).
constexpr uint32_t UI_MSG_FRAME_QUEUE_ACTIVE = 0x1000009A;

// An entry's user data word while it is not waiting.
constexpr uintptr_t UI_QUEUE_NOT_WAITING = 0xFFFFFFFF;

void    UiNotifyQueueProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
FrameId UiFrameQueueAdd(FrameId queue, const UiQueueEntryDef & entry);
// The entry showing now, 0 when none.
FrameId UiFrameQueueActive();

#ifdef OV_DEV
// Test seams: the registered queues in walk order, and the next arrival number.
uint32_t UiFrameQueueTestQueues(FrameId out[], uint32_t room);
uint32_t UiFrameQueueTestNextArrival();
void     UiFrameQueueTestSetNextArrival(uint32_t next);
#endif

// Mission picture (creation parameter: const uint32_t * map id; CONST_MAP_NONE shows none yet).
// Styles: no border, no caption. Command: show a map's picture (data: const uint32_t * map id).
constexpr uint32_t UI_MISSION_IMAGE_NO_BORDER = 0x1000;
constexpr uint32_t UI_MISSION_IMAGE_NO_CAPTION = 0x2000;
constexpr uint32_t UI_MISSION_IMAGE_SET = 70;
// Children: the picture and the caption.
constexpr uint32_t UI_MISSION_IMAGE_PICTURE = 0;
constexpr uint32_t UI_MISSION_IMAGE_CAPTION = 1;
// The picture of map 0.
constexpr uint32_t UI_MISSION_IMAGE_MAP0_FILE = 164483;

void UiMissionImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The archive file of a map's picture, 0 for none (a map the mission table lacks is logged).
uint32_t UiMissionImageFile(uint32_t map);

// Re-authentication panel: a text and a button that opens the re-authentication dialog.
constexpr uint32_t UI_REAUTH_BUTTON = 0;
constexpr uint32_t UI_REAUTH_TEXT = 1;
constexpr uint32_t UI_REAUTH_HOST = 2;

void UiReauthProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
