// Blocking stream sockets, for a thread that waits on its own connection
// (no window and no back end behind them).
#pragma once
#include <cstdint>

struct OsBlockingSocket;

// Connects to a 16-byte IPv4 socket address; null on failure.
OsBlockingSocket * OsSockBlockingConnect(const void * sockAddr);
// Sends every byte; false on failure.
bool OsSockBlockingSend(OsBlockingSocket * socket, const void * data, uint32_t bytes);
// Bytes received (at most `bytes`), 0 when the peer closed, -1 on failure.
int  OsSockBlockingRecv(OsBlockingSocket * socket, void * buffer, uint32_t bytes);
void OsSockBlockingSetNoDelay(OsBlockingSocket * socket, bool noDelay);
void OsSockBlockingClose(OsBlockingSocket * socket);
