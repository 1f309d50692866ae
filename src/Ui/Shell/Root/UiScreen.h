// The screen-level keys of the root frame: the quit question (135), the options window (141, and
// 193 on its customise page in game), and the same asked for by UI message.
#pragma once
#include "Engine/Frame/Frame.h"

// UI messages the screen keys answer.
enum : uint32_t {
    UI_MSG_REQUEST_QUIT = 0x1000016C,
};

// Key actions.
constexpr uint32_t UI_ACTION_QUIT = 135;
constexpr uint32_t UI_ACTION_OPTIONS = 141;
constexpr uint32_t UI_ACTION_OPTIONS_CUSTOMIZE = 193;

// Children of the root the keys make.
enum : uint32_t { UI_ROOT_OPTIONS = 0, UI_ROOT_QUIT_BOX = 1 };

// Attached to the root; sees the root's messages first and passes everything on.
void UiScreenProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// What a key action does on the current screen.
void UiScreenKeyAction(uint32_t action);
