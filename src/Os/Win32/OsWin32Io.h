// Slot functions of the Win32 back end, shared by its files.
#pragma once
#include "Base/rtl/Handle.h"
#include "Exe/ExeIo.h"
#include "Os/OsCritSect.h"

// A request the workers run between turns. Run is entered with the pool lock held and
// must leave it; Done follows without the lock. Neither may block.
class CW9xWork : public CRefCounted {
public:
    virtual void Run(uintptr_t param, COsCritSect & poolLock, uint32_t id) = 0;
    virtual void Done(uintptr_t param) = 0;
};

// Worker pool (OsWin32IoWorker.cpp).
void     W9xQuit();
void     W9xRun();
void     W9xStart();
void     W9xStop(uint32_t timeLimitMs);
// Queues a work item (holding a reference to the object) and returns its request id.
uint32_t W9xQueueWork(CW9xWork * work, uintptr_t param);
// 1 when no queued or running item has the id (or it ends within the limit), else 0.
int      W9xWaitWork(uint32_t id, uint32_t timeLimitMs);

// File back end.
void *      W9xFileAllocBuffer(size_t size);
void        W9xFileFreeBuffer(void * buffer);
ExeIoFile * W9xFileOpen(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result, uint32_t mode,
                        uintptr_t userData, uint64_t * size, uint64_t * fileTime);
ExeIoFile * W9xFileOpenEx(const wchar_t path[], ExeIoFileCallback callback, uint32_t * result, uint32_t access,
                          uint32_t share, uint32_t disposition, uint32_t attributes, uintptr_t userData,
                          uint64_t * size, uint64_t * fileTime);
void        W9xFileClose(ExeIoFile * file, int64_t truncateAt);
uint32_t    W9xFileRead(ExeIoFile * file, void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                        uintptr_t userWord);
uint32_t    W9xFileWrite(ExeIoFile * file, const void * buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                         uintptr_t userWord);
uint32_t    W9xFileFlush(ExeIoFile * file, uint32_t notify, int64_t truncateAt, uintptr_t userWord);
uint32_t    W9xFileQueueDone(ExeIoFile * file, uint32_t notify, uintptr_t userWord);
bool        W9xFileSetTime(ExeIoFile * file, uint64_t fileTime);

// Socket back end.
uint32_t W9xSockConnect(uint32_t * id, const void * sockAddr, ExeIoSocketCallback callback, uintptr_t userValue,
                        const void * data, uint32_t bytes, uint32_t sendBuffer, uint32_t recvBuffer);
void     W9xSockAbortConnects(ExeIoSocketCallback callback, uint32_t socketId);
int      W9xSockSend(ExeIoSocket * socket, const void * data, uint32_t bytes);
void     W9xSockShutdown(ExeIoSocket * socket, bool notify);
void     W9xSockFree(ExeIoSocket * socket);
void     W9xSockSetNagle(ExeIoSocket * socket, bool nagle);
// Ends the socket thread (from the worker pool's stop).
void     W9xSockStopThread();
// The next socket id (never 0) and window message number; under the socket lock.
void     W9xSockTakeIds(uint32_t * id, uint32_t * message);
#ifdef OV_DEV
// Test seam: the next socket id and the count that makes the next message number.
void     W9xSockSetCountersForTest(uint32_t nextId, uint32_t messageCount);
#endif
