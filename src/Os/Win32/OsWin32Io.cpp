/*
 * Binds the Win32 file, socket and worker functions into one table of slots, starts and ends
 * Winsock, and sorts Windows error codes into the program's own classes. Slots with no work to do
 * here get small fillers that do nothing, return a constant or stop the program.
 */
#include "Os/OsIo.h"

#include "Base/rtl/EdError.h"
#include "Os/Win32/OsWin32Io.h"

#include <winsock.h>
#include <windows.h>

namespace IOsIo {
// The :: in the body is needed: a plain Sleep would find this function and recurse.
void Sleep(uint32_t ms) {
    ::Sleep(ms);
}

void NotImplemented() {
    FATAL("Not implemented");
}

int ReturnsOne() {
    return 1;
}

void SetNotifyProc() {
    FATAL("SocketSetNotifyProc");
}

void NoOp() {}

int ReturnsZero(uintptr_t, uintptr_t, uintptr_t) {
    return 0;
}

void NoOpWithArg(uintptr_t) {}

// Filled by position, so the entries must keep the order of ExeIoBackend's fields.
constexpr ExeIoBackend s_backend = {
    W9xQuit,
    W9xRun,
    W9xStart,
    W9xStop,
    Sleep,
    NotImplemented,
    W9xFileAllocBuffer,
    W9xFileFreeBuffer,
    W9xFileOpen,
    W9xFileOpenEx,
    W9xFileClose,
    W9xFileRead,
    W9xFileWrite,
    W9xFileFlush,
    ReturnsOne,
    W9xWaitWork,
    W9xFileQueueDone,
    W9xFileSetTime,
    W9xSockConnect,
    W9xSockAbortConnects,
    W9xSockSend,
    NoOp,
    W9xSockShutdown,
    W9xSockFree,
    SetNotifyProc,
    NoOp,
    W9xSockSetNagle,
    ReturnsZero,
    NoOp,
    NoOpWithArg,
};
} // namespace IOsIo

void OsIoInitialize() {
    WSADATA data{};
    // WSAStartup returns its error directly; WSAGetLastError cannot be used before it succeeds.
    if (int error = WSAStartup(0x0101, &data))
        ExeFatalPrintf("WSAStartup %#x", error);
    // Winsock may answer with another version than the one asked for, so exactly 1.1 is required.
    if (data.wVersion != 0x0101)
        ExeFatalPrintf("WSA version %#x", data.wVersion);
}

void OsIoCleanup() {
    WSACleanup();
}

const ExeIoBackend & OsIoBackend() {
    return IOsIo::s_backend;
}

uint32_t OsIoErrorClass(uint32_t code) {
    switch (code) {
    case ERROR_SUCCESS:
        return EXE_IO_OK;
    case ERROR_FILE_NOT_FOUND:
        return EXE_IO_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_CANT_ACCESS_DOMAIN_INFO:
        return EXE_IO_BAD_PATH;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EXE_IO_ACCESS_DENIED;
    case ERROR_SHARING_VIOLATION:
        return EXE_IO_SHARING;
    default:
        return OS_IO_ERROR_UNEXPECTED;
    }
}
