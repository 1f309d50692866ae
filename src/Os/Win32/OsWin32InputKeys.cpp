/*
 * Maps Windows keys to the program's key codes and back, and polls key states. The mappings go
 * through scan codes under the US layout, so a code stands for a position on the keyboard.
 */
#include "Os/OsInput.h"
#include "Base/rtl/EdError.h"
#include "Os/OsInputKeys.h"
#include "Os/Win32/OsWin32Input.h"

HKL IOsInput::UsLayout() {
    static const HKL s_layout = LoadKeyboardLayoutA("00000409", 0);
    return s_layout;
}

uint32_t OsInputGetScanKey(uint32_t vkey, intptr_t lparam) {
    if (vkey == VK_SNAPSHOT)
        return OS_KEY_PRINT_SCREEN;
    // By position: the scan code read under the US layout, whatever the user's layout.
    const UINT scan = UINT(lparam >> 16) & 0xFF;
    // On a French layout the key right of Tab arrives as virtual key A, but its scan code 0x10
    // gives Q here.
    const int mapped = int(MapVirtualKeyExA(scan, MAPVK_VSC_TO_VK, IOsInput::UsLayout()));
    ASSERT(mapped >= 0);
    uint32_t key = uint32_t(mapped);
    if (lparam & (1 << 24))
        key |= OS_VKEY_EXTENDED;
    return OsInputKeyFromVirtual(key);
}

uint32_t OsInputMapUsKey(uint32_t code) {
    uint32_t vkey = 0;
    if (!OsInputVirtualFromKey(code, &vkey))
        return 0;
    const UINT scan = MapVirtualKeyExA(vkey & ~OS_VKEY_EXTENDED, MAPVK_VK_TO_VSC, IOsInput::UsLayout());
    // The scan code is now read under the user's layout; a position that has no character there
    // gives 0.
    const UINT local = MapVirtualKeyA(scan, MAPVK_VSC_TO_VK);
    return MapVirtualKeyA(local, MAPVK_VK_TO_CHAR);
}

bool OsInputIsKeyDown(uint32_t code) {
    int vkey = 0;
    switch (code) {
    case OS_KEY_ALT:
        vkey = VK_MENU;
        break;
    case OS_KEY_CTRL:
        vkey = VK_CONTROL;
        break;
    case OS_KEY_SHIFT:
        vkey = VK_SHIFT;
        break;
    case OS_KEY_SPACE:
        vkey = VK_SPACE;
        break;
    case OS_KEY_RIGHT:
        vkey = VK_RIGHT;
        break;
    default:
        FATAL("Key state asked for an unsupported key");
    }
    // The state at this moment, whereas GetKeyState follows the messages the thread has taken.
    return (GetAsyncKeyState(vkey) & 0x8000) != 0;
}

bool OsInputIsShiftDown(uint32_t code) {
    ASSERT(code == OS_KEY_SHIFT);
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool OsInputIsCapsLock(uint32_t code) {
    ASSERT(code == OS_KEY_CAPS_LOCK);
    // The low bit is the toggle, not whether the key is held.
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}
