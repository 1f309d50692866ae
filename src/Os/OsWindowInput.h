// Stands in for the OS input translation until it is built: the record kinds, key codes and
// key state that the native windows use, with the same numbers.
#pragma once
#include "Os/OsStr.h"

#include <cstdint>

// A translated input record.
struct OsWindowInput {
    uint32_t kind;
    int32_t x;
    int32_t y;
    uint32_t value;  // key code or mouse button
    uint32_t flags;  // 0x4000: the key was already down; 1: double click
};

enum : uint32_t {
    OS_WINDOW_INPUT_KEY_DOWN    = 13,
    OS_WINDOW_INPUT_KEY_UP      = 14,
    OS_WINDOW_INPUT_BUTTON_DOWN = 16,
    OS_WINDOW_INPUT_MOUSE_MOVE  = 18,
    OS_WINDOW_INPUT_BUTTON_UP   = 19,
    OS_WINDOW_INPUT_TIMER       = 27,
};

// Key codes: the key's position on a US keyboard, whatever the layout.
enum : uint32_t {
    OS_WINDOW_KEY_ESCAPE = 0x09,
    OS_WINDOW_KEY_ENTER  = 0x14,
    OS_WINDOW_KEY_SPACE  = 0x15,
    OS_WINDOW_KEY_TAB    = 0x16,
    OS_WINDOW_KEY_DOWN   = 0x1C,
    OS_WINDOW_KEY_LEFT   = 0x1D,
    OS_WINDOW_KEY_RIGHT  = 0x1E,
    OS_WINDOW_KEY_UP     = 0x1F,
    OS_WINDOW_KEY_OTHER  = 0x74,
};

// False when the message yields no record.
bool OsWindowTranslateInput(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                            OsWindowInput * input);
// The Shift key's state as of the message being handled.
bool OsWindowShiftDown();
