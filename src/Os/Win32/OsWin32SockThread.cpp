// The "W9xSock" thread: one hidden window receives the network events of every socket.
#include "Base/rtl/EdError.h"
#include "Exe/ExeThreadList.h"
#include "Os/OsThread.h"
#include "Os/Win32/OsWin32Io.h"
#include "Os/Win32/OsWin32Sock.h"

namespace IW9xSockThread {
constexpr wchar_t CLASS_NAME[] = L"IoSelectWindow";

// Under the socket lock.
OsHandle s_thread;
OsHandle s_ready;
// Null until the thread has made its window, and again as soon as a stop is requested.
HWND s_window;

// The socket for a message, found under the lock.
CW9xSocket * Find(UINT message, WPARAM handle) {
    COsLock lock(W9xSockLock());
    CW9xSocket * socket = W9xSockTableFindMessage(message, SOCKET(handle));
    ASSERTMSG(!socket || !(socket->flags & W9X_SOCK_CLOSED), "Event for a closed socket");
    return socket;
}

// An abort names its socket by id, not by pointer, so one that arrives after the socket left the
// table finds nothing.
CW9xSocket * FindId(LPARAM id) {
    COsLock lock(W9xSockLock());
    return W9xSockTableFindId(uint32_t(id));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == W9X_SOCK_ABORT_MESSAGE) {
        if (CW9xSocket * socket = FindId(lparam))
            W9xSockConnectDone(socket);
        return 0;
    }
    if (message < W9X_SOCK_FIRST_MESSAGE || message > W9X_SOCK_LAST_MESSAGE)
        return DefWindowProcW(window, message, wparam, lparam);
    CW9xSocket * socket = Find(message, wparam);
    // An event can still be in the message queue after its socket left the table; it is dropped
    // here.
    if (!socket)
        return 0;
    // Only the event code is taken from lparam. The handlers get errors from the socket itself.
    switch (WSAGETSELECTEVENT(lparam)) {
    case FD_READ:
        W9xSockRead(socket);
        break;
    case FD_WRITE:
        W9xSockFlush(socket);
        break;
    case FD_CONNECT:
        W9xSockConnectDone(socket);
        break;
    case FD_CLOSE:
        W9xSockClose(socket);
        break;
    default:
        break;
    }
    return 0;
}

// Creates the window on this thread, because a window's messages are delivered to the thread that
// created it, then runs the message loop until it is told to stop.
uint32_t ThreadProc(ExeThreadRec *) {
    HWND window;
    {
        COsLock lock(W9xSockLock());
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = CLASS_NAME;
        RegisterClassW(&windowClass);  // fails harmlessly when a former thread registered it
        // A message-only window: it needs no display.
        window = CreateWindowW(CLASS_NAME, CLASS_NAME, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
        if (!window)
            ExeFatalPrintf("CreateWindow %#x", unsigned(GetLastError()));
        s_window = window;
        OsEventSet(s_ready);
    }
    MSG msg;
    // WM_CLOSE, posted by W9xSockStopThread, leaves the loop without being dispatched; the window
    // is destroyed below, under the lock.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_CLOSE) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    COsLock lock(W9xSockLock());
    DestroyWindow(window);
    // W9xSockStopThread has normally cleared s_window already, and a later connect may have
    // started a new thread. The comparison keeps that thread's window from being cleared.
    if (s_window == window)
        s_window = nullptr;
    return 0;
}
} // namespace IW9xSockThread

// The first caller starts the thread, and callers that arrive before the window exists wait for it
// as well. The result is null when the thread could not be created or was stopped meanwhile.
HWND W9xSockEnsureThread() {
    using namespace IW9xSockThread;
    COsCritSect & lock = W9xSockLock();
    lock.Enter();
    if (!s_window && !s_thread) {
        s_ready = OsEventCreate(true, false);
        ASSERT(s_ready);
        s_thread = ExeThreadCreate(ThreadProc, 0, L"W9xSock");
    }
    while (!s_window && s_thread) {
        OsHandle ready = s_ready;
        // The lock must be free during the wait, since ThreadProc needs it to create the window
        // and set the event. The loop then tests the state again, because it may have changed in
        // between.
        lock.Leave();
        OsEventWait(ready, OS_WAIT_INFINITE);
        lock.Enter();
    }
    HWND window = s_window;
    lock.Leave();
    return window;
}

void W9xSockPost(UINT message, WPARAM wparam, LPARAM lparam) {
    COsLock lock(W9xSockLock());
    if (IW9xSockThread::s_window)
        PostMessageW(IW9xSockThread::s_window, message, wparam, lparam);
}

void W9xSockStopThread() {
    using namespace IW9xSockThread;
    COsCritSect & lock = W9xSockLock();
    lock.Enter();
    if (s_window) {
        PostMessageW(s_window, WM_CLOSE, 0, 0);
        // Cleared at once so that W9xSockPost sends nothing more to a window that is about to go.
        s_window = nullptr;
    }
    if (OsHandle thread = s_thread) {
        // Taking the handle out under the lock leaves a single caller to wait for it and close it.
        // The wait itself runs unlocked, because ThreadProc takes the lock on its way out and
        // would otherwise never finish.
        s_thread = nullptr;
        lock.Leave();
        ExeThreadWaitClose(thread);
        lock.Enter();
    }
    if (s_ready) {
        OsHandleClose(s_ready);
        s_ready = nullptr;
    }
    lock.Leave();
}
