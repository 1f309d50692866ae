// The I/O back end: one table of platform functions behind stable wrappers,
// the I/O statistics counters and the per-thread waiting-forbidden flag.
#pragma once
#include "Exe/ExeAddr.h"

#include <cstddef>
#include <cstdint>

// A time limit or sleep hint without limit.
constexpr uint32_t EXE_WAIT_FOREVER = 0xFFFFFFFF;

// Objects of the file and socket back ends; opaque to callers.
struct ExeIoFile;
struct ExeIoSocket;

// File completion: (file, operation code, the request's fields from its user word on,
// the file's user data). Operation codes of the file requests:
enum : uint32_t {
    EXE_IO_FILE_FLUSH = 0,  // truncate (optional) and flush
    EXE_IO_FILE_READ  = 1,
    EXE_IO_FILE_DONE  = 2,  // completion only
    EXE_IO_FILE_WRITE = 3,
};
using ExeIoFileCallback = void (*)(ExeIoFile * file, uint32_t op, void * request, uintptr_t * userData);

// What a completion sees of its request (the callback's `request`).
struct ExeIoFileRequest {
    uintptr_t userWord;
    uint32_t  requestId;
    uint32_t  result;   // result class: 0 done; a failed read, write, truncation or flush gives its class
    uint64_t  offset;   // read and write: the file offset; flush: the truncation point or -1
    void *    buffer;   // read and write
    uint32_t  bytes;    // read and write
};

// Open mode flags of ExeIoFileOpen.
enum : uint32_t {
    EXE_IO_OPEN_CREATE   = 1,  // create when missing
    EXE_IO_OPEN_EXISTING = 4,  // open only an existing file (wins over create)
    EXE_IO_OPEN_READONLY = 8,
};

// Flags of ExeIoFileRead and ExeIoFileWrite.
enum : uint32_t {
    EXE_IO_REQ_NOTIFY = 1,  // call the completion callback
    EXE_IO_REQ_NOW    = 2,  // transfer at once on the calling thread
};

// Socket owner callback: (socket or null, event, record, address of the owner's word).
enum : uint32_t {
    EXE_IO_SOCK_CONNECT_FAILED = 0,
    EXE_IO_SOCK_CONNECTED      = 1,
    EXE_IO_SOCK_CLOSED         = 2,
    EXE_IO_SOCK_DATA           = 4,
};
using ExeIoSocketCallback = int (*)(ExeIoSocket * socket, uint32_t event, void * record, uintptr_t * userWord);

// Record of events 0 and 1.
struct ExeIoSockConnectRecord {
    uintptr_t  userValue;  // as given to connect
    uint32_t   zero;
    uint8_t    reserved[24];
    NetAddress peer;       // zero when the peer is unknown
    uint32_t   firstByte;  // the initial data's first byte; 0 without initial data
};
static_assert(sizeof(void *) == 8 || sizeof(ExeIoSockConnectRecord) == 60);

// Record of event 4: the callback sets `consumed`; the rest stays at the front of the
// receive buffer for the next call. The owner may change the bytes in place.
struct ExeIoSockDataRecord {
    uintptr_t reserved[2];
    uint8_t * data;
    uint32_t  bytes;
    uint32_t  consumed;
};

// The back end's function table, filled once by the platform implementation.
struct ExeIoBackend {
    void (*quit)();                                        // 0: set the quit event
    void (*run)();                                         // 1: set the start event, wait for quit
    void (*start)();                                       // 2: create events, start the workers
    void (*stop)(uint32_t timeLimitMs);                    // 3: drain and join the workers
    void (*sleep)(uint32_t ms);                            // 4
    void (*notImplemented)();                              // 5
    void * (*fileAllocBuffer)(size_t size);                // 6
    void (*fileFreeBuffer)(void * buffer);                 // 7
    ExeIoFile * (*fileOpen)(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result,
                            uint32_t mode, uintptr_t userData, uint64_t * size, uint64_t * fileTime);  // 8
    ExeIoFile * (*fileOpenEx)(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result,
                              uint32_t access, uint32_t share, uint32_t disposition, uint32_t attributes,
                              uintptr_t userData, uint64_t * size, uint64_t * fileTime);              // 9
    void (*fileClose)(ExeIoFile * file, int64_t truncateAt);                                           // 10
    uint32_t (*fileRead)(ExeIoFile * file, void * buffer, uint64_t offset, uint32_t bytes,
                         uint32_t flags, uintptr_t userWord);                                        // 11
    uint32_t (*fileWrite)(ExeIoFile * file, const void * buffer, uint64_t offset, uint32_t bytes,
                          uint32_t flags, uintptr_t userWord);                                       // 12
    uint32_t (*fileFlush)(ExeIoFile * file, uint32_t notify, int64_t truncateAt, uintptr_t userWord); // 13
    int (*returnsOne)();                                                                             // 14
    int (*waitRequest)(uint32_t id, uint32_t timeLimitMs);                                           // 15
    uint32_t (*fileQueueDone)(ExeIoFile * file, uint32_t notify, uintptr_t userWord);                // 16
    bool (*fileSetTime)(ExeIoFile * file, uint64_t fileTime);                                        // 17
    uint32_t (*sockConnect)(uint32_t * id, const void * sockAddr, ExeIoSocketCallback callback,
                            uintptr_t userValue, const void * data, uint32_t bytes,
                            uint32_t sendBuffer, uint32_t recvBuffer);                               // 18
    void (*sockAbortConnects)(ExeIoSocketCallback callback, uint32_t socketId);                      // 19
    int (*sockSend)(ExeIoSocket * socket, const void * data, uint32_t bytes);                        // 20
    void (*sockUnused)();                                                                            // 21
    void (*sockShutdown)(ExeIoSocket * socket, bool notify);                                         // 22
    void (*sockFree)(ExeIoSocket * socket);                                                          // 23
    void (*sockSetNotifyProc)();                                                                     // 24
    void (*noOp25)();                                                                                // 25
    void (*sockSetNagle)(ExeIoSocket * socket, bool nagle);                                          // 26
    int (*returnsZero)(uintptr_t, uintptr_t, uintptr_t);                                             // 27
    void (*noOp28)();                                                                                // 28
    void (*noOp29)(uintptr_t);                                                                       // 29
};
static_assert(sizeof(ExeIoBackend) == 30 * sizeof(void (*)()));

// Fills the table; a second call is an assertion failure.
void ExeIoSetBackend(const ExeIoBackend & backend);

// Starts the back end and its workers (harmless when running); the first call
// also arranges the shut-down at process exit.
void ExeIoStart();
// Sets the quit event: ends the main thread's wait in ExeIoRun.
void ExeIoQuit();
// Main thread: releases a worker, then blocks until ExeIoQuit.
// Returns at once when the back end was never started.
void ExeIoRun();
void ExeIoSleep(uint32_t ms);
// Drains and stops the workers, then the timer, host-lookup and monitor threads.
void NotifyProc();

// Files. Open: *result is 0 for a file open for reading and writing; a file open for reading
// only comes with the class that keeps it from writing (that of the refused write open, or 4
// when read-only was asked); without a file it is the failure's class. A read past the end of
// the file fills the rest of the buffer with zeros. Read and write return the request id, or
// with EXE_IO_REQ_NOW the transfer's result class (0 done).
ExeIoFile * ExeIoFileOpen(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result,
                          uint32_t mode, uintptr_t userData, uint64_t * size, uint64_t * fileTime);
void     ExeIoFileClose(ExeIoFile * file, int64_t truncateAt);
uint32_t ExeIoFileRead(ExeIoFile * file, void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                       uintptr_t userWord);
uint32_t ExeIoFileWrite(ExeIoFile * file, const void * buffer, uint64_t offset, uint32_t bytes,
                        uint32_t flags, uintptr_t userWord);
uint32_t ExeIoFileFlush(ExeIoFile * file, uint32_t notify, int64_t truncateAt, uintptr_t userWord);
uint32_t ExeIoFileQueueDone(ExeIoFile * file, uint32_t notify, uintptr_t userWord);
// Waits for a request id: 1 when done (or never issued), 0 on time-out.
int      ExeIoWaitRequest(uint32_t id, uint32_t timeLimitMs);
// Deletes a file at once, outside the back end.
bool     ExeIoDeleteFile(const wchar_t path[]);

// Sockets (their back end may not be present: connect then fails).
uint32_t ExeIoSockConnect(uint32_t * id, const void * sockAddr, ExeIoSocketCallback callback,
                          uintptr_t userValue, const void * data, uint32_t bytes, uint32_t sendBuffer,
                          uint32_t recvBuffer);
void ExeIoSockAbortConnects(ExeIoSocketCallback callback, uint32_t socketId);
int  ExeIoSockSend(ExeIoSocket * socket, const void * data, uint32_t bytes);
void ExeIoSockShutdown(ExeIoSocket * socket, bool notify);
void ExeIoSockFree(ExeIoSocket * socket);
void ExeIoSockSetNagle(ExeIoSocket * socket, bool nagle);

// I/O statistics: 17 counters changed with interlocked operations.
constexpr unsigned EXE_IO_COUNTER_COUNT = 17;
enum : unsigned {
    EXE_IO_THREADS_RUNNING = 1,
    EXE_IO_THREADS_STARTED = 2,
    EXE_IO_LOOKUPS_PENDING = 14,
    EXE_IO_LOOKUPS_STARTED = 15,
};
uint32_t ExeIoGetCounter(unsigned index);
void     ExeIoCounterIncrement(unsigned index);
void     ExeIoCounterDecrement(unsigned index);

// Result classes of Win32 errors.
enum : uint32_t {
    EXE_IO_OK            = 0,
    EXE_IO_NOT_FOUND     = 2,
    EXE_IO_BAD_PATH      = 3,  // also network failures and unexpected errors
    EXE_IO_ACCESS_DENIED = 4,  // also "already exists"
    EXE_IO_SHARING       = 5,
};
// Maps the calling thread's last OS error to a result class.
uint32_t ExeIoMapLastError();

// Formats at most 256 characters and fails with them as a fatal assertion.
[[noreturn]] void ExeFatalPrintf(const char format[], ...);

// Waiting-forbidden flag of the calling thread: the workers forbid waiting while they
// run work items and completion callbacks, and allow it while they run tick handlers.
void ExeIoSetWaitForbidden(bool forbidden);
bool ExeIoIsWaitForbidden();
// Asserts that the calling thread may block.
void ExeIoAssertCanWait();
