#include "Os/OsInput.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"
#include "Os/OsInputQueue.h"
#include "Os/Win32/OsWin32Input.h"
#include "Os/Win32/OsWin32InputIme.h"

#ifdef __i386__
#include <float.h>
#endif

namespace IOsInput {

COsInputQueue s_queue;
MouseState s_mouse;

MouseState & Mouse() {
    return s_mouse;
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
        if (OsInputTranslate(&record, msg))
            return true;
    return false;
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
