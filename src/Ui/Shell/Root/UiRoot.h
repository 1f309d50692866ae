// The root frame: the one top-level frame of the UI, host of the game-screen frame and of what
// stays whatever screen shows (window buttons, the web-page confirmation, a notice, the rating
// image, the performance graphs, the play-time reminder, the hide-UI and language keys).
#pragma once
#include "AgentView/Av.h"
#include "Engine/Frame/Frame.h"

// UI messages the root hears or sends (and UI_MSG_OBSERVED_AGENT_CHANGED of the agent view).
enum : uint32_t {
    UI_MSG_ACCOUNT_DATA_CHANGED = 0x10000006,
    UI_MSG_GAME_SESSION = 0x10000050,            // {active, flag}
    UI_MSG_LEAVE_GAME = 0x1000009B,              // {leaving, to character selection}
    UI_MSG_RATING_TIMER_START = 0x10000142,
    UI_MSG_RATING_TIMER_STOP = 0x10000143,
    UI_MSG_REQUEST_OPTIONS = 0x1000016D,         // a screen asks for the options window
    UI_MSG_URL_DECLINED = 0x1000017C,            // the UTF-8 address
    UI_MSG_URL_OPENED = 0x1000017D,              // the UTF-8 address
    UI_MSG_SHOW_NOTICE_87737 = 0x1000017E,       // {flag}
    UI_MSG_GET_NOTICE_STATE = 0x10000180,        // result: pointer to the state word
};

// Two words, as the session and the leave broadcasts carry them.
struct UiRootWords {
    uint32_t first, second;
};
static_assert(sizeof(UiRootWords) == 8);

// Children of the root.
enum : uint32_t {
    UI_ROOT_GAME = 2,
    UI_ROOT_BTN_EXIT = 3,
    UI_ROOT_BTN_RESTORE = 4,
    UI_ROOT_BTN_MIN = 5,
    UI_ROOT_RATING = 6,
    UI_ROOT_URL_BOX = 8,
    UI_ROOT_NOTICE_BOX = 9,
};

void UiRootProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The rating image: shown for 3.5 seconds, then faded out; takes no input.
void UiRatingImageProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// The root while it exists, else 0.
FrameId UiRootGet();
// The per-frame upkeep: downloader, text cache, outgoing messages, sound. The root does it until
// the in-game view starts, which does it while it exists.
void UiRootUpkeep(const FrUpdateRecord & record);
