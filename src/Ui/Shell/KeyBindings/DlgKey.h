// The key bindings page of the options window, in game only: a sorted list of the key actions,
// the keys bound to the selected one, a field that captures the next key pressed, and buttons
// that bind it, remove a binding, restore the default key map and undo what the page changed.
// Every change is stored and applied at once. One page exists at a time.
#pragma once
#include "Engine/Frame/Frame.h"

// Children of the page.
enum : uint32_t {
    DLG_KEY_HEADER = 0,
    DLG_KEY_ACTIONS_LABEL = 1,
    DLG_KEY_ACTIONS = 2,
    DLG_KEY_DESCRIPTION = 3,
    DLG_KEY_BINDINGS_LABEL = 4,
    DLG_KEY_BINDINGS = 5,
    DLG_KEY_CAPTURE_LABEL = 6,
    DLG_KEY_PENDING = 7,
    DLG_KEY_CAPTURE = 8,
    DLG_KEY_BIND = 9,
    DLG_KEY_REMOVE = 10,
    DLG_KEY_DEFAULTS = 11,
    DLG_KEY_UNDO = 12,
};

// The capture field tells its parent the key it captured, or -1 when it was cleared.
constexpr uint32_t DLG_KEY_NOTIFY_CAPTURED = 12;

void DlgKeyProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
// An edit box that shows the name of the key pressed in it instead of typing; Escape, Return
// and Tab keep their meaning while it shows a key, Backspace then clears it.
void DlgKeyCaptureProc(const FrameMsg * msg, uintptr_t data, uintptr_t result);
