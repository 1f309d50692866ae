// State shared by the Win32 input files: each window's mouse buttons held, leave tracking and
// relative mouse mode, and the US keyboard layout.
#pragma once
#include "Os/OsInput.h"

#include <windows.h>

#include <cstdint>

namespace IOsInput {

struct MouseState {
    uint32_t buttons = 0;     // bit n: button n held
    bool tracking = false;    // leave tracking requested
    bool relative = false;    // cursor captured and re-centred
    POINT saved{};            // cursor position before relative mode
    POINT centre{};
};

// The game window's: its messages come through the queue, and the relative mode is its own.
MouseState & GameMouse();
// Translates one record with the mouse state of its window; takes the record's data block.
bool TranslateWith(MouseState & mouse, OsInputEvent * record, OsInputMsg * msg);
// Loaded on first use and kept.
HKL UsLayout();

} // namespace IOsInput
