/*
 * Blocking TCP over Winsock for IPv4. The opaque socket pointer is the SOCKET handle itself cast
 * to a pointer, so nothing is allocated and HandleOf only casts it back. A pointer from
 * OsSockBlockingConnect stays usable until OsSockBlockingClose.
 */
#include "Os/OsSockBlocking.h"

#include <winsock.h>
#include <windows.h>

#include <algorithm>
#include <climits>

namespace IOsSockBlocking {
SOCKET HandleOf(OsBlockingSocket * socket) {
    return SOCKET(reinterpret_cast<uintptr_t>(socket));
}
} // namespace IOsSockBlocking

OsBlockingSocket * OsSockBlockingConnect(const void * sockAddr) {
    const SOCKET handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (handle == INVALID_SOCKET)
        return nullptr;
    // The fixed length means sockAddr must point to a complete sockaddr_in.
    if (connect(handle, static_cast<const sockaddr *>(sockAddr), sizeof(sockaddr_in))) {
        closesocket(handle);
        return nullptr;
    }
    // Socket handles are never 0, so a handle is never mistaken for the null failure.
    return reinterpret_cast<OsBlockingSocket *>(uintptr_t(handle));
}

bool OsSockBlockingSend(OsBlockingSocket * socket, const void * data, uint32_t bytes) {
    uint32_t sent = 0;
    while (sent < bytes) {
        // send takes an int length, so a count above INT_MAX goes out in several parts.
        const int part = int(std::min<uint32_t>(bytes - sent, INT_MAX));
        const int n = send(IOsSockBlocking::HandleOf(socket), static_cast<const char *>(data) + sent, part, 0);
        if (n == SOCKET_ERROR)
            return false;
        // send may accept fewer bytes than asked; the loop goes on from the first unsent byte.
        sent += uint32_t(n);
    }
    return true;
}

int OsSockBlockingRecv(OsBlockingSocket * socket, void * buffer, uint32_t bytes) {
    const int n = recv(IOsSockBlocking::HandleOf(socket), static_cast<char *>(buffer),
                       int(std::min<uint32_t>(bytes, INT_MAX)), 0);
    // For a nonzero request, 0 means that the peer closed the connection.
    return n == SOCKET_ERROR ? -1 : n;
}

void OsSockBlockingSetNoDelay(OsBlockingSocket * socket, bool noDelay) {
    const BOOL value = noDelay;
    setsockopt(IOsSockBlocking::HandleOf(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&value),
               sizeof(value));
}

void OsSockBlockingClose(OsBlockingSocket * socket) {
    closesocket(IOsSockBlocking::HandleOf(socket));
}
