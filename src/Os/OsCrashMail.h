// Operating-system services of the crash-report mailer: blocking IPv4 stream sockets and the
// mail thread. Nothing here uses the heap.
#pragma once
#include <cstddef>
#include <cstdint>

using OsMailSocket = uintptr_t;
constexpr OsMailSocket OS_MAIL_NO_SOCKET = ~OsMailSocket(0);

// The socket library, version 1.1 exactly.
bool         OsMailStartup();
void         OsMailCleanup();
// IPv4 addresses of a host name or dotted address; 0 when the lookup fails.
unsigned     OsMailResolve(const char host[], uint8_t addresses[][4], unsigned maxAddresses);
OsMailSocket OsMailOpen();
bool         OsMailConnect(OsMailSocket socket, const uint8_t address[4], uint16_t port);
// Sends all the bytes; false on a socket error.
bool         OsMailSend(OsMailSocket socket, const void * data, size_t size);
// Bytes received; 0 when the peer closed, negative on an error.
int          OsMailReceive(OsMailSocket socket, void * buffer, size_t size);
void         OsMailClose(OsMailSocket socket);

// The mail thread: started at once; null when it cannot be made.
void *       OsMailStartThread(uint32_t (*procedure)(void * parameter), void * parameter);
// False while the thread runs; then true with its exit code.
bool         OsMailThreadEnded(void * thread, uint32_t * exitCode);
// Ends the thread if it still runs and closes its handle.
void         OsMailThreadRelease(void * thread);
