/*
 * Tests modifier keys: the three-key chord by their state right now, Shift alone as of the
 * thread's last retrieved message.
 */
#include "Os/OsKeyState.h"

#include <windows.h>

bool OsKeyAltControlShiftHeld() {
    auto held = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    return held(VK_MENU) && held(VK_CONTROL) && held(VK_SHIFT);
}

bool OsKeyShiftDown() {
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
