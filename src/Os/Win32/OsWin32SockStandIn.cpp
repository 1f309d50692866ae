// Stands in for the Win32 socket back end: every connect fails, so no socket exists.
#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32Io.h"

#include <winsock.h>

uint32_t W9xSockConnect(uint32_t * id, const void *, ExeIoSocketCallback, uintptr_t, const void *, uint32_t,
                        uint32_t, uint32_t) {
    *id = 0;
    return WSAENETDOWN;
}

void W9xSockAbortConnects(ExeIoSocketCallback, uint32_t) {}

int W9xSockSend(ExeIoSocket *, const void *, uint32_t) {
    FATAL("No socket back end");
}

void W9xSockShutdown(ExeIoSocket *, bool) {
    FATAL("No socket back end");
}

void W9xSockFree(ExeIoSocket *) {
    FATAL("No socket back end");
}

void W9xSockSetNagle(ExeIoSocket *, bool) {
    FATAL("No socket back end");
}

void W9xSockStopThread() {}
