#include "Os/OsInput.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInputQueue.h"
#include "Os/Win32/OsWin32Input.h"
#include "Os/Win32/OsWin32InputIme.h"

#ifdef __i386__
#include <float.h>
#endif

#include <map>
#include <mutex>

namespace IOsInput {

COsInputQueue s_queue;
MouseState s_gameMouse;

// Native windows translate their own messages, each with a state of its own, so that an alert
// shown while the game window is in relative mode gets its own coordinates. The entry goes with
// the window; only the window's own thread uses it.
std::mutex s_windowsLock;
std::map<HWND, MouseState> s_windowMice;

MouseState & GameMouse() {
    return s_gameMouse;
}

MouseState & WindowMouse(HWND window) {
    std::lock_guard<std::mutex> hold(s_windowsLock);
    return s_windowMice[window];
}

void ForgetWindowMouse(HWND window) {
    std::lock_guard<std::mutex> hold(s_windowsLock);
    s_windowMice.erase(window);
}

// A record that a frame end drops unread still owns its block.
void FreeDropped(void * bytes) {
    OsInputEvent record;
    MemCopy(&record, bytes, sizeof(record));
    FREE(record.data);
}

// Window procedures reached through dispatch may change the x87 precision (x86_64 has none to keep).
#ifdef __i386__
unsigned SavePrecision() {
    return _controlfp(0, 0) & _MCW_PC;
}
void RestorePrecision(unsigned precision) {
    _controlfp(precision, _MCW_PC);
}
#else
unsigned SavePrecision() {
    return 0;
}
void RestorePrecision(unsigned) {}
#endif

} // namespace IOsInput

bool OsInputPostImeEvent(OsWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    OsInputEvent record{window, message, wparam, lparam, nullptr};
    const bool consumed = ImeHandleMessage(&record);
    IOsInput::s_queue.Write(sizeof(record), &record, message == WM_CLOSE);
    return consumed;
}

bool OsInputPostEvent(const OsInputEvent * record) {
    ASSERT(record);
    IOsInput::s_queue.Write(sizeof(*record), record, false);
    return true;
}

bool OsInputGetEvent(OsInputMsg * msg) {
    ASSERT(msg);
    OsInputEvent record;
    while (IOsInput::s_queue.Read(sizeof(record), &record))
        if (IOsInput::TranslateWith(IOsInput::s_gameMouse, &record, msg))
            return true;
    return false;
}

bool OsInputTranslate(OsInputEvent * record, OsInputMsg * msg) {
    ASSERT(record && msg);
    const bool yielded = IOsInput::TranslateWith(IOsInput::WindowMouse(record->window), record, msg);
    if (record->message == WM_NCDESTROY)
        IOsInput::ForgetWindowMouse(record->window);
    return yielded;
}

void OsInputEndFrame(OsWindow window) {
    if (IOsInput::s_queue.EndFrame(IOsInput::FreeDropped))
        OsDestroyWindow(window);
}

int OsDestroyWindow(OsWindow window) {
    DestroyWindow(window);
    return 0;
}

bool OsPumpMessage(uint32_t state[]) {
    ASSERT(state);
    MSG msg;
    if (!ImePeekMessage(&msg))
        return false;
    bool eaten = false;
    if (!ImeGetMessage(&msg, &eaten))
        return false;
    state[0] = msg.message == WM_QUIT ? 1 : 0;
    if (!eaten) {
        const unsigned precision = IOsInput::SavePrecision();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        IOsInput::RestorePrecision(precision);
    }
    return true;
}
