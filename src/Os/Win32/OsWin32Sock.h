// The socket back end's objects, table and thread, shared by its files.
#pragma once
#include "Exe/ExeIo.h"
#include "Os/OsCritSect.h"
#include "Os/Win32/OsWin32Io.h"
#include "Os/Win32/OsWin32SockQueue.h"

#include <winsock.h>
#include <windows.h>

#include <atomic>

// Callers know the back end's sockets only by this name.
struct ExeIoSocket {};

constexpr uint32_t W9X_SOCK_RECV_BYTES = 2920;
constexpr UINT     W9X_SOCK_FIRST_MESSAGE = 0x8000;
constexpr UINT     W9X_SOCK_LAST_MESSAGE = 0xBFFF;
// Posted with a socket id: completes (and so aborts) that socket's connect.
constexpr UINT     W9X_SOCK_ABORT_MESSAGE = WM_USER;

enum : uint32_t {
    W9X_SOCK_CONNECTED = 1,
    W9X_SOCK_CLOSED    = 2,
};

// One connection. Its events run on the socket thread; sends come from any thread.
class CW9xSocket : public ExeIoSocket {
public:
    // Enters the socket in the table (the caller holds the socket lock).
    CW9xSocket(uint32_t id, UINT message, SOCKET handle, ExeIoSocketCallback callback);
    ~CW9xSocket();
    CW9xSocket(const CW9xSocket &) = delete;
    CW9xSocket & operator=(const CW9xSocket &) = delete;

    // Guards the connect notice and the send queue.
    COsCritSect lock;
    bool noticePending = false;  // until the connect completes
    uintptr_t noticeUserValue = 0;
    uint32_t noticeFirstByte = 0;
    CW9xSendQueue queue;

    const UINT message;
    const ExeIoSocketCallback callback;
    const uint32_t id;
    const SOCKET handle;
    std::atomic<uint32_t> flags{0};
    uint32_t fill = 0;
    uint8_t received[W9X_SOCK_RECV_BYTES];
    uintptr_t userWord = 0;
};

inline CW9xSocket * W9xSockOf(ExeIoSocket * socket) {
    return static_cast<CW9xSocket *>(socket);
}

// The socket lock guards the table, the counters and the thread's state.
COsCritSect & W9xSockLock();

// Socket table (under the socket lock).
void         W9xSockTableAdd(CW9xSocket * socket);
// Takes out the socket's entry; nothing when it has none.
void         W9xSockTableRemove(CW9xSocket * socket);
CW9xSocket * W9xSockTableFindId(uint32_t id);
CW9xSocket * W9xSockTableFindMessage(UINT message, SOCKET handle);
// The n-th socket (from 0) with the callback.
CW9xSocket * W9xSockTableFindNth(ExeIoSocketCallback callback, unsigned n);

// Socket thread: started by the first connect; returns its window.
HWND W9xSockEnsureThread();
// Posts to the socket window, when there is one.
void W9xSockPost(UINT message, WPARAM wparam, LPARAM lparam);

// Event processing on the socket thread.
void W9xSockConnectDone(CW9xSocket * socket);
void W9xSockRead(CW9xSocket * socket);
void W9xSockFlush(CW9xSocket * socket);
void W9xSockClose(CW9xSocket * socket);
// Shuts the socket down both ways, then runs close processing.
void W9xSockFail(CW9xSocket * socket);
// Sends from the front of the queue until it is empty or the socket refuses (per-socket lock
// held); returns the error that stopped it, 0 for none or would-block.
int  W9xSockSendQueue(CW9xSocket * socket);
// Under the socket lock: takes the socket out of the table, closes it and frees it.
void W9xSockDestroy(CW9xSocket * socket);
