// Network events of the sockets, processed on the socket thread.
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Os/Win32/OsWin32Io.h"
#include "Os/Win32/OsWin32Sock.h"

#include <algorithm>

// Reports the outcome of a connect to the owner once. A connect event, an abort message and
// W9xSockClose can all lead here; the first to clear noticePending under the socket's lock makes
// the report, and later ones return.
void W9xSockConnectDone(CW9xSocket * socket) {
    if (socket->flags & W9X_SOCK_CONNECTED)
        return;
    ExeIoSockConnectRecord record{};
    {
        COsLock lock(socket->lock);
        if (!socket->noticePending)
            return;
        socket->noticePending = false;
        record.userValue = socket->noticeUserValue;
        record.firstByte = socket->noticeFirstByte;
    }
    int error = 0;
    int size = sizeof(error);
    if (getsockopt(socket->handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size))
        error = WSAGetLastError();
    // An aborted connect may still be under way with SO_ERROR at 0. Asking for the peer then fails
    // with WSAENOTCONN, which turns the abort into a failure.
    sockaddr_in peer{};
    int peerSize = sizeof(peer);
    if (getpeername(socket->handle, reinterpret_cast<sockaddr *>(&peer), &peerSize)) {
        if (WSAGetLastError() == WSAENOTCONN)
            error = WSAENOTCONN;
    } else {
        MemCopy(&record.peer, &peer, std::min<size_t>(size_t(peerSize), sizeof(record.peer)));
    }

    if (error) {
        socket->callback(nullptr, EXE_IO_SOCK_CONNECT_FAILED, &record, &socket->userWord);
        COsLock lock(W9xSockLock());
        W9xSockDestroy(socket);  // the owner never saw it
        return;
    }
    const int keep = socket->callback(socket, EXE_IO_SOCK_CONNECTED, &record, &socket->userWord);
    {
        // The flag must be set before W9xSockFail below: without it W9xSockClose would go back to
        // W9xSockConnectDone, which returns at once, and the owner would get no close event.
        COsLock lock(socket->lock);
        socket->flags |= W9X_SOCK_CONNECTED;
    }
    if (!keep) {
        W9xSockFail(socket);
        return;
    }
    // Sends made before the connect went into the queue: start them now.
    W9xSockFlush(socket);
}

void W9xSockRead(CW9xSocket * socket) {
    for (;;) {
        const uint32_t room = W9X_SOCK_RECV_BYTES - socket->fill;
        if (!room) {
            // The owner left a full buffer unread: no receive can make room for more.
            LogPrintA(LOG_LEVEL_ERROR, "Socket %u: receive buffer full and unread", socket->id);
            W9xSockFail(socket);
            return;
        }
        const int n = recv(socket->handle, reinterpret_cast<char *>(socket->received + socket->fill), int(room), 0);
        if (n == SOCKET_ERROR) {
            if (WSAGetLastError() != WSAEWOULDBLOCK)
                W9xSockFail(socket);
            return;
        }
        if (n == 0) {  // the peer closed
            W9xSockFail(socket);
            return;
        }
        // Bytes the owner left earlier stay at the front, so each callback sees them together with
        // the new ones. With 100 left and 50 received it gets 150; if it consumes 120, the last 30
        // move to the front.
        socket->fill += uint32_t(n);
        ExeIoSockDataRecord record{};
        record.data = socket->received;
        record.bytes = socket->fill;
        const int keep = socket->callback(socket, EXE_IO_SOCK_DATA, &record, &socket->userWord);
        if (record.consumed >= socket->fill) {
            socket->fill = 0;
        } else {
            socket->fill -= record.consumed;
            MemMove(socket->received, socket->received + record.consumed, socket->fill);
        }
        if (!keep) {
            W9xSockShutdown(socket, false);
            return;
        }
        // A receive that filled the room may have left more behind; a shorter one took all
        // there was, and the next arrival posts another read event.
        if (uint32_t(n) < room)
            return;
    }
}

void W9xSockFlush(CW9xSocket * socket) {
    const uint32_t flags = socket->flags;
    if (!(flags & W9X_SOCK_CONNECTED) || (flags & W9X_SOCK_CLOSED))
        return;
    // The lock is released before W9xSockFail, so the owner's close callback does not run under
    // the lock taken here.
    socket->lock.Enter();
    const int error = W9xSockSendQueue(socket);
    socket->lock.Leave();
    if (error)
        W9xSockFail(socket);
}

// Before the connect is reported, a close counts as the end of the connect. Afterwards the CLOSED
// flag lets the close callback run only once.
void W9xSockClose(CW9xSocket * socket) {
    const uint32_t flags = socket->flags;
    if (!(flags & W9X_SOCK_CONNECTED)) {
        W9xSockConnectDone(socket);  // reports event 0
        return;
    }
    if (flags & W9X_SOCK_CLOSED)
        return;
    {
        // The entry goes before the flag is set, because the window's lookup asserts that a socket
        // found in the table is not closed. Messages still waiting for this socket then find no
        // entry and are dropped.
        COsLock lock(W9xSockLock());
        W9xSockTableRemove(socket);
    }
    {
        COsLock lock(socket->lock);
        socket->flags |= W9X_SOCK_CLOSED;
    }
    socket->callback(socket, EXE_IO_SOCK_CLOSED, nullptr, &socket->userWord);
}

void W9xSockFail(CW9xSocket * socket) {
    W9xSockShutdown(socket, true);
    W9xSockClose(socket);
}
