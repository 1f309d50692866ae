// State shared by the Win32 input files: the mouse buttons held, leave tracking and the
// relative mouse mode, and the US keyboard layout.
#pragma once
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

MouseState & Mouse();
// Loaded on first use and kept.
HKL UsLayout();

} // namespace IOsInput
