/*
 * Runs an invisible window on a thread of its own, through which the program hears of close
 * requests, logoff and shutdown. OsSessionStart returns once the window exists or could not be
 * made; OsSessionStop ends the thread and waits for it. The close callback runs on the window's
 * thread, and the shared statics hold one session at a time.
 */
#include "Os/OsSession.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsThread.h"

#include <windows.h>

#include <atomic>

namespace IOsSession {

constexpr wchar_t CLASS_NAME[] = L"Tallomer_Session_Class";
constexpr UINT WM_STOP = WM_APP + 1;
// Longer than a quit sequence takes; short enough not to hold a shutdown up for long.
constexpr uint32_t END_OF_SESSION_WAIT_MS = 20000;

OsSessionCloseProc s_onClose;
OsHandle s_ready;
OsHandle s_ended;
OsHandle s_thread;
std::atomic<HWND> s_window{nullptr};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // Not passed on to DefWindowProcW, which would destroy the window.
        s_onClose();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) {
            s_onClose();
            // Windows may end the process once this message is answered, so the answer waits until
            // OsSessionStop sets the event or the time is up.
            OsEventWait(s_ended, END_OF_SESSION_WAIT_MS);
        }
        return 0;
    case WM_STOP:
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

uint32_t ThreadProc(ExeThreadRec *) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = CLASS_NAME;
    RegisterClassW(&windowClass);
    // A top-level window (not message-only): only those hear of closing, logoff and shutdown.
    HWND window = CreateWindowExW(0, CLASS_NAME, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    s_window = window;
    // Set even if the window could not be made, or OsSessionStart would wait forever.
    OsEventSet(s_ready);
    if (!window)
        return 0;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

} // namespace IOsSession

void OsSessionStart(OsSessionCloseProc onClose) {
    using namespace IOsSession;
    s_onClose = onClose;
    s_ready = OsEventCreate(true, false);
    s_ended = OsEventCreate(true, false);
    s_thread = ExeThreadCreate(ThreadProc, 0, L"OsSession");
    OsEventWait(s_ready, OS_WAIT_INFINITE);
}

void OsSessionStop() {
    using namespace IOsSession;
    if (!s_thread)
        return;
    // Comes before the post, because a thread waiting in WM_ENDSESSION handles no WM_STOP until it
    // is released.
    OsEventSet(s_ended);
    if (HWND window = s_window.exchange(nullptr))
        PostMessageW(window, WM_STOP, 0, 0);
    ExeThreadWaitClose(s_thread);
    s_thread = nullptr;
    OsHandleClose(s_ready);
    OsHandleClose(s_ended);
}
