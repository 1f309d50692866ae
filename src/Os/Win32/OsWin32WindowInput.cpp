// Stands in for the OS input translation until it is built: the messages the native windows use.
#include "Os/OsWindowInput.h"

#include <windows.h>
#include <windowsx.h>

namespace IOsWindowInput {

// One state for all windows that pass through here; button 0 is left, 1 middle and 2 right, as in
// the Button calls below.
uint32_t s_buttons = 0;  // bit n: mouse button n held
constexpr uint32_t NUMPAD_ENTER = 0x69;

// Key codes of the keys the windows act on; the numeric pad's arrows are its digits.
uint32_t KeyCode(WPARAM key, LPARAM lParam) {
    // Bit 24 tells apart keys that share a virtual key: the separate arrow keys and the pad's
    // Enter set it, the pad's arrows and the main Enter do not.
    bool extended = (lParam >> 24) & 1;
    switch (key) {
    case VK_ESCAPE: return OS_WINDOW_KEY_ESCAPE;
    case VK_RETURN: return extended ? NUMPAD_ENTER : uint32_t(OS_WINDOW_KEY_ENTER);
    case VK_SPACE:  return OS_WINDOW_KEY_SPACE;
    case VK_TAB:    return OS_WINDOW_KEY_TAB;
    case VK_DOWN:   return extended ? uint32_t(OS_WINDOW_KEY_DOWN) : 0x61;
    case VK_LEFT:   return extended ? uint32_t(OS_WINDOW_KEY_LEFT) : 0x63;
    case VK_RIGHT:  return extended ? uint32_t(OS_WINDOW_KEY_RIGHT) : 0x65;
    case VK_UP:     return extended ? uint32_t(OS_WINDOW_KEY_UP) : 0x67;
    }
    // The virtual keys of letters and digits equal their ASCII codes, with letters in upper case.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return uint32_t(key);
    return OS_WINDOW_KEY_OTHER;
}

bool Button(HWND window, uint32_t kind, uint32_t button, uint32_t flags, LPARAM lParam, OsWindowInput * input) {
    input->kind = kind;
    // The macros keep the sign, and captured positions left of or above the window are negative.
    input->x = GET_X_LPARAM(lParam);
    input->y = GET_Y_LPARAM(lParam);
    input->value = button;
    input->flags = flags;
    if (kind == OS_WINDOW_INPUT_BUTTON_DOWN) {
        // Capture runs from the first button pressed to the last one released, so a drag that
        // leaves the window still delivers its release. Left down, right down, left up, right up
        // takes s_buttons through 1, 5, 4, 0: captured at the first step, released at the last.
        if (!s_buttons)
            SetCapture(window);
        s_buttons |= 1u << button;
    } else {
        s_buttons &= ~(1u << button);
        if (!s_buttons)
            ReleaseCapture();
    }
    return true;
}

} // namespace IOsWindowInput

bool OsWindowTranslateInput(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                            OsWindowInput * input) {
    using namespace IOsWindowInput;
    constexpr uint32_t DOWN = OS_WINDOW_INPUT_BUTTON_DOWN, UP = OS_WINDOW_INPUT_BUTTON_UP;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return false;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        uint32_t code = KeyCode(wparam, lparam);
        bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Alt+Enter and Alt+F4 are not reported as input; the test comes before anything is
        // written to it.
        if (message == WM_SYSKEYDOWN && (code == OS_WINDOW_KEY_ENTER || wparam == VK_F4))
            return false;
        // The input method has already taken this key.
        if (wparam == VK_PROCESSKEY)
            return false;
        input->kind = down ? OS_WINDOW_INPUT_KEY_DOWN : OS_WINDOW_INPUT_KEY_UP;
        input->value = code;
        // Bit 30 is the key's previous state: on a key down it marks auto-repeat, and on a key up
        // it is always set.
        input->flags = (lparam >> 30) & 1 ? 0x4000 : 0;
        return true;
    }
    case WM_TIMER:
        input->kind = OS_WINDOW_INPUT_TIMER;
        return true;
    case WM_MOUSEMOVE:
        input->kind = OS_WINDOW_INPUT_MOUSE_MOVE;
        input->x = GET_X_LPARAM(lparam);
        input->y = GET_Y_LPARAM(lparam);
        return true;
    case WM_LBUTTONDOWN: return Button(window, DOWN, 0, 0, lparam, input);
    case WM_LBUTTONUP:   return Button(window, UP, 0, 0, lparam, input);
    // Windows sends this message in place of the second press, so it must count as a press too;
    // flag 1 marks the double click.
    case WM_LBUTTONDBLCLK: return Button(window, DOWN, 0, 1, lparam, input);
    case WM_RBUTTONDOWN: return Button(window, DOWN, 2, 0, lparam, input);
    case WM_RBUTTONUP:   return Button(window, UP, 2, 0, lparam, input);
    case WM_RBUTTONDBLCLK: return Button(window, DOWN, 2, 1, lparam, input);
    case WM_MBUTTONDOWN: return Button(window, DOWN, 1, 0, lparam, input);
    case WM_MBUTTONUP:   return Button(window, UP, 1, 0, lparam, input);
    case WM_MBUTTONDBLCLK: return Button(window, DOWN, 1, 1, lparam, input);
    }
    return false;
}

bool OsWindowShiftDown() {
    // The high bit means held; the low bit is only the toggle state.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}
