// The reconnect question: after a lost connection, or when a game that was left can be taken up
// again. It reconnects nothing itself: it notifies 6 (reconnect) or 7 (not), and its parent
// destroys it.
#pragma once
#include "Engine/Frame/Frame.h"

#include <cstdint>

// Creation parameter (required).
struct UiReconnectParam {
    uint32_t         countdown;  // non-zero: the reconnect button waits three seconds
    const uint16_t * text;       // encoded
};

constexpr uint32_t UI_RECONNECT_STYLE = 0x20;
constexpr uint32_t UI_RECONNECT_YES = 6, UI_RECONNECT_NO = 7;

// Children; the timer exists only while the reconnect button waits.
enum : uint32_t {
    UI_RECONNECT_CHILD_ICON = 0,
    UI_RECONNECT_CHILD_MESSAGE = 1,
    UI_RECONNECT_CHILD_TIMER = 2,
    UI_RECONNECT_CHILD_YES = 3,
    UI_RECONNECT_CHILD_NO = 4,
};

void UiReconnectProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
