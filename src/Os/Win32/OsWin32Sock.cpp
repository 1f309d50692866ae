// The socket slots of the back end: stream sockets whose events arrive as window messages.
#include "Os/Win32/OsWin32Sock.h"

#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32Io.h"

#include <algorithm>
#include <climits>

CW9xSocket::CW9xSocket(uint32_t socketId, UINT socketMessage, SOCKET socketHandle, ExeIoSocketCallback owner)
    : message(socketMessage), callback(owner), id(socketId), handle(socketHandle) {
    // From here on the socket can be found in the table, so W9xSockConnect constructs it under
    // W9xSockLock.
    W9xSockTableAdd(this);
}

CW9xSocket::~CW9xSocket() = default;

void W9xSockDestroy(CW9xSocket * socket) {
    const uint32_t flags = socket->flags;
    // A socket that never connected may be freed at any time, but one that did must have seen its
    // close.
    ASSERTMSG(!(flags & W9X_SOCK_CONNECTED) || (flags & W9X_SOCK_CLOSED), "Socket freed before its close");
    W9xSockTableRemove(socket);
    if (socket->handle != INVALID_SOCKET)
        closesocket(socket->handle);
    delete socket;
}

// Returns 0 when the queue is empty or when Windows takes no more for now; the rest then stays
// queued, and FD_WRITE tells when to go on. Other failures return the Winsock error.
int W9xSockSendQueue(CW9xSocket * socket) {
    CW9xSendQueue & queue = socket->queue;
    while (!queue.Empty()) {
        const int part = int(std::min<size_t>(queue.Pending(), INT_MAX));
        const int n = send(socket->handle, reinterpret_cast<const char *>(queue.Front()), part, 0);
        if (n == SOCKET_ERROR) {
            const int error = WSAGetLastError();
            return error == WSAEWOULDBLOCK ? 0 : error;
        }
        // Removes only what was accepted: if send takes 4000 of 10000 bytes, the loop goes on with
        // 6000.
        queue.Consume(size_t(n));
    }
    return 0;
}

uint32_t W9xSockConnect(uint32_t * id, const void * sockAddr, ExeIoSocketCallback callback, uintptr_t userValue,
                        const void * data, uint32_t bytes, uint32_t sendBuffer, uint32_t recvBuffer) {
    HWND window = W9xSockEnsureThread();
    const SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // A failed socket call does not return early. The object is still made and the caller gets an
    // id, so the failure can be reported through the abort message.
    int error = handle == INVALID_SOCKET ? WSAGetLastError() : 0;
    if (!error && sendBuffer)
        setsockopt(handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char *>(&sendBuffer), sizeof(sendBuffer));
    if (!error && recvBuffer)
        setsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&recvBuffer), sizeof(recvBuffer));

    // The socket lock is held until the connect is under way, so an abort cannot complete
    // (and free) the socket before then.
    COsLock lock(W9xSockLock());
    uint32_t message;
    W9xSockTakeIds(id, &message);
    auto * object = new CW9xSocket(*id, message, handle, callback);
    {
        COsLock objectLock(object->lock);
        object->noticePending = true;
        object->noticeUserValue = userValue;
        // The data is read only when bytes is not 0, so it may be null for a connect that sends
        // nothing.
        object->noticeFirstByte = bytes ? *static_cast<const uint8_t *>(data) : 0;
    }
    if (bytes)
        W9xSockSend(object, data, bytes);  // queued until the socket is connected
    // WSAAsyncSelect goes first because it makes the socket non-blocking and asks for the events
    // before any can occur. If it fails, connect is not tried.
    if (!error && (WSAAsyncSelect(handle, window, message, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE) ||
                   connect(handle, static_cast<const sockaddr *>(sockAddr), sizeof(sockaddr_in))))
        error = WSAGetLastError();
    // A connect that failed at once may never be answered: complete it, so event 0 follows.
    if (error && error != WSAEWOULDBLOCK)
        W9xSockPost(W9X_SOCK_ABORT_MESSAGE, 0, LPARAM(*id));
    // A connect under way normally gives WSAEWOULDBLOCK, so a result other than 0 need not mean
    // failure.
    return uint32_t(error);
}

void W9xSockAbortConnects(ExeIoSocketCallback callback, uint32_t socketId) {
    COsLock lock(W9xSockLock());
    // An id picks one socket; 0 stands for those of the callback.
    if (socketId) {
        W9xSockPost(W9X_SOCK_ABORT_MESSAGE, 0, LPARAM(socketId));
        return;
    }
    // Aborts are only posted, so the table does not change during the loop and the index n stays
    // valid under the lock.
    for (unsigned n = 0; CW9xSocket * socket = W9xSockTableFindNth(callback, n); ++n)
        W9xSockPost(W9X_SOCK_ABORT_MESSAGE, 0, LPARAM(socket->id));
}

int W9xSockSend(ExeIoSocket * object, const void * data, uint32_t bytes) {
    CW9xSocket * socket = W9xSockOf(object);
    if (socket->flags & W9X_SOCK_CLOSED)
        return 0;
    COsLock lock(socket->lock);
    uint32_t sent = 0;
    // Sent directly only while nothing is queued, or these bytes would overtake older ones.
    if ((socket->flags & W9X_SOCK_CONNECTED) && socket->queue.Empty()) {
        while (sent < bytes) {
            const int part = int(std::min<uint32_t>(bytes - sent, INT_MAX));
            const int n = send(socket->handle, static_cast<const char *>(data) + sent, part, 0);
            if (n == SOCKET_ERROR)
                break;
            sent += uint32_t(n);
        }
    }
    // Whatever was not sent is queued, whatever the error: of 1000 bytes with 600 sent, 400 are
    // appended. The result 1 thus means accepted, not delivered.
    socket->queue.Append(static_cast<const uint8_t *>(data) + sent, bytes - sent);
    return 1;
}

void W9xSockShutdown(ExeIoSocket * object, bool notify) {
    CW9xSocket * socket = W9xSockOf(object);
    if (socket->handle != INVALID_SOCKET)
        shutdown(socket->handle, 2);  // both ways
    if (notify) {
        COsLock lock(W9xSockLock());
        // Posts the same message that Windows sends for a close, with error 0, so the window
        // handles both alike.
        W9xSockPost(socket->message, socket->handle, WSAMAKESELECTREPLY(FD_CLOSE, 0));
    }
}

void W9xSockFree(ExeIoSocket * object) {
    COsLock lock(W9xSockLock());
    W9xSockDestroy(W9xSockOf(object));
}

void W9xSockSetNagle(ExeIoSocket * object, bool nagle) {
    // The option is the reverse of the parameter: TCP_NODELAY set means that Nagle's algorithm is
    // off.
    const BOOL noDelay = !nagle;
    setsockopt(W9xSockOf(object)->handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&noDelay),
               sizeof(noDelay));
}
