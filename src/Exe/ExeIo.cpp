/*
 * Passes file, socket and wait calls on to a table of back-end functions that the platform
 * supplies. A static initialiser fills the table, and opening a file or connecting a socket starts
 * the back end, the first start also registering the shutdown for process exit. The remaining
 * wrappers check their pointers at most and rely on that start. Beside this it turns system errors
 * into result codes and keeps a per-thread flag that forbids waiting.
 */
#include "Exe/ExeIo.h"

#include "Base/rtl/EdError.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Exe/ExeThreadList.h"
#include "Exe/ExeTimer.h"
#include "Os/OsCritSect.h"
#include "Os/OsIo.h"
#include "Os/OsPath.h"
#include "Os/OsStr.h"
#include "Os/OsThread.h"
#include "Os/OsTls.h"

#include <cstdarg>
#include <cstdlib>

namespace IExeIo {
ExeIoBackend s_backend;
bool s_filled;
bool s_exitRegistered;

// The waiting-forbidden flag lives in a slot of its own; null allows waiting.
uint32_t WaitSlot() {
    // Allocated on first use, and only once even if several threads get here together.
    static const uint32_t s_slot = OsTlsAlloc();
    return s_slot;
}

// Serialises starting the back end.
COsCritSect s_lock;

// The back end and the helper threads must have stopped before the platform's I/O is cleaned up
// under them.
void Shutdown() {
    NotifyProc();
    OsIoCleanup();
}

// Sockets start and the platform fills the table before any module runs.
struct Initializer {
    // The table and its flag are defined above in this source, so their own initialisation is
    // finished before this constructor fills them.
    Initializer() {
        OsIoInitialize();
        ExeIoSetBackend(OsIoBackend());
    }
} s_initializer;
} // namespace IExeIo

// The table can be set once; a second call fails the assertion.
void ExeIoSetBackend(const ExeIoBackend & backend) {
    ASSERT(!IExeIo::s_filled);
    IExeIo::s_backend = backend;
    IExeIo::s_filled = true;
}

// Runs on each file open and socket connect, so the back end's start must accept being called
// while already running. The flag keeps the exit handler from being registered twice.
void ExeIoStart() {
    COsLock lock(IExeIo::s_lock);
    if (!IExeIo::s_exitRegistered) {
        IExeIo::s_exitRegistered = true;
        // Exit handlers run in reverse order, so Shutdown comes before the destructors of statics
        // that were constructed earlier.
        std::atexit(IExeIo::Shutdown);
    }
    IExeIo::s_backend.start();
}

void ExeIoQuit() {
    IExeIo::s_backend.quit();
}

void ExeIoRun() {
    IExeIo::s_backend.run();
}

void ExeIoSleep(uint32_t ms) {
    IExeIo::s_backend.sleep(ms);
}

// Stops the back end first and then the services around it, each without a time limit, so a thread
// that does not end holds up the exit.
void NotifyProc() {
    IExeIo::s_backend.stop(EXE_WAIT_FOREVER);
    ExeTimerShutdown(EXE_WAIT_FOREVER);
    ExeAddrStop(EXE_WAIT_FOREVER);
    ExeThreadMonitorStop(EXE_WAIT_FOREVER);
}

ExeIoFile * ExeIoFileOpen(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result, uint32_t mode,
                          uintptr_t userData, uint64_t * size, uint64_t * fileTime) {
    ASSERT(path && result);
    // Callers pass full paths, so one file has one name.
    wchar_t full[OS_PATH_CHARS];
    ASSERT(PathGetFullPath(full, path, OS_PATH_CHARS) && StrCmpW(full, path) == 0);
    // The other file wrappers do not start the back end; they take a file that is already open.
    ExeIoStart();
    return IExeIo::s_backend.fileOpen(path, callback, result, mode, userData, size, fileTime);
}

void ExeIoFileClose(ExeIoFile * file, int64_t truncateAt) {
    ASSERT(file);
    IExeIo::s_backend.fileClose(file, truncateAt);
}

uint32_t ExeIoFileRead(ExeIoFile * file, void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                       uintptr_t userWord) {
    ASSERT(file && buffer);
    return IExeIo::s_backend.fileRead(file, buffer, offset, bytes, flags, userWord);
}

uint32_t ExeIoFileWrite(ExeIoFile * file, const void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                        uintptr_t userWord) {
    ASSERT(file && buffer);
    return IExeIo::s_backend.fileWrite(file, buffer, offset, bytes, flags, userWord);
}

uint32_t ExeIoFileFlush(ExeIoFile * file, uint32_t notify, int64_t truncateAt, uintptr_t userWord) {
    ASSERT(file);
    return IExeIo::s_backend.fileFlush(file, notify, truncateAt, userWord);
}

uint32_t ExeIoFileQueueDone(ExeIoFile * file, uint32_t notify, uintptr_t userWord) {
    ASSERT(file);
    return IExeIo::s_backend.fileQueueDone(file, notify, userWord);
}

int ExeIoWaitRequest(uint32_t id, uint32_t timeLimitMs) {
    return IExeIo::s_backend.waitRequest(id, timeLimitMs);
}

// Goes straight to the path layer, so it works without the back end being started.
bool ExeIoDeleteFile(const wchar_t path[]) {
    ASSERT(path);
    return PathDeleteFile(path);
}

uint32_t ExeIoSockConnect(uint32_t * id, const void * sockAddr, ExeIoSocketCallback callback, uintptr_t userValue,
                          const void * data, uint32_t bytes, uint32_t sendBuffer, uint32_t recvBuffer) {
    ASSERT(id && sockAddr && callback);
    ExeIoStart();
    return IExeIo::s_backend.sockConnect(id, sockAddr, callback, userValue, data, bytes, sendBuffer, recvBuffer);
}

void ExeIoSockAbortConnects(ExeIoSocketCallback callback, uint32_t socketId) {
    IExeIo::s_backend.sockAbortConnects(callback, socketId);
}

int ExeIoSockSend(ExeIoSocket * socket, const void * data, uint32_t bytes) {
    ASSERT(socket && data);
    return IExeIo::s_backend.sockSend(socket, data, bytes);
}

void ExeIoSockShutdown(ExeIoSocket * socket, bool notify) {
    ASSERT(socket);
    IExeIo::s_backend.sockShutdown(socket, notify);
}

void ExeIoSockFree(ExeIoSocket * socket) {
    ASSERT(socket);
    IExeIo::s_backend.sockFree(socket);
}

void ExeIoSockSetNagle(ExeIoSocket * socket, bool nagle) {
    ASSERT(socket);
    IExeIo::s_backend.sockSetNagle(socket, nagle);
}

uint32_t ExeIoMapLastError() {
    // Fetched before anything else, because a later system call could replace the failed call's
    // code.
    uint32_t code = OsGetLastError();
    uint32_t result = OsIoErrorClass(code);
    if (result != OS_IO_ERROR_UNEXPECTED)
        return result;
    // Codes without a class of their own are reported as a bad path; the log keeps the real
    // number.
    LogPrintA(LOG_LEVEL_INFO, "Unexpected Win32 error [%#x]", code);
    return EXE_IO_BAD_PATH;
}

void ExeFatalPrintf(const char format[], ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    OsVsnprintfA(text, sizeof(text), format, args);
    va_end(args);
    FATAL(text);
}

void ExeIoSetWaitForbidden(bool forbidden) {
    // Any value but null would do. A thread that has not set the flag reads null and may wait.
    OsTlsSetValue(IExeIo::WaitSlot(), forbidden ? reinterpret_cast<void *>(1) : nullptr);
}

bool ExeIoIsWaitForbidden() {
    return OsTlsGetValue(IExeIo::WaitSlot()) != nullptr;
}

// Belongs ahead of a blocking wait: it stops a thread that is marked as not allowed to block.
void ExeIoAssertCanWait() {
    ASSERTMSG(!ExeIoIsWaitForbidden(), "AssertCanWait");
}
